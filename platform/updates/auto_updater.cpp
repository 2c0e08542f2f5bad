/*
 * Checks an appcast feed for a release newer than the running version, on request or on a timer. A
 * check downloads the feed, parses it into releases, picks the highest version above the current
 * one, announces it by signal and also returns it. Failures are thrown to whoever awaits the
 * check; the timer's own checks swallow them. The object may be destroyed while a download is
 * pending, so members are not touched after the wait until that is ruled out.
 */
#include "platform/updates/auto_updater.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <QXmlStreamReader>

#include <qcoro/qcoronetworkreply.h>
#include <qcoro/qcorotask.h>

#include <algorithm>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

// Compared as an identifier and not fetched; elements are matched by this namespace, whatever
// prefix the feed gives it.
constexpr auto kSparkleNamespace = "http://www.andymatuschak.org/xml-namespaces/sparkle";
constexpr qint64 kFeedSizeLimit = 4 * 1024 * 1024;

// Orders two version parts as numbers when both parse, so "10" is above "9"; otherwise as text,
// where "10" would come before "9".
int updaterComparePart(const QString &a, const QString &b)
{
    bool aNumber = false;
    bool bNumber = false;
    const qint64 x = a.toLongLong(&aNumber);
    const qint64 y = b.toLongLong(&bNumber);
    if (aNumber && bNumber)
        return x < y ? -1 : (x > y ? 1 : 0);
    return QString::compare(a, b);
}

} // namespace

// Reads the feed in one pass, with `item` set only between an item's start and end tags, so that
// the channel's own link is ignored. None means the document is unusable; an empty list means a
// valid feed without usable releases.
std::optional<QList<AppcastRelease>> parseAppcast(const QByteArray &document)
{
    QXmlStreamReader xml(document);
    const QString sparkle = QString::fromLatin1(kSparkleNamespace);
    QList<AppcastRelease> releases;
    bool sawRss = false;
    std::optional<AppcastRelease> item;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            const QStringView name = xml.name();
            if (name == u"rss" && xml.namespaceUri().isEmpty()) {
                // Well-formed XML of another kind, such as an XHTML error page, never sets this
                // and is refused at the end.
                sawRss = true;
            } else if (name == u"item" && xml.namespaceUri().isEmpty()) {
                item = AppcastRelease{};
            } else if (item && name == u"enclosure") {
                const QXmlStreamAttributes attributes = xml.attributes();
                // Enclosure attributes only fill gaps, while the version elements below overwrite,
                // so a non-empty element wins whichever comes first.
                if (item->version.isEmpty())
                    item->version = attributes.value(sparkle, u"version"_s).toString().trimmed();
                if (item->displayVersion.isEmpty())
                    item->displayVersion = attributes.value(sparkle, u"shortVersionString"_s).toString().trimmed();
                if (item->pageUrl.isEmpty())
                    item->pageUrl = QUrl(attributes.value(u"url"_s).toString().trimmed());
            } else if (item && xml.namespaceUri() == sparkle && name == u"version") {
                // readElementText moves on to the closing tag, and a nested child element is an
                // error that makes the whole feed unreadable.
                item->version = xml.readElementText().trimmed();
            } else if (item && xml.namespaceUri() == sparkle && name == u"shortVersionString") {
                item->displayVersion = xml.readElementText().trimmed();
            } else if (item && name == u"link" && xml.namespaceUri().isEmpty()) {
                item->pageUrl = QUrl(xml.readElementText().trimmed());
            }
        } else if (xml.isEndElement() && xml.name() == u"item" && item) {
            // A release without a version cannot be compared, so it is dropped.
            if (!item->version.isEmpty()) {
                if (item->displayVersion.isEmpty())
                    item->displayVersion = item->version;
                releases << *item;
            }
            item.reset();
        }
    }
    // The loop also ends on a parse error, so a feed cut off halfway gives none, not the releases
    // read so far.
    if (xml.hasError() || !sawRss)
        return std::nullopt;
    return releases;
}

