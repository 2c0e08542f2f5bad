/*
 * Reads reportable sponsor events and the sponsor self-check into value records. Identifying keys
 * and the dates a record cannot do without are required, while the other dates are read leniently
 * and become none when unreadable. Both top-level readers take their disclaimer from
 * SponsorshipReading, so a record has one even if the server sent none. The with... methods return
 * changed copies and leave the original as it was.
 */
#include "app/models/worker_checks/sponsor_event_records.h"

#include "app/models/record_error.h"
#include "app/models/wire_json.h"
#include "app/models/worker_checks/worker_check_dates.h"
#include "app/models/worker_checks/sponsorship_records.h"

#include <nlohmann/json.hpp>

using namespace Qt::StringLiterals;

SponsorEventModel SponsorEventModel::fromJson(const nlohmann::ordered_json &json)
{
    const wire::JsonReader r(json, "SponsorEventModel");
    SponsorEventModel e;
    e.id = r.requireString("id");
    e.organisationId = r.requireString("organisation_id");
    e.sponsorshipId = r.requireString("sponsorship_id");
    e.staffId = r.optString("staff_id");
    e.staffName = r.optString("staff_name");
    e.eventType = r.requireString("event_type");
    e.detectedOn = workerchecks::requireDate(r, "detected_on");
    // An unreadable window date costs only that field, whereas a bad "detected_on" or
    // "report_due_by" rejects the event.
    e.eventWindowStart = workerchecks::lenientDate(r, "event_window_start");
    e.eventWindowEnd = workerchecks::lenientDate(r, "event_window_end");
    e.reportDueBy = workerchecks::requireDate(r, "report_due_by");
    e.workingDaysRemaining = r.optWhole("working_days_remaining");
    e.status = r.requireString("status");
    e.reportedOn = workerchecks::lenientDate(r, "reported_on");
    e.smsReference = r.optString("sms_reference");
    e.dismissedReason = r.optString("dismissed_reason");
    e.summary = r.string("summary");
    // Evidence stays as compact JSON text, so its inner keys are not checked here. Anything but an
    // object leaves the default "{}". Key order is kept in the text, so equal facts in another
    // order make two events compare unequal.
    if (const wire::Json *evidence = r.find("evidence"); evidence && evidence->is_object())
        e.evidenceJson = QString::fromStdString(evidence->dump());
    e.disclaimer = SponsorshipReading::disclaimerFrom(json);
    return e;
}

// Passing none clears the id.
SponsorEventModel SponsorEventModel::withStaffId(const std::optional<QString> &newStaffId) const
{
    SponsorEventModel copy = *this;
    copy.staffId = newStaffId;
    return copy;
}

QString sponsorEventTypeLabel(const QString &eventType)
{
    static const QList<std::pair<QString, QString>> table{
        {u"unauthorised_absence_10_days"_s, u"Unauthorised absence"_s},
        {u"salary_change"_s, u"Salary change"_s},
        {u"location_change"_s, u"Work location change"_s},
        {u"early_termination"_s, u"Employment ended early"_s},
        {u"role_change"_s, u"Role change"_s},
        {u"contact_details_change"_s, u"Contact details change"_s},
        {u"other"_s, u"Other reportable change"_s},
    };
    for (const auto &[key, label] : table)
        if (key == eventType)
            return label;
    return eventType;
}

SponsorSelfCheckWorker SponsorSelfCheckWorker::fromJson(const nlohmann::ordered_json &json)
{
    const wire::JsonReader r(json, "SponsorSelfCheckWorker");
    SponsorSelfCheckWorker w;
    w.sponsorshipId = r.requireString("sponsorship_id");
    w.staffId = r.requireString("staff_id");
    w.staffName = r.optString("staff_name");
    w.cosNumber = r.requireString("cos_number");
    w.visaExpiresOn = workerchecks::lenientDate(r, "visa_expires_on");
    // The lookup lets an absent key keep the empty list; a key that is present goes through the
    // reader's own type check.
    if (r.find("appendix_d_missing"))
        w.appendixDMissing = r.stringList("appendix_d_missing");
    w.openEvents = r.whole("open_events", 0);
    w.overdueEvents = r.whole("overdue_events", 0);
    return w;
}

SponsorSelfCheckReport SponsorSelfCheckReport::fromJson(const nlohmann::ordered_json &json)
{
    const wire::JsonReader r(json, "SponsorSelfCheckReport");
    SponsorSelfCheckReport report;
    report.asOf = workerchecks::requireDate(r, "as_of");
    // The list is filled only if the answer has one, so "no list" stays distinct from "no
    // workers".
    if (const wire::Json *rows = r.optArray("workers")) {
        QList<SponsorSelfCheckWorker> workers;
        for (const wire::Json &row : *rows) {
            // Tested before the row reader runs, so the error names "workers", the key in the
            // answer that holds the bad row.
            if (!row.is_object())
                throw RecordTypeError(u"workers"_s, u"workers: expected objects"_s);
            workers.append(SponsorSelfCheckWorker::fromJson(row));
        }
        report.workers = std::move(workers);
    }
    // Both counts come from the server and are not worked out from the rows above.
    report.sponsorshipsChecked = r.whole("sponsorships_checked", 0);
    report.workersWithGaps = r.whole("workers_with_gaps", 0);
    report.disclaimer = SponsorshipReading::disclaimerFrom(json);
    return report;
}

// The result has a list even if `rows` is empty or the original had none. The counts are carried
// over unchanged, whatever the number of rows.
SponsorSelfCheckReport SponsorSelfCheckReport::withWorkers(QList<SponsorSelfCheckWorker> rows) const
{
    SponsorSelfCheckReport copy = *this;
    copy.workers = std::move(rows);
    return copy;
}
