/*
 * Reads annual leave records from a server's JSON answer, answers questions about their evidence,
 * and turns their codes into display labels. The record reader passes dates, timestamps and
 * numbers through the parse functions, which return none for an absent or null value and throw an
 * error naming the key for a bad one. The coverage items and flags it fills in are what the
 * evidence checks read later.
 */
#include "app/models/leave/annual_leave_record.h"

#include "app/models/record_error.h"
#include "app/models/wire_json.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace leaverecord {

namespace {

// Never returns, so the callers can go straight on to read the value as a string.
[[noreturn]] void leaveRecordWrongKind(const char *key, const char *expected)
{
    throw RecordTypeError(
        QString::fromLatin1(key),
        QStringLiteral("AnnualLeaveRecordModel.%1: expected %2").arg(QLatin1String(key), QLatin1String(expected)));
}

} // namespace

// Returns a plain calendar date with no time zone attached, so the day cannot shift with the
// machine's zone.
std::optional<QDate> parseDate(const nlohmann::ordered_json *value, const char *key)
{
    if (!value || value->is_null())
        return std::nullopt;
    if (!value->is_string())
        leaveRecordWrongKind(key, "a date text");
    const QString text = QString::fromStdString(value->get<std::string>());
    // The calendar date as written: "2026-04-06T00:00:00+01:00" is 6 April, not the UTC day before.
    const auto date = wire::parseIsoDate(text);
    if (!date)
        throw RecordFormatError(
            QString::fromLatin1(key),
            QStringLiteral("AnnualLeaveRecordModel.%1: not a date: %2").arg(QLatin1String(key), text));
    return date;
}

std::optional<QDateTime> parseTimestamp(const nlohmann::ordered_json *value, const char *key)
{
    if (!value || value->is_null())
        return std::nullopt;
    if (!value->is_string())
        leaveRecordWrongKind(key, "a date-time text");
    const QString text = QString::fromStdString(value->get<std::string>());
    const auto at = wire::parseIsoDateTime(text);
    if (!at)
        throw RecordFormatError(
            QString::fromLatin1(key),
            QStringLiteral("AnnualLeaveRecordModel.%1: not a date-time: %2").arg(QLatin1String(key), text));
    // Unlike a date, a timestamp is a moment, so it is converted to the machine's zone: 10:00 UTC
    // on 1 July reads as 11:00 on a machine set to UK time.
    return at->toLocalTime();
}

// Takes a JSON number or a number written as text, so 12.5 and " 12.5 " give the same result.
// Blank text is an error, not none.
std::optional<double> parseNumber(const nlohmann::ordered_json *value, const char *key)
{
    if (!value || value->is_null())
        return std::nullopt;
    if (value->is_number())
        return value->get<double>();
    if (!value->is_string())
        leaveRecordWrongKind(key, "a number");
    bool ok = false;
    const QString text = QString::fromStdString(value->get<std::string>()).trimmed();
    const double number = text.toDouble(&ok);
    if (!ok || !std::isfinite(number))
        throw RecordFormatError(
            QString::fromLatin1(key),
            QStringLiteral("AnnualLeaveRecordModel.%1: not a number: %2").arg(QLatin1String(key), text));
    return number;
}

} // namespace leaverecord

// An item that leaves out "evidenced" counts as not evidenced, so it turns up among the gaps.
LeaveRecordCoverageItem LeaveRecordCoverageItem::fromJson(const nlohmann::ordered_json &json)
{
    const wire::JsonReader r(json, "LeaveRecordCoverageItem");
    LeaveRecordCoverageItem item;
    item.regulation = r.requireString("regulation");
    item.description = r.requireString("description");
    item.evidenced = r.boolean("evidenced", false);
    item.reason = r.optString("reason");
    return item;
}

