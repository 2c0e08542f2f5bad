// A write a screen starts (save, delete, send, print): the counterpart of ScreenLoad for what the user
// does rather than what the screen shows. While the task runs its button is busy and cannot start it
// again; a failure is logged and shown in the message bar, never thrown; nothing touches the screen once
// it has gone away.
//
//     void GroupsScreen::print()
//     {
//         ScreenAction::run(this, [this]() -> QCoro::Task<void> { co_await m_source.printReport(...); },
//                           u"Error generating PDF"_s, m_print);
//     }
//
// A task that needs the screen after its own co_await checks a QPointer as every coroutine of a screen
// does; ScreenAction only guards what it touches itself. Inside a coroutine, build the task in a plain
// member function and pass its result: GCC refuses a lambda temporary kept in a coroutine frame.
#pragma once

#include <QString>

#include <functional>

class QObject;
class QWidget;
namespace QCoro {
template<typename T>
class Task;
}

class ScreenAction
{
public:
    /// Runs `task` for `context` and answers whether it finished without a failure.
    /// `busyButton` (may be null) is a QAbstractButton or QAction, disabled while the task runs, or a
    /// BusyAction, busy while it runs; pressed again meanwhile, the second run is refused (answers false,
    /// runs nothing). A failure is logged as `failureText` with the error and, while `context` exists,
    /// shown in the message bar as "<failureText>: <the error>".
    static QCoro::Task<bool> run(QWidget *context, std::function<QCoro::Task<void>()> task, QString failureText,
                                 QObject *busyButton = nullptr);

    /// Whether a run holds `busyButton` now.
    static bool isRunning(const QObject *busyButton);
};
