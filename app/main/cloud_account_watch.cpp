#include "app/main/cloud_account_watch.h"

#include "app/services/core/org_signals.h"
#include "app/services/logger_service.h"
#include "app/services/session_service.h"
#include "platform/cloud/cloud_auth.h"

#include <QPointer>

#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;

CloudAccountWatch::CloudAccountWatch(CloudAuth &auth, QObject *parent) : QObject(parent)
{
    if (auth.isUserKnown() && auth.currentUser())
        m_uid = auth.currentUser()->uid;
    connect(&auth, &CloudAuth::userChanged, this, &CloudAccountWatch::onUserChanged);
}

void CloudAccountWatch::onUserChanged(const std::optional<CloudUser> &user)
{
    // The office-staff sign-in swaps the cloud identity for one with the same uid: that is the same
    // organisation and keeps everything.
    const std::optional<QString> uid = user ? std::optional<QString>(user->uid) : std::nullopt;
    const bool accountLeft = m_uid && m_uid != uid;
    m_uid = uid;
    if (!accountLeft)
        return;
    Q_EMIT OrgSignals::instance().organisationSignedOut();
    endStaffSession();
}

QCoro::Task<void> CloudAccountWatch::endStaffSession()
{
    QPointer<CloudAccountWatch> self(this);
    // Always, also with no staff user held: the server token and the vault may still hold the
    // previous organisation's session.
    try {
        co_await SessionService::instance().logoutStaff();
    } catch (...) {
        LoggerService::error(u"Could not end the staff session after the organisation signed out"_s,
                             std::current_exception());
    }
    if (self)
        Q_EMIT self->staffSessionEnded();
}
