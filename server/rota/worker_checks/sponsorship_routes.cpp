/*
 * Serves the sponsorship and sponsor-event routes and defines the two record kinds behind them.
 * Events come into being when they are looked at: listEvents and selfCheck first run
 * sponsorDetect, which compares what detectSponsorEvents finds with the events already held and
 * stores the new ones through recordSponsorEvent. An event starts as "detected", and dismissEvent
 * or reportEvent then settles it once. Sponsorships are checked in two places, the request body in
 * sponsorshipCheckBody and the dates of the finished record in the kind's check hook. The
 * checklist built by sponsorshipAppendixD feeds both the appendixD route and the audit in
 * selfCheck.
 */
#include "server/rota/worker_checks/sponsorship_routes.h"

#include "app/models/worker_checks/sponsorship_records.h"
#include "server/rota/care/care_support.h"
#include "server/rota/care/document_routes.h"
#include "server/rota/organisation/organisation_routes.h"
#include "server/rota/record_store.h"
#include "server/rota/rota_server.h"
#include "server/rota/rota_store.h"
#include "server/rota/statutory_rules.h"
#include "server/rota/timesheets/timesheet_pricing.h"
#include "server/rota/worker_checks/sponsor_event_detection.h"
#include "server/rota/worker_checks/worker_check_routes.h"
#include "server/rota/worker_checks/worker_check_support.h"

#include <nlohmann/json.hpp>

#include <QSet>

