// The rota server's right-to-work and driving licence registers. Right-to-work operations take and
// give document-store employee ids: out through brokerStaffId (an unresolved id stops the call before
// anything is sent), back through firestoreEmployeeId (an unknown id stays as it came). Driving licence
// operations take and give server staff ids, unmapped.
#pragma once

#include "app/services/rota_api/rota_api_subsystem.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

struct DrivingLicenceCheck;
struct DrivingLicenceCodeRequest;
struct RightToWorkCheckDraft;
struct RightToWorkCheckModel;
struct RightToWorkGapsSummary;
struct RightToWorkOverrideRecord;
struct RightToWorkScopeFacts;

/// What a driving licence check records; the optional texts are sent only when not empty.
struct DrivingLicenceCheckInput
{
    QString staffId{}; ///< server staff id
    QString checkType{};
    QDate checkedOn{};
    QString outcome{};
    std::optional<QString> checkCode{};
    std::optional<QDate> checkCodeGeneratedOn{};
    std::optional<QString> licenceNumber{};
    std::optional<QString> entitlementCategories{};
    std::optional<QDate> licenceValidUntil{};
    std::optional<QString> penaltyPoints{};
    std::optional<QString> endorsements{};
    std::optional<QString> notes{};
    std::optional<QString> requestId{}; ///< the code request the check answers
};

class RotaApiWorkerChecks final : public RotaApiSubsystem
{
public:
    using RotaApiSubsystem::RotaApiSubsystem;
    static RotaApiWorkerChecks &instance();

    // --- right to work (document-store employee ids) ---
    QCoro::Task<QList<RightToWorkCheckModel>> getRightToWorkChecks(std::optional<QString> employeeId = std::nullopt,
                                                                   bool currentOnly = false,
                                                                   bool includeWithdrawn = false);
    QCoro::Task<QList<RightToWorkOverrideRecord>>
    getRightToWorkOverrides(std::optional<QString> employeeId = std::nullopt);
    QCoro::Task<RightToWorkGapsSummary> getRightToWorkGaps();
    /// Employee id (or the server id the bridge does not know) -> the facts of the server's staff list.
    QCoro::Task<QHash<QString, RightToWorkScopeFacts>> getStaffRightToWorkScopeFacts();
    QCoro::Task<RightToWorkCheckModel> recordRightToWorkCheck(RightToWorkCheckDraft draft, QString employeeId);
    QCoro::Task<RightToWorkCheckModel> supersedeRightToWorkCheck(QString checkId, RightToWorkCheckDraft draft);
    QCoro::Task<RightToWorkCheckModel> withdrawRightToWorkCheck(QString checkId, QString reason);
    QCoro::Task<RightToWorkOverrideRecord> createRightToWorkOverride(QString employeeId, QString reason,
                                                                     QString createdByName, QDate effectiveFrom,
                                                                     std::optional<QDate> effectiveTo = std::nullopt);
    /// An empty reason is sent as null.
    QCoro::Task<RightToWorkOverrideRecord> revokeRightToWorkOverride(QString overrideId, QString reason);

    // --- driving licences (server staff ids) ---
    QCoro::Task<QList<DrivingLicenceCheck>> listDrivingLicenceChecks(QString staffId);
    QCoro::Task<QList<DrivingLicenceCodeRequest>> listDrivingLicenceCodeRequests(QString staffId);
    QCoro::Task<DrivingLicenceCheck> recordDrivingLicenceCheck(DrivingLicenceCheckInput check);
    QCoro::Task<DrivingLicenceCheck> withdrawDrivingLicenceCheck(QString checkId, QString reason);
    /// The note goes only when not empty, untrimmed.
    QCoro::Task<DrivingLicenceCodeRequest> requestDrivingLicenceCode(QString staffId, QString note);
    QCoro::Task<DrivingLicenceCodeRequest> cancelDrivingLicenceCodeRequest(QString requestId);

private:
    RightToWorkCheckModel checkBack(const Json &answer) const;
    RightToWorkOverrideRecord overrideBack(const Json &answer) const;
};
