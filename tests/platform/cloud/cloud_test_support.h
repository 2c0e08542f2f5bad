// Small fakes shared by the cloud client tests.
#pragma once

#include "platform/cloud/cloud_auth.h"
#include "platform/cloud/cloud_error.h"
#include "platform/stores/protected_store.h"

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

/// A signed-in (or signed-out) account with a fixed token; counts token requests.
class FakeCloudAuth final : public CloudAuth
{
public:
    std::optional<CloudUser> user = CloudUser{QStringLiteral("org-1"), QStringLiteral("owner@example.org")};
    QString token = QStringLiteral("token-org-1");
    std::optional<QString> tokenFailureCode; ///< idToken() fails with this code when set
    int tokenRequests = 0;

    std::optional<CloudUser> currentUser() const override { return user; }
    bool isUserKnown() const override { return true; }
    QCoro::Task<CloudUser> signInWithEmailAndPassword(const QString &, const QString &) override { co_return CloudUser(*user); }
    QCoro::Task<CloudUser> signInWithCustomToken(const QString &) override { co_return CloudUser(*user); }
    QCoro::Task<void> sendPasswordResetEmail(const QString &) override { co_return; }
    void signOut() override { user.reset(); }
    QCoro::Task<void> reauthenticate(const QString &) override { co_return; }
    QCoro::Task<void> deleteCurrentUser() override { co_return; }
    QCoro::Task<QString> idToken(bool) override
    {
        ++tokenRequests;
        if (tokenFailureCode)
            throw CloudAuthError(*tokenFailureCode, QStringLiteral("scripted"));
        if (!user)
            throw CloudAuthError(QStringLiteral("NO_CURRENT_USER"), QStringLiteral("No user logged in"));
        co_return QString(token); // a copy: QCoro moves from a returned lvalue
    }
};

/// An in-memory protected store.
class MapProtectedStore final : public ProtectedStore
{
public:
    QMap<QString, QString> values;

    QCoro::Task<std::optional<QString>> read(const QString &key) override
    {
        if (!values.contains(key))
            co_return std::optional<QString>();
        co_return std::optional<QString>(values.value(key));
    }
    QCoro::Task<void> write(const QString &key, const QString &value) override
    {
        values.insert(key, value);
        co_return;
    }
    QCoro::Task<void> remove(const QString &key) override
    {
        values.remove(key);
        co_return;
    }
};

} // namespace cloudtest
