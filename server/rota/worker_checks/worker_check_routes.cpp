/*
 * Keeps right-to-work checks, right-to-work overrides, driving licence checks and check code
 * requests as JSON records, and serves the office routes that add, list and close them. A handler
 * that adds a record validates the body first, then stores it through the shared helpers, with the
 * values the server works out passed apart from the body. The evidence in a check is not edited
 * later: a correction is a new record whose supersedes_id names the old one, and being current is
 * worked out on reading from that link and from withdrawn_at. The gap report joins staff, checks
 * and overrides in memory. A licence request starts as requested and ends as fulfilled or
 * cancelled, with one shared test deciding whether it is still open.
 */
#include "server/rota/worker_checks/worker_check_routes.h"

#include "app/services/core/worker_checks/right_to_work_scope.h"
#include "server/rota/worker_checks/adjustment_routes.h"
#include "server/rota/worker_checks/asc_wds_routes.h"
#include "server/rota/worker_checks/liability_routes.h"
#include "server/rota/care/care_support.h"
#include "server/rota/people/people_store.h"
#include "server/rota/record_store.h"
#include "server/rota/rota_server.h"
#include "server/rota/rota_store.h"
#include "server/rota/worker_checks/sponsorship_routes.h"
#include "server/rota/worker_checks/worker_check_support.h"

#include <nlohmann/json.hpp>

#include <QHash>
#include <QSet>

#include <map>

