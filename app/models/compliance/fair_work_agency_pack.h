// The evidence pack for the Fair Work Agency as the rota server assembles it for a period: annual-leave
// records, right-to-work checks, 48-hour opt-outs, the offer ledger and the cancellation register, with
// notes naming the sources the server does not hold. Rows are plain values that can be rebuilt with
// another staff id (the client maps the server's ids back to document-store ids). Readers throw
// RecordTypeError naming the key for a missing or mistyped required member or a list element that is not
// an object, RecordFormatError for a date text that does not parse.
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
    std::optional<QDate> leaveYearStart;
    std::optional<QDate> leaveYearEnd;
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
    bool operator==(const FairWorkAgencyLeaveRecordRow &) const = default;
};

struct FairWorkAgencyRightToWorkRow
{
    QString staffId;
    std::optional<QString> staffName;
    std::optional<QDate> checkedOn;
    QString checkType;
    QString permissionType;
    std::optional<QDate> permissionExpiresOn;
    bool statutoryExcuseEstablished = false;

    static FairWorkAgencyRightToWorkRow fromJson(const nlohmann::ordered_json &json);
    bool operator==(const FairWorkAgencyRightToWorkRow &) const = default;
};

struct WorkingTimeOptOutRow
{
    QString staffId;
    std::optional<QString> staffName;
    bool optedOut = false;
    std::optional<QDate> optOutDate;
    std::optional<QDate> optOutEndDate;

    static WorkingTimeOptOutRow fromJson(const nlohmann::ordered_json &json);
    bool operator==(const WorkingTimeOptOutRow &) const = default;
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

    static FairWorkAgencyPack fromJson(const nlohmann::ordered_json &json);
    /// The unevidenced weeks of every annual-leave row.
    qint64 unevidencedWeeks() const;
};