// Any value that fails to parse throws and abandons the whole record; the caller never gets a
// half-filled one.
AnnualLeaveRecordModel AnnualLeaveRecordModel::fromJson(const nlohmann::ordered_json &json)
{
    using namespace leaverecord;
    const wire::JsonReader r(json, "AnnualLeaveRecordModel");
    const auto required = [&](const char *key) {
        const nlohmann::ordered_json *v = r.find(key);
        if (!v)
            throw RecordTypeError(QString::fromLatin1(key),
                                  QStringLiteral("AnnualLeaveRecordModel.%1 is required").arg(QLatin1String(key)));
        return v;
    };
    AnnualLeaveRecordModel m;
    m.id = r.optString("id");
    r.optString("organisation_id");
    m.staffId = r.requireString("staff_id");
    m.staffName = r.optString("staff_name");
    m.leaveYearStart = *parseDate(required("leave_year_start"), "leave_year_start");
    m.leaveYearEnd = *parseDate(required("leave_year_end"), "leave_year_end");
    m.workerLeaveType = r.requireString("worker_leave_type");
    // The two results are dropped, but the calls still matter: a malformed weeks value rejects the
    // record.
    parseNumber(r.find("entitlement_reg13_weeks"), "entitlement_reg13_weeks");
    parseNumber(r.find("entitlement_reg13a_weeks"), "entitlement_reg13a_weeks");
    // Stays empty when absent, so an unknown entitlement can be told from one of zero hours. The
    // four hour figures read below fall back to 0 instead.
    m.entitlementTotalHours = parseNumber(r.find("entitlement_total_hours"), "entitlement_total_hours");
    m.accrualMethod = r.requireString("accrual_method");
    m.accruedHours = parseNumber(r.find("accrued_hours"), "accrued_hours").value_or(0);
    m.carriedOverHours = parseNumber(r.find("carried_over_hours"), "carried_over_hours").value_or(0);
    m.takenHours = parseNumber(r.find("taken_hours"), "taken_hours").value_or(0);
    m.remainingHours = parseNumber(r.find("remaining_hours"), "remaining_hours").value_or(0);
    m.payMethod = r.requireString("pay_method");
    m.totalHolidayPayPence = r.optWhole("total_holiday_pay_pence");
    m.terminationPaymentPence = r.optWhole("termination_payment_pence");
    m.terminationDate = parseDate(r.find("termination_date"), "termination_date");
    m.unevidencedWeeks = r.whole("unevidenced_weeks", 0);
    // Entries that are not numbers are skipped without an error. The rest keep the order in which
    // the server sent them, because ordered_json does not sort its keys.
    if (const nlohmann::ordered_json *summary = r.optObject("source_summary"))
        for (auto it = summary->begin(); it != summary->end(); ++it)
            if (it.value().is_number())
                m.sourceSummary.append({QString::fromStdString(it.key()), it.value().get<double>()});
    m.supersedesId = r.optString("supersedes_id");
    m.voidedAt = parseTimestamp(r.find("voided_at"), "voided_at");
    m.computedAt = parseTimestamp(r.find("computed_at"), "computed_at");
    m.retainUntil = parseDate(r.find("retain_until"), "retain_until");
    if (const nlohmann::ordered_json *list = r.optArray("coverage"))
        for (const nlohmann::ordered_json &item : *list) {
            // Checked here so that the error names "coverage". One bad element rejects the record
            // rather than being skipped.
            if (!item.is_object())
                throw RecordTypeError(
                    QStringLiteral("coverage"),
                    QStringLiteral("AnnualLeaveRecordModel.coverage: every element must be an object"));
            m.coverage.append(LeaveRecordCoverageItem::fromJson(item));
        }
    // Absent means false, which by itself makes hasEvidenceGap true.
    m.fullyEvidenced = r.boolean("fully_evidenced", false);
    return m;
}

// None means that the summary had no such key or held something other than a number under it; a
// stored 0 comes back as 0.
std::optional<double> AnnualLeaveRecordModel::sourceCount(const QString &key) const
{
    for (const auto &[name, count] : sourceSummary)
        if (name == key)
            return count;
    return std::nullopt;
}

QList<LeaveRecordCoverageItem> AnnualLeaveRecordModel::gaps() const
{
    QList<LeaveRecordCoverageItem> out;
    for (const LeaveRecordCoverageItem &item : coverage)
        if (!item.evidenced)
            out.append(item);
    return out;
}

// Any one of the three signs is enough. A record with 0 unevidenced weeks and the fully evidenced
// flag set still has a gap when its holiday pay total is absent, while a total of 0 pence counts
// as present. The coverage items are not consulted, so this can differ from whether gaps() is
// empty.
bool AnnualLeaveRecordModel::hasEvidenceGap() const
{
    return unevidencedWeeks > 0 || !totalHolidayPayPence || !fullyEvidenced;
}

namespace {

// Fallback for codes without a label of their own: "some_new_code" becomes "some new code", with
// the letter case unchanged.
QString leaveCodeAsText(const QString &code)
{
    QString out = code;
    return out.replace(QLatin1Char('_'), QLatin1Char(' '));
}

} // namespace

QString leavePayMethodLabel(const QString &code)
{
    if (code == QLatin1String("brazel_52_week"))
        return QStringLiteral("52-week average (Brazel)");
    if (code == QLatin1String("rolled_up_16a"))
        return QStringLiteral("Rolled-up holiday pay (reg 16A)");
    if (code == QLatin1String("normal_pay"))
        return QStringLiteral("Normal pay");
    return leaveCodeAsText(code);
}

QString leaveAccrualMethodLabel(const QString &code)
{
    if (code == QLatin1String("fixed"))
        return QStringLiteral("Fixed entitlement");
    if (code == QLatin1String("percent_12_07"))
        return QStringLiteral("12.07% of hours worked (reg 15B)");
    return leaveCodeAsText(code);
}

// An absent code and an empty one read the same. An unknown code is still shown, with spaces for
// underscores.
QString workerLeaveTypeLabel(const std::optional<QString> &code)
{
    if (!code || code->isEmpty())
        return QStringLiteral("Not recorded");
    if (*code == QLatin1String("regular"))
        return QStringLiteral("Fixed entitlement");
    if (*code == QLatin1String("irregular_hours"))
        return QStringLiteral("Irregular hours");
    if (*code == QLatin1String("part_year"))
        return QStringLiteral("Part-year");
    return leaveCodeAsText(*code);
}

// Built on the first call and shared afterwards, so the returned reference stays valid. Each code
// here has its own label in workerLeaveTypeLabel; a code added only here would show as its raw
// words.
const QStringList &workerLeaveTypes()
{
    static const QStringList types = {QStringLiteral("regular"), QStringLiteral("irregular_hours"),
                                      QStringLiteral("part_year")};
    return types;
}
