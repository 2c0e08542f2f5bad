// The auto-updater: reads the maker's update feed (an RSS "appcast" with one item per release) on a
// schedule and announces a release newer than this build. It never downloads or runs anything: a
// release found is offered to the user, who installs it from the maker's page.
#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

class QNetworkAccessManager;
class QTimer;
namespace QCoro {
template<typename T>
class Task;
}

/// One release listed by the feed.
struct AppcastRelease
{
    QString version;        ///< the build number ("sparkle:version"), e.g. "58"
    QString displayVersion; ///< the version people read ("sparkle:shortVersionString"), e.g. "2.0.6"
    QUrl pageUrl;           ///< where the release is described or downloaded ("link", else the enclosure)
};

/// Reads an appcast document; gives its releases in document order. Items without a version are passed
/// over; a document that is not an RSS appcast gives none.
std::optional<QList<AppcastRelease>> parseAppcast(const QByteArray &document);

/// True when `candidate` is newer than `current`. Build numbers compare as whole numbers when both are;
/// otherwise dotted versions compare part by part, numerically where both parts are numbers.
bool isNewerVersion(const QString &candidate, const QString &current);

class AutoUpdater : public QObject
{
    Q_OBJECT
public:
    /// `currentVersion`: this build's number; `network`: borrowed, or one of its own when null.
    explicit AutoUpdater(QString currentVersion, QNetworkAccessManager *network = nullptr, QObject *parent = nullptr);
    ~AutoUpdater() override;

    void setFeedUrl(const QUrl &url);
    QUrl feedUrl() const { return m_feedUrl; }
    /// The scheduled check; 0 or less stops it.
    void setScheduledCheckInterval(qint64 seconds);
    qint64 scheduledCheckInterval() const { return m_intervalSeconds; }

    /// Reads the feed once, quietly: gives the newest release newer than this build, none otherwise.
    /// Throws std::runtime_error when the feed cannot be read or is not an appcast.
    QCoro::Task<std::optional<AppcastRelease>> checkInBackground();

Q_SIGNALS:
    void updateAvailable(const AppcastRelease &release);

private:
    QString m_currentVersion;
    QNetworkAccessManager *m_network = nullptr;
    std::unique_ptr<QNetworkAccessManager> m_ownNetwork;
    QUrl m_feedUrl;
    qint64 m_intervalSeconds = 0;
    QTimer *m_timer = nullptr;
};
