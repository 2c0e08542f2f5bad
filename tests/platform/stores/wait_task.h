// Blocks a test on a coroutine, rethrowing what it threw (QCoro::waitFor never returns when the awaited
// task throws). Used by every app-lock and store test.
#pragma once

#include <QCoroTask>
#include <QEventLoop>

#include <exception>
#include <optional>
#include <type_traits>

namespace testwait {

template<typename T>
QCoro::Task<void> testwaitRun(QCoro::Task<T> task, std::optional<T> &result, std::exception_ptr &error,
                              bool &done, QEventLoop &loop)
{
    try {
        result.emplace(co_await std::move(task));
    } catch (...) {
        error = std::current_exception();
    }
    done = true;
    loop.quit();
}

inline QCoro::Task<void> testwaitRunVoid(QCoro::Task<void> task, std::exception_ptr &error, bool &done,
                                         QEventLoop &loop)
{
    try {
        co_await std::move(task);
    } catch (...) {
        error = std::current_exception();
    }
    done = true;
    loop.quit();
}

template<typename T>
T wait(QCoro::Task<T> task)
{
    QEventLoop loop;
    bool done = false;
    std::exception_ptr error;
    if constexpr (std::is_void_v<T>) {
        testwaitRunVoid(std::move(task), error, done, loop);
        if (!done)
            loop.exec();
        if (error)
            std::rethrow_exception(error);
    } else {
        std::optional<T> result;
        testwaitRun<T>(std::move(task), result, error, done, loop);
        if (!done)
            loop.exec();
        if (error)
            std::rethrow_exception(error);
        return std::move(*result);
    }
}

} // namespace testwait
