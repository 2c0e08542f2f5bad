// Staff and clients on the rota server: pushes of what the server computes with, phone-app
// invitations, the WhatsApp delivery log, photos and the bulk deletes. Ids are server ids unless a
// member takes records.
#pragma once

#include "app/models/staff_client_results.h"
#include "app/services/rota_api/rota_api_subsystem.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <exception>
#include <optional>
#include <stdexcept>

class EmployeeModel;
class ServiceUserModel;
namespace QCoro {
template<typename T>
class Task;
}

/// A bulk send of connect instructions stopped at a batch after earlier batches had gone out: `done` holds
/// what the earlier batches did, `unsentStaffIds` the ids of the failed batch and after, `cause` the
/// failure. Retrying with `unsentStaffIds` messages nobody twice.
class BulkConnectInstructionsIncomplete : public std::runtime_error
{
public:
    BulkConnectInstructionsIncomplete(BulkConnectInstructionsResult done, QStringList unsentStaffIds,
                                      std::exception_ptr cause, const QString &causeText);
    const BulkConnectInstructionsResult &done() const { return m_done; }
    const QStringList &unsentStaffIds() const { return m_unsent; }
    std::exception_ptr cause() const { return m_cause; }

private:
    BulkConnectInstructionsResult m_done;
    QStringList m_unsent;
    std::exception_ptr m_cause;
};

/// How a bulk send of connect instructions ended, for the screen that started it: the whole `result`; or
/// the groups `sentBeforeStop` went out before it stopped (when any) and `failure`, what the user reads
/// about what stopped it.
struct BulkConnectInstructionsRun
{
    std::optional<BulkConnectInstructionsResult> result;
    std::optional<BulkConnectInstructionsResult> sentBeforeStop;
    QString failure;
};

/// Awaits `sending` and says how it ended; never throws. A failure is logged with its developer text.
QCoro::Task<BulkConnectInstructionsRun> settleConnectInstructions(QCoro::Task<BulkConnectInstructionsResult> sending);

class RotaApiStaffClients final : public RotaApiSubsystem
{
public:
    using RotaApiSubsystem::RotaApiSubsystem;
    static RotaApiStaffClients &instance();

    QCoro::Task<void> updateStaffBranch(QString staffId, std::optional<QString> branchSiteId);
    /// Pushes the employment and pay terms of a resolved employee.
    QCoro::Task<void> updateStaffEmploymentDetails(EmployeeModel employee);
    QCoro::Task<void> setStaffContractBasis(QString staffId, std::optional<QString> basis);
    /// Server staff id -> its right-to-work contract basis (a null is kept as none).
    QCoro::Task<QMap<QString, std::optional<QString>>> getStaffContractBases();
    QCoro::Task<LinkCode> issueLinkCode(QString staffId);
    QCoro::Task<QString> sendLinkCodeOverWhatsApp(QString staffId);
    QCoro::Task<ConnectInstructionsResult> sendConnectInstructions(QString staffId);
    /// Sends in batches of 10, one after another. When a batch after the first fails, throws
    /// BulkConnectInstructionsIncomplete with what the earlier batches did; a failing first batch
    /// raises its own failure (nothing was sent).
    QCoro::Task<BulkConnectInstructionsResult> bulkSendConnectInstructions(QStringList staffIds,
                                                                           bool skipAlreadyLinked);
    /// Resolves, translates and deletes the employees on the server; an unresolved one stops it first.
    QCoro::Task<BulkDeleteResult> deleteStaffForEmployees(QList<EmployeeModel> employees);
    QCoro::Task<void> uploadStaffPhoto(QString staffId, QByteArray imageBytes, QString fileName);
    QCoro::Task<QByteArray> getStaffPhotoBytes(QString staffId);
    QCoro::Task<WhatsAppDeliveryLog> getWhatsAppDeliveryLog();
    QCoro::Task<void> updateClientBranch(QString clientId, std::optional<QString> branchSiteId);
    QCoro::Task<void> updateClientTeamLeader(QString clientId, std::optional<QString> staffId);
    QCoro::Task<BulkDeleteResult> deleteBrokerClients(QList<ServiceUserModel> clients);
};
