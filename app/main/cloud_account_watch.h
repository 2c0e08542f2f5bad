// Ends the staff session whenever the organisation's cloud account goes: signed out from anywhere,
// or replaced by a different account. The next organisation then never inherits the previous
// staff user, server session token or saved session, and every per-organisation cache resets.
#pragma once

#include <QObject>
#include <QString>

#include <optional>

class CloudAuth;
struct CloudUser;
namespace QCoro {
template<typename T>
class Task;
}

class CloudAccountWatch final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CloudAccountWatch)

public:
    /// Follows `auth`; the account already signed in (if known) is the one being watched.
    explicit CloudAccountWatch(CloudAuth &auth, QObject *parent = nullptr);

Q_SIGNALS:
    /// The staff session was ended (or its clean-up failed and was logged) after the account left.
    void staffSessionEnded();

private:
    void onUserChanged(const std::optional<CloudUser> &user);
    QCoro::Task<void> endStaffSession();

    std::optional<QString> m_uid;
};
