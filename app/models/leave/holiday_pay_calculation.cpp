/*
 * Reads holiday pay calculations, words them for display and works out which one counts for each
 * leave request. Records from fromJson are put newest first by orderHolidayPayChain, and both
 * operativeHolidayPay and groupHolidayPayByRequest walk that order and take the first one not
 * withdrawn. The choice of the operative figure therefore rests on the sort. Nothing is shared
 * between calls; lists are taken by const reference and results are new values.
 */
#include "app/models/leave/holiday_pay_calculation.h"

#include "app/models/record_error.h"
#include "app/models/wire_json.h"
#include "app/services/core/timesheets/timesheet_format.h"

#include <nlohmann/json.hpp>

#include <QHash>

#include <algorithm>

// The text for contracted must stay equal to the one fromJson compares with. Here and in the label
// and name functions, a value other than contracted falls to the average, so a new enumerator
// needs all of them extended.
QString holidayPayMethodWire(HolidayPayMethod method)
{
    return method == HolidayPayMethod::contracted ? QStringLiteral("contracted") : QStringLiteral("averaged_52_week");
}

QString holidayPayMethodLabel(HolidayPayMethod method)
{
    return method == HolidayPayMethod::contracted ? QStringLiteral("Contracted hours")
                                                  : QStringLiteral("52-week average");
}

QString holidayPayMethodName(HolidayPayMethod method)
{
    return method == HolidayPayMethod::contracted ? QStringLiteral("HolidayPayMethod.contracted")
                                                  : QStringLiteral("HolidayPayMethod.averaged52Week");
}

// There is no default case, which lets a compiler warn about an enumerator left out. noData breaks
// to the last return, so each path gives a text.
QString holidayPayStatusName(HolidayPayStatus status)
{
    switch (status) {
    case HolidayPayStatus::complete:
        return QStringLiteral("HolidayPayStatus.complete");
    case HolidayPayStatus::partial:
        return QStringLiteral("HolidayPayStatus.partial");
    case HolidayPayStatus::noData:
        break;
    }
    return QStringLiteral("HolidayPayStatus.noData");
}

HolidayPayCalculation HolidayPayCalculation::fromJson(const nlohmann::ordered_json &json)
{
    const wire::JsonReader r(json, "HolidayPayCalculation");
    HolidayPayCalculation c;
    c.id = r.optString("id");
    // Reads whose result is dropped are there for their check: a record without "staff_id" fails
    // although the id is not kept. Removing one would accept records that are now refused, and
    // moving one changes which error comes first.
    r.requireString("staff_id");
    r.optString("staff_name");
    c.timeOffRequestId = r.requireString("time_off_request_id");
    r.requireDate("leave_start_date");
    r.requireDate("leave_end_date");
    r.requireString("leave_unit");
    r.optNumber("leave_amount");
    r.optNumber("leave_weeks");
    r.requireDate("calculation_date");
    r.requireDate("reference_window_start");
    r.requireDate("reference_window_end");
    c.referenceWeeksTarget = int(r.requireWhole("reference_weeks_target"));
    c.referenceWeeksUsed = int(r.requireWhole("reference_weeks_used"));
    c.referenceWeeksZeroPay = int(r.requireWhole("reference_weeks_zero_pay"));
    c.referenceWeeksUnknown = int(r.requireWhole("reference_weeks_unknown"));
    r.requireWhole("reference_weeks_no_rate");
    r.requireBool("reference_window_exhausted");
    // The leniency covers unknown texts, not a missing key, which still throws. An unknown status
    // ends as noData, so referenceSummary then says that no average can be calculated.
    const QString status = r.requireString("status");
    c.status = status == QLatin1String("complete")  ? HolidayPayStatus::complete
               : status == QLatin1String("partial") ? HolidayPayStatus::partial
                                                    : HolidayPayStatus::noData;
    r.stringList("source_pay_record_ids");
    r.optWhole("total_reference_pay_pence");
    r.requireWhole("total_reference_minutes");
    r.optWhole("average_weekly_pay_pence");
    r.optWhole("average_weekly_minutes");
    r.optNumber("average_weekly_days");
    c.averagedHolidayPayPence = r.optWhole("averaged_holiday_pay_pence");
    r.optWhole("contracted_weekly_pay_pence");
    c.contractedHolidayPayPence = r.optWhole("contracted_holiday_pay_pence");
    c.method = r.requireString("method") == QLatin1String("contracted") ? HolidayPayMethod::contracted
                                                                        : HolidayPayMethod::averaged52Week;
    c.methodSource = r.requireString("method_source");
    c.employmentType = r.requireString("employment_type");
    c.holidayPayPence = r.optWhole("holiday_pay_pence");
    c.currency = r.requireString("currency");
    // Conversion changes the clock reading, not the instant: 10:00 UTC becomes 11:00 at UTC+1 and
    // still compares equal, so the chain order is unaffected.
    if (const auto at = r.optDateTime("generated_at"))
        c.generatedAt = at->toLocalTime();
    r.optString("generated_by_office_staff_id");
    if (const auto at = r.optDateTime("voided_at"))
        c.voidedAt = at->toLocalTime();
    c.supersedesId = r.optString("supersedes_id");
    return c;
}

