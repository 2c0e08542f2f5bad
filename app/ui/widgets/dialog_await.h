// Awaiting a dialog from a coroutine without a nested event loop.
#pragma once

class QDialog;
namespace QCoro {
template<typename T>
class Task;
}

namespace DialogAwait {
/// Opens `dialog` unless it is open already (window-modal, no nested event loop) and gives its result code once it has
/// finished; the dialog is deleted afterwards. The dialog must not delete itself on close: one that does is gone before
/// the awaiting coroutine resumes, which then never hears the answer. This clears that flag.
QCoro::Task<int> openAndAwait(QDialog *dialog);
} // namespace DialogAwait
