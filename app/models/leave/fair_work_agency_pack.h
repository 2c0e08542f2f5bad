// The evidence an employer hands the Fair Work Agency for a period, as the rota server assembles it:
// statutory leave records, right-to-work checks, working-time opt-outs, the offer ledger and the
// cancellation register, with notes on what the pack covers. Read whole or not at all.
#pragma once

#include "app/models/compliance/evidence_register_records.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <nlohmann/json_fwd.hpp>

#include <optional>

struct FairWorkAgencyLeaveRecordRow
{
    QString id;
    QString staffId;
    std::optional<QString> staffName;
    QDate leaveYearStart;
    QDate leaveYearEnd;
    QString workerLeaveType;
    QString accrualMethod;
    double accruedHours = 0;
    double takenHours = 0;
    double remainingHours = 0;
    QString payMethod;
    std::optional<qint64> totalHolidayPayPence;
    qint64 unevidencedWeeks = 0;
    std::optional<QDateTime> computedAt; ///< local time
    std::optional<QDate> retainUntil;

    static FairWorkAgencyLeaveRecordRow fromJson(const nlohmann::ordered_json &json);
};

struct FairWorkAgencyRightToWorkRow
{
    QString staffId;
    std::optional<QString> staffName;
    QDate checkedOn;
    QString checkType;
    QString permissionType;
    std::optional<QDate> permissionExpiresOn;
    bool statutoryExcuseEstablished = false;

    static FairWorkAgencyRightToWorkRow fromJson(const nlohmann::ordered_json &json);
};

struct WorkingTimeOptOutRow
{
    QString staffId;
    std::optional<QString> staffName;
    bool optedOut = false;
    std::optional<QDate> optOutDate;
    std::optional<QDate> optOutEndDate;

    static WorkingTimeOptOutRow fromJson(const nlohmann::ordered_json &json);
};

struct FairWorkAgencyPack
{
    QString organisationId;
    QDate fromDate;
    QDate toDate;
    QList<FairWorkAgencyLeaveRecordRow> annualLeaveRecords;
    QList<FairWorkAgencyRightToWorkRow> rightToWorkChecks;
    QList<WorkingTimeOptOutRow> workingTimeOptOuts;
    QList<OfferLedgerEntry> offerLedger;
    QList<CancellationRegisterEntry> cancellationRegister;
    QStringList coverageNotes;
    QString disclaimer;

    /// A section that is not a list reads as empty; any malformed element fails the whole pack.
    static FairWorkAgencyPack fromJson(const nlohmann::ordered_json &json);

    /// The weeks of approved leave without a holiday pay calculation, over every leave record row.
    qint64 unevidencedWeeks() const;
};