QString HolidayPayCalculation::holidayPayLabel() const
{
    return TimesheetFormat::money(holidayPayPence, currency);
}

QString HolidayPayCalculation::averagedLabel() const
{
    return TimesheetFormat::money(averagedHolidayPayPence, currency);
}

QString HolidayPayCalculation::contractedLabel() const
{
    return TimesheetFormat::money(contractedHolidayPayPence, currency);
}

// Counts of zero add no sentence. The unpaid weeks are mentioned for a complete calculation but
// not for a partial one.
QString HolidayPayCalculation::referenceSummary() const
{
    switch (status) {
    case HolidayPayStatus::noData:
        return QStringLiteral("No approved, paid weeks in the last 104 weeks, so an average cannot be calculated. The "
                              "law asks for a figure that fairly represents a week's pay — that is a decision for you, "
                              "not a number this can produce.");
    // With 30 weeks used, a target of 52 and 4 unknown, the text says "Averaged over 30 paid
    // week(s), not the 52 the reference period asks for." and then adds the sentence on the 4
    // weeks.
    case HolidayPayStatus::partial: {
        QString text = QStringLiteral("Averaged over %1 paid week(s), not the %2 the reference period asks for.")
                           .arg(referenceWeeksUsed)
                           .arg(referenceWeeksTarget);
        if (referenceWeeksUnknown > 0)
            text += QStringLiteral(" %1 week(s) had no approved timesheet, so they could not be counted either way.")
                        .arg(referenceWeeksUnknown);
        return text;
    }
    case HolidayPayStatus::complete:
        break;
    }
    QString text = QStringLiteral("Averaged over %1 paid week(s).").arg(referenceWeeksUsed);
    if (referenceWeeksZeroPay > 0)
        text +=
            QStringLiteral(" %1 unpaid week(s) were skipped and earlier weeks counted instead, as the law requires.")
                .arg(referenceWeeksZeroPay);
    if (referenceWeeksUnknown > 0)
        text +=
            QStringLiteral(" %1 week(s) had no approved timesheet and were not counted.").arg(referenceWeeksUnknown);
    return text;
}

// Sorts a copy, so the caller's list keeps its order. Calculations of 1 May, 3 May and no date
// come out as 3 May, 1 May, undated.
QList<HolidayPayCalculation> orderHolidayPayChain(const QList<HolidayPayCalculation> &calculations)
{
    QList<HolidayPayCalculation> out = calculations;
    // The comparator must stay a strict weak ordering, or the sort is undefined. Equal instants
    // and two undated entries both fall through to the id; with equal ids too, neither comes first
    // and the stable sort keeps their input order.
    std::stable_sort(out.begin(), out.end(), [](const HolidayPayCalculation &a, const HolidayPayCalculation &b) {
        if (a.generatedAt && b.generatedAt && *a.generatedAt != *b.generatedAt)
            return *a.generatedAt > *b.generatedAt;
        if (!a.generatedAt && b.generatedAt)
            return false;
        if (a.generatedAt && !b.generatedAt)
            return true;
        return QString::compare(a.id.value_or(QString()), b.id.value_or(QString()), Qt::CaseSensitive) < 0;
    });
    return out;
}

// Expects the calculations of a single request, as it does not look at the request id. Withdrawing
// the newest makes the next older live one operative again; supersedesId plays no part.
std::optional<HolidayPayCalculation> operativeHolidayPay(const QList<HolidayPayCalculation> &calculations)
{
    for (const HolidayPayCalculation &c : orderHolidayPayChain(calculations))
        if (!c.voidedAt)
            return c;
    return std::nullopt;
}

// One sort over all requests is enough, because each request's calculations stay newest first
// among themselves.
QList<QPair<QString, RequestHolidayPay>> groupHolidayPayByRequest(const QList<HolidayPayCalculation> &calculations)
{
    QList<QPair<QString, RequestHolidayPay>> out;
    // Holds positions in the result, which stay valid as it grows.
    QHash<QString, qsizetype> at;
    for (const HolidayPayCalculation &c : orderHolidayPayChain(calculations)) {
        auto found = at.constFind(c.timeOffRequestId);
        if (found == at.cend()) {
            found = at.insert(c.timeOffRequestId, out.size());
            out.append({c.timeOffRequestId, RequestHolidayPay{}});
        }
        // Taken after the append above, since appending may move the elements and leave an earlier
        // reference dangling.
        RequestHolidayPay &entry = out[*found].second;
        // For one request holding withdrawn, live, live in chain order, the count becomes 1 and
        // the second is operative; the third is neither kept nor counted.
        if (c.voidedAt)
            ++entry.withdrawnCount;
        else if (!entry.operative)
            entry.operative = c;
    }
    return out;
}
