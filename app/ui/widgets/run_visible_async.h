// Runs an action for a screen where the user sees it: the screen is covered with a busy cover while the
// action runs, and a failure is logged and shown in the transient bar instead of being thrown.
#pragma once

#include <QString>

#include <functional>

class QWidget;
namespace QCoro {
template<typename T>
class Task;
}

/// Awaits `action` and answers true when it completed. On a failure: logs "Could not <wording>" with the
/// error, then, only while `context` still exists, shows "Could not <wording>. Please try again." in the
/// error bar; answers false. Never rethrows. `context` may be destroyed while the action runs: the caller
/// must not touch it afterwards without checking.
QCoro::Task<bool> runVisibleAsync(QWidget *context, std::function<QCoro::Task<void>()> action, QString wording);
