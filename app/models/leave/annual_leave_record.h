// The statutory leave record of one worker and one completed leave year (regulation 16B), as the rota
// server composes it: entitlement, accrual, leave taken and remaining, how holiday pay was worked out, and
// the seven things the regulation asks an employer to be able to show, each evidenced or not. Records are
// never edited: a correction is a new record naming the one it replaces, and a withdrawal keeps the
// record as withdrawn. Also the labels of its coded values and the lenient readers its wire format needs.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <nlohmann/json_fwd.hpp>

#include <optional>

/// One of the things regulation 16B asks an employer to be able to show.
struct LeaveRecordCoverageItem
{
    QString regulation; ///< the provision, written after "Reg "
    QString description;
    bool evidenced = false;
    std::optional<QString> reason; ///< why not evidenced, or why an evidenced item does not apply

    static LeaveRecordCoverageItem fromJson(const nlohmann::ordered_json &json);
};

struct AnnualLeaveRecordModel
{
    std::optional<QString> id; ///< none on a preview
    QString staffId;
    std::optional<QString> staffName;
    QDate leaveYearStart;
    QDate leaveYearEnd;
    QString workerLeaveType;
    std::optional<double> entitlementTotalHours;
    QString accrualMethod;
    double accruedHours = 0;
    double carriedOverHours = 0;
    double takenHours = 0;
    double remainingHours = 0;
    QString payMethod;
    std::optional<qint64> totalHolidayPayPence;
    std::optional<qint64> terminationPaymentPence;
    std::optional<QDate> terminationDate;
    qint64 unevidencedWeeks = 0;
    QList<QPair<QString, double>> sourceSummary; ///< the counts of "source_summary", in order
    std::optional<QString> supersedesId;
    std::optional<QDateTime> voidedAt;   ///< local time; set: withdrawn
    std::optional<QDateTime> computedAt; ///< local time
    std::optional<QDate> retainUntil;
    QList<LeaveRecordCoverageItem> coverage;
    bool fullyEvidenced = false;

    /// Throws RecordTypeError for a required key missing or null or a value of the wrong kind (a coverage
    /// element that is not an object included), RecordFormatError for a date, instant or numeric text
    /// that does not parse.
    static AnnualLeaveRecordModel fromJson(const nlohmann::ordered_json &json);

    /// The count of "source_summary" under `key`, none when absent.
    std::optional<double> sourceCount(const QString &key) const;
    QList<LeaveRecordCoverageItem> gaps() const;
    bool hasEvidenceGap() const;
    bool isWithdrawn() const { return voidedAt.has_value(); }
};

QString leavePayMethodLabel(const QString &code);
QString leaveAccrualMethodLabel(const QString &code);
QString workerLeaveTypeLabel(const std::optional<QString> &code);
/// "regular", "irregular_hours", "part_year".
const QStringList &workerLeaveTypes();

namespace leaverecord {

/// None stays none; a text date or date-time gives the calendar date as written (an offset or "Z" does
/// not move it); anything else fails.
std::optional<QDate> parseDate(const nlohmann::ordered_json *value, const char *key);
/// None stays none; an ISO 8601 date-time in local time.
std::optional<QDateTime> parseTimestamp(const nlohmann::ordered_json *value, const char *key);
/// None stays none; a number, or a text that reads as one.
std::optional<double> parseNumber(const nlohmann::ordered_json *value, const char *key);

} // namespace leaverecord
