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

    static ServiceHolder<ShareStep> &holder();
    static ShareStep &instance() { return holder().instance(); }
};
