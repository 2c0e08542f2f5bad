/*
 * Awaits an action under a busy cover and turns an exception into a log entry, an error bar and
 * false.
 */
#include "app/ui/widgets/run_visible_async.h"

#include "app/services/logger_service.h"
#include "app/ui/widgets/busy_overlay.h"
#include "app/ui/widgets/snack_bar.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>
#include <stdexcept>

using namespace Qt::StringLiterals;

QCoro::Task<bool> runVisibleAsync(QWidget *context, std::function<QCoro::Task<void>()> action, QString wording)
{
    // Becomes null if the widget is destroyed during the await.
    const QPointer<QWidget> mounted(context);
    std::exception_ptr failure;
    {
        std::optional<BusyOverlayGuard> busy;
        busy.emplace(context);
        try {
            // Thrown inside the try, so an empty action is reported like one that failed.
            if (!action)
                throw std::logic_error("no action given");
            co_await action();
        } catch (...) {
            // Kept for later, so that reporting starts once the cover is gone.
            failure = std::current_exception();
        }
        busy.reset();
    }
    if (!failure)
        co_return true;
    LoggerService::error(u"Could not "_s + wording, failure);
    if (mounted)
        SnackBar::show(mounted, u"Could not "_s + wording + u". Please try again."_s, SnackBar::Kind::error);
    co_return false;
}
