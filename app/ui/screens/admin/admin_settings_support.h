// Small pieces the admin settings page and its dialogs share.
#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

namespace adminsettings {

using Work = std::function<QCoro::Task<void>()>;

/// Awaits `task` and keeps its value in `into` (for a Work whose caller needs the answer afterwards).
template<typename T>
QCoro::Task<void> assignFrom(QCoro::Task<T> task, std::shared_ptr<std::optional<T>> into)
{
    *into = co_await std::move(task);
}

} // namespace adminsettings
