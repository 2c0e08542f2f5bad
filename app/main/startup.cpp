/*
 * Settles where the cloud and rota clients send their requests, wires the hooks that a staff
 * session and the main layout rely on, and awaits the stored state needed before the window shows.
 * connectBackEnds picks a configured cloud project or a local back end from the settings, and
 * either path leaves the cloud options active on return. prepare awaits the remember-me rule, the
 * theme and the app lock in that order; prepareWindow and loadAppLockAfter offer the parts apart,
 * so a caller can work between them. A failed remember-me or app-lock step is logged and start-up
 * goes on, while a local back end that cannot start throws.
 */
#include "app/main/startup.h"

#include "app/services/live/live_value.h"
#include "app/services/rota_api/poll_stream.h"
#include "app/services/rota_api/rota_api_leave.h"

#include "app/main/app_start.h"
#include "app/main/cloud_account_watch.h"

#include "app/services/app_lock/app_lock_service.h"
#include "app/services/app_settings.h"
#include "app/services/auth_service.h"
#include "app/services/logger_service.h"
#include "app/services/places_autocomplete_service/places_autocomplete_service.h"
#include "app/services/rota_api/rota_api_client.h"
#include "app/services/rota_api/rota_api_service.h"
#include "app/services/session_service.h"
#include "app/services/app_lock/session_vault.h"
#include "app/services/theme_service.h"
#include "app/ui/layout/live_shell_status_source.h"
#include "platform/cloud/cloud_auth.h"
#include "platform/cloud/cloud_options.h"
#include "server/backend_thread.h"

#include <QSettings>

#include <qcoro/qcorotask.h>

#include <stdexcept>

using namespace Qt::StringLiterals;

std::unique_ptr<backend::BackendThread> Startup::connectBackEnds(const StartupOptions &options,
                                                                 const std::function<void()> &meanwhile)
{
    QSettings settings;
    const QString projectId = settings.value(u"cloud/projectId"_s).toString();
    const QString rotaBase = settings.value(u"rota/baseUrl"_s).toString();
    // The project id alone decides the path. A missing key or storage bucket does not fall back to
    // the local back end; it is passed on as an empty text.
    if (!projectId.isEmpty()) {
        CloudOptions cloud;
        cloud.apiKey = settings.value(u"cloud/apiKey"_s).toString();
        cloud.projectId = projectId;
        cloud.storageBucket = settings.value(u"cloud/storageBucket"_s).toString();
        CloudOptions::setActive(cloud);
        // With a cloud project there is no local server to fall back on, so an empty rota address
        // leaves the client's base address as it was.
        if (!rotaBase.isEmpty())
            RotaApiClient::setConfiguredBaseUrl(rotaBase);
        if (meanwhile)
            meanwhile();
        return nullptr;
    }
    backend::BackendOptions backendOptions;
    backendOptions.dataDir = options.dataDir;
    // Its own thread, event loop and database connections; the window only reaches it over HTTP.
    auto local = std::make_unique<backend::BackendThread>(backendOptions);
    // Nothing before the window's first frame asks the back end anything: it is made once the caller says
    // so after that frame (RunningApplication::start), or at once when a request comes first.
    local->setMadeOnDemand(true);
    QString error;
    // On this path the callback is handed to start, so it runs before the clients below are
    // pointed at the local back end and must not count on them. On the cloud path it runs after
    // the options are set.
    if (!local->start(&error, meanwhile))
        throw std::runtime_error("The local back end could not start: " + error.toStdString());
    // The address is read only after start has succeeded, because the port has to be open before
    // it can be told to the clients.
    const QUrl base = local->baseUrl();
    CloudOptions cloud = CloudOptions::loopback(base, u"local"_s, local->projectId(), local->defaultBucket());
    cloud.localDataFolder = options.dataDir;
    CloudOptions::setActive(cloud);
    // A rota address from the settings wins even when the back end is local; only the cloud
    // options then point at the local one.
    RotaApiClient::setConfiguredBaseUrl(rotaBase.isEmpty() ? base.toString() + u"/v1/ostrail"_s : rotaBase);
    return local;
}

