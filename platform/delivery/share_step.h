// The step that offers a finished file to the user: a save dialog, then a way to open it.
#pragma once

#include "app/base/service_holder.h"

#include <QString>

namespace QCoro {
template<typename T>
class Task;
}

/// Offers the file at `path` (already written in full) under `subject`. Cancelling is not a failure.
/// The default implementation (no window) fails with "Sharing is not available in this session".
class ShareStep
{
public:
    virtual ~ShareStep() = default;
    virtual QCoro::Task<void> share(QString path, QString subject) = 0;
    /// As share, telling whether the user went through with it: false when the save was cancelled. A step
    /// that cannot tell counts a share that returned as confirmed.
    virtual QCoro::Task<bool> shareConfirmed(QString path, QString subject);

    static ServiceHolder<ShareStep> &holder();
    static ShareStep &instance() { return holder().instance(); }
};