namespace backend::rota {

namespace {

// The values a sponsorship's "route" may take; creating and patching both check against this list.
const QStringList kSponsorshipRoutes = {QStringLiteral("skilled_worker"), QStringLiteral("health_and_care_worker"),
                                        QStringLiteral("gbm_senior_specialist"), QStringLiteral("temporary_worker"),
                                        QStringLiteral("other")};
// The detector produces three of these: the absence, the salary change and the early termination.
// The others are accepted by recordSponsorEvent for events that come from elsewhere, so a new
// detector type has to be added here or recording it is refused.
const QStringList kSponsorEventTypes = {QStringLiteral("unauthorised_absence_10_days"),
                                        QStringLiteral("salary_change"),
                                        QStringLiteral("location_change"),
                                        QStringLiteral("early_termination"),
                                        QStringLiteral("role_change"),
                                        QStringLiteral("contact_details_change"),
                                        QStringLiteral("other")};

// Reads the id of a right-to-work check as well as of a sponsorship. A record without an id gives
// an empty text rather than an error.
QString sponsorshipId(const RotaJson &record)
{
    return QString::fromStdString(record.value("id", std::string()));
}

// Turns a stored sponsorship into its answer form. The id is set ahead of the loop, which
// therefore skips it; the other fields are copied whatever they are, so a field added to the kind
// shows up in the answers without a change here.
RotaJson sponsorshipOut(const RotaJson &record, const QString &orgUid)
{
    RotaJson out = RotaJson::object();
    out["id"] = record["id"];
    out["organisation_id"] = orgUid.toStdString();
    for (auto it = record.begin(); it != record.end(); ++it)
        if (it.key() != "id")
            out[it.key()] = it.value();
    out["disclaimer"] = SponsorshipReading::defaultDisclaimer().toStdString();
    return out;
}

// Turns a stored event into its answer form in the same way as sponsorshipOut. The days remaining
// are worked out for each answer and not stored, because they change from day to day; the nation
// matters because bank holidays differ between nations. They are null when the event has no
// readable report-by date.
RotaJson sponsorEventOut(const RotaJson &record, const QString &orgUid, BankHolidayNation nation)
{
    RotaJson out = RotaJson::object();
    out["id"] = record["id"];
    out["organisation_id"] = orgUid.toStdString();
    for (auto it = record.begin(); it != record.end(); ++it)
        if (it.key() != "id")
            out[it.key()] = it.value();
    // Working days from today to the report-by date: weekdays that are not bank holidays of the nation.
    const std::optional<QDate> due = workerCheckDate(record, "report_due_by");
    out["working_days_remaining"] = due ? RotaJson(workingDaysBetween(workerCheckTodayUk(), *due, nation)) : RotaJson();
    out["disclaimer"] = SponsorshipReading::defaultDisclaimer().toStdString();
    return out;
}

// Checks the fields a request sends, for creating and patching alike, so a field that is left out
// is not complained about here. Rules that need two fields together belong in
// sponsorshipCheckDates, which sees the whole record.
void sponsorshipCheckBody(const RotaJson &body)
{
    workerCheckOneOf(body, "route", kSponsorshipRoutes);
    // A patch may leave the number out, but may not send an empty one.
    if (body.contains("cos_number"))
        careRequireText(body, "cos_number");
    for (const char *key : {"cos_salary_pence", "cos_hours_per_week", "work_hours_restriction"}) {
        const auto it = body.find(key);
        // Numbers alone are tested for their sign; a null or a text passes this test, and its type
        // is a matter for the field's definition in the kind.
        if (it != body.end() && it->is_number() && it->get<double>() < 0)
            careRefuseField(key, QStringLiteral("\"%1\" must not be negative.").arg(QLatin1String(key)));
    }
}

// A visa cannot run out before it starts, nor before the sponsorship it covers has begun (the record as it
// will be written: a patch of one date is checked against the other stored).
void sponsorshipCheckDates(const RotaJson &, RotaJson &record, const RotaJson *)
{
    // A missing or null date comes back as an empty text, which the callers below take as "nothing
    // to compare".
    const auto date = [&](const char *key) {
        const auto it = record.find(key);
        return it != record.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
    };
    const QString expires = date("visa_expires_on");
    if (expires.isEmpty())
        return;
    // Each start date is tested on its own, so one of them may be missing. An expiry on the start
    // day itself is accepted; for a start of 2026-03-02, an expiry of 2026-03-01 is refused.
    for (const char *start : {"visa_start_on", "sponsorship_started_on"}) {
        const QString from = date(start);
        // "yyyy-MM-dd" texts compare as their dates do.
        if (!from.isEmpty() && expires < from)
            careRefuseField("visa_expires_on",
                            QStringLiteral("\"visa_expires_on\" (%1) must not be before \"%2\" (%3).")
                                .arg(expires, QLatin1String(start), from));
    }
}

// Whether the worker's latest current right-to-work check establishes the statutory excuse; none when
// they have no current check.
std::optional<bool> sponsorshipRightToWork(const RotaJson &checks, const QString &staffId)
{
    // The first pass gathers the checks that a later one replaced. A withdrawn check is left out
    // of this, so it replaces nothing: when B superseded A and B is then withdrawn, A is current
    // again.
    QSet<QString> superseded;
    for (const RotaJson &check : checks)
        if (check["withdrawn_at"].is_null())
            if (const std::optional<QString> old = workerCheckText(check, "supersedes_id"))
                superseded.insert(*old);
    // The second pass lets a later match overwrite an earlier one, so the last current check in
    // list order decides. The result keeps "no check" apart from "a check without the excuse",
    // which the checklist explains to the reader differently.
    std::optional<bool> out;
    for (const RotaJson &check : checks)
        if (workerCheckText(check, "staff_id") == staffId && check["withdrawn_at"].is_null()
            && !superseded.contains(sponsorshipId(check)))
            out = check.value("statutory_excuse_established", false);
    return out;
}

RotaJson sponsorshipAppendixItem(const char *section, const char *label, const char *status, const char *source,
                                 const RotaJson &detail)
{
    return RotaJson{{"section", section}, {"label", label}, {"status", status}, {"source", source}, {"detail", detail}};
}

// Whether the document vault holds a document of the worker (filed under them or under one of their
// right-to-work checks) kept under the retention rule `rule`; erased documents do not count.
bool sponsorshipHoldsDocument(const RotaJson &documents, const RotaJson &checks, const QString &staffId,
                              const char *rule)
{
    // The worker's withdrawn and replaced checks count here too, unlike in sponsorshipRightToWork:
    // a document filed under an old check is still held.
    QSet<QString> checkIds;
    for (const RotaJson &check : checks)
        if (workerCheckText(check, "staff_id") == staffId)
            checkIds.insert(sponsorshipId(check));
    for (const RotaJson &document : documents) {
        // Skips erased documents and those kept under another rule before the owner is looked at.
        if (!document["deleted_at"].is_null() || workerCheckText(document, "retention_rule") != QLatin1String(rule))
            continue;
        const QString owner = workerCheckText(document, "owner_id").value_or(QString());
        const std::optional<QString> type = workerCheckText(document, "owner_type");
        // The owner's type is tested along with its id, so an id is compared with staff ids or
        // check ids according to what it stands for.
        if ((type == QStringLiteral("staff") && owner == staffId)
            || (type == QStringLiteral("right_to_work_check") && checkIds.contains(owner)))
            return true;
    }
    return false;
}

// The checklist of one sponsorship, from what this server can look at (its right-to-work checks, the
// CoS entries and the document vault); everything else is unknown. An item's "source" is read by people
// ("looked in right-to-work checks"), so it names the place in words, not by its table.
RotaJson sponsorshipAppendixD(const RotaJson &sponsorship, const RotaJson &checks, const RotaJson &documents,
                              const QDate &today, qint64 payRecords)
{
    const QString staffId = workerCheckText(sponsorship, "staff_id").value_or(QString());
    // Null and empty text count as not held, while a stored 0 counts as held. The record is const,
    // so the key must be present in it: reading through the brackets does not add a missing one.
    const auto held = [&](const char *key) { return !sponsorship[key].is_null() && sponsorship[key] != ""; };
    RotaJson items = RotaJson::array();
    const std::optional<bool> rtw = sponsorshipRightToWork(checks, staffId);
    // There are three outcomes: no current check is "missing" with one explanation, a check
    // without the excuse is "missing" with another, and a check with it is "satisfied". Comparing
    // the optional with true is false when it is empty, so no check cannot pass as satisfied.
    items.push_back(
        sponsorshipAppendixItem("Right to work", "Right-to-work check establishing a statutory excuse",
                                rtw == true ? "satisfied" : "missing", "right-to-work checks",
                                !rtw   ? RotaJson("No current right-to-work check is recorded.")
                                : *rtw ? RotaJson()
                                       : RotaJson("The current check does not establish the statutory excuse.")));
    items.push_back(sponsorshipAppendixItem("Certificate of sponsorship", "CoS number and date assigned",
                                            held("cos_number") && held("cos_assigned_on") ? "satisfied" : "missing",
                                            "sponsorship record", RotaJson()));
    items.push_back(sponsorshipAppendixItem("Certificate of sponsorship", "Job title and occupation code",
                                            held("cos_job_title") && held("cos_soc_code") ? "satisfied" : "missing",
                                            "sponsorship record", RotaJson()));
    items.push_back(
        sponsorshipAppendixItem("Certificate of sponsorship", "Salary and weekly hours",
                                held("cos_salary_pence") && held("cos_hours_per_week") ? "satisfied" : "missing",
                                "sponsorship record", RotaJson()));
    // Either source is enough: a pay record kept by the timesheets or a pay document filed for the
    // worker. When both are absent the item is "unknown" and not "missing", so selfCheck does not
    // count it as a gap; payslips may be kept outside this server.
    const bool pay = payRecords > 0 || sponsorshipHoldsDocument(documents, checks, staffId, "nmw_pay");
    items.push_back(sponsorshipAppendixItem(
        "Pay", "Payslips and pay records", pay ? "satisfied" : "unknown", "pay records",
        pay ? RotaJson()
            : RotaJson("No pay record of the sponsorship is held and no pay document is filed for the worker.")));
    // Here an absent document is "missing", unlike for pay, so it does show as a gap in selfCheck.
    const bool identity = sponsorshipHoldsDocument(documents, checks, staffId, "rtw_check");
    items.push_back(sponsorshipAppendixItem(
        "Documents", "Copies of the worker's identity and immigration documents", identity ? "satisfied" : "missing",
        "documents", identity ? RotaJson() : RotaJson("No right-to-work document is filed for the worker.")));
    // This item is "unknown" for every sponsorship, so the unknown count is at least 1.
    items.push_back(sponsorshipAppendixItem("Documents", "Contact details and their history", "unknown", "documents",
                                            "Contact details are not kept as documents here."));
    // The comparisons add 1 or 0, and the three counts together equal the number of items. They
    // are taken before the items are moved into the answer below, and that order must stay.
    qint64 satisfied = 0, missing = 0, unknown = 0;
    for (const RotaJson &item : items) {
        const std::string status = item["status"];
        satisfied += status == "satisfied";
        missing += status == "missing";
        unknown += status == "unknown";
    }
    return RotaJson{{"as_of", today.toString(Qt::ISODate).toStdString()},
                    {"items", std::move(items)},
                    {"satisfied", satisfied},
                    {"missing", missing},
                    {"unknown", unknown},
                    {"sponsorship_id", sponsorship["id"]},
                    {"staff_id", staffId.toStdString()}};
}

// Records every event the sponsorships' records show that is not held yet: one per sponsorship, type and
// window start.
void sponsorDetect(RotaServer &server, const QString &orgUid, BankHolidayNation nation);

} // namespace

// The stored form of a sponsorship. Fields marked as server-written, such as the staff name, are
// not for the request to set; create passes the name in separately. The date check hangs on the
// kind itself, so it applies to the record as a whole and not just to the fields one request
// sends.
const RecordKind &sponsorshipKind()
{
    // Built once and kept for the life of the program. The route gates hold a pointer to it, so it
    // must not become a temporary or a copy made per call.
    static const RecordKind kind{
        .table = "sponsorships",
        .notFound = "Sponsorship not found.",
        .fields = {RecordField::staffId(),
                   {.key = "staff_name", .type = FieldType::Text, .write = FieldWrite::Server},
                   {.key = "route", .type = FieldType::Text, .required = true, .nullable = false, .maxLength = 50},
                   {.key = "cos_number", .type = FieldType::Text, .required = true, .nullable = false, .maxLength = 50},
                   {.key = "cos_assigned_on", .type = FieldType::Date},
                   {.key = "cos_salary_pence", .type = FieldType::Integer, .least = 0, .most = 10'000'000'000},
                   {.key = "cos_hours_per_week", .type = FieldType::Number, .least = 0, .most = 168},
                   {.key = "cos_job_title", .type = FieldType::Text, .maxLength = 200},
                   {.key = "cos_soc_code", .type = FieldType::Text, .maxLength = 20},
                   {.key = "visa_start_on", .type = FieldType::Date},
                   {.key = "visa_expires_on", .type = FieldType::Date},
                   {.key = "work_hours_restriction", .type = FieldType::Number, .least = 0, .most = 168},
                   {.key = "sponsorship_started_on", .type = FieldType::Date, .required = true, .nullable = false},
                   {.key = "sponsorship_ended_on", .type = FieldType::Date},
                   {.key = "compliance_officer_approved_on", .type = FieldType::Date},
                   {.key = "compliance_officer_name", .type = FieldType::Text, .maxLength = 200},
                   {.key = "retain_until", .type = FieldType::Date, .write = FieldWrite::Server},
                   {.key = "notes", .type = FieldType::Text, .nullable = false, .maxLength = 4000, .fallback = "\"\""},
                   RecordField::stamp("created_at"),
                   RecordField::stamp("updated_at"),
                   RecordField::server("updated_by")},
        .filters = {{"staff_id", "staff_id"}},
        .order = {{"sponsorship_started_on", false}},
        .check = sponsorshipCheckDates,
    };
    return kind;
}

// The stored form of a sponsor event, in two halves. What was found (type, window, deadline,
// summary, evidence) can be set at creation and not afterwards, so a record of a finding stays as
// it was made. What was decided (status, dates, reference, reason, who decided) is written by the
// server through the dismiss and report handlers.
const RecordKind &sponsorEventKind()
{
    static const RecordKind kind{
        .table = "sponsor_events",
        .notFound = "Sponsor event not found.",
        .fields = {{.key = "sponsorship_id",
                    .type = FieldType::Text,
                    .required = true,
                    .nullable = false,
                    .write = FieldWrite::CreateOnly,
                    .maxLength = 100},
                   RecordField::server("staff_id"),
                   {.key = "staff_name", .type = FieldType::Text, .write = FieldWrite::Server},
                   {.key = "event_type",
                    .type = FieldType::Text,
                    .required = true,
                    .nullable = false,
                    .write = FieldWrite::CreateOnly,
                    .maxLength = 50},
                   {.key = "detected_on",
                    .type = FieldType::Date,
                    .required = true,
                    .nullable = false,
                    .write = FieldWrite::CreateOnly},
                   {.key = "event_window_start", .type = FieldType::Date, .write = FieldWrite::CreateOnly},
                   {.key = "event_window_end", .type = FieldType::Date, .write = FieldWrite::CreateOnly},
                   {.key = "report_due_by",
                    .type = FieldType::Date,
                    .required = true,
                    .nullable = false,
                    .write = FieldWrite::CreateOnly},
                   {.key = "status", .type = FieldType::Text, .write = FieldWrite::Server},
                   {.key = "reported_on", .type = FieldType::Date, .write = FieldWrite::Server},
                   {.key = "sms_reference", .type = FieldType::Text, .write = FieldWrite::Server},
                   {.key = "dismissed_reason", .type = FieldType::Text, .write = FieldWrite::Server},
                   {.key = "summary",
                    .type = FieldType::Text,
                    .nullable = false,
                    .write = FieldWrite::CreateOnly,
                    .fallback = "\"\""},
                   {.key = "evidence",
                    .type = FieldType::Document,
                    .nullable = false,
                    .write = FieldWrite::CreateOnly,
                    .fallback = "{}"},
                   {.key = "decided_by_office_staff_id", .type = FieldType::Text, .write = FieldWrite::Server}},
        .order = {{"report_due_by", false}},
    };
    return kind;
}

// Stores one event for a sponsorship, for the detection below as well as for code outside this
// unit, which is why it stands outside the unnamed namespaces. The sponsorship is looked up first,
// because the event takes its worker's id and name from it.
nlohmann::ordered_json recordSponsorEvent(RotaServer &server, const QString &orgUid, const QString &sponsorship,
                                          const nlohmann::ordered_json &event)
{
    const RotaJson record = workerCheckFind(server, sponsorshipKind(), orgUid, sponsorship);
    workerCheckOneOf(event, "event_type", kSponsorEventTypes, true);
    RotaJson body = event;
    // The sponsorship id is set from the argument after the copy, so an id inside the event's own
    // body cannot attach it to another sponsorship.
    body["sponsorship_id"] = sponsorship.toStdString();
    // The event comes from the records and not from a person's request, so it is written under a
    // system caller made up here for the organisation.
    const StaffCaller system{orgUid, QStringLiteral("system"), true, QStringLiteral("Admin")};
    // The worker and the first status are handed over apart from the body because the kind marks
    // them as server-written.
    return workerCheckCreate(
        server, sponsorEventKind(), system, body,
        RotaJson{{"staff_id", record["staff_id"]}, {"staff_name", record["staff_name"]}, {"status", "detected"}});
}

namespace {

// Brings the stored events up to date with what the records show. It can run on every read because
// events already held are recognised by a key of sponsorship, type and window start.
void sponsorDetect(RotaServer &server, const QString &orgUid, BankHolidayNation nation)
{
    SqlDatabase &db = server.store().database();
    const QDate today = workerCheckTodayUk();
    // The held events are read and the new ones written in one transaction, so that the list of
    // keys still matches the table when the new events go in.
    db.transaction([&] {
        QSet<QString> held;
        // Nothing is filtered by status here, so dismissed and reported events count as held.
        // Without that, a dismissed event would come back as "detected" at the next look.
        for (const RotaJson &event : RecordStore(db, sponsorEventKind()).list(orgUid))
            held.insert(textOf(event, "sponsorship_id") + QLatin1Char('|') + textOf(event, "event_type")
                        + QLatin1Char('|') + textOf(event, "event_window_start"));
        // Ended sponsorships are included, since an early end is itself one of the events to be
        // found.
        for (const RotaJson &sponsorship : RecordStore(db, sponsorshipKind()).list(orgUid))
            for (const DetectedSponsorEvent &e : detectSponsorEvents(db, orgUid, sponsorship, today, nation)) {
                // The window's end is left out of the key on purpose of matching: an absence found
                // again with the same first day but a later last day is the same event and is not
                // stored twice. A corrected sponsorship end date, say 30 April instead of 31
                // March, gives a new key and so a new event. The parts and their order must match
                // the key built from the stored events above.
                const QString key = sponsorshipId(sponsorship) + QLatin1Char('|') + e.type + QLatin1Char('|')
                                    + e.windowStart.toString(Qt::ISODate);
                if (held.contains(key))
                    continue;
                // Adding the key at once also keeps two findings of the same type and start within
                // this one pass from being stored twice.
                held.insert(key);
                recordSponsorEvent(server, orgUid, sponsorshipId(sponsorship),
                                   RotaJson{{"event_type", stdText(e.type)},
                                            {"detected_on", stdText(today.toString(Qt::ISODate))},
                                            {"event_window_start", stdText(e.windowStart.toString(Qt::ISODate))},
                                            {"event_window_end", stdText(e.windowEnd.toString(Qt::ISODate))},
                                            {"report_due_by", stdText(e.reportDueBy.toString(Qt::ISODate))},
                                            {"summary", stdText(e.summary)},
                                            {"evidence", e.evidence}});
            }
    });
}

} // namespace

// Registers both kinds and hangs each handler on its path. The handlers are members of this object
// and the gates keep a pointer to it, so it has to live as long as the route table is in use.
void SponsorshipRoutes::addRoutes(RouteTable &routes)
{
    m_server.registerKind(sponsorshipKind());
    m_server.registerKind(sponsorEventKind());
    // The records are for admins with sensitive-HR access; an id the organisation does not hold is 404
    // before that gate, as on every route.
    const auto route = [&](const char *verb, const char *path,
                           HttpResponse (SponsorshipRoutes::*handler)(const RotaCall &),
                           const RecordKind *kind = nullptr, const char *param = nullptr) {
        RouteNeeds needs;
        // The existence check is set up just for routes that name one record; the list, create and
        // audit routes pass no kind and have nothing to look up.
        if (kind && param)
            needs.found = [this, kind, param](const RotaCall &call) {
                workerCheckFind(m_server, *kind, call.caller.orgUid, call.param(param));
            };
        routes.add(verb, QString::fromLatin1(path), Access::SensitiveHr, this, handler, kind, std::move(needs));
    };
    // What blocks a sponsored worker from a rota day, for the planner of every office-staff member, as the
    // right-to-work statuses are: per record the worker, the visa expiry and the sponsorship end. The records
    // themselves stay behind sensitive-HR access.
    routes.add("GET", QStringLiteral("/admin/sponsorship-statuses"), Access::Session, [this](const RotaCall &call) {
        // The three fields are picked by name, so a field added to the kind later stays out of
        // this more widely readable answer until it is listed here too.
        RotaJson out = RotaJson::array();
        for (const RotaJson &record :
             RecordStore(m_server.store().database(), sponsorshipKind()).list(call.caller.orgUid))
            out.push_back({{"staff_id", record["staff_id"]},
                           {"visa_expires_on", record["visa_expires_on"]},
                           {"sponsorship_ended_on", record["sponsorship_ended_on"]}});
        return HttpResponse::json(200, out);
    });
    route("GET", "/admin/sponsorships", &SponsorshipRoutes::list);
    route("POST", "/admin/sponsorships", &SponsorshipRoutes::create);
    // The fixed path does not clash with the one below that takes an id in the same place, as that
    // one answers PATCH and this one GET.
    route("GET", "/admin/sponsorships/mock-audit", &SponsorshipRoutes::selfCheck);
    route("PATCH", "/admin/sponsorships/{sponsorshipId}", &SponsorshipRoutes::patch, &sponsorshipKind(),
          "sponsorshipId");
    route("GET", "/admin/sponsorships/{sponsorshipId}/salary-evidence", &SponsorshipRoutes::salaryEvidence,
          &sponsorshipKind(), "sponsorshipId");
    route("GET", "/admin/sponsorships/{sponsorshipId}/appendix-d", &SponsorshipRoutes::appendixD, &sponsorshipKind(),
          "sponsorshipId");
    route("GET", "/admin/sponsor-events", &SponsorshipRoutes::listEvents);
    route("POST", "/admin/sponsor-events/{eventId}/dismiss", &SponsorshipRoutes::dismissEvent, &sponsorEventKind(),
          "eventId");
    route("POST", "/admin/sponsor-events/{eventId}/reported", &SponsorshipRoutes::reportEvent, &sponsorEventKind(),
          "eventId");
}

// Lists ended sponsorships along with running ones and, unlike listEvents, runs no detection, so
// it writes nothing.
HttpResponse SponsorshipRoutes::list(const RotaCall &call)
{
    RotaJson out = RotaJson::array();
    for (const RotaJson &record : RecordStore(m_server.store().database(), sponsorshipKind()).list(call.caller.orgUid))
        out.push_back(sponsorshipOut(record, call.caller.orgUid));
    return HttpResponse::json(200, out);
}

// Creates a sponsorship for a staff member of the caller's organisation. The worker is checked
// before the other fields, because the name stored with the record comes from that lookup and not
// from the request.
HttpResponse SponsorshipRoutes::create(const RotaCall &call)
{
    const RotaJson body = jsonObjectBody(call.request);
    const std::optional<QString> staffId = workerCheckText(body, "staff_id");
    const std::optional<QString> staffName =
        staffId ? workerCheckStaffName(m_server, call.caller.orgUid, *staffId) : std::nullopt;
    // Covers both a missing staff id and one the organisation does not know; for a missing id the
    // message shows empty quotes. The code below uses the name without testing it again, so it
    // relies on the refusal ending the request.
    if (!staffName)
        careRefuseField(
            "staff_id",
            QStringLiteral("No staff member \"%1\" in this organisation.").arg(staffId.value_or(QString())));
    // The shared body check also serves patches, where the route may be left out, so creation asks
    // for it separately.
    workerCheckOneOf(body, "route", kSponsorshipRoutes, true);
    sponsorshipCheckBody(body);
    const RotaJson record = workerCheckCreate(m_server, sponsorshipKind(), call.caller, body,
                                              RotaJson{{"staff_name", staffName->toStdString()}});
    return HttpResponse::json(201, sponsorshipOut(record, call.caller.orgUid));
}

// Changes the sent fields of a sponsorship. The body check sees those fields alone; whether a new
// date fits the stored ones is decided in the kind's check on the merged record, so a patch of
// just the visa expiry can still be refused because of the stored start.
HttpResponse SponsorshipRoutes::patch(const RotaCall &call)
{
    const QString id = call.param("sponsorshipId");
    RecordStore store(m_server.store().database(), sponsorshipKind());
    workerCheckFind(m_server, sponsorshipKind(), call.caller.orgUid, id);
    const RotaJson body = jsonObjectBody(call.request);
    sponsorshipCheckBody(body);
    const std::optional<RotaJson> record = store.patch(call.caller, id, body);
    // The record was found above, but it can be gone by the time the patch is applied; the answer
    // is then the same 404 and not an empty record.
    if (!record)
        throw RotaRefusal(404, QStringLiteral("Sponsorship not found."));
    return HttpResponse::json(200, sponsorshipOut(*record, call.caller.orgUid));
}

// Sets each pay record of the sponsorship against the salary and weekly hours on its certificate.
// It judges periods one by one and stores nothing, so a corrected pay record or certificate shows
// at the next request.
HttpResponse SponsorshipRoutes::salaryEvidence(const RotaCall &call)
{
    const RotaJson record =
        workerCheckFind(m_server, sponsorshipKind(), call.caller.orgUid, call.param("sponsorshipId"));
    // Each pay record of the sponsorship: its basic pay (gross less overtime premium; allowances are kept
    // apart and never counted, as the sponsor guidance measures salary) brought to a year, and its hours to
    // a week, against the CoS.
    const RotaJson &salary = memberOr(record, "cos_salary_pence");
    const RotaJson &hours = memberOr(record, "cos_hours_per_week");
    RotaJson periods = RotaJson::array();
    qint64 below = 0;
    for (const RotaJson &pay :
         sponsorshipPayRecords(m_server.store().database(), call.caller.orgUid, record, workerCheckTodayUk())) {
        const QDate start = QDate::fromString(textOf(pay, "period_start"), Qt::ISODate);
        const QDate end = QDate::fromString(textOf(pay, "period_end"), Qt::ISODate);
        // Both end days belong to the period, hence the added 1: 1 to 30 April is 29 days apart
        // but covers 30.
        const qint64 days = start.daysTo(end) + 1;
        // A figure that is missing or not a whole number comes back as none, so the pay
        // calculation can tell "not known" from 0.
        const auto whole = [&](const char *key) -> std::optional<qint64> {
            const RotaJson &v = memberOr(pay, key);
            return v.is_number_integer() ? std::optional(v.get<qint64>()) : std::nullopt;
        };
        const std::optional<qint64> basic =
            basicPayPence(whole("gross_pay_pence"), whole("hourly_rate_pence"), whole("standard_minutes").value_or(0),
                          whole("overtime_minutes").value_or(0));
        std::optional<qint64> annualised;
        // For example, basic pay of 200000 pence over 30 days gives 200000 * 365 / 30, rounded to
        // 2433333 pence a year, which is below a certificate salary of 2500000. The multiplication
        // comes first so that no fraction is lost before the rounding. A period that ends before
        // it starts has no positive length and gets no yearly figure.
        if (basic && days > 0)
            annualised = roundHalfAwayFromZero(*basic * 365, days);
        // When the pay or the certificate salary is not known this is false, so false alone does
        // not mean the salary was met; a null "annualised_pence" or a false "reconcilable" in the
        // answer tells the two apart.
        const bool underSalary = annualised && salary.is_number() && double(*annualised) < salary.get<double>();
        // Minutes become hours and then a seven-day share: 9000 minutes over 30 days are 150
        // hours, or 35 a week.
        const double weeklyHours =
            days > 0 ? double(whole("payable_minutes").value_or(0)) / 60.0 * 7.0 / double(days) : 0.0;
        // The tiny margin keeps floating-point rounding from marking a period as short when its
        // hours equal the certificate's exactly.
        const bool underHours = hours.is_number() && weeklyHours + 1e-9 < hours.get<double>();
        below += underSalary ? 1 : 0;
        periods.push_back(RotaJson{{"pay_record_id", pay["id"]},
                                   {"period_start", pay["period_start"]},
                                   {"period_end", pay["period_end"]},
                                   {"annualised_pence", annualised ? RotaJson(*annualised) : RotaJson()},
                                   {"below_cos_salary", underSalary},
                                   {"hours_below_cos_hours", underHours}});
    }
    return HttpResponse::json(200, RotaJson{{"periods", std::move(periods)},
                                            {"periods_below_cos_salary", below},
                                            {"reconcilable", !record["cos_salary_pence"].is_null()},
                                            {"sponsorship_id", record["id"]},
                                            {"cos_salary_pence", record["cos_salary_pence"]},
                                            {"cos_hours_per_week", record["cos_hours_per_week"]}});
}

// Gathers what the checklist needs for one sponsorship. Checks and documents are loaded for the
// whole organisation and narrowed to the worker inside sponsorshipAppendixD, so that selfCheck can
// load them once and use them for many sponsorships.
HttpResponse SponsorshipRoutes::appendixD(const RotaCall &call)
{
    const RotaJson record =
        workerCheckFind(m_server, sponsorshipKind(), call.caller.orgUid, call.param("sponsorshipId"));
    SqlDatabase &db = m_server.store().database();
    const RotaJson checks = RecordStore(db, rightToWorkCheckKind()).list(call.caller.orgUid);
    const RotaJson documents = RecordStore(db, documentKind()).list(call.caller.orgUid);
    const QDate today = workerCheckTodayUk();
    const qint64 payRecords = qint64(sponsorshipPayRecords(db, call.caller.orgUid, record, today).size());
    return HttpResponse::json(200, sponsorshipAppendixD(record, checks, documents, today, payRecords));
}

// Runs the checklist over the sponsorships that have not ended and adds their open and overdue
// events, one row per sponsorship.
HttpResponse SponsorshipRoutes::selfCheck(const RotaCall &call)
{
    SqlDatabase &db = m_server.store().database();
    const QString &org = call.caller.orgUid;
    const QDate today = workerCheckTodayUk();
    // Detection must come before the events are read below, or an event found by this very request
    // would be missing from the counts.
    sponsorDetect(m_server, org, organisationBankHolidayNation(m_server, org));
    const RotaJson checks = RecordStore(db, rightToWorkCheckKind()).list(org);
    const RotaJson events = RecordStore(db, sponsorEventKind()).list(org);
    const RotaJson documents = RecordStore(db, documentKind()).list(org);
    RotaJson workers = RotaJson::array();
    qint64 checked = 0, withGaps = 0;
    for (const RotaJson &sponsorship : RecordStore(db, sponsorshipKind()).list(org)) {
        const std::optional<QDate> ended = workerCheckDate(sponsorship, "sponsorship_ended_on");
        // A sponsorship whose end date is today is still checked; it drops out from tomorrow.
        if (ended && *ended < today)
            continue;
        ++checked;
        RotaJson missing = RotaJson::array();
        const RotaJson checklist = sponsorshipAppendixD(
            sponsorship, checks, documents, today, qint64(sponsorshipPayRecords(db, org, sponsorship, today).size()));
        // Labels of "missing" items alone are taken over; "unknown" ones are not treated as gaps.
        for (const RotaJson &item : checklist["items"])
            if (item["status"] == "missing")
                missing.push_back(item["label"]);
        qint64 open = 0, overdue = 0;
        for (const RotaJson &event : events) {
            // Dismissed and reported events are settled and count neither as open nor as overdue.
            if (event["sponsorship_id"] != sponsorship["id"] || event["status"] != "detected")
                continue;
            ++open;
            const std::optional<QDate> due = workerCheckDate(event, "report_due_by");
            // An event due today is not yet overdue, and one without a readable date adds 0.
            overdue += due && *due < today;
        }
        // An open event still within its deadline is no gap on its own; it takes a missing item or
        // an overdue event. The count goes by row, so a worker with two running sponsorships can
        // add 2.
        if (!missing.empty() || overdue > 0)
            ++withGaps;
        workers.push_back(RotaJson{{"sponsorship_id", sponsorship["id"]},
                                   {"staff_id", sponsorship["staff_id"]},
                                   {"staff_name", sponsorship["staff_name"]},
                                   {"cos_number", sponsorship["cos_number"]},
                                   {"visa_expires_on", sponsorship["visa_expires_on"]},
                                   {"appendix_d_missing", std::move(missing)},
                                   {"open_events", open},
                                   {"overdue_events", overdue}});
    }
    return HttpResponse::json(200, RotaJson{{"as_of", today.toString(Qt::ISODate).toStdString()},
                                            {"workers", std::move(workers)},
                                            {"sponsorships_checked", checked},
                                            {"workers_with_gaps", withGaps},
                                            {"disclaimer", SponsorshipReading::defaultDisclaimer().toStdString()}});
}

// Brings the events up to date and then lists them, settled ones included. A read of this route
// can therefore write. The nation is looked up once so that deadlines of new events and the days
// remaining rest on the same bank holidays.
HttpResponse SponsorshipRoutes::listEvents(const RotaCall &call)
{
    const BankHolidayNation nation = organisationBankHolidayNation(m_server, call.caller.orgUid);
    sponsorDetect(m_server, call.caller.orgUid, nation);
    RotaJson out = RotaJson::array();
    for (const RotaJson &record : RecordStore(m_server.store().database(), sponsorEventKind()).list(call.caller.orgUid))
        out.push_back(sponsorEventOut(record, call.caller.orgUid, nation));
    return HttpResponse::json(200, out);
}

// Settles an event as not needing a report, with a reason that must be given. The event is looked
// up before the body is read, so an unknown id is answered as not found even when the body is
// faulty too.
HttpResponse SponsorshipRoutes::dismissEvent(const RotaCall &call)
{
    workerCheckFind(m_server, sponsorEventKind(), call.caller.orgUid, call.param("eventId"));
    const QString reason = *workerCheckReason(jsonObjectBody(call.request), true);
    const RotaJson record = workerCheckChange(
        m_server, sponsorEventKind(), call.caller.orgUid, call.param("eventId"), [&](const RotaJson &event) {
            // The status is tested on the record handed to the change, not on the one looked up
            // earlier, so of two decisions on the same event the second is refused and the first
            // stays.
            if (event["status"] != "detected")
                throw RotaRefusal(409, QStringLiteral("This event has already been reported or dismissed."));
            // Only the fields that change are returned; the finding itself stays as it was
            // recorded.
            return RotaJson{{"status", "dismissed"},
                            {"dismissed_reason", reason.toStdString()},
                            {"decided_by_office_staff_id", call.caller.staffId.toStdString()}};
        });
    return HttpResponse::json(
        200, sponsorEventOut(record, call.caller.orgUid, organisationBankHolidayNation(m_server, call.caller.orgUid)));
}

// Settles an event as reported, following the same steps as dismissEvent. The reference is
// optional, since a report may be noted before one is at hand, and is stored as null when left
// out.
HttpResponse SponsorshipRoutes::reportEvent(const RotaCall &call)
{
    workerCheckFind(m_server, sponsorEventKind(), call.caller.orgUid, call.param("eventId"));
    const RotaJson body = jsonObjectBody(call.request);
    const std::optional<QString> reference = optText(body, "sms_reference");
    // The kind sets no length for this field, so the limit is kept here. Exactly 200 characters
    // are accepted.
    if (reference && reference->size() > 200)
        careRefuseField("sms_reference", QStringLiteral("\"sms_reference\" is longer than 200 characters."));
    const RotaJson record = workerCheckChange(
        m_server, sponsorEventKind(), call.caller.orgUid, call.param("eventId"), [&](const RotaJson &event) {
            if (event["status"] != "detected")
                throw RotaRefusal(409, QStringLiteral("This event has already been reported or dismissed."));
            // The reporting date is the UK date at the time of the request and is not read from
            // the body, so a date sent along has no effect.
            return RotaJson{{"status", "reported"},
                            {"reported_on", workerCheckTodayUk().toString(Qt::ISODate).toStdString()},
                            {"sms_reference", jsonText(reference)},
                            {"decided_by_office_staff_id", call.caller.staffId.toStdString()}};
        });
    return HttpResponse::json(
        200, sponsorEventOut(record, call.caller.orgUid, organisationBankHolidayNation(m_server, call.caller.orgUid)));
}

} // namespace backend::rota
