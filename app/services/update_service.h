// Starts the auto-updater: the feed address from the settings ("updates/feedUrl"; the maker's appcast
// by default), a check every day, and one quiet check now. A release found is announced; nothing is
// downloaded or run by the program.
#pragma once

#include <QString>
#include <QUrl>

#include <functional>

class AutoUpdater;
struct AppcastRelease;
namespace QCoro {
template<typename T>
class Task;
}

class UpdateService
{
public:
    static constexpr qint64 scheduledCheckIntervalSeconds = 86400;
    /// This build's number in the feed's terms (the part after "+" of the client version).
    static QString currentBuild();
    /// The feed address: the "updates/feedUrl" setting, else the maker's appcast.
    static QUrl feedUrl();

    /// Where an announced release goes (a notice in the window); by default it is logged.
    using Announce = std::function<void(const AppcastRelease &)>;
    static void setAnnounce(Announce announce);

    /// Starts the process-wide updater; never fails towards its caller. A missing updater, an unreachable
    /// feed or a refused call leaves the application running without it.
    static QCoro::Task<void> initialize();

    /// The process-wide updater (tests may point it at their own feed).
    static AutoUpdater &updater();
};
