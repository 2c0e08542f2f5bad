/*
 * Carries out an organisation's deletion as a list of steps that can be resumed. run() builds the
 * plan in m_steps and works through it, while runStep() turns each kind into one call on
 * OrganisationDeletionCalls, the seam to the real services. The plan, the server id and the logo
 * files left behind stay in the object between runs, so a retry has to use the same
 * OrganisationDeletion. A step's outcome is written through setState(), which then tells the
 * listener.
 */
#include "app/services/org_admin/organisation_deletion.h"

#include "app/models/organisation/organisation_model.h"
#include "app/services/auth_service.h"
#include "app/services/firestore_service/firestore_service.h"
#include "app/services/logger_service.h"
#include "app/services/rota_api/rota_api_exceptions.h"
#include "app/services/rota_api/rota_api_documents.h"
#include "app/services/rota_api/rota_api_organisation.h"
#include "app/services/session_service.h"

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <stdexcept>

using namespace Qt::StringLiterals;

const QString OrganisationDeletion::kOrganisationOnHoldText =
    u"The organisation is under an organisation-wide legal hold, so it cannot be deleted until the hold is "
    u"lifted (Admin Settings, Records & Retention)."_s;

QCoro::Task<void> OrganisationDeletionCalls::reauthenticate(QString password)
{
    // The service object lives in the coroutine frame, so it outlasts the awaited call.
    AuthService auth;
    co_await auth.reauthenticate(password);
}

QCoro::Task<std::optional<QString>> OrganisationDeletionCalls::findServerOrganisation()
{
    std::optional<QString> id;
    try {
        const OrganisationModel organisation = co_await organisations().getOrganisation();
        id = organisation.id;
    } catch (const RotaApiException &e) {
        // Only a 404 means that the server holds no organisation. Any other status is rethrown,
        // because taking an outage for absence would make run() plan the sign-in account's
        // deletion and leave the server organisation out.
        if (e.statusCode() != 404)
            throw;
    }
    co_return id;
}

QCoro::Task<bool> OrganisationDeletionCalls::organisationOnLegalHold()
{
    const OrgLegalHold hold = co_await RotaApiDocuments::instance().getOrgLegalHold();
    co_return hold.legalHold;
}

QCoro::Task<QStringList> OrganisationDeletionCalls::deleteDocuments()
{
    return FirestoreService::instance().deleteOrganizationData();
}

QCoro::Task<void> OrganisationDeletionCalls::deleteServerOrganisation(QString organisationId)
{
    return organisations().deleteOrganisation(std::move(organisationId));
}

// Virtual, so a subclass can redirect the lookup and the server deletion together. The legal-hold
// question does not pass through here.
RotaApiOrganisation &OrganisationDeletionCalls::organisations()
{
    return RotaApiOrganisation::instance();
}

QCoro::Task<void> OrganisationDeletionCalls::signOut()
{
    AuthService auth;
    co_await auth.signOut();
}

QCoro::Task<void> OrganisationDeletionCalls::deleteSignInAccount(QString password)
{
    AuthService auth;
    co_await auth.deleteAccount(password);
}

QCoro::Task<void> OrganisationDeletionCalls::endSession()
{
    return SessionService::instance().logoutStaff();
}

OrganisationDeletion::OrganisationDeletion(OrganisationDeletionCalls *calls) : m_calls(calls)
{
    // Without calls from outside, the object owns a default set in m_own and m_calls points at it.
    // A set handed in is only borrowed.
    if (!m_calls) {
        m_own = std::make_unique<OrganisationDeletionCalls>();
        m_calls = m_own.get();
    }
}

OrganisationDeletion::~OrganisationDeletion() = default;

QString OrganisationDeletion::stepLabel(StepKind kind)
{
    switch (kind) {
    case StepKind::documents:
        return u"Delete the organisation's documents and logo files"_s;
    case StepKind::serverOrganisation:
        return u"Delete the organisation on the rota server"_s;
    case StepKind::signOut:
        return u"Sign the organisation account out"_s;
    case StepKind::signInAccount:
        return u"Delete the organisation's sign-in account"_s;
    case StepKind::session:
        return u"End the office-staff session"_s;
    }
    // Reached only by a value outside the enum, as each named kind returns above.
    return {};
}