void Startup::wireSession()
{
    // Neither coroutine lambda captures anything. Captures live in the lambda object and not in
    // the coroutine's frame, so they could dangle if that object were gone when the coroutine
    // resumes.
    SessionService::Teardown teardown;
    teardown.dropServerToken = []() -> QCoro::Task<void> {
        co_await RotaApiService::instance().setSessionToken(std::nullopt);
    };
    teardown.clearVault = []() -> QCoro::Task<void> { co_await SessionVault::instance().clear(); };
    SessionService::instance().setTeardown(std::move(teardown));
    // Lives as long as the accounts client it follows.
    new CloudAccountWatch(CloudAuth::instance(), &CloudAuth::instance());
}

void Startup::wireShell()
{
    // The pending-leave badge follows the rota server's polled count of pending leave requests; a failed
    // poll hides the badge until the next one answers.
    LiveShellStatusSource::setPendingLeaveFeed([](QObject *owner) {
        // Members are destroyed in reverse order of declaration, so the subscription has to stay
        // declared after the stream it listens to.
        struct Feed
        {
            std::unique_ptr<PollStream<qint64>> stream;
            std::optional<PollStream<qint64>::Subscription> subscription; // ends before the stream
        };
        auto *live = new LiveValue<std::optional<int>>(owner);
        auto feed = std::make_shared<Feed>();
        feed->stream = RotaApiLeave::instance().streamPendingTimeOffCount();
        // The count is clamped before it is narrowed to int, so the conversion cannot overflow: -3
        // becomes 0 and 5000000000 becomes 1073741824.
        feed->subscription.emplace(feed->stream->listen(
            live, [live](const qint64 &count) { live->set(int(qBound(qint64(0), count, qint64(1) << 30))); },
            [live](std::exception_ptr) { live->set(std::nullopt); }));
        // The local shared pointer ends with this function, so the live value has to hold the
        // feed; otherwise the stream and its subscription would be destroyed on return.
        live->keep(feed);
        return live;
    });
    ShellStatusSource::setFactory([] { return std::make_unique<LiveShellStatusSource>(); });
}

QCoro::Task<void> Startup::checkRememberMe()
{
    // Starts from the declared default so that a preference whose read throws still gives the rule
    // below a value to decide on.
    bool remember = AppSettings::rememberMe.defaultValue();
    try {
        remember = AppSettings::rememberMe.value();
    } catch (...) {
        LoggerService::error(u"Could not read the remember-me preference"_s, std::current_exception());
    }
    if (remember)
        co_return;
    AuthService auth;
    co_await auth.signOut();
    co_await SessionVault::instance().clear();
}

QCoro::Task<void> Startup::loadAddressLookupKey()
{
    // A failure is not caught here: it travels through the task to whoever awaits it, such as
    // loadAppLockAfter, and the phase is then not marked.
    co_await PlacesAutocompleteService::instance().load();
    markStartupPhase("places");
}

QCoro::Task<void> Startup::prepareWindow()
{
    // Caught here so that a failed sign-out or vault clean-up still lets the theme load. The
    // theme's own load stands outside the try, so an exception from it ends this task.
    try {
        co_await checkRememberMe();
    } catch (...) {
        LoggerService::error(u"Could not apply the remember-me rule"_s, std::current_exception());
    }
    markStartupPhase("remember-me");
    co_await ThemeService::instance().load();
    markStartupPhase("theme");
}

QCoro::Task<void> Startup::loadAppLock()
{
    try {
        co_await AppLockService::instance().load();
    } catch (...) {
        LoggerService::error(u"Could not load the app lock"_s, std::current_exception());
    }
    markStartupPhase("app-lock");
}

QCoro::Task<void> Startup::loadAppLockAfter(std::optional<QCoro::Task<void>> first)
{
    // Waits for the first task to finish, not to succeed: its failure is logged and the app lock
    // is loaded all the same. The task is taken by value, so this coroutine's frame owns it while
    // waiting.
    if (first) {
        try {
            co_await std::move(*first);
        } catch (...) {
            LoggerService::error(u"Could not read the address lookup key"_s, std::current_exception());
        }
    }
    co_await loadAppLock();
}

QCoro::Task<void> Startup::prepare()
{
    co_await prepareWindow();
    co_await loadAppLock();
}
