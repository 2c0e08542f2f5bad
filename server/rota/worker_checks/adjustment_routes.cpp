/*
 * Keeps workplace adjustment requests, the rota constraints made from them, and the breaches
 * recorded when a constraint is overridden. The three record kinds describe the stored fields, and
 * the handlers add the rules that a field description cannot express, passing values set by the
 * server apart from the request body. Control runs one way: a request starts as "requested", is
 * decided once, and only an agreed one can yield constraints, which breaches then name. The
 * worker's id and name are copied down at each step. Requests enter through
 * recordWorkplaceAdjustment rather than through a route of this class.
 */
#include "server/rota/worker_checks/adjustment_routes.h"

#include "app/models/worker_checks/adjustment_models.h"
#include "server/rota/care/care_support.h"
#include "server/rota/record_store.h"
#include "server/rota/rota_server.h"
#include "server/rota/rota_store.h"
#include "server/rota/sites/site_routes.h"
#include "server/rota/worker_checks/worker_check_support.h"

#include <nlohmann/json.hpp>

namespace backend::rota {

namespace {

const QStringList kAdjustmentRequestedBy = {QStringLiteral("staff"), QStringLiteral("manager"),
                                            QStringLiteral("occupational_health")};
const QStringList kAdjustmentDecisions = {QStringLiteral("agreed"), QStringLiteral("declined")};
// createConstraint refuses these types without a numeric_value, since the limit itself is that
// number; for other types the number may be left out.
const QStringList kAdjustmentNumericTypes = {QStringLiteral("max_shift_hours"), QStringLiteral("min_rest_hours"),
                                             QStringLiteral("max_consecutive_days"), QStringLiteral("max_weekly_hours"),
                                             QStringLiteral("break_frequency_minutes")};
// adjustmentOut masks these keys in the list. A new confidential field of the kind must be added
// here as well, or the list will show its value.
const char *const kAdjustmentConfidentialKeys[] = {"detail", "decision_reason", "access_to_work_reference",
                                                   "access_to_work_award_pence"};

// Both open states can still be decided; any other status makes decide answer 409.
bool adjustmentAwaiting(const RotaJson &record)
{
    return record["status"] == "requested" || record["status"] == "under_review";
}

// The request as the register reads it. Without `confidential` the four confidential keys only mark
// that something is held (null), and are left out when nothing is.
RotaJson adjustmentOut(const RotaJson &record, const QString &orgUid, bool confidential)
{
    RotaJson out = RotaJson::object();
    out["id"] = record["id"];
    out["organisation_id"] = orgUid.toStdString();
    // One answer for all four keys: if only "detail" is filled, all four come out as null, so the
    // reader learns that something is held but not which. The record is const, so reading it with
    // [] needs each key to be present; the kind's field list must keep them.
    bool held = false;
    for (const char *key : kAdjustmentConfidentialKeys)
        held = held || !record[key].is_null();
    for (auto it = record.begin(); it != record.end(); ++it) {
        // Already written first, above.
        if (it.key() == "id")
            continue;
        const bool secret = std::find_if(std::begin(kAdjustmentConfidentialKeys), std::end(kAdjustmentConfidentialKeys),
                                         [&](const char *k) { return it.key() == k; })
                            != std::end(kAdjustmentConfidentialKeys);
        if (!secret)
            out[it.key()] = it.value();
        else if (confidential)
            out[it.key()] = it.value();
        else if (held)
            out[it.key()] = nullptr;
    }
    // Counted in UK calendar days: a request dated Monday and read on Thursday gives 3. Without a
    // readable date it gives 0.
    const std::optional<QDate> requested = workerCheckDate(record, "requested_on");
    out["days_since_requested"] = requested ? requested->daysTo(workerCheckTodayUk()) : 0;
    // No internal response target is configured on this server.
    out["response_target_label"] = "";
    out["past_response_target"] = false;
    out["response_target_days"] = nullptr;
    out["response_target_basis"] = nullptr;
    return out;
}

RotaJson adjustmentConstraintOut(const RotaJson &record, const QString &orgUid)
{
    // The organisation is not among the kind's fields, so it is added on the way out.
    RotaJson out = record;
    out["organisation_id"] = orgUid.toStdString();
    return out;
}

RotaJson adjustmentBreachOut(const RotaJson &record, const QString &orgUid)
{
    // The whole record goes out, override_reason included; unlike an adjustment, a breach has no
    // masked keys.
    RotaJson out = record;
    out["organisation_id"] = orgUid.toStdString();
    return out;
}

} // namespace

// The stored shape of a request. Fields marked CreateOnly come from the creating request, while
// those marked Server are filled in by code: staff_name and status on creation, the decision
// fields by decide. The kind is a function-local static, built on the first call, so the reference
// returned stays valid and is the same object for registration, routes and stores.
const RecordKind &workplaceAdjustmentKind()
{
    static const RecordKind kind{
        .table = "workplace_adjustments",
        .notFound = "Workplace adjustment not found.",
        .fields = {RecordField::staffId(),
                   {.key = "staff_name", .type = FieldType::Text, .write = FieldWrite::Server},
                   {.key = "requested_on",
                    .type = FieldType::Date,
                    .required = true,
                    .nullable = false,
                    .write = FieldWrite::CreateOnly},
                   {.key = "requested_by", .type = FieldType::Text, .write = FieldWrite::CreateOnly, .maxLength = 50},
                   {.key = "status", .type = FieldType::Text, .write = FieldWrite::Server},
                   {.key = "decision_on", .type = FieldType::Date, .write = FieldWrite::Server},
                   {.key = "review_due_on", .type = FieldType::Date, .write = FieldWrite::CreateOnly},
                   {.key = "summary",
                    .type = FieldType::Text,
                    .nullable = false,
                    .write = FieldWrite::CreateOnly,
                    .maxLength = 1000,
                    .fallback = "\"\""},
                   {.key = "retain_until", .type = FieldType::Date, .write = FieldWrite::Server},
                   {.key = "detail", .type = FieldType::Text, .write = FieldWrite::CreateOnly, .maxLength = 8000},
                   {.key = "decision_reason", .type = FieldType::Text, .write = FieldWrite::Server},
                   {.key = "access_to_work_reference",
                    .type = FieldType::Text,
                    .write = FieldWrite::CreateOnly,
                    .maxLength = 200},
                   {.key = "access_to_work_award_pence",
                    .type = FieldType::Integer,
                    .write = FieldWrite::CreateOnly,
                    .least = 0,
                    .most = 100'000'000}, // a million pounds: far beyond any award

                   {.key = "decided_by_office_staff_id", .type = FieldType::Text, .write = FieldWrite::Server},
                   RecordField::stamp("created_at"),
                   RecordField::stamp("updated_at")},
        .order = {{"requested_on", true}},
    };
    return kind;
}

// The stored shape of a constraint. staff_id, staff_name and summary are Server fields because
// createConstraint copies them from the adjustment. is_hard_block falls back to true, so a
// constraint blocks unless the request says otherwise. The upper bound of numeric_value is 7 * 24
// * 60 = 10,080, shared by all types whatever their unit, so it does not limit hours or days
// closely.
const RecordKind &adjustmentConstraintKind()
{
    static const RecordKind kind{
        .table = "adjustment_constraints",
        .notFound = "Adjustment constraint not found.",
        .fields = {RecordField::server("staff_id"),
                   {.key = "staff_name", .type = FieldType::Text, .write = FieldWrite::Server},
                   {.key = "adjustment_id",
                    .type = FieldType::Text,
                    .required = true,
                    .nullable = false,
                    .write = FieldWrite::CreateOnly,
                    .maxLength = 100},
                   {.key = "summary", .type = FieldType::Text, .write = FieldWrite::Server},
                   {.key = "constraint_type",
                    .type = FieldType::Text,
                    .required = true,
                    .nullable = false,
                    .write = FieldWrite::CreateOnly,
                    .maxLength = 50},
                   // Hours, days or minutes of a shift, a week or a rest: never more than the minutes of a week.
                   {.key = "numeric_value",
                    .type = FieldType::Number,
                    .write = FieldWrite::CreateOnly,
                    .least = 0,
                    .most = 10'080},
                   {.key = "site_ids", .type = FieldType::List, .write = FieldWrite::CreateOnly},
                   {.key = "shift_pattern_ids", .type = FieldType::List, .write = FieldWrite::CreateOnly},
                   {.key = "effective_from",
                    .type = FieldType::Date,
                    .required = true,
                    .nullable = false,
                    .write = FieldWrite::CreateOnly},
                   {.key = "effective_to", .type = FieldType::Date, .write = FieldWrite::CreateOnly},
                   {.key = "is_hard_block",
                    .type = FieldType::Flag,
                    .nullable = false,
                    .write = FieldWrite::CreateOnly,
                    .fallback = "true"},
                   {.key = "created_by_office_staff_id", .type = FieldType::Text, .write = FieldWrite::Server},
                   {.key = "ended_by_office_staff_id", .type = FieldType::Text, .write = FieldWrite::Server},
                   RecordField::stamp("created_at")},
    };
    return kind;
}

// The stored shape of a breach. The request supplies the constraint, the breach type, the shift
// and the reason; who, when and which worker are set by recordBreach. Both date filters compare
// detected_on, the UK day, and include their bounds, so the same day in from_date and to_date
// selects that one day.
const RecordKind &adjustmentBreachKind()
{
    static const RecordKind kind{
        .table = "adjustment_breaches",
        .notFound = "Breach not found.",
        .fields =
            {RecordField::server("staff_id"),
             {.key = "staff_name", .type = FieldType::Text, .write = FieldWrite::Server},
             {.key = "constraint_type", .type = FieldType::Text, .write = FieldWrite::Server},
             {.key = "detected_at", .type = FieldType::Instant, .write = FieldWrite::Server},
             {.key = "detected_on", .type = FieldType::Date, .write = FieldWrite::Server},
             {.key = "breach_type",
              .type = FieldType::Text,
              .required = true,
              .nullable = false,
              .write = FieldWrite::CreateOnly,
              .maxLength = 50},
             {.key = "was_overridden",
              .type = FieldType::Flag,
              .nullable = false,
              .write = FieldWrite::CreateOnly,
              .fallback = "true"},
             {.key = "override_reason", .type = FieldType::Text, .write = FieldWrite::CreateOnly, .maxLength = 2000},
             {.key = "adjustment_constraint_id",
              .type = FieldType::Text,
              .required = true,
              .nullable = false,
              .write = FieldWrite::CreateOnly,
              .maxLength = 100},
             {.key = "shift_id", .type = FieldType::Text, .write = FieldWrite::CreateOnly, .maxLength = 200},
             {.key = "override_by_office_staff_id", .type = FieldType::Text, .write = FieldWrite::Server}},
        .filters = {{"from_date", "detected_on", FilterOp::AtLeast}, {"to_date", "detected_on", FilterOp::AtMost}},
        .order = {{"detected_at", false}},
    };
    return kind;
}

// Creates a request on behalf of code that has no signed-in caller at hand. The worker must exist
// in the organisation and the name is taken from the staff record, not from the request. Refusals
// leave as exceptions, so a caller gets a record back only when one was made.
nlohmann::ordered_json recordWorkplaceAdjustment(RotaServer &server, const QString &orgUid,
                                                 const nlohmann::ordered_json &request)
{
    const std::optional<QString> staffId = workerCheckText(request, "staff_id");
    const std::optional<QString> staffName = staffId ? workerCheckStaffName(server, orgUid, *staffId) : std::nullopt;
    // A missing id and an unknown one end in the same refusal, the missing one with an empty name
    // in the text. The code below dereferences staffName, so it relies on careRefuseField not
    // returning.
    if (!staffName)
        careRefuseField(
            "staff_id",
            QStringLiteral("No staff member \"%1\" in this organisation.").arg(staffId.value_or(QString())));
    workerCheckOneOf(request, "requested_by", kAdjustmentRequestedBy);
    // The write needs a caller, so it is made under the fixed id "system" within the given
    // organisation.
    const StaffCaller system{orgUid, QStringLiteral("system"), true, QStringLiteral("Admin")};
    return workerCheckCreate(server, workplaceAdjustmentKind(), system, request,
                             RotaJson{{"staff_name", staffName->toStdString()}, {"status", "requested"}});
}

void AdjustmentRoutes::addRoutes(RouteTable &routes)
{
    // Each kind the routes and stores here work with is registered, so a new one must be added to
    // this list too.
    for (const RecordKind *kind : {&workplaceAdjustmentKind(), &adjustmentConstraintKind(), &adjustmentBreachKind()})
        m_server.registerKind(*kind);
    // Joins the verb, path and handler with the access level that all these routes share. The kind
    // is passed only for paths that carry a record id.
    const auto route = [&](const char *verb, const char *path,
                           HttpResponse (AdjustmentRoutes::*handler)(const RotaCall &),
                           const RecordKind *kind = nullptr) {
        // Any office-staff member keeps adjustments, their constraints and the overrides recorded against them.
        routes.add(verb, QString::fromLatin1(path), Access::Session, this, handler, kind);
    };
    route("GET", "/admin/workplace-adjustments", &AdjustmentRoutes::list);
    route("GET", "/admin/workplace-adjustments/{adjustmentId}", &AdjustmentRoutes::get, &workplaceAdjustmentKind());
    route("POST", "/admin/workplace-adjustments/{adjustmentId}/review", &AdjustmentRoutes::review,
          &workplaceAdjustmentKind());
    route("POST", "/admin/workplace-adjustments/{adjustmentId}/decide", &AdjustmentRoutes::decide,
          &workplaceAdjustmentKind());
    route("GET", "/admin/adjustment-constraints", &AdjustmentRoutes::listConstraints);
    route("POST", "/admin/adjustment-constraints", &AdjustmentRoutes::createConstraint);
    route("DELETE", "/admin/adjustment-constraints/{constraintId}", &AdjustmentRoutes::endConstraint,
          &adjustmentConstraintKind());
    route("GET", "/admin/adjustment-breaches", &AdjustmentRoutes::listBreaches);
    route("POST", "/admin/adjustment-breaches", &AdjustmentRoutes::recordBreach);
}

// Lists the requests with confidential values masked, as many people's records are shown at once;
// get gives the full values of one.
HttpResponse AdjustmentRoutes::list(const RotaCall &call)
{
    RotaJson out = RotaJson::array();
    for (const RotaJson &record :
         RecordStore(m_server.store().database(), workplaceAdjustmentKind()).list(call.caller.orgUid))
        out.push_back(adjustmentOut(record, call.caller.orgUid, false));
    return HttpResponse::json(200, out);
}

// The one read route that shows the confidential values; review and decide also answer with them.
HttpResponse AdjustmentRoutes::get(const RotaCall &call)
{
    const RotaJson record =
        workerCheckFind(m_server, workplaceAdjustmentKind(), call.caller.orgUid, call.param("adjustmentId"));
    return HttpResponse::json(200, adjustmentOut(record, call.caller.orgUid, true));
}

// Moves the date of the next review. The status is neither tested nor changed, so an adjustment
// that was already decided can be given a new review date too.
HttpResponse AdjustmentRoutes::review(const RotaCall &call)
{
    const QString &org = call.caller.orgUid;
    // The result is not needed: the lookup is made so that an unknown id is refused before the
    // body is looked at.
    workerCheckFind(m_server, workplaceAdjustmentKind(), org, call.param("adjustmentId"));
    const RotaJson body = jsonObjectBody(call.request);
    // A left-out date is turned into an explicit null, so that nullable = false covers both cases
    // with one refusal.
    const RotaJson next =
        readRecordField({.key = "next_review_due_on", .type = FieldType::Date, .nullable = false},
                        body.contains("next_review_due_on") ? body : RotaJson{{"next_review_due_on", nullptr}});
    const RotaJson record =
        workerCheckChange(m_server, workplaceAdjustmentKind(), org, call.param("adjustmentId"), [&](const RotaJson &) {
            return RotaJson{{"review_due_on", next}, {"updated_at", rotaNowText().toStdString()}};
        });
    return HttpResponse::json(200, adjustmentOut(record, org, true));
}

// Settles an open request as agreed or declined, once. The date and the deciding staff member come
// from the server and the session, not from the body.
HttpResponse AdjustmentRoutes::decide(const RotaCall &call)
{
    const QString &org = call.caller.orgUid;
    workerCheckFind(m_server, workplaceAdjustmentKind(), org, call.param("adjustmentId"));
    const RotaJson body = jsonObjectBody(call.request);
    // The accepted words are also the status values stored below, so the decision can be written
    // as it is; "agreed" is what createConstraint later looks for.
    workerCheckOneOf(body, "decision", kAdjustmentDecisions, true);
    // The reason is optional and is stored as null when none is given.
    const std::optional<QString> reason = workerCheckReason(body, false);
    const RotaJson record = workerCheckChange(
        m_server, workplaceAdjustmentKind(), org, call.param("adjustmentId"), [&](const RotaJson &row) {
            // Tested on the row handed to the change rather than on the lookup above, so a
            // decision made in between is noticed. A second decision gets 409 and leaves the first
            // one standing.
            if (!adjustmentAwaiting(row))
                throw RotaRefusal(409, QStringLiteral("This request has already been decided."));
            return RotaJson{{"status", body["decision"]},
                            {"decision_on", workerCheckTodayUk().toString(Qt::ISODate).toStdString()},
                            {"decision_reason", jsonText(reason)},
                            {"decided_by_office_staff_id", call.caller.staffId.toStdString()},
                            {"updated_at", rotaNowText().toStdString()}};
        });
    return HttpResponse::json(200, adjustmentOut(record, org, true));
}

// Constraints that have ended are listed too; their effective_to tells them apart.
HttpResponse AdjustmentRoutes::listConstraints(const RotaCall &call)
{
    RotaJson out = RotaJson::array();
    for (const RotaJson &record :
         RecordStore(m_server.store().database(), adjustmentConstraintKind()).list(call.caller.orgUid))
        out.push_back(adjustmentConstraintOut(record, call.caller.orgUid));
    return HttpResponse::json(200, out);
}

// Makes a constraint from an agreed adjustment. Checks that need only the body and the adjustment
// come first; the ids of sites and shift patterns are checked together with the write. A refusal
// at any point leaves nothing stored.
HttpResponse AdjustmentRoutes::createConstraint(const RotaCall &call)
{
    const QString &org = call.caller.orgUid;
    RotaJson body = jsonObjectBody(call.request);
    const std::optional<QString> adjustmentId = workerCheckText(body, "adjustment_id");
    // Looked up within the caller's organisation, so an id belonging to another one is answered
    // like an unknown id.
    const std::optional<RotaJson> adjustment =
        adjustmentId ? RecordStore(m_server.store().database(), workplaceAdjustmentKind()).get(org, *adjustmentId)
                     : std::nullopt;
    if (!adjustment)
        careRefuseField("adjustment_id", QStringLiteral("No workplace adjustment \"%1\" in this organisation.")
                                             .arg(adjustmentId.value_or(QString())));
    // An open or declined request must not shape the rota.
    if ((*adjustment)["status"] != "agreed")
        careRefuseField("adjustment_id", QStringLiteral("Constraints are made only from an agreed adjustment."));
    // Must come before the next line, which dereferences the type without testing it.
    workerCheckOneOf(body, "constraint_type", AdjustmentConstraintType::values(), true);
    const QString type = *workerCheckText(body, "constraint_type");
    // An explicit null counts as not given.
    const auto present = [&](const char *key) { return body.contains(key) && !body[key].is_null(); };
    if (kAdjustmentNumericTypes.contains(type) && !present("numeric_value"))
        careRefuseField("numeric_value",
                        QStringLiteral("%1 needs a number.").arg(AdjustmentConstraintType::label(type)));
    // A left-out flag reads as true here, matching the kind's fallback. A warning-only type must
    // therefore be sent with is_hard_block false; leaving the flag out is refused.
    if (AdjustmentConstraintType::isWarningOnly(type) && body.value("is_hard_block", true) != false)
        careRefuseField(
            "is_hard_block",
            QStringLiteral("%1 can only be recorded as a warning.").arg(AdjustmentConstraintType::label(type)));
    // Checks one list of ids. When the list is required, a missing, null or empty one is refused
    // with the message given; otherwise a missing one passes. A list that is present must hold
    // text ids, at most 500, each found in this organisation.
    const auto ids = [&](const char *key, const RecordKind &kind, bool required, const char *message,
                         const char *what) {
        const bool listed = present(key) && body[key].is_array() && !body[key].empty();
        if (required && !listed)
            careRefuseField(key, QString::fromUtf8(message));
        if (!present(key))
            return;
        const QStringList list = requireTextList(body, key);
        // Tested before the lookups, as each id costs a read of the store.
        if (list.size() > 500)
            careRefuseField(key, QStringLiteral("At most 500 ids."));
        RecordStore records(m_server.store().database(), kind);
        careCheckIdList(
            body, key, [&](const QString &id) { return records.get(org, id).has_value(); }, what);
    };
    const std::optional<QDate> from = workerCheckDate(body, "effective_from");
    const std::optional<QDate> to = workerCheckDate(body, "effective_to");
    // Equal dates pass and make a constraint of one day. An open end is allowed, and a missing
    // start is left to the kind, which requires it.
    if (from && to && *to < *from)
        careRefuseField("effective_to", QStringLiteral("The end date cannot be before the start date."));
    // The sites and shift patterns named are looked up inside the write's transaction.
    const RotaJson record = RecordStore::checkedWrite(m_server.store().database(), [&] {
        // The type decides which list is mandatory, but either list is checked when sent. Looking
        // the ids up in the same transaction keeps a site or pattern from vanishing between the
        // check and the write.
        ids("site_ids", siteKind(), type == AdjustmentConstraintType::permittedSitesOnly,
            "Choose at least one site this worker may be scheduled at.", "site");
        ids("shift_pattern_ids", shiftPatternKind(), type == AdjustmentConstraintType::excludedShiftPatterns,
            "Choose at least one shift pattern to avoid.", "shift pattern");
        // The worker and summary come from the adjustment, never from the body, so a constraint
        // cannot be attached to a different person than the request it rests on.
        return workerCheckCreate(m_server, adjustmentConstraintKind(), call.caller, body,
                                 RotaJson{{"staff_id", (*adjustment)["staff_id"]},
                                          {"staff_name", (*adjustment)["staff_name"]},
                                          {"summary", (*adjustment)["summary"]},
                                          {"created_by_office_staff_id", call.caller.staffId.toStdString()}});
    });
    return HttpResponse::json(201, adjustmentConstraintOut(record, org));
}

// Ends a constraint by setting its last day instead of deleting the row. Repeating the call is
// harmless: the answer is 204 again and the first end date stays.
HttpResponse AdjustmentRoutes::endConstraint(const RotaCall &call)
{
    // Ended today and kept, so the breaches and the rota's history still name it.
    const QString today = workerCheckTodayUk().toString(Qt::ISODate);
    workerCheckChange(m_server, adjustmentConstraintKind(), call.caller.orgUid, call.param("constraintId"),
                      [&](const RotaJson &row) {
                          // Both sides are yyyy-MM-dd text, so comparing them as text compares the
                          // dates. An end next month is brought forward to today; one that was
                          // yesterday or is today stays, along with whoever is recorded as having
                          // ended it. No end date counts as still running.
                          const std::optional<QString> to = workerCheckText(row, "effective_to");
                          if (to && *to <= today)
                              return RotaJson::object(); // already over
                          return RotaJson{{"effective_to", today.toStdString()},
                                          {"ended_by_office_staff_id", call.caller.staffId.toStdString()}};
                      });
    return HttpResponse::empty(204);
}

// The same kind reads the filters from the request and runs the list, so from_date and to_date
// work as that kind defines them.
HttpResponse AdjustmentRoutes::listBreaches(const RotaCall &call)
{
    const RecordKind &kind = adjustmentBreachKind();
    RotaJson out = RotaJson::array();
    for (const RotaJson &record : RecordStore(m_server.store().database(), kind)
                                      .list(call.caller.orgUid, RecordQuery::fromRequest(kind, call.request)))
        out.push_back(adjustmentBreachOut(record, call.caller.orgUid));
    return HttpResponse::json(200, out);
}

// Records that a constraint was overridden. The body names the constraint and may explain the
// override; the facts about the worker are taken from the constraint itself.
HttpResponse AdjustmentRoutes::recordBreach(const RotaCall &call)
{
    const QString &org = call.caller.orgUid;
    const RotaJson body = jsonObjectBody(call.request);
    const std::optional<QString> constraintId = workerCheckText(body, "adjustment_constraint_id");
    // Held as an optional so that a missing id and an id unknown to this organisation meet the
    // same refusal.
    const std::optional<RotaJson> constraint =
        constraintId ? RecordStore(m_server.store().database(), adjustmentConstraintKind()).get(org, *constraintId)
                     : std::nullopt;
    if (!constraint)
        careRefuseField("adjustment_constraint_id",
                        QStringLiteral("No adjustment constraint \"%1\" in this organisation.")
                            .arg(constraintId.value_or(QString())));
    // Leaving the flag out is fine, as the kind falls back to true; an explicit false or null is
    // refused.
    if (body.contains("was_overridden") && body["was_overridden"] != true)
        careRefuseField("was_overridden", QStringLiteral("A breach is recorded only when a block is overridden."));
    const QString now = rotaNowText();
    // Worker and constraint type are copied into the breach, so the list can be read without
    // looking up each constraint. The time comes from the server's clock and the overriding staff
    // member from the session, which keeps the body from naming someone else.
    const RotaJson record =
        workerCheckCreate(m_server, adjustmentBreachKind(), call.caller, body,
                          RotaJson{{"staff_id", (*constraint)["staff_id"]},
                                   {"staff_name", (*constraint)["staff_name"]},
                                   {"constraint_type", (*constraint)["constraint_type"]},
                                   {"detected_at", now.toStdString()},
                                   {"detected_on", rotaTodayUk().toStdString()},
                                   {"override_by_office_staff_id", call.caller.staffId.toStdString()}});
    return HttpResponse::json(201, adjustmentBreachOut(record, org));
}

} // namespace backend::rota
