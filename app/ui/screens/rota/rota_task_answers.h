// Tasks for ScreenAction whose answer the flow reads afterwards: the run reports a failure, the flow goes on
// with the kept answer only when the run succeeded.
//
//     auto ids = std::make_shared<QMap<QString, QString>>();
//     const std::function<QCoro::Task<void>()> read = [ids, ...] { return rotatask::keep(ids, calls().shiftIds(...));
//     }; if (!co_await ScreenAction::run(screen, read, report))
//         co_return;
#pragma once

#include <qcoro/qcorotask.h>

#include <memory>
#include <utility>

namespace rotatask {

/// Awaits `task` and keeps its answer in `out`.
template<typename T>
QCoro::Task<void> keep(std::shared_ptr<T> out, QCoro::Task<T> task)
{
    *out = co_await std::move(task);
}

/// Awaits `task` and drops its answer.
template<typename T>
QCoro::Task<void> drop(QCoro::Task<T> task)
{
    co_await std::move(task);
}

} // namespace rotatask
