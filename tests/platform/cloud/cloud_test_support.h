// Small fakes shared by the cloud client tests.
#pragma once

#include "tests/support/fake_cloud_auth.h"
#include "tests/support/run_task.h"

#include <QEventLoop>
#include <QMap>

#include <exception>
#include <optional>
#include <type_traits>

#include <qcoro/qcorotask.h>

namespace cloudtest {

/// Runs a task to its end in a nested event loop; gives its value or rethrows its failure.
template<typename T>
T run(QCoro::Task<T> task)
{
    return testsupport::runTask(std::move(task));
}

/// The shared fake, signed in as the organisation account with a fixed token.
struct SignedInCloudAuth : testsupport::FakeCloudAuth
{
    SignedInCloudAuth()
    {
        user = owner();
        token = QStringLiteral("token-org-1");
    }
};

} // namespace cloudtest