bool isNewerVersion(const QString &candidate, const QString &current)
{
    const QStringList a = candidate.trimmed().split(u'.');
    const QStringList b = current.trimmed().split(u'.');
    // The first differing part decides, and missing parts count as 0: "1.10" is newer than "1.9",
    // while "1.2.0" is not newer than "1.2".
    for (qsizetype i = 0; i < std::max(a.size(), b.size()); ++i) {
        const int order = updaterComparePart(i < a.size() ? a[i] : u"0"_s, i < b.size() ? b[i] : u"0"_s);
        if (order != 0)
            return order > 0;
    }
    return false;
}

AutoUpdater::AutoUpdater(QString currentVersion, QNetworkAccessManager *network, QObject *parent)
    : QObject(parent)
    , m_currentVersion(std::move(currentVersion))
    , m_network(network)
{
    // A manager passed in stays the caller's and must outlive its use here; only one made here is
    // owned.
    if (!m_network) {
        m_ownNetwork = std::make_unique<QNetworkAccessManager>();
        m_network = m_ownNetwork.get();
    }
}

AutoUpdater::~AutoUpdater() = default;

void AutoUpdater::setFeedUrl(const QUrl &url)
{
    m_feedUrl = url;
}

void AutoUpdater::setScheduledCheckInterval(qint64 seconds)
{
    m_intervalSeconds = seconds;
    if (seconds <= 0) {
        if (m_timer)
            m_timer->stop();
        return;
    }
    // The timer is made and connected once, since a second connection would run two checks per
    // tick.
    if (!m_timer) {
        m_timer = new QTimer(this);
        connect(m_timer, &QTimer::timeout, this, [this] {
            // A scheduled check that fails stays quiet; the next one tries again.
            [](AutoUpdater *self) -> QCoro::Task<void> {
                // The updater comes in as a parameter because parameters are copied into the
                // coroutine, whereas captures would die with the temporary lambda at the first
                // suspension.
                try {
                    co_await self->checkInBackground();
                } catch (...) {
                }
            }(this);
        });
    }
    // Starting again restarts the countdown, and the first check comes only after a full interval.
    m_timer->start(std::chrono::seconds(seconds));
}

QCoro::Task<std::optional<AppcastRelease>> AutoUpdater::checkInBackground()
{
    if (!m_feedUrl.isValid() || m_feedUrl.isRelative())
        throw std::runtime_error("The update feed address is not set.");
    if (m_feedUrl.scheme() != u"https" && m_feedUrl.scheme() != u"http")
        throw std::runtime_error("The update feed address must be a web address.");
    QNetworkRequest request(m_feedUrl);
    // Redirects may go from http to https but not back.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(30000);
    // The updater and the reply can both be deleted while the download is awaited; these pointers
    // then turn null.
    const QPointer<AutoUpdater> self(this);
    const QPointer<QNetworkReply> reply(m_network->get(request));
    co_await reply.data();
    if (!self || !reply)
        throw std::runtime_error("The update check was abandoned.");
    // Deletion waits for the event loop, so the reply can still be read below, and every exit from
    // here on is covered.
    reply->deleteLater();
    if (reply->error() != QNetworkReply::NoError)
        throw std::runtime_error("The update feed could not be read: " + reply->errorString().toStdString());
    // The one extra byte tells a feed of exactly 4194304 bytes, which is accepted, from a larger
    // one.
    const QByteArray body = reply->read(kFeedSizeLimit + 1);
    if (body.size() > kFeedSizeLimit)
        throw std::runtime_error("The update feed is too large.");
    const std::optional<QList<AppcastRelease>> releases = parseAppcast(body);
    if (!releases)
        throw std::runtime_error("The update feed is not an appcast.");
    std::optional<AppcastRelease> newest;
    // The bar rises with each match: from 1.2, a feed of 1.3, 1.5, 1.4 takes 1.3, then 1.5, and
    // passes over 1.4. Of equal versions the first listed stays.
    for (const AppcastRelease &release : *releases)
        if (isNewerVersion(release.version, newest ? newest->version : m_currentVersion))
            newest = release;
    // Directly connected slots run before the awaiting caller gets the result; with nothing newer
    // there is no signal.
    if (newest)
        Q_EMIT updateAvailable(*newest);
    co_return newest;
}
