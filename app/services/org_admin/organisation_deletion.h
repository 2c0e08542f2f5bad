// The deletion of the whole organisation account, one step at a time: the password is checked and the
// rota server asked whether it holds the organisation before anything is deleted; then the documents and
// logo files go, then the server organisation (and the sign-in account is signed out) or, when the server
// holds none, the sign-in account itself, and last the office-staff session ends. Each step's outcome is
// kept and announced as it happens, so the dialog shows what is done, what failed with its error, and
// what was not reached; running again carries on with what is left.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class RotaApiOrganisation;
namespace QCoro {
template<typename T>
class Task;
}

/// The calls the deletion makes; the default forwards to the process-wide services.
class OrganisationDeletionCalls
{
public:
    virtual ~OrganisationDeletionCalls() = default;
    /// Checks the password of the signed-in organisation account.
    virtual QCoro::Task<void> reauthenticate(QString password);
    /// The id of the organisation on the rota server; none when the server holds none (it answers 404).
    virtual QCoro::Task<std::optional<QString>> findServerOrganisation();
    /// Whether the rota server's organisation-wide legal hold is on.
    virtual QCoro::Task<bool> organisationOnLegalHold();
    /// Deletes the organisation's documents and logo files; answers the logo files left behind.
    virtual QCoro::Task<QStringList> deleteDocuments();
    virtual QCoro::Task<void> deleteServerOrganisation(QString organisationId);
    virtual QCoro::Task<void> signOut();
    virtual QCoro::Task<void> deleteSignInAccount(QString password);
    virtual QCoro::Task<void> endSession();

protected:
    /// The rota server's organisation calls the lookup and the server step use.
    virtual RotaApiOrganisation &organisations();
};

class OrganisationDeletion
{
public:
    enum class StepKind { documents, serverOrganisation, signOut, signInAccount, session };
    enum class StepState { notReached, running, done, failed };
    struct Step
    {
        StepKind kind;
        StepState state = StepState::notReached;
        QString error; ///< set when the step failed
    };

    /// Over `calls`, which must outlive the deletion; none: the process-wide services.
    explicit OrganisationDeletion(OrganisationDeletionCalls *calls = nullptr);
    ~OrganisationDeletion();
    OrganisationDeletion(const OrganisationDeletion &) = delete;
    OrganisationDeletion &operator=(const OrganisationDeletion &) = delete;

    /// Why nothing is deleted while the organisation-wide legal hold is on.
    static const QString kOrganisationOnHoldText;

    /// The text a step is shown with ("Delete the organisation's documents and logo files", ...).
    static QString stepLabel(StepKind kind);

    /// Empty until the password and the lookup have passed; then the steps in the order they run.
    const QList<Step> &steps() const { return m_steps; }
    /// Whether any step has deleted something (from then on the password is not checked again).
    bool anythingDeleted() const;
    bool finished() const;
    /// The logo files the documents step could not delete.
    const QStringList &logoFilesLeft() const { return m_logoFilesLeft; }

    /// Called after every change of a step's state.
    std::function<void()> changed;

    /// Until something is deleted: checks the password, then looks the server organisation up and, when
    /// the server holds it, reads its legal hold; a failure of any, or a hold that is on, is raised and
    /// nothing is deleted. Then runs every step not yet done, in order, and stops
    /// at the first that fails, which keeps its error (the rest stay not reached). Answers whether every
    /// step is done. `password` is trimmed by the caller.
    QCoro::Task<bool> run(QString password);

private:
    QCoro::Task<void> runStep(StepKind kind, QString password);
    void setState(qsizetype index, StepState state, QString error = {});

    OrganisationDeletionCalls *m_calls;
    std::unique_ptr<OrganisationDeletionCalls> m_own;
    QList<Step> m_steps;
    std::optional<QString> m_serverOrganisationId;
    QStringList m_logoFilesLeft;
};
