/*
 * Joins one process-wide updater to a replaceable announcer and the feed address from the
 * settings. `initialize` creates the updater through `updater`, gives it the address and the
 * interval, then awaits one background check.
 */
#include "app/services/update_service.h"

#include "app/services/rota_api/rota_api_client.h"
#include "platform/updates/auto_updater.h"

#include <QDebug>
#include <QSettings>

#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;

namespace {

UpdateService::Announce &updateAnnounceSlot()
{
    static UpdateService::Announce announce;
    return announce;
}

} // namespace

// A client version such as "App/1.4.0+52" gives "52"; without a "+", "App/1.4.0" gives "1.4.0".
QString UpdateService::currentBuild()
{
    const QString version = QString::fromLatin1(RotaApiClient::clientVersion);
    const qsizetype plus = version.indexOf(u'+');
    return plus >= 0 ? version.mid(plus + 1) : version.section(u'/', 1);
}

QUrl UpdateService::feedUrl()
{
    const QString configured = QSettings().value(u"updates/feedUrl"_s).toString().trimmed();
    return QUrl(configured.isEmpty() ? u"https://www.cadrelle.example/downloads/tavrin/appcast.xml"_s : configured);
}

void UpdateService::setAnnounce(Announce announce)
{
    updateAnnounceSlot() = std::move(announce);
}

AutoUpdater &UpdateService::updater()
{
    // Built on first use and never deleted, so it lasts as long as the process.
    static AutoUpdater *instance = [] {
        auto *created = new AutoUpdater(currentBuild());
        QObject::connect(created, &AutoUpdater::updateAvailable, created, [](const AppcastRelease &release) {
            // The slot is read for each release, so an announcer set after the updater exists
            // still takes effect.
            if (const Announce &announce = updateAnnounceSlot())
                announce(release);
            else
                qInfo().noquote() << u"Tavrin "_s + release.displayVersion + u" is available: "_s
                                         + release.pageUrl.toString();
        });
        return created;
    }();
    return *instance;
}

QCoro::Task<void> UpdateService::initialize()
{
    try {
        AutoUpdater &autoUpdater = updater();
        autoUpdater.setFeedUrl(feedUrl());
        autoUpdater.setScheduledCheckInterval(scheduledCheckIntervalSeconds);
        co_await autoUpdater.checkInBackground();
    } catch (...) {
        // The update check never reports a failure.
    }
}
