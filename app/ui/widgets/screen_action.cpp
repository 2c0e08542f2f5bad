#include "app/ui/widgets/screen_action.h"

#include "app/services/logger_service.h"
#include "app/ui/widgets/busy_action.h"
#include "app/ui/widgets/snack_bar.h"

#include <QAbstractButton>
#include <QAction>
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <exception>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

constexpr const char *screenActionRunningKey = "screenActionRunning";

/// Puts the button in its busy state for one run; answers whether it was enabled before.
bool screenActionHold(QObject *button)
{
    bool wasEnabled = true;
    if (!button)
        return wasEnabled;
    button->setProperty(screenActionRunningKey, true);
    if (auto *busy = qobject_cast<BusyAction *>(button)) {
        busy->setBusy(true);
    } else if (auto *pressable = qobject_cast<QAbstractButton *>(button)) {
        wasEnabled = pressable->isEnabled();
        pressable->setEnabled(false);
    } else if (auto *action = qobject_cast<QAction *>(button)) {
        wasEnabled = action->isEnabled();
        action->setEnabled(false);
    }
    return wasEnabled;
}

/// Puts the button back as it was, if it still exists.
void screenActionRelease(QObject *button, bool wasEnabled)
{
    if (!button)
        return;
    button->setProperty(screenActionRunningKey, QVariant());
    if (auto *busy = qobject_cast<BusyAction *>(button))
        busy->setBusy(false);
    else if (auto *pressable = qobject_cast<QAbstractButton *>(button))
        pressable->setEnabled(wasEnabled);
    else if (auto *action = qobject_cast<QAction *>(button))
        action->setEnabled(wasEnabled);
}

} // namespace

bool ScreenAction::isRunning(const QObject *busyButton)
{
    return busyButton && busyButton->property(screenActionRunningKey).toBool();
}

QCoro::Task<bool> ScreenAction::run(QWidget *context, std::function<QCoro::Task<void>()> task, QString failureText,
                                    QObject *busyButton)
{
    if (isRunning(busyButton))
        co_return false;
    const QPointer<QWidget> mounted(context);
    std::exception_ptr failure;
    const QPointer<QObject> button(busyButton);
    const bool wasEnabled = screenActionHold(busyButton);
    try {
        if (!task)
            throw std::logic_error("no task given");
        co_await task();
    } catch (...) {
        failure = std::current_exception();
    }
    screenActionRelease(button.data(), wasEnabled);
    if (!failure)
        co_return true;
    LoggerService::error(failureText, failure);
    if (mounted)
        SnackBar::show(mounted, failureText + u": "_s + LoggerService::describeForUser(failure), SnackBar::Kind::error);
    co_return false;
}
