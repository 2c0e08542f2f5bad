/*
 * Decodes the server's evidence pack into plain value rows. FairWorkAgencyPack::fromJson reads the
 * scalar keys, then hands each list to fwaSection, which calls the fromJson of its row type on
 * each element. Failures travel as exceptions and none is caught here, so one bad row at any depth
 * leaves the caller without a pack. Dates and lenient numbers go through the leaverecord readers.
 */
#include "app/models/leave/fair_work_agency_pack.h"

#include "app/models/leave/annual_leave_record.h"
#include "app/models/record_error.h"
#include "app/models/wire_json.h"

#include <nlohmann/json.hpp>

namespace {

// parseDate passes none through instead of failing, so a key whose date is dereferenced at once
// has to come through here first. The context makes the message traceable, for example
// "FairWorkAgencyPack.from_date is required".
const nlohmann::ordered_json *fwaRequired(const wire::JsonReader &r, const char *key, const char *context)
{
    const nlohmann::ordered_json *v = r.find(key);
    if (!v)
        throw RecordTypeError(QString::fromLatin1(key),
                              QStringLiteral("%1.%2 is required").arg(QLatin1String(context), QLatin1String(key)));
    return v;
}

// Row may be any type with a static fromJson taking the element. Rows keep the order of the
// answer.
template<typename Row>
QList<Row> fwaSection(const nlohmann::ordered_json &json, const char *key)
{
    QList<Row> out;
    const auto it = json.find(key);
    // The end test must come first, since an end iterator may not be dereferenced. A missing
    // section and one of another kind, such as null, leave by the same path.
    if (it == json.end() || !it->is_array())
        return out;
    for (const nlohmann::ordered_json &row : *it) {
        // Tested before Row::fromJson so that the error names the section, such as "offer_ledger",
        // and not a field of the row.
        if (!row.is_object())
            throw RecordTypeError(
                QString::fromLatin1(key),
                QStringLiteral("FairWorkAgencyPack.%1: every element must be an object").arg(QLatin1String(key)));
        out.append(Row::fromJson(row));
    }
    return out;
}

} // namespace

FairWorkAgencyLeaveRecordRow FairWorkAgencyLeaveRecordRow::fromJson(const nlohmann::ordered_json &json)
{
    using namespace leaverecord;
    const wire::JsonReader r(json, "FairWorkAgencyLeaveRecordRow");
    FairWorkAgencyLeaveRecordRow row;
    row.id = r.requireString("id");
    row.staffId = r.requireString("staff_id");
    row.staffName = r.optString("staff_name");
    // fwaRequired is evaluated before parseDate, so an absent key throws before the dereference is
    // reached.
    row.leaveYearStart =
        *parseDate(fwaRequired(r, "leave_year_start", "FairWorkAgencyLeaveRecordRow"), "leave_year_start");
    row.leaveYearEnd = *parseDate(fwaRequired(r, "leave_year_end", "FairWorkAgencyLeaveRecordRow"), "leave_year_end");
    row.workerLeaveType = r.requireString("worker_leave_type");
    row.accrualMethod = r.requireString("accrual_method");
    // Hours may come as a number or as text, so "12.5" reads as 12.5. An absent value becomes 0
    // and can't be told from a real 0 afterwards.
    row.accruedHours = parseNumber(r.find("accrued_hours"), "accrued_hours").value_or(0);
    row.takenHours = parseNumber(r.find("taken_hours"), "taken_hours").value_or(0);
    row.remainingHours = parseNumber(r.find("remaining_hours"), "remaining_hours").value_or(0);
    row.payMethod = r.requireString("pay_method");
    // Stays optional, unlike the hours, so that pay the server did not state is not taken for zero
    // pence.
    row.totalHolidayPayPence = r.optWhole("total_holiday_pay_pence");
    row.unevidencedWeeks = r.whole("unevidenced_weeks", 0);
    row.computedAt = parseTimestamp(r.find("computed_at"), "computed_at");
    row.retainUntil = parseDate(r.find("retain_until"), "retain_until");
    return row;
}

FairWorkAgencyRightToWorkRow FairWorkAgencyRightToWorkRow::fromJson(const nlohmann::ordered_json &json)
{
    using namespace leaverecord;
    const wire::JsonReader r(json, "FairWorkAgencyRightToWorkRow");
    FairWorkAgencyRightToWorkRow row;
    row.staffId = r.requireString("staff_id");
    row.staffName = r.optString("staff_name");
    row.checkedOn = *parseDate(fwaRequired(r, "checked_on", "FairWorkAgencyRightToWorkRow"), "checked_on");
    row.checkType = r.requireString("check_type");
    row.permissionType = r.requireString("permission_type");
    row.permissionExpiresOn = parseDate(r.find("permission_expires_on"), "permission_expires_on");
    row.statutoryExcuseEstablished = r.boolean("statutory_excuse_established", false);
    return row;
}

WorkingTimeOptOutRow WorkingTimeOptOutRow::fromJson(const nlohmann::ordered_json &json)
{
    using namespace leaverecord;
    const wire::JsonReader r(json, "WorkingTimeOptOutRow");
    WorkingTimeOptOutRow row;
    row.staffId = r.requireString("staff_id");
    row.staffName = r.optString("staff_name");
    row.optedOut = r.boolean("opted_out", false);
    row.optOutDate = parseDate(r.find("opt_out_date"), "opt_out_date");
    row.optOutEndDate = parseDate(r.find("opt_out_end_date"), "opt_out_end_date");
    return row;
}

FairWorkAgencyPack FairWorkAgencyPack::fromJson(const nlohmann::ordered_json &json)
{
    using namespace leaverecord;
    const wire::JsonReader r(json, "FairWorkAgencyPack");
    FairWorkAgencyPack pack;
    pack.organisationId = r.requireString("organisation_id");
    pack.fromDate = *parseDate(fwaRequired(r, "from_date", "FairWorkAgencyPack"), "from_date");
    pack.toDate = *parseDate(fwaRequired(r, "to_date", "FairWorkAgencyPack"), "to_date");
    // Sections are read in this order, so when both the leave records and the offer ledger hold a
    // bad element, the error is about the leave records.
    pack.annualLeaveRecords = fwaSection<FairWorkAgencyLeaveRecordRow>(json, "annual_leave_records");
    pack.rightToWorkChecks = fwaSection<FairWorkAgencyRightToWorkRow>(json, "right_to_work_checks");
    pack.workingTimeOptOuts = fwaSection<WorkingTimeOptOutRow>(json, "working_time_opt_outs");
    pack.offerLedger = fwaSection<OfferLedgerEntry>(json, "offer_ledger");
    pack.cancellationRegister = fwaSection<CancellationRegisterEntry>(json, "cancellation_register");
    pack.coverageNotes = r.stringList("coverage_notes");
    pack.disclaimer = r.string("disclaimer");
    return pack;
}

// Rows that came without a count hold 0 and add nothing: rows of 2, 0 and 3 weeks give 5, and a
// pack without rows gives 0.
qint64 FairWorkAgencyPack::unevidencedWeeks() const
{
    qint64 sum = 0;
    for (const FairWorkAgencyLeaveRecordRow &row : annualLeaveRecords)
        sum += row.unevidencedWeeks;
    return sum;
}