namespace backend::rota {

namespace {

// rtwEstablishesExcuse branches on these same three texts. A method added here alone would be
// accepted and stored, but its checks would not establish an excuse.
const QStringList kRtwCheckTypes = {QStringLiteral("manual_document"), QStringLiteral("online_share_code"),
                                    QStringLiteral("idsp_digital")};
// Of these, "pass" is the one that can establish an excuse; a failed or pending check is stored
// with statutory_excuse_established false.
const QStringList kRtwOutcomes = {QStringLiteral("pass"), QStringLiteral("fail"), QStringLiteral("pending")};
// "time_limited" makes the end date compulsory, sets the follow-up date and gives the gap report a
// permission end. "unlimited" does none of this, even when the body carries an end date.
const QStringList kRtwPermissionTypes = {QStringLiteral("unlimited"), QStringLiteral("time_limited")};
// The document type may be left out of a body, but a manual document check without one does not
// establish an excuse.
const QStringList kRtwDocumentTypes = {QStringLiteral("uk_passport"),
                                       QStringLiteral("irish_passport_card"),
                                       QStringLiteral("evisa"),
                                       QStringLiteral("brp"),
                                       QStringLiteral("birth_certificate_plus_ni"),
                                       QStringLiteral("certificate_of_registration"),
                                       QStringLiteral("other")};
// The record kind limits the length of check_type, not its values, so recordLicenceCheck has to
// test the text against this list before it stores.
const QStringList kLicenceCheckTypes = {QStringLiteral("online_check_code"), QStringLiteral("manual_photocard"),
                                        QStringLiteral("third_party_service")};
// The outcome has no effect on a linked code request: a check with "not_verified" or "revoked"
// fulfils it just as "verified" does.
const QStringList kLicenceOutcomes = {QStringLiteral("verified"), QStringLiteral("not_verified"),
                                      QStringLiteral("restricted"), QStringLiteral("revoked")};

/// A driving licence check code lasts this many days from the day the driver generated it.
constexpr int kLicenceCodeDays = 21;

// A record without an id gives an empty text. An id that is there but is not a text, null
// included, makes nlohmann's value() throw instead of using the fallback.
QString rtwIdOf(const RotaJson &record)
{
    return QString::fromStdString(record.value("id", std::string()));
}

// Treats a missing key and a JSON null alike, which lets the state tests work on records that
// leave a key out. An empty text counts as set.
bool rtwIsSet(const RotaJson &record, const char *key)
{
    const auto it = record.find(key);
    return it != record.end() && !it->is_null();
}

// --- right-to-work checks -------------------------------------------------------------------------

// Whether the check carries the evidence its method needs for a statutory excuse: a passed check with
// a well-formed share code and its date, the document seen, or the provider and their reference.
bool rtwEstablishesExcuse(const RotaJson &check)
{
    // An absent outcome compares unequal to the text, so it ends here too.
    if (workerCheckText(check, "outcome") != QStringLiteral("pass"))
        return false;
    // An absent type becomes an empty text, which matches no branch and falls through to false.
    const QString type = workerCheckText(check, "check_type").value_or(QString());
    // Text made of spaces alone counts as not filled in, so it cannot stand as evidence.
    const auto filled = [&](const char *key) {
        return !workerCheckText(check, key).value_or(QString()).trimmed().isEmpty();
    };
    // The date only has to be present: the optional turns into true when a date was found. A
    // well-formed code without its date is not enough.
    if (type == QLatin1String("online_share_code"))
        return RightToWorkScope::shareCodeIsWellFormed(workerCheckText(check, "share_code"))
               && workerCheckDate(check, "share_code_generated_on");
    // The kind of document decides; document_id, the link to a stored copy, is not needed for the
    // excuse.
    if (type == QLatin1String("manual_document"))
        return filled("document_type");
    // Both texts are needed: a provider without a reference, or a reference without a provider,
    // gives false.
    if (type == QLatin1String("idsp_digital"))
        return filled("idsp_name") && filled("idsp_reference");
    return false;
}

// The values of a table, a time-limited permission's end and the share code's shape, refused naming the key.
void rtwCheckBody(const RotaJson &body)
{
    // The final true goes with the fields that the record kind marks as required. document_type
    // goes without it because it may be absent.
    workerCheckOneOf(body, "check_type", kRtwCheckTypes, true);
    workerCheckOneOf(body, "outcome", kRtwOutcomes, true);
    workerCheckOneOf(body, "permission_type", kRtwPermissionTypes, true);
    workerCheckOneOf(body, "document_type", kRtwDocumentTypes);
    // This must run before rtwServerValues, which reads permission_expires_on straight from the
    // body. A date sent as null is refused like a missing one.
    if (workerCheckText(body, "permission_type") == QStringLiteral("time_limited")
        && !rtwIsSet(body, "permission_expires_on"))
        careRefuseField("permission_expires_on", QStringLiteral("Time-limited permission must say when it ends."));
}

// The values only this server writes for a new check of `staffId`.
RotaJson rtwServerValues(const RotaJson &body, const StaffCaller &caller, const std::optional<QString> &supersedes)
{
    // Works on a body that rtwCheckBody has accepted. These keys are marked FieldWrite::Server in
    // the record kind, so they are handed to the store apart from what the caller sent.
    RotaJson values = RotaJson::object();
    // The follow-up falls on the day the permission ends: a permission ending 2026-03-31 gives
    // follow_up_due_on 2026-03-31. operator[] on a const JSON object needs the key to exist, which
    // the earlier refusal in rtwCheckBody ensures.
    values["follow_up_due_on"] = workerCheckText(body, "permission_type") == QStringLiteral("time_limited")
                                     ? RotaJson(body["permission_expires_on"])
                                     : RotaJson();
    // The verdict is stored with the check, and the gap report reads it from there. A later change
    // to the evidence rules therefore leaves existing records with the verdict they were given.
    values["statutory_excuse_established"] = rtwEstablishesExcuse(body);
    // recordCheck passes no id and supersedeCheck passes the old one. This link is the sole mark
    // of a supersession: the old record itself is not changed.
    values["supersedes_id"] = jsonText(supersedes);
    values["checked_by_office_staff_id"] = caller.staffId.toStdString();
    const std::optional<QDate> generated = workerCheckDate(body, "share_code_generated_on");
    // Both the online method and a date are needed. A generation date sent with another method is
    // still stored, but gives no expiry.
    values["share_code_expires_on"] =
        workerCheckText(body, "check_type") == QStringLiteral("online_share_code") && generated
            ? workerCheckDateJson(RightToWorkScope::shareCodeExpiresOn(*generated))
            : RotaJson();
    return values;
}

// The record kind has no organisation_id field, so it is added to a copy for the answer and the
// stored record stays as it was.
RotaJson rtwCheckOut(const RotaJson &record, const QString &orgUid)
{
    RotaJson out = record;
    out["organisation_id"] = orgUid.toStdString();
    return out;
}

// Ids of checks that a check not withdrawn supersedes: those are no longer current.
QSet<QString> rtwSupersededIds(const RotaJson &checks)
{
    // Withdrawing the newer check brings the older one back. With B superseding A and C
    // superseding B, the set is {A, B}; once C is withdrawn it is {A}, so B is current again while
    // A stays replaced.
    QSet<QString> out;
    for (const RotaJson &check : checks)
        if (!rtwIsSet(check, "withdrawn_at"))
            if (const std::optional<QString> old = workerCheckText(check, "supersedes_id"))
                out.insert(*old);
    return out;
}

// The set has to come from rtwSupersededIds over the organisation's whole list of checks. With a
// partial list, a replaced check could pass as current.
bool rtwIsCurrent(const RotaJson &check, const QSet<QString> &superseded)
{
    return !rtwIsSet(check, "withdrawn_at") && !superseded.contains(rtwIdOf(check));
}

// --- overrides ------------------------------------------------------------------------------------

bool rtwOverrideActiveOn(const RotaJson &record, const QDate &day)
{
    // The presence of revoked_at is enough and its time is not compared, so a revoked override is
    // inactive for whatever day is asked about, days before the revocation included.
    if (rtwIsSet(record, "revoked_at"))
        return false;
    const std::optional<QDate> from = workerCheckDate(record, "effective_from");
    const std::optional<QDate> to = workerCheckDate(record, "effective_to");
    // Both ends count. An override from 2025-03-01 to 2025-03-10 is active on the 1st and on the
    // 10th but not on the 11th. Without an end it stays active; without a readable start it is
    // inactive.
    return from && *from <= day && (!to || day <= *to);
}

// "active" is worked out for each answer and not stored, so an override starts and lapses with the
// calendar without a write.
RotaJson rtwOverrideOut(const RotaJson &record, const QDate &today)
{
    RotaJson out = record;
    out["active"] = rtwOverrideActiveOn(record, today);
    return out;
}

// --- driving licences -----------------------------------------------------------------------------

RotaJson licenceRequestOut(const RotaJson &record, const QDate &today)
{
    RotaJson out = record;
    const std::optional<QDate> expires = workerCheckDate(record, "code_expires_on");
    // Null means that no code has been provided yet. The last day still counts as valid: a code
    // expiring 2025-03-22 gives false on the 22nd and true from the 23rd.
    out["code_expired"] = expires ? RotaJson(*expires < today) : RotaJson();
    // No staff app reaches the driver from this server: the message waits unsent in the outbox.
    out["notification_sent"] = false;
    return out;
}

// Providing a code leaves the status at "requested", so the request stays open until a check
// fulfils it or it is cancelled. Until then a second code replaces the first.
bool licenceRequestIsOpen(const RotaJson &request)
{
    return workerCheckText(request, "status") == QStringLiteral("requested")
           && !rtwIsSet(request, "fulfilled_by_check_id");
}

} // namespace

// The evidence fields are CreateOnly and the derived or closing ones are Server, which is what
// keeps a recorded check fixed. The order by checked_on matters beyond display: rightToWorkGaps
// takes the last current check it meets for a worker as the latest. The static object is built
// once, so the address given to the route table stays the same.
const RecordKind &rightToWorkCheckKind()
{
    static const RecordKind kind{
        .table = "right_to_work_checks",
        .notFound = "Right-to-work check not found.",
        .fields =
            {RecordField::staffId(),
             {.key = "check_type",
              .type = FieldType::Text,
              .required = true,
              .nullable = false,
              .write = FieldWrite::CreateOnly,
              .maxLength = 50},
             {.key = "share_code", .type = FieldType::Text, .write = FieldWrite::CreateOnly, .maxLength = 50},
             {.key = "share_code_generated_on", .type = FieldType::Date, .write = FieldWrite::CreateOnly},
             {.key = "checked_on",
              .type = FieldType::Date,
              .required = true,
              .nullable = false,
              .write = FieldWrite::CreateOnly},
             {.key = "document_type", .type = FieldType::Text, .write = FieldWrite::CreateOnly, .maxLength = 50},
             {.key = "permission_type",
              .type = FieldType::Text,
              .required = true,
              .nullable = false,
              .write = FieldWrite::CreateOnly,
              .maxLength = 50},
             {.key = "permission_expires_on", .type = FieldType::Date, .write = FieldWrite::CreateOnly},
             {.key = "follow_up_due_on", .type = FieldType::Date, .write = FieldWrite::Server},
             {.key = "idsp_name", .type = FieldType::Text, .write = FieldWrite::CreateOnly, .maxLength = 200},
             {.key = "idsp_reference", .type = FieldType::Text, .write = FieldWrite::CreateOnly, .maxLength = 200},
             {.key = "outcome",
              .type = FieldType::Text,
              .required = true,
              .nullable = false,
              .write = FieldWrite::CreateOnly,
              .maxLength = 50},
             {.key = "statutory_excuse_established", .type = FieldType::Flag, .write = FieldWrite::Server},
             {.key = "supersedes_id", .type = FieldType::Text, .write = FieldWrite::Server},
             {.key = "withdrawn_at", .type = FieldType::Instant, .write = FieldWrite::Server},
             {.key = "withdrawn_reason", .type = FieldType::Text, .write = FieldWrite::Server},
             {.key = "checked_by_office_staff_id", .type = FieldType::Text, .write = FieldWrite::Server},
             {.key = "document_id", .type = FieldType::Text, .write = FieldWrite::CreateOnly, .maxLength = 200},
             {.key = "migrated_from_compliance_record_id",
              .type = FieldType::Text,
              .write = FieldWrite::CreateOnly,
              .maxLength = 200},
             {.key = "notes", .type = FieldType::Text, .write = FieldWrite::CreateOnly, .maxLength = 4000},
             {.key = "retain_until", .type = FieldType::Date, .write = FieldWrite::Server},
             {.key = "share_code_expires_on", .type = FieldType::Date, .write = FieldWrite::Server},
             RecordField::stamp("created_at")},
        .filters = {{"staff_id", "staff_id"}, {"include_withdrawn", "withdrawn_at", FilterOp::HiddenUnlessTrue}},
        .order = {{"checked_on", false}},
    };
    return kind;
}

// effective_to may be null for an override without an end. created_by_name comes from the body,
// while created_by_office_staff_id is set from the signed-in caller, so the two need not name the
// same person.
const RecordKind &rightToWorkOverrideKind()
{
    static const RecordKind kind{
        .table = "right_to_work_overrides",
        .notFound = "Override not found.",
        .fields = {RecordField::staffId(),
                   {.key = "reason",
                    .type = FieldType::Text,
                    .required = true,
                    .nullable = false,
                    .write = FieldWrite::CreateOnly},
                   {.key = "created_by_name",
                    .type = FieldType::Text,
                    .nullable = false,
                    .write = FieldWrite::CreateOnly,
                    .maxLength = 200,
                    .fallback = "\"\""},
                   {.key = "created_by_office_staff_id", .type = FieldType::Text, .write = FieldWrite::Server},
                   {.key = "effective_from",
                    .type = FieldType::Date,
                    .required = true,
                    .nullable = false,
                    .write = FieldWrite::CreateOnly},
                   {.key = "effective_to", .type = FieldType::Date, .write = FieldWrite::CreateOnly},
                   {.key = "revoked_at", .type = FieldType::Instant, .write = FieldWrite::Server},
                   {.key = "revoked_reason", .type = FieldType::Text, .write = FieldWrite::Server},
                   RecordField::stamp("created_at")},
        .filters = {{"staff_id", "staff_id"}},
        .order = {{"effective_from", false}},
    };
    return kind;
}

// There is no request_id among these fields; recordLicenceCheck takes that key out of the body and
// keeps the link on the request, in fulfilled_by_check_id. There is also no filter on
// withdrawn_at, unlike for right-to-work checks.
const RecordKind &drivingLicenceCheckKind()
{
    static const RecordKind kind{
        .table = "driving_licence_checks",
        .notFound = "Driving licence check not found.",
        .fields = {RecordField::staffId(),
                   {.key = "staff_name", .type = FieldType::Text, .write = FieldWrite::Server},
                   {.key = "check_type",
                    .type = FieldType::Text,
                    .required = true,
                    .nullable = false,
                    .write = FieldWrite::CreateOnly,
                    .maxLength = 50},
                   {.key = "check_code", .type = FieldType::Text, .write = FieldWrite::CreateOnly, .maxLength = 50},
                   {.key = "check_code_generated_on", .type = FieldType::Date, .write = FieldWrite::CreateOnly},
                   {.key = "checked_on",
                    .type = FieldType::Date,
                    .required = true,
                    .nullable = false,
                    .write = FieldWrite::CreateOnly},
                   {.key = "outcome",
                    .type = FieldType::Text,
                    .required = true,
                    .nullable = false,
                    .write = FieldWrite::CreateOnly,
                    .maxLength = 50},
                   {.key = "licence_number", .type = FieldType::Text, .write = FieldWrite::CreateOnly, .maxLength = 50},
                   {.key = "entitlement_categories",
                    .type = FieldType::Text,
                    .write = FieldWrite::CreateOnly,
                    .maxLength = 200},
                   {.key = "licence_valid_until", .type = FieldType::Date, .write = FieldWrite::CreateOnly},
                   {.key = "penalty_points", .type = FieldType::Text, .write = FieldWrite::CreateOnly, .maxLength = 50},
                   {.key = "endorsements", .type = FieldType::Text, .write = FieldWrite::CreateOnly, .maxLength = 500},
                   {.key = "notes", .type = FieldType::Text, .write = FieldWrite::CreateOnly, .maxLength = 4000},
                   RecordField::stamp("created_at"),
                   {.key = "withdrawn_at", .type = FieldType::Instant, .write = FieldWrite::Server},
                   {.key = "withdrawn_reason", .type = FieldType::Text, .write = FieldWrite::Server},
                   {.key = "supersedes_id", .type = FieldType::Text, .write = FieldWrite::Server},
                   {.key = "document_id", .type = FieldType::Text, .write = FieldWrite::CreateOnly, .maxLength = 200},
                   {.key = "checked_by_office_staff_id", .type = FieldType::Text, .write = FieldWrite::Server},
                   {.key = "retain_until", .type = FieldType::Date, .write = FieldWrite::Server},
                   {.key = "code_expired_when_checked", .type = FieldType::Flag, .write = FieldWrite::Server}},
        .filters = {{"staff_id", "staff_id"}},
        .order = {{"checked_on", true}},
    };
    return kind;
}

// The note is the one field here marked CreateOnly. Status, code and dates are Server fields,
// filled when the request is made, when a code is provided and when a check fulfils it.
const RecordKind &drivingLicenceRequestKind()
{
    static const RecordKind kind{
        .table = "driving_licence_requests",
        .notFound = "Check code request not found.",
        .fields = {RecordField::staffId(),
                   {.key = "staff_name", .type = FieldType::Text, .write = FieldWrite::Server},
                   {.key = "requested_at", .type = FieldType::Instant, .write = FieldWrite::Server},
                   {.key = "note", .type = FieldType::Text, .write = FieldWrite::CreateOnly, .maxLength = 1000},
                   {.key = "status", .type = FieldType::Text, .write = FieldWrite::Server},
                   {.key = "provided_code", .type = FieldType::Text, .write = FieldWrite::Server},
                   {.key = "provided_at", .type = FieldType::Instant, .write = FieldWrite::Server},
                   {.key = "code_generated_on", .type = FieldType::Date, .write = FieldWrite::Server},
                   {.key = "code_expires_on", .type = FieldType::Date, .write = FieldWrite::Server},
                   {.key = "fulfilled_by_check_id", .type = FieldType::Text, .write = FieldWrite::Server},
                   {.key = "requested_by_office_staff_id", .type = FieldType::Text, .write = FieldWrite::Server}},
        .filters = {{"staff_id", "staff_id"}},
    };
    return kind;
}

// Gives false for a RotaRefusal of whatever cause, so the caller cannot tell a closed request from
// another refusal. Other exceptions pass through. The shape of the code is not examined here.
bool provideDrivingLicenceCode(RotaServer &server, const QString &orgUid, const QString &requestId, const QString &code,
                               const QDate &generatedOn)
{
    try {
        workerCheckChange(server, drivingLicenceRequestKind(), orgUid, requestId, [&](const RotaJson &request) {
            // The test sits inside the change callback, so it judges the record being changed and
            // not a copy read earlier.
            if (!licenceRequestIsOpen(request))
                throw RotaRefusal(409, QStringLiteral("The request is not open."));
            // The expiry is the generation day plus 21 days: a code generated 2025-03-01 expires
            // 2025-03-22. It is stored, so listings and recordLicenceCheck compare against this
            // date instead of working it out again.
            return RotaJson{
                {"provided_code", code.toStdString()},
                {"provided_at", rotaNowText().toStdString()},
                {"code_generated_on", generatedOn.toString(Qt::ISODate).toStdString()},
                {"code_expires_on", generatedOn.addDays(kLicenceCodeDays).toString(Qt::ISODate).toStdString()}};
        });
    } catch (const RotaRefusal &) {
        return false;
    }
    return true;
}

// The same server is handed to the four groups. SponsorshipRoutes keeps it as a reference, so the
// server has to outlive this object.
WorkerCheckRoutes::WorkerCheckRoutes(RotaServer &server)
    : m_server(server)
    , m_ascWds(std::make_unique<AscWdsRoutes>(server))
    , m_sponsorship(std::make_unique<SponsorshipRoutes>(server))
    , m_liability(std::make_unique<LiabilityRoutes>(server))
    , m_adjustments(std::make_unique<AdjustmentRoutes>(server))
{
}

// Defined here, where the headers of the four groups are included, because std::unique_ptr needs a
// complete type to delete what it owns.
WorkerCheckRoutes::~WorkerCheckRoutes() = default;

// The handlers are member functions bound to this object, so it has to stay alive for as long as
// the routes can be called.
void WorkerCheckRoutes::addRoutes(RouteTable &routes)
{
    m_ascWds->addRoutes(routes);
    m_sponsorship->addRoutes(routes);
    m_liability->addRoutes(routes);
    m_adjustments->addRoutes(routes);
    // The kind is passed for the routes whose path names a single record by its id, and left null
    // for the lists and for the routes that create.
    const auto route = [&](const char *verb, const char *path,
                           HttpResponse (WorkerCheckRoutes::*handler)(const RotaCall &),
                           const RecordKind *kind = nullptr) {
        // Any office-staff member keeps a worker's checks and overrides (the registers and cards are not
        // reserved for admins).
        routes.add(verb, QString::fromLatin1(path), Access::Session, this, handler, kind);
    };
    // The loop holds pointers because an initializer list cannot hold references. A record kind
    // added to this group needs its entry here as well as its routes.
    for (const RecordKind *kind : {&rightToWorkCheckKind(), &rightToWorkOverrideKind(), &drivingLicenceCheckKind(),
                                   &drivingLicenceRequestKind()})
        m_server.registerKind(*kind);
    route("GET", "/admin/right-to-work", &WorkerCheckRoutes::listChecks);
    route("POST", "/admin/right-to-work", &WorkerCheckRoutes::recordCheck);
    route("GET", "/admin/right-to-work/gaps", &WorkerCheckRoutes::gaps);
    route("GET", "/admin/right-to-work/overrides", &WorkerCheckRoutes::listOverrides);
    route("POST", "/admin/right-to-work/overrides", &WorkerCheckRoutes::createOverride);
    route("POST", "/admin/right-to-work/{checkId}/supersede", &WorkerCheckRoutes::supersedeCheck,
          &rightToWorkCheckKind());
    route("POST", "/admin/right-to-work/{checkId}/withdraw", &WorkerCheckRoutes::withdrawCheck,
          &rightToWorkCheckKind());
    // This path has one segment more than the {checkId} routes, so "overrides" is not taken for
    // the id of a check.
    route("POST", "/admin/right-to-work/overrides/{overrideId}/revoke", &WorkerCheckRoutes::revokeOverride,
          &rightToWorkOverrideKind());
    route("GET", "/admin/driving-licence/checks", &WorkerCheckRoutes::listLicenceChecks);
    route("POST", "/admin/driving-licence/checks", &WorkerCheckRoutes::recordLicenceCheck);
    route("POST", "/admin/driving-licence/checks/{checkId}/withdraw", &WorkerCheckRoutes::withdrawLicenceCheck,
          &drivingLicenceCheckKind());
    route("GET", "/admin/driving-licence/requests", &WorkerCheckRoutes::listLicenceRequests);
    route("POST", "/admin/driving-licence/requests", &WorkerCheckRoutes::requestLicenceCode);
    route("POST", "/admin/driving-licence/requests/{requestId}/cancel", &WorkerCheckRoutes::cancelLicenceRequest,
          &drivingLicenceRequestKind());
}

// --- right to work --------------------------------------------------------------------------------

HttpResponse WorkerCheckRoutes::listChecks(const RotaCall &call)
{
    // The request's own filters apply first: withdrawn checks stay out unless include_withdrawn is
    // true. Asking for current_only as well drops them again, since a withdrawn check is not
    // current.
    const RecordKind &kind = rightToWorkCheckKind();
    RecordStore store(m_server.store().database(), kind);
    const RotaJson checks = store.list(call.caller.orgUid, RecordQuery::fromRequest(kind, call.request));
    // The exact text "true" is needed; another value, or none, keeps superseded checks in the
    // list. The second, unfiltered read happens just when this is set.
    const bool currentOnly = call.request.queryValue(QStringLiteral("current_only")) == QLatin1String("true");
    // Supersessions are judged over every check of the organisation, not only the listed ones.
    const QSet<QString> superseded = currentOnly ? rtwSupersededIds(store.list(call.caller.orgUid)) : QSet<QString>();
    RotaJson out = RotaJson::array();
    for (const RotaJson &check : checks)
        if (!currentOnly || rtwIsCurrent(check, superseded))
            out.push_back(rtwCheckOut(check, call.caller.orgUid));
    return HttpResponse::json(200, out);
}

HttpResponse WorkerCheckRoutes::recordCheck(const RotaCall &call)
{
    const RotaJson body = jsonObjectBody(call.request);
    const std::optional<QString> staffId = workerCheckText(body, "staff_id");
    // The worker must belong to the caller's own organisation. The order of the two tests matters,
    // as the second dereferences staffId.
    if (!staffId || !workerCheckStaffName(m_server, call.caller.orgUid, *staffId))
        careRefuseField(
            "staff_id",
            QStringLiteral("No staff member \"%1\" in this organisation.").arg(staffId.value_or(QString())));
    rtwCheckBody(body);
    // rtwServerValues relies on the checks made by rtwCheckBody just above, so the two must keep
    // this order. A first check replaces nothing, hence the nullopt.
    const RotaJson record = workerCheckCreate(m_server, rightToWorkCheckKind(), call.caller, body,
                                              rtwServerValues(body, call.caller, std::nullopt));
    return HttpResponse::json(201, rtwCheckOut(record, call.caller.orgUid));
}

HttpResponse WorkerCheckRoutes::supersedeCheck(const RotaCall &call)
{
    const QString oldId = call.param("checkId");
    const RecordKind &kind = rightToWorkCheckKind();
    // Read first for the worker it belongs to. Its withdrawn state is not relied on from here,
    // because it may change before the transaction starts.
    const RotaJson old = workerCheckFind(m_server, kind, call.caller.orgUid, oldId);
    RotaJson body = jsonObjectBody(call.request);
    // Refused even when the value equals the old one. The worker is copied from the old check
    // below, so a chain of supersessions stays with one person.
    if (body.contains("staff_id"))
        throw RotaRefusal(400, QStringLiteral("\"staff_id\" cannot be changed."));
    rtwCheckBody(body);
    // Must follow the refusal above, which would otherwise find this key, and come before the
    // create, as staff_id belongs to the stored record.
    body["staff_id"] = old["staff_id"];
    RotaJson record;
    // Both tests and the insert share one transaction. Tested outside it, two requests at once
    // could each find the check unreplaced and leave it with two successors.
    m_server.store().database().transaction([&] {
        RecordStore store(m_server.store().database(), kind);
        if (rtwIsSet(workerCheckFind(m_server, kind, call.caller.orgUid, oldId), "withdrawn_at"))
            throw RotaRefusal(409, QStringLiteral("A withdrawn check cannot be superseded."));
        // Only successors that still stand count. If B replaced A, a second attempt on A gets 409;
        // once B is withdrawn, A can be superseded again by C.
        if (rtwSupersededIds(store.list(call.caller.orgUid)).contains(oldId))
            throw RotaRefusal(409, QStringLiteral("This check has already been superseded."));
        record = workerCheckCreate(m_server, kind, call.caller, body, rtwServerValues(body, call.caller, oldId));
    });
    return HttpResponse::json(201, rtwCheckOut(record, call.caller.orgUid));
}

HttpResponse WorkerCheckRoutes::withdrawCheck(const RotaCall &call)
{
    const RecordKind &kind = rightToWorkCheckKind();
    // The result is dropped: the call is there so that an unknown check is refused before the body
    // is looked at.
    workerCheckFind(m_server, kind, call.caller.orgUid, call.param("checkId"));
    // The dereference relies on the true argument, which makes the reason compulsory;
    // revokeOverride passes false and keeps the optional.
    const QString reason = *workerCheckReason(jsonObjectBody(call.request), true);
    const RotaJson record =
        workerCheckChange(m_server, kind, call.caller.orgUid, call.param("checkId"), [&](const RotaJson &check) {
            // A second withdrawal is refused so that the first time and reason are not
            // overwritten.
            if (rtwIsSet(check, "withdrawn_at"))
                throw RotaRefusal(409, QStringLiteral("This check has already been withdrawn."));
            return RotaJson{{"withdrawn_at", rotaNowText().toStdString()}, {"withdrawn_reason", reason.toStdString()}};
        });
    return HttpResponse::json(200, rtwCheckOut(record, call.caller.orgUid));
}

HttpResponse WorkerCheckRoutes::listOverrides(const RotaCall &call)
{
    const RecordKind &kind = rightToWorkOverrideKind();
    const RotaJson rows = RecordStore(m_server.store().database(), kind)
                              .list(call.caller.orgUid, RecordQuery::fromRequest(kind, call.request));
    // Taken once for the whole list, so that rows are not judged on different days when midnight
    // passes.
    const QDate today = workerCheckTodayUk();
    RotaJson out = RotaJson::array();
    for (const RotaJson &row : rows)
        out.push_back(rtwOverrideOut(row, today));
    return HttpResponse::json(200, out);
}

HttpResponse WorkerCheckRoutes::createOverride(const RotaCall &call)
{
    const RotaJson body = jsonObjectBody(call.request);
    const std::optional<QString> staffId = workerCheckText(body, "staff_id");
    if (!staffId || !workerCheckStaffName(m_server, call.caller.orgUid, *staffId))
        careRefuseField(
            "staff_id",
            QStringLiteral("No staff member \"%1\" in this organisation.").arg(staffId.value_or(QString())));
    // Tested here because the record kind asks for a reason to be present but says nothing about
    // one made of spaces.
    if (workerCheckText(body, "reason").value_or(QString()).trimmed().isEmpty())
        careRefuseField("reason", QStringLiteral("An override needs a reason."));
    const std::optional<QDate> from = workerCheckDate(body, "effective_from");
    const std::optional<QDate> to = workerCheckDate(body, "effective_to");
    // Equal dates pass and give an override of one day. An absent start is left to the record
    // kind, which marks it as required.
    if (from && to && *to < *from)
        careRefuseField("effective_to", QStringLiteral("The end must not be before the start."));
    // An override of the same worker over the same days as one still standing repeats it.
    SqlDatabase &db = m_server.store().database();
    // The row is made first and then compared with the others. revoked_at is among the compared
    // keys: a new row has none, so a revoked override over the same days is no obstacle. Dates
    // that merely overlap are not a repeat: with the 1st to the 10th standing, the 1st to the 11th
    // is accepted.
    const RotaJson record = RecordStore::checkedWrite(db, [&] {
        RotaJson made = workerCheckCreate(m_server, rightToWorkOverrideKind(), call.caller, body,
                                          RotaJson{{"created_by_office_staff_id", call.caller.staffId.toStdString()}});
        RecordStore(db, rightToWorkOverrideKind())
            .refuseRepeat(call.caller.orgUid, made, {"staff_id", "effective_from", "effective_to", "revoked_at"},
                          "the right-to-work override");
        return made;
    });
    return HttpResponse::json(201, rtwOverrideOut(record, workerCheckTodayUk()));
}

HttpResponse WorkerCheckRoutes::revokeOverride(const RotaCall &call)
{
    const RecordKind &kind = rightToWorkOverrideKind();
    workerCheckFind(m_server, kind, call.caller.orgUid, call.param("overrideId"));
    // Revoking needs no reason, unlike withdrawing a check. The revocation counts at once, since
    // rtwOverrideActiveOn looks only for the presence of revoked_at.
    const std::optional<QString> reason = workerCheckReason(jsonObjectBody(call.request), false);
    const RotaJson record =
        workerCheckChange(m_server, kind, call.caller.orgUid, call.param("overrideId"), [&](const RotaJson &row) {
            if (rtwIsSet(row, "revoked_at"))
                throw RotaRefusal(409, QStringLiteral("This override has already been revoked."));
            return RotaJson{{"revoked_at", rotaNowText().toStdString()}, {"revoked_reason", jsonText(reason)}};
        });
    return HttpResponse::json(200, rtwOverrideOut(record, workerCheckTodayUk()));
}

// Loads the three lists without request filters, because supersession and the latest check can be
// judged only over the full set. The calculation itself then runs on plain values, with the day
// passed in.
HttpResponse WorkerCheckRoutes::gaps(const RotaCall &call)
{
    SqlDatabase &db = m_server.store().database();
    const QString &org = call.caller.orgUid;
    const RotaJson staff = PeopleStore(db).listStaff(org);
    const RotaJson checks = RecordStore(db, rightToWorkCheckKind()).list(org);
    const RotaJson overrides = RecordStore(db, rightToWorkOverrideKind()).list(org);
    return HttpResponse::json(200, rightToWorkGaps(staff, checks, overrides, workerCheckTodayUk(), org));
}

// For each worker the steps run in a fixed order: scope, the reason from RightToWorkScope, the
// late check test, then the override. A worker gets at most one reason, so the counts in by_reason
// add up to gaps.
RotaJson rightToWorkGaps(const RotaJson &staff, const RotaJson &checks, const RotaJson &overrides, const QDate &today,
                         const QString &orgUid)
{
    // The latest current check of each worker (checks are listed oldest check date first).
    const QSet<QString> superseded = rtwSupersededIds(checks);
    // The pointers refer into the checks argument, which must stay unchanged while they are used.
    // insert() replaces an earlier entry: with current checks of 2024-01-10 and 2025-02-01, the
    // later one remains.
    QHash<QString, const RotaJson *> current;
    for (const RotaJson &check : checks)
        if (rtwIsCurrent(check, superseded))
            current.insert(workerCheckText(check, "staff_id").value_or(QString()), &check);
    // A set, so a worker with several active overrides is counted once.
    QSet<QString> overridden;
    for (const RotaJson &row : overrides)
        if (rtwOverrideActiveOn(row, today))
            overridden.insert(workerCheckText(row, "staff_id").value_or(QString()));

    // With 10 workers in scope, 3 of them having a reason and 1 of those overridden, the answer
    // says 10 in scope, 2 gaps and 1 overridden, and detail has 2 rows.
    qint64 inScope = 0, gapCount = 0, overriddenCount = 0;
    // The map keeps the reasons sorted, so by_reason is filled in the same order whatever the
    // order of the staff.
    std::map<std::string, qint64> byReason;
    RotaJson detail = RotaJson::array();
    for (const RotaJson &member : staff) {
        const QString staffId = rtwIdOf(member);
        const std::optional<QString> basis = workerCheckText(member, "rtw_contract_basis");
        const std::optional<QString> type = workerCheckText(member, "employment_type");
        const std::optional<QDate> start = workerCheckDate(member, "start_date");
        // Null when the worker has no current check; the code below tests it before reading from
        // it.
        const RotaJson *check = current.value(staffId, nullptr);
        RightToWorkScope::GapFacts facts;
        facts.contractBasis = basis;
        facts.employmentType = type;
        if (start)
            facts.engagementStart = QDateTime(*start, QTime(0, 0));
        facts.hasCurrentCheck = check != nullptr;
        if (check) {
            facts.followUpDueOn = workerCheckDate(*check, "follow_up_due_on");
            // The end date counts only for time-limited permission. A date stored with unlimited
            // permission is left out, both from the facts and from the row in detail.
            if (workerCheckText(*check, "permission_type") == QStringLiteral("time_limited"))
                facts.permissionEndsOn = workerCheckDate(*check, "permission_expires_on");
            // A check stored without the flag counts as not establishing an excuse.
            facts.statutoryExcuseEstablished = check->value("statutory_excuse_established", false);
        }
        std::optional<QString> reason;
        // Both calls can throw, and both stand before the in-scope count, so a worker skipped in
        // the catch appears in none of the totals.
        try {
            if (!RightToWorkScope::workerInScope(type, today, basis, facts.engagementStart))
                continue;
            reason = RightToWorkScope::gapReason(today, facts);
        } catch (const std::invalid_argument &) {
            continue; // a type or basis without a scope rule: the duty is not known to reach them
        }
        ++inScope;
        // A check made after the worker started does not cover the days before it.
        if (!reason && check && start) {
            // Tried only when no other reason was found, so it does not hide one. A worker
            // starting 2025-03-03 and checked that same day has no gap; checked on 2025-03-05, the
            // reason is late_check.
            const std::optional<QDate> checkedOn = workerCheckDate(*check, "checked_on");
            if (checkedOn && *checkedOn > *start)
                reason = QStringLiteral("late_check");
        }
        if (!reason)
            continue;
        // Looked at only after a reason is found: an override for a worker without a gap is not
        // counted. An overridden worker appears in the total but not in by_reason or detail.
        if (overridden.contains(staffId)) {
            ++overriddenCount;
            continue;
        }
        ++gapCount;
        ++byReason[reason->toStdString()];
        RotaJson row = RotaJson::object();
        row["staff_id"] = staffId.toStdString();
        row["organisation_id"] = orgUid.toStdString();
        row["full_name"] = member.value("full_name", std::string());
        row["employment_type"] = type.value_or(QString()).toStdString();
        row["reason"] = reason->toStdString();
        row["latest_check_id"] = check ? RotaJson(rtwIdOf(*check).toStdString()) : RotaJson();
        row["permission_expires_on"] = check ? workerCheckDateJson(facts.permissionEndsOn) : RotaJson();
        row["follow_up_due_on"] = check ? workerCheckDateJson(facts.followUpDueOn) : RotaJson();
        detail.push_back(std::move(row));
    }
    // Holds just the reasons that occurred; a reader must take a missing reason as zero.
    RotaJson reasons = RotaJson::object();
    for (const auto &[key, count] : byReason)
        reasons[key] = count;
    RotaJson out = RotaJson::object();
    out["as_of"] = today.toString(Qt::ISODate).toStdString();
    out["workers_in_scope"] = inScope;
    out["gaps"] = gapCount;
    out["overridden"] = overriddenCount;
    out["by_reason"] = std::move(reasons);
    out["detail"] = std::move(detail);
    return out;
}

// --- driving licences -----------------------------------------------------------------------------

HttpResponse WorkerCheckRoutes::listLicenceChecks(const RotaCall &call)
{
    // Withdrawn checks are listed too, and are told apart by their withdrawn_at.
    const RecordKind &kind = drivingLicenceCheckKind();
    return HttpResponse::json(200, RecordStore(m_server.store().database(), kind)
                                       .list(call.caller.orgUid, RecordQuery::fromRequest(kind, call.request)));
}

HttpResponse WorkerCheckRoutes::recordLicenceCheck(const RotaCall &call)
{
    RotaJson body = jsonObjectBody(call.request);
    const QString &org = call.caller.orgUid;
    const std::optional<QString> staffId = workerCheckText(body, "staff_id");
    // The name is looked up once and stored with the check, so the record keeps the name as it was
    // at that time. An unknown worker and a missing staff_id both leave it empty.
    const std::optional<QString> staffName = staffId ? workerCheckStaffName(m_server, org, *staffId) : std::nullopt;
    if (!staffName)
        careRefuseField(
            "staff_id",
            QStringLiteral("No staff member \"%1\" in this organisation.").arg(staffId.value_or(QString())));
    workerCheckOneOf(body, "check_type", kLicenceCheckTypes, true);
    workerCheckOneOf(body, "outcome", kLicenceOutcomes, true);
    std::optional<QString> requestId;
    // A missing request_id and a null one both mean a check without a request. The key is taken
    // out in either case, since it is not a field of the check.
    if (const auto it = body.find("request_id"); it != body.end()) {
        if (!it->is_null()) {
            if (!it->is_string())
                careRefuseField("request_id", QStringLiteral("\"request_id\" must be a text."));
            requestId = QString::fromStdString(it->get<std::string>());
        }
        body.erase(it);
    }
    // code_expired_when_checked stays null unless the linked request has an expiry to compare
    // with, so null says that expiry was not judged, not that the code was valid.
    RotaJson values{{"staff_name", staffName->toStdString()},
                    {"checked_by_office_staff_id", call.caller.staffId.toStdString()},
                    {"code_expired_when_checked", nullptr}};
    RotaJson record;
    SqlDatabase &db = m_server.store().database();
    // The request is read, the check stored and the request closed in one transaction. Apart, a
    // failure could leave a stored check beside a request still open, or two checks could use the
    // same request.
    db.transaction([&] {
        std::optional<RotaJson> request;
        if (requestId) {
            request = RecordStore(db, drivingLicenceRequestKind()).get(org, *requestId);
            // A request of another worker gets the same refusal as an unknown one. Both sides of
            // the comparison are optionals, and staffId is known to be set by now.
            if (!request || workerCheckText(*request, "staff_id") != staffId)
                careRefuseField("request_id",
                                QStringLiteral("No check code request \"%1\" for this staff member.").arg(*requestId));
            if (!licenceRequestIsOpen(*request))
                throw RotaRefusal(409, QStringLiteral("That check code request is no longer open."));
            const std::optional<QDate> expires = workerCheckDate(*request, "code_expires_on");
            const std::optional<QDate> checkedOn = workerCheckDate(body, "checked_on");
            // Compared with the day of the check, not with today, so a check entered late is
            // judged fairly. With expiry 2025-03-22, a check on the 22nd gives false and one on
            // the 23rd gives true. An expired code is noted and does not stop the check.
            if (expires && checkedOn)
                values["code_expired_when_checked"] = *expires < *checkedOn;
        }
        record = workerCheckCreate(m_server, drivingLicenceCheckKind(), call.caller, body, values);
        // Comes after the create because it needs the new check's id. Setting the status and the
        // id together closes the request for both halves of licenceRequestIsOpen.
        if (requestId)
            RecordStore(db, drivingLicenceRequestKind())
                .set(org, *requestId,
                     RotaJson{{"status", "fulfilled"}, {"fulfilled_by_check_id", rtwIdOf(record).toStdString()}});
    });
    return HttpResponse::json(201, record);
}

HttpResponse WorkerCheckRoutes::withdrawLicenceCheck(const RotaCall &call)
{
    const RecordKind &kind = drivingLicenceCheckKind();
    workerCheckFind(m_server, kind, call.caller.orgUid, call.param("checkId"));
    const QString reason = *workerCheckReason(jsonObjectBody(call.request), true);
    const RotaJson record =
        workerCheckChange(m_server, kind, call.caller.orgUid, call.param("checkId"), [&](const RotaJson &check) {
            if (rtwIsSet(check, "withdrawn_at"))
                throw RotaRefusal(409, QStringLiteral("This check has already been withdrawn."));
            return RotaJson{{"withdrawn_at", rotaNowText().toStdString()}, {"withdrawn_reason", reason.toStdString()}};
        });
    return HttpResponse::json(200, record);
}

HttpResponse WorkerCheckRoutes::listLicenceRequests(const RotaCall &call)
{
    const RecordKind &kind = drivingLicenceRequestKind();
    const RotaJson rows = RecordStore(m_server.store().database(), kind)
                              .list(call.caller.orgUid, RecordQuery::fromRequest(kind, call.request));
    // One day for the whole list, so that code_expired is judged alike for each row.
    const QDate today = workerCheckTodayUk();
    RotaJson out = RotaJson::array();
    for (const RotaJson &row : rows)
        out.push_back(licenceRequestOut(row, today));
    return HttpResponse::json(200, out);
}

HttpResponse WorkerCheckRoutes::requestLicenceCode(const RotaCall &call)
{
    const RotaJson body = jsonObjectBody(call.request);
    const QString &org = call.caller.orgUid;
    const std::optional<QString> staffId = workerCheckText(body, "staff_id");
    // The name is needed twice below, in the request and in the outbox entry, and both dereference
    // it. They rely on careRefuseField not returning.
    const std::optional<QString> staffName = staffId ? workerCheckStaffName(m_server, org, *staffId) : std::nullopt;
    if (!staffName)
        careRefuseField(
            "staff_id",
            QStringLiteral("No staff member \"%1\" in this organisation.").arg(staffId.value_or(QString())));
    RotaJson record;
    // The request and its outbox entry are written together, so that a failure does not leave one
    // without the other.
    m_server.store().database().transaction([&] {
        record = workerCheckCreate(m_server, drivingLicenceRequestKind(), call.caller, body,
                                   RotaJson{{"staff_name", staffName->toStdString()},
                                            {"requested_at", rotaNowText().toStdString()},
                                            {"status", "requested"},
                                            {"requested_by_office_staff_id", call.caller.staffId.toStdString()}});
        PeopleStore(m_server.store().database())
            .recordUnsent(org, OutboxEntry{*staffId, *staffName, QStringLiteral("app"),
                                           QStringLiteral("driving_licence_code_request"),
                                           QStringLiteral("Not sent: this server has no staff app to notify."),
                                           call.caller.staffId});
    });
    return HttpResponse::json(201, licenceRequestOut(record, workerCheckTodayUk()));
}

HttpResponse WorkerCheckRoutes::cancelLicenceRequest(const RotaCall &call)
{
    const RecordKind &kind = drivingLicenceRequestKind();
    // There is no body to read, so no separate lookup comes first. A request whose code has
    // already been provided can still be cancelled, because it counts as open until a check
    // fulfils it.
    const RotaJson record =
        workerCheckChange(m_server, kind, call.caller.orgUid, call.param("requestId"), [](const RotaJson &request) {
            if (!licenceRequestIsOpen(request))
                throw RotaRefusal(409, QStringLiteral("Only an open request can be cancelled."));
            return RotaJson{{"status", "cancelled"}};
        });
    return HttpResponse::json(200, licenceRequestOut(record, workerCheckTodayUk()));
}

} // namespace backend::rota