// Both plans begin with the documents step and run() stops at the first failure, so this turns
// true once that step is done. If it fails instead, the next run() checks the password again and
// makes a new plan.
bool OrganisationDeletion::anythingDeleted() const
{
    return std::any_of(m_steps.cbegin(), m_steps.cend(), [](const Step &s) { return s.state == StepState::done; });
}

bool OrganisationDeletion::finished() const
{
    // all_of answers true for an empty list, so without this test a deletion not yet planned would
    // count as finished.
    return !m_steps.isEmpty()
           && std::all_of(m_steps.cbegin(), m_steps.cend(), [](const Step &s) { return s.state == StepState::done; });
}

// State and error are both written before the listener is called, so it sees them together.
// Leaving `error` out clears the old text, as when a failed step is run again.
void OrganisationDeletion::setState(qsizetype index, StepState state, QString error)
{
    m_steps[index].state = state;
    m_steps[index].error = std::move(error);
    if (changed)
        changed();
}

QCoro::Task<bool> OrganisationDeletion::run(QString password)
{
    if (!anythingDeleted()) {
        // Nothing is gone yet: the password and the lookup are asked again, and only once both have
        // passed is the plan made. A failure of either is the caller's to show; nothing was touched.
        m_steps.clear();
        // An id from an earlier attempt must not survive, since it decides which plan is made
        // below.
        m_serverOrganisationId.reset();
        co_await m_calls->reauthenticate(password);
        m_serverOrganisationId = co_await m_calls->findServerOrganisation();
        // Under the organisation-wide hold the server refuses the deletion: asked first, so the documents
        // are not deleted ahead of a refusal that would leave the organisation half gone.
        if (m_serverOrganisationId && co_await m_calls->organisationOnLegalHold())
            throw std::runtime_error(kOrganisationOnHoldText.toStdString());
        // With a server organisation the plan is documents, serverOrganisation, signOut, session;
        // without one it is documents, signInAccount, session. The documents come first, while the
        // account is still signed in.
        QList<StepKind> plan{StepKind::documents};
        if (m_serverOrganisationId)
            plan << StepKind::serverOrganisation << StepKind::signOut;
        else
            plan << StepKind::signInAccount;
        plan << StepKind::session;
        for (const StepKind kind : std::as_const(plan))
            m_steps.append(Step{kind, StepState::notReached, QString()});
        if (changed)
            changed();
    }
    // After a failure of the second step, the next run() skips index 0 as done and starts again at
    // index 1 with the id found earlier.
    for (qsizetype i = 0; i < m_steps.size(); ++i) {
        if (m_steps[i].state == StepState::done)
            continue;
        const StepKind kind = m_steps[i].kind;
        setState(i, StepState::running);
        try {
            co_await runStep(kind, password);
        } catch (...) {
            // The exception ends here: it is logged, kept as text on the step and answered as
            // false. Only failures before the plan is made reach the caller as exceptions.
            const std::exception_ptr failure = std::current_exception();
            LoggerService::error(u"Organisation deletion step failed: "_s + stepLabel(kind), failure);
            setState(i, StepState::failed, LoggerService::describeForUser(failure));
            co_return false;
        }
        setState(i, StepState::done);
    }
    co_return true;
}

QCoro::Task<void> OrganisationDeletion::runStep(StepKind kind, QString password)
{
    switch (kind) {
    case StepKind::documents:
        // Logo files left behind do not fail the step; they are kept for logoFilesLeft(). If the
        // call throws, the previous list stays.
        m_logoFilesLeft = co_await m_calls->deleteDocuments();
        break;
    case StepKind::serverOrganisation: {
        // run() plans this step only when the lookup gave an id, so the fallback serves only to
        // avoid reading an empty optional.
        const QString id = m_serverOrganisationId.value_or(QString());
        co_await m_calls->deleteServerOrganisation(id);
        break;
    }
    case StepKind::signOut:
        co_await m_calls->signOut();
        break;
    case StepKind::signInAccount:
        co_await m_calls->deleteSignInAccount(password);
        break;
    case StepKind::session:
        co_await m_calls->endSession();
        break;
    }
}
