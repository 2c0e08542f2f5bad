/*
 * Turns the server's evidence pack into plain row values and sums one figure from them. The pack
 * reader takes the period and texts through a wire::JsonReader and passes five lists to fwaRows,
 * which calls the row type's own fromJson for each element. An exception from any row leaves
 * through the pack reader, so a caller gets a whole pack or none.
 */
#include "app/models/compliance/fair_work_agency_pack.h"

#include "app/models/record_error.h"
#include "app/models/wire_json.h"

#include <nlohmann/json.hpp>

using namespace Qt::StringLiterals;

namespace {

// A list that is not an array reads as empty; in an array every element must be an object.
template<typename Row>
QList<Row> fwaRows(const nlohmann::ordered_json &object, const char *key)
{
    QList<Row> out;
    const auto it = object.find(key);
    // A missing key, a null and a value of another kind all end here, so a pack may leave out a
    // section.
    if (it == object.end() || !it->is_array())
        return out;
    for (const nlohmann::ordered_json &element : *it) {
        // Checked before the row reader runs, so that the error names the list's key.
        if (!element.is_object())
            throw RecordTypeError(QString::fromUtf8(key), QString::fromUtf8(key) + u" must be a list of objects"_s);
        out.append(Row::fromJson(element));
    }
    return out;
}

} // namespace

FairWorkAgencyLeaveRecordRow FairWorkAgencyLeaveRecordRow::fromJson(const nlohmann::ordered_json &json)
{
    const wire::JsonReader r(json, "FairWorkAgencyLeaveRecordRow");
    FairWorkAgencyLeaveRecordRow row;
    row.id = r.string("id");
    row.staffId = r.requireString("staff_id");
    row.staffName = r.optString("staff_name");
    row.leaveYearStart = r.optDate("leave_year_start");
    row.leaveYearEnd = r.optDate("leave_year_end");
    row.workerLeaveType = r.string("worker_leave_type");
    row.accrualMethod = r.string("accrual_method");
    row.accruedHours = r.number("accrued_hours", 0);
    row.takenHours = r.number("taken_hours", 0);
    row.remainingHours = r.number("remaining_hours", 0);
    row.payMethod = r.string("pay_method");
    row.totalHolidayPayPence = r.optWhole("total_holiday_pay_pence");
    row.unevidencedWeeks = r.whole("unevidenced_weeks", 0);
    if (const auto at = r.optDateTime("computed_at"))
        row.computedAt = at->toLocalTime();
    row.retainUntil = r.optDate("retain_until");
    return row;
}

FairWorkAgencyRightToWorkRow FairWorkAgencyRightToWorkRow::fromJson(const nlohmann::ordered_json &json)
{
    const wire::JsonReader r(json, "FairWorkAgencyRightToWorkRow");
    // Values are matched to members by position: this order must follow the struct's declaration.
    // Swapping two texts such as check_type and permission_type would still compile.
    return {r.requireString("staff_id"),
            r.optString("staff_name"),
            r.optDate("checked_on"),
            r.string("check_type"),
            r.string("permission_type"),
            r.optDate("permission_expires_on"),
            r.boolean("statutory_excuse_established", false)};
}

WorkingTimeOptOutRow WorkingTimeOptOutRow::fromJson(const nlohmann::ordered_json &json)
{
    const wire::JsonReader r(json, "WorkingTimeOptOutRow");
    // Also positional; the two dates share a type, so the compiler would not notice them
    // exchanged.
    return {r.requireString("staff_id"), r.optString("staff_name"), r.boolean("opted_out", false),
            r.optDate("opt_out_date"), r.optDate("opt_out_end_date")};
}

FairWorkAgencyPack FairWorkAgencyPack::fromJson(const nlohmann::ordered_json &json)
{
    const wire::JsonReader r(json, "FairWorkAgencyPack");
    FairWorkAgencyPack pack;
    pack.organisationId = r.string("organisation_id");
    pack.fromDate = r.requireDate("from_date");
    pack.toDate = r.requireDate("to_date");
    pack.annualLeaveRecords = fwaRows<FairWorkAgencyLeaveRecordRow>(json, "annual_leave_records");
    pack.rightToWorkChecks = fwaRows<FairWorkAgencyRightToWorkRow>(json, "right_to_work_checks");
    pack.workingTimeOptOuts = fwaRows<WorkingTimeOptOutRow>(json, "working_time_opt_outs");
    pack.offerLedger = fwaRows<OfferLedgerEntry>(json, "offer_ledger");
    pack.cancellationRegister = fwaRows<CancellationRegisterEntry>(json, "cancellation_register");
    // The array test comes first, so notes of another kind leave the list empty and never reach
    // stringList.
    if (const auto *notes = r.find("coverage_notes"); notes && notes->is_array())
        pack.coverageNotes = r.stringList("coverage_notes");
    pack.disclaimer = r.string("disclaimer");
    return pack;
}

// Computed afresh from the rows on each call: rows with 2, 0 and 3 weeks give 5, and no rows give
// 0.
qint64 FairWorkAgencyPack::unevidencedWeeks() const
{
    qint64 total = 0;
    for (const FairWorkAgencyLeaveRecordRow &row : annualLeaveRecords)
        total += row.unevidencedWeeks;
    return total;
}
