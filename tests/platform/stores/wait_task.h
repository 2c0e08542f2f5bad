// Blocks a test on a coroutine, rethrowing what it threw (QCoro::waitFor never returns when the awaited
// task throws). Used by every app-lock and store test.
#pragma once

#include "tests/support/run_task.h"

#include <QCoroTask>
#include <QEventLoop>

#include <exception>
#include <optional>
#include <type_traits>

namespace testwait {

template<typename T>
T wait(QCoro::Task<T> task)
{
    return testsupport::runTask(std::move(task));
}

} // namespace testwait
