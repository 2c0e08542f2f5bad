// The server's timesheets, their shift lines and pay records, and the answers to generating them. Every
// figure is the server's; the application only reads and shows them. Strict readers: a required key that
// is missing or null, a value of the wrong type or a date that does not parse throws (RecordTypeError or
// RecordFormatError), so a list answer fails whole and never arrives in part.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <optional>

enum class TimesheetStatus { draft, approved, rejected };

namespace timesheet_status {
/// The status whose wire name equals `text` exactly; anything else is draft.
TimesheetStatus fromWire(const QString &text);
QString wireName(TimesheetStatus status);
/// "Draft", "Approved", "Rejected".
QString label(TimesheetStatus status);
} // namespace timesheet_status

enum class PayRateSource { staff, organisation, unset };

namespace pay_rate_source {
/// The source whose wire name equals `text` exactly; anything else is unset.
PayRateSource fromWire(const QString &text);
} // namespace pay_rate_source

struct TimesheetEntry
{
    QString id;
    std::optional<QString> siteName;
    QDateTime shiftStartsAt; ///< local time
    QDateTime shiftEndsAt;
    qint64 breakMinutes = 0;
    qint64 scheduledMinutes = 0;
    std::optional<qint64> actualMinutes;
    std::optional<qint64> computedPayableMinutes;
    std::optional<qint64> adjustedMinutes;
    std::optional<QString> adjustmentReason;
    std::optional<QDateTime> adjustedAt;
    std::optional<qint64> payableMinutes;
    std::optional<qint64> varianceMinutes;
    bool needsManualEntry = false;
    std::optional<QString> unavailableReason;
    QString shiftType = QStringLiteral("standard");
    qint64 allowancePence = 0;

    static TimesheetEntry fromJson(const nlohmann::ordered_json &value);
    bool operator==(const TimesheetEntry &) const = default;
};

struct TimesheetPeriod
{
    QString id;
    QString staffId; ///< the server's staff id
    std::optional<QString> staffName;
    QDate periodStart;
    QDate periodEnd;
    TimesheetStatus status = TimesheetStatus::draft;
    qint64 scheduledMinutes = 0;
    qint64 actualMinutes = 0;
    qint64 payableMinutes = 0;
    qint64 varianceMinutes = 0;
    qint64 entriesNeedingAttention = 0;
    std::optional<QDateTime> decidedAt; ///< local time
    std::optional<QString> decisionNote;
    QList<TimesheetEntry> entries;
    QString currency = QStringLiteral("GBP");

    static TimesheetPeriod fromJson(const nlohmann::ordered_json &value);
    bool operator==(const TimesheetPeriod &) const = default;
};

struct PayRecord
{
    QString id;
    std::optional<QString> staffName;
    QDate periodStart;
    QDate periodEnd;
    QString currency;
    qint64 standardMinutes = 0;
    qint64 overtimeMinutes = 0;
    std::optional<qint64> grossPayPence; ///< none: the staff member has no pay rate
    qint64 allowancePence = 0;
    bool overtimeProvisional = false;

    static PayRecord fromJson(const nlohmann::ordered_json &value);
    bool operator==(const PayRecord &) const = default;
};

struct TimesheetGenerateResult
{
    qint64 created = 0;
    qint64 regenerated = 0;
    qint64 skippedApproved = 0;
    qint64 skippedPaid = 0;
    qint64 skippedNotEnded = 0; ///< shifts left out because they had not ended

    /// Every element of "periods" is read (and then dropped), so a bad one fails the answer.
    static TimesheetGenerateResult fromJson(const nlohmann::ordered_json &value);
};

struct PayRecordGenerateResult
{
    qint64 created = 0;
    qint64 skippedExisting = 0;
    qint64 missingRate = 0;

    /// Every element of "records" is read (and then dropped), so a bad one fails the answer.
    static PayRecordGenerateResult fromJson(const nlohmann::ordered_json &value);
};
