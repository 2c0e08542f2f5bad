/*
 * Keeps an organisation's register of labour arrangements and works out how far each one meets the
 * extended liability requirements. An arrangement has two kinds of child record, scope answers and
 * requirements, which point to it by arrangement_id. Its status is not stored but derived from the
 * current child records whenever an arrangement is sent out, so recording or withdrawing a child
 * changes the status without touching the arrangement itself. Nothing is deleted here: closing
 * sets an end date, and withdrawing stamps a time and a reason on a child record, which stays in
 * the store but no longer counts. Neither step can be repeated on the same record.
 */
#include "server/rota/worker_checks/liability_routes.h"

#include "server/rota/care/care_support.h"
#include "server/rota/people/people_store.h"
#include "server/rota/record_store.h"
#include "server/rota/rota_server.h"
#include "server/rota/rota_store.h"
#include "server/rota/statutory_rules.h"
#include "server/rota/worker_checks/worker_check_support.h"

#include <nlohmann/json.hpp>

#include <map>

namespace backend::rota {

namespace {

const QStringList kLiabilityRoles = {QStringLiteral("labour_supplier"), QStringLiteral("client_in_chain")};
// The order here is the order of recorded_requirements and missing_requirements in the answers. A
// kind added to this list would at once be asked of each arrangement in scope, and the status
// notes, which say "three" in words, would need to change with it.
const QStringList kLiabilityRequirementKinds = {QStringLiteral("written_statement"),
                                                QStringLiteral("substitution_controls"),
                                                QStringLiteral("identity_verification")};
// Only periodic_reverification brings a further duty, an interval in hours, which
// recordRequirement checks.
const QStringList kLiabilityIdvMethods = {QStringLiteral("id_pass"), QStringLiteral("facial_verification"),
                                          QStringLiteral("biometric_attendance"),
                                          QStringLiteral("periodic_reverification"), QStringLiteral("other")};
// The status code compares with end_user_only alone and treats another answer as in scope, so a
// value added here would count as in scope until liabilityArrangementOut handles it.
const QStringList kLiabilityScopeAnswers = {QStringLiteral("in_chain_of_contracts"), QStringLiteral("end_user_only")};
// The first value is also the stored fallback when a request leaves the field out.
const QStringList kLiabilitySubstitution = {QStringLiteral("unanswered"), QStringLiteral("permitted"),
                                            QStringLiteral("not_permitted")};

// Takes a requirement or a scope answer, the two kinds that have a withdrawn_at field.
// Arrangements have none, so they must not be passed here.
bool liabilityCurrent(const RotaJson &record)
{
    return record["withdrawn_at"].is_null();
}

// The records of each arrangement, by arrangement id.
struct LiabilityRecords
{
    // Both maps hold withdrawn records too, and each reader filters them as it needs. An
    // arrangement without records has no entry, so look ids up with find.
    std::map<std::string, std::vector<RotaJson>> requirements;
    std::map<std::string, std::vector<RotaJson>> answers;
};

// Fetches the child records of the whole organisation with two list calls and groups them. A
// listing of 50 arrangements thus needs two such calls rather than 100.
LiabilityRecords liabilityRecords(RotaServer &server, const QString &orgUid)
{
    SqlDatabase &db = server.store().database();
    LiabilityRecords out;
    for (const RotaJson &row : RecordStore(db, liabilityRequirementKind()).list(orgUid))
        out.requirements[row["arrangement_id"].get<std::string>()].push_back(row);
    for (const RotaJson &row : RecordStore(db, liabilityScopeAnswerKind()).list(orgUid))
        out.answers[row["arrangement_id"].get<std::string>()].push_back(row);
    return out;
}

// A periodic re-verification interval against the longest the draft code of practice allows; none for
// a requirement without one.
RotaJson liabilityRequirementOut(const RotaJson &record)
{
    RotaJson out = record;
    const RotaJson &hours = memberOr(record, "reverification_interval_hours");
    const bool periodic = textOf(record, "identity_verification_method") == QLatin1String("periodic_reverification");
    // The maximum is looked up for today, not for the day the requirement was recorded, so the
    // verdict on an old record follows the rule now in force.
    const StatutoryRule *maximum = statutoryRuleOn(StatutoryRuleKey::IdentityCheckMaximumHours, workerCheckTodayUk());
    // Three outcomes: null when the method is not periodic, the interval is absent or not above 0,
    // or no rule applies today; otherwise true or false. The limit itself is allowed: were the
    // maximum 100 hours, 100 would give true and 101 false.
    out["interval_within_code_stated_maximum"] = periodic && hours.is_number() && hours.get<double>() > 0 && maximum
                                                     ? RotaJson(hours.get<double>() <= maximum->value)
                                                     : RotaJson();
    return out;
}

// The arrangement with its status: the latest current scope answer decides whether it is in scope; in
// scope, the three requirements decide whether it is complete.
RotaJson liabilityArrangementOut(const RotaJson &record, const LiabilityRecords &records)
{
    const std::string id = record["id"];
    const auto answers = records.answers.find(id);
    // Points into the records passed in and is used only within this call, so nothing is copied.
    const RotaJson *latest = nullptr;
    // Among the answers not withdrawn, the latest answered_on wins. The dates are compared as
    // text, which needs a form that sorts by day, such as 2025-01-09 before 2025-02-01. Because of
    // the <=, the later one in the list wins a tie: of answers dated 1 May, 3 May and 3 May, the
    // third is taken.
    if (answers != records.answers.end())
        for (const RotaJson &answer : answers->second)
            if (liabilityCurrent(answer)
                && (!latest || (*latest)["answered_on"].get<std::string>() <= answer["answered_on"].get<std::string>()))
                latest = &answer;
    // Each kind is noted once however many current records it has. Two written statements count as
    // one, which keeps the number in the status note right.
    QStringList recorded;
    if (const auto found = records.requirements.find(id); found != records.requirements.end())
        for (const RotaJson &requirement : found->second)
            if (liabilityCurrent(requirement))
                if (const std::optional<QString> kind = workerCheckText(requirement, "requirement");
                    kind && !recorded.contains(*kind))
                    recorded << *kind;
    // Walks over the fixed list rather than the recorded kinds, so each of the three lands in
    // exactly one of the two arrays. A stored kind outside the list would appear in neither.
    RotaJson recordedJson = RotaJson::array(), missingJson = RotaJson::array();
    for (const QString &kind : kLiabilityRequirementKinds)
        (recorded.contains(kind) ? recordedJson : missingJson).push_back(kind.toStdString());

    // The order of the cases matters, as scope is settled before the requirements are looked at.
    // With all three requirements recorded but no current answer the status is still
    // scope_unanswered, and an end-user answer puts the arrangement out of scope even when
    // requirements are missing.
    const char *status = nullptr;
    QString note;
    if (!latest) {
        status = "scope_unanswered";
        note = QStringLiteral("Nobody has answered the scope question for this arrangement.");
    } else if ((*latest)["answer"] == "end_user_only") {
        status = "out_of_scope_per_answer";
        note = QStringLiteral("Recorded as an end-user or client only, so outside extended liability by that answer.");
    } else if (!missingJson.empty()) {
        status = "requirements_incomplete";
        // With a written statement and an identity check recorded, the note reads "2 of the three
        // prescribed requirements recorded." The size has to be read here, before the array is
        // moved into the result below.
        note = QStringLiteral("%1 of the three prescribed requirements recorded.").arg(recordedJson.size());
    } else {
        status = "all_requirements_recorded";
        note = QStringLiteral("All three prescribed requirements are recorded.");
    }
    RotaJson out = RotaJson::object();
    for (const char *key : {"id", "counterparty_name", "counterparty_role", "description"})
        out[key] = record[key];
    out["status"] = status;
    out["status_note"] = note.toStdString();
    out["started_on"] = record["started_on"];
    out["ended_on"] = record["ended_on"];
    out["recorded_requirements"] = std::move(recordedJson);
    out["missing_requirements"] = std::move(missingJson);
    out["created_by_name"] = record["created_by_name"];
    return out;
}

// Adds the child records to what liabilityArrangementOut gives. The includeWithdrawn flag affects
// only these two lists; the status leaves withdrawn records out either way. Requirements go out
// with their interval verdict, answers as they are stored.
RotaJson liabilityDetailOut(RotaServer &server, const QString &orgUid, const RotaJson &record, bool includeWithdrawn)
{
    const LiabilityRecords records = liabilityRecords(server, orgUid);
    RotaJson out = liabilityArrangementOut(record, records);
    const std::string id = record["id"];
    RotaJson requirements = RotaJson::array(), answers = RotaJson::array();
    if (const auto found = records.requirements.find(id); found != records.requirements.end())
        for (const RotaJson &row : found->second)
            if (includeWithdrawn || liabilityCurrent(row))
                requirements.push_back(liabilityRequirementOut(row));
    if (const auto found = records.answers.find(id); found != records.answers.end())
        for (const RotaJson &row : found->second)
            if (includeWithdrawn || liabilityCurrent(row))
                answers.push_back(row);
    out["requirements"] = std::move(requirements);
    out["scope_answers"] = std::move(answers);
    return out;
}

// The end day itself still counts as open: with ended_on 2025-06-30 the arrangement has ended from
// 1 July. One with no end date, or with an end date still to come, has not ended.
bool liabilityArrangementEnded(const RotaJson &record, const QDate &today)
{
    const std::optional<QDate> ended = workerCheckDate(record, "ended_on");
    return ended && *ended < today;
}

} // namespace

// The kind limits the length of counterparty_role but not its values; create checks those against
// kLiabilityRoles. An end date may be given at creation, and otherwise close sets it. The
// fallbacks are written as JSON text, so the inner quotes belong to the value.
const RecordKind &liabilityArrangementKind()
{
    static const RecordKind kind{
        .table = "extended_liability_arrangements",
        .notFound = "Arrangement not found.",
        .fields = {{.key = "counterparty_name",
                    .type = FieldType::Text,
                    .required = true,
                    .nullable = false,
                    .write = FieldWrite::CreateOnly,
                    .maxLength = 200},
                   {.key = "counterparty_role",
                    .type = FieldType::Text,
                    .required = true,
                    .nullable = false,
                    .write = FieldWrite::CreateOnly,
                    .maxLength = 50},
                   {.key = "created_by_name",
                    .type = FieldType::Text,
                    .nullable = false,
                    .write = FieldWrite::CreateOnly,
                    .maxLength = 200,
                    .fallback = "\"\""},
                   {.key = "created_by_office_staff_id", .type = FieldType::Text, .write = FieldWrite::Server},
                   {.key = "description",
                    .type = FieldType::Text,
                    .nullable = false,
                    .write = FieldWrite::CreateOnly,
                    .maxLength = 4000,
                    .fallback = "\"\""},
                   {.key = "started_on", .type = FieldType::Date, .write = FieldWrite::CreateOnly},
                   {.key = "ended_on", .type = FieldType::Date, .write = FieldWrite::CreateOnly},
                   RecordField::stamp("created_at")},
    };
    return kind;
}

// The method and the interval are optional here because whether they are needed depends on other
// fields, and recordRequirement checks that. The arrangement_id is filled from the path, and the
// two withdrawal fields stay unset until withdrawRequirement writes them.
const RecordKind &liabilityRequirementKind()
{
    static const RecordKind kind{
        .table = "extended_liability_requirements",
        .notFound = "Requirement not found.",
        .fields = {{.key = "arrangement_id",
                    .type = FieldType::Text,
                    .required = true,
                    .nullable = false,
                    .write = FieldWrite::CreateOnly,
                    .maxLength = 100},
                   {.key = "requirement",
                    .type = FieldType::Text,
                    .required = true,
                    .nullable = false,
                    .write = FieldWrite::CreateOnly,
                    .maxLength = 50},
                   {.key = "description",
                    .type = FieldType::Text,
                    .nullable = false,
                    .write = FieldWrite::CreateOnly,
                    .maxLength = 4000,
                    .fallback = "\"\""},
                   {.key = "in_place_since",
                    .type = FieldType::Date,
                    .required = true,
                    .nullable = false,
                    .write = FieldWrite::CreateOnly},
                   {.key = "recorded_by_name",
                    .type = FieldType::Text,
                    .nullable = false,
                    .write = FieldWrite::CreateOnly,
                    .maxLength = 200,
                    .fallback = "\"\""},
                   {.key = "recorded_by_office_staff_id", .type = FieldType::Text, .write = FieldWrite::Server},
                   {.key = "identity_verification_method",
                    .type = FieldType::Text,
                    .write = FieldWrite::CreateOnly,
                    .maxLength = 50},
                   {.key = "reverification_interval_hours",
                    .type = FieldType::Integer,
                    .write = FieldWrite::CreateOnly},
                   {.key = "reference", .type = FieldType::Text, .write = FieldWrite::CreateOnly, .maxLength = 500},
                   {.key = "document_id", .type = FieldType::Text, .write = FieldWrite::CreateOnly, .maxLength = 200},
                   {.key = "withdrawn_at", .type = FieldType::Instant, .write = FieldWrite::Server},
                   {.key = "withdrawn_reason", .type = FieldType::Text, .write = FieldWrite::Server},
                   RecordField::stamp("created_at")},
    };
    return kind;
}

// Several answers can stand side by side for one arrangement; answered_on decides which of them
// counts, so it is required. The basis note and the name have a fallback here, but
// recordScopeAnswer asks for both.
const RecordKind &liabilityScopeAnswerKind()
{
    static const RecordKind kind{
        .table = "extended_liability_scope_answers",
        .notFound = "Scope answer not found.",
        .fields = {{.key = "arrangement_id",
                    .type = FieldType::Text,
                    .required = true,
                    .nullable = false,
                    .write = FieldWrite::CreateOnly,
                    .maxLength = 100},
                   {.key = "answer",
                    .type = FieldType::Text,
                    .required = true,
                    .nullable = false,
                    .write = FieldWrite::CreateOnly,
                    .maxLength = 50},
                   {.key = "substitution_permitted",
                    .type = FieldType::Text,
                    .nullable = false,
                    .write = FieldWrite::CreateOnly,
                    .maxLength = 50,
                    .fallback = "\"unanswered\""},
                   {.key = "basis_note",
                    .type = FieldType::Text,
                    .nullable = false,
                    .write = FieldWrite::CreateOnly,
                    .maxLength = 4000,
                    .fallback = "\"\""},
                   {.key = "answered_on",
                    .type = FieldType::Date,
                    .required = true,
                    .nullable = false,
                    .write = FieldWrite::CreateOnly},
                   {.key = "answered_by_name",
                    .type = FieldType::Text,
                    .nullable = false,
                    .write = FieldWrite::CreateOnly,
                    .maxLength = 200,
                    .fallback = "\"\""},
                   {.key = "answered_by_office_staff_id", .type = FieldType::Text, .write = FieldWrite::Server},
                   {.key = "withdrawn_at", .type = FieldType::Instant, .write = FieldWrite::Server},
                   {.key = "withdrawn_reason", .type = FieldType::Text, .write = FieldWrite::Server},
                   RecordField::stamp("created_at")},
    };
    return kind;
}

void LiabilityRoutes::addRoutes(RouteTable &routes)
{
    for (const RecordKind *kind :
         {&liabilityArrangementKind(), &liabilityRequirementKind(), &liabilityScopeAnswerKind()})
        m_server.registerKind(*kind);
    // The kind passed must be that of the id in the path. The two withdraw routes carry the id of
    // a child record and so name the child's kind, not the arrangement's.
    const auto route = [&](const char *verb, const char *path,
                           HttpResponse (LiabilityRoutes::*handler)(const RotaCall &),
                           const RecordKind *kind = nullptr) {
        // Any office-staff member keeps the arrangements (the register is not reserved for admins).
        routes.add(verb, QString::fromLatin1(path), Access::Session, this, handler, kind);
    };
    // This fixed path also fits the {arrangementId} pattern added below, so keep it ahead of that
    // one unless the route table is known to prefer fixed paths.
    route("GET", "/admin/extended-liability/summary", &LiabilityRoutes::summary);
    route("GET", "/admin/extended-liability", &LiabilityRoutes::list);
    route("POST", "/admin/extended-liability", &LiabilityRoutes::create);
    route("GET", "/admin/extended-liability/{arrangementId}", &LiabilityRoutes::detail, &liabilityArrangementKind());
    route("POST", "/admin/extended-liability/{arrangementId}/close", &LiabilityRoutes::close,
          &liabilityArrangementKind());
    route("POST", "/admin/extended-liability/{arrangementId}/requirements", &LiabilityRoutes::recordRequirement,
          &liabilityArrangementKind());
    route("POST", "/admin/extended-liability/{arrangementId}/scope-answer", &LiabilityRoutes::recordScopeAnswer,
          &liabilityArrangementKind());
    route("POST", "/admin/extended-liability/requirements/{requirementId}/withdraw",
          &LiabilityRoutes::withdrawRequirement, &liabilityRequirementKind());
    route("POST", "/admin/extended-liability/scope-answers/{answerId}/withdraw", &LiabilityRoutes::withdrawScopeAnswer,
          &liabilityScopeAnswerKind());
}

// Unlike list, this takes in the ended arrangements as well. The counts are made from the very
// rows sent as detail, so they add up to arrangements. A status that no arrangement has is absent
// from by_status rather than 0.
HttpResponse LiabilityRoutes::summary(const RotaCall &call)
{
    const QString &org = call.caller.orgUid;
    const LiabilityRecords records = liabilityRecords(m_server, org);
    RotaJson detail = RotaJson::array();
    std::map<std::string, qint64> byStatus;
    for (const RotaJson &record : RecordStore(m_server.store().database(), liabilityArrangementKind()).list(org)) {
        RotaJson row = liabilityArrangementOut(record, records);
        // A status met for the first time starts at 0 in the map. The status has to be read before
        // the row is moved into detail on the next line.
        ++byStatus[row["status"].get<std::string>()];
        detail.push_back(std::move(row));
    }
    qint64 supplied = 0;
    // Each comparison adds 1 or 0, and a member without a contract basis adds 0. No end date is
    // checked here, unlike in the ASC-WDS export.
    for (const RotaJson &member : PeopleStore(m_server.store().database()).listStaff(org))
        supplied += workerCheckText(member, "rtw_contract_basis") == QStringLiteral("supplied_by_employment_business");
    RotaJson counts = RotaJson::object();
    for (const auto &[status, count] : byStatus)
        counts[status] = count;
    RotaJson out = RotaJson::object();
    out["as_of"] = workerCheckTodayUk().toString(Qt::ISODate).toStdString();
    out["arrangements"] = qint64(detail.size());
    out["by_status"] = std::move(counts);
    out["workers_supplied_by_employment_business"] = supplied;
    out["detail"] = std::move(detail);
    out["detail_available"] = true;
    out["notice"] = "The status of each arrangement is worked out from what your organisation has recorded here; "
                    "it is not legal advice.";
    return HttpResponse::json(200, out);
}

HttpResponse LiabilityRoutes::list(const RotaCall &call)
{
    const QString &org = call.caller.orgUid;
    const QString includeEnded = call.request.queryValue(QStringLiteral("include_ended"));
    // Left out or empty means false. Other spellings, such as TRUE or 1, are refused before any
    // record is read, so a mistyped filter does not quietly hide the ended arrangements.
    if (!includeEnded.isEmpty() && includeEnded != QLatin1String("true") && includeEnded != QLatin1String("false"))
        throw RotaRefusal(400, QStringLiteral("\"include_ended\" must be true or false."));
    const LiabilityRecords records = liabilityRecords(m_server, org);
    const QDate today = workerCheckTodayUk();
    RotaJson out = RotaJson::array();
    for (const RotaJson &record : RecordStore(m_server.store().database(), liabilityArrangementKind()).list(org))
        if (includeEnded == QLatin1String("true") || !liabilityArrangementEnded(record, today))
            out.push_back(liabilityArrangementOut(record, records));
    return HttpResponse::json(200, out);
}

HttpResponse LiabilityRoutes::detail(const RotaCall &call)
{
    const RotaJson record =
        workerCheckFind(m_server, liabilityArrangementKind(), call.caller.orgUid, call.param("arrangementId"));
    // Only the exact text true shows withdrawn records; another value counts as false and is not
    // refused, unlike include_ended in list.
    const bool includeWithdrawn = call.request.queryValue(QStringLiteral("include_withdrawn")) == QLatin1String("true");
    return HttpResponse::json(200, liabilityDetailOut(m_server, call.caller.orgUid, record, includeWithdrawn));
}

HttpResponse LiabilityRoutes::create(const RotaCall &call)
{
    const RotaJson body = jsonObjectBody(call.request);
    // The counterparty's name and role are checked before anything is stored, the role against the
    // fixed list above.
    careRequireText(body, "counterparty_name");
    workerCheckOneOf(body, "counterparty_role", kLiabilityRoles, true);
    const RotaJson record =
        workerCheckCreate(m_server, liabilityArrangementKind(), call.caller, body,
                          RotaJson{{"created_by_office_staff_id", call.caller.staffId.toStdString()}});
    // A new arrangement cannot have child records yet, so an empty set gives the right answer
    // without reading the store: scope_unanswered, with all three requirements missing.
    return HttpResponse::json(201, liabilityArrangementOut(record, LiabilityRecords{}));
}

HttpResponse LiabilityRoutes::close(const RotaCall &call)
{
    const QString &org = call.caller.orgUid;
    // The result is not used. The lookup is there so that an unknown arrangement is refused before
    // the body is read.
    workerCheckFind(m_server, liabilityArrangementKind(), org, call.param("arrangementId"));
    const RotaJson body = jsonObjectBody(call.request);
    // An absent date is turned into a null, so that leaving it out and sending null meet the same
    // check of a field that may not be null. The code below reads the value as a string and relies
    // on that check.
    const RotaJson endedOn = readRecordField({.key = "ended_on", .type = FieldType::Date, .nullable = false},
                                             body.contains("ended_on") ? body : RotaJson{{"ended_on", nullptr}});
    const RotaJson record = workerCheckChange(
        m_server, liabilityArrangementKind(), org, call.param("arrangementId"), [&](const RotaJson &row) {
            // Tested on the row handed to the change rather than on the one looked up before. An
            // end date given at creation counts as closed too, even one still to come, so such an
            // arrangement gets the 409 as well.
            if (!row["ended_on"].is_null())
                throw RotaRefusal(409, QStringLiteral("This arrangement has already been closed."));
            // Start and end may fall on the same day: with a start of 2025-04-01, an end of
            // 2025-04-01 passes and 2025-03-31 is refused. The texts are compared directly, which
            // again needs dates that sort by day. Without a start date there is nothing to
            // compare.
            if (row["started_on"].is_string() && endedOn.get<std::string>() < row["started_on"].get<std::string>())
                careRefuseField("ended_on", QStringLiteral("The end must not be before the start."));
            return RotaJson{{"ended_on", endedOn}};
        });
    // The child records are read for the status, which closing does not change: an arrangement
    // with missing requirements still says so after its end.
    return HttpResponse::json(200, liabilityArrangementOut(record, liabilityRecords(m_server, org)));
}

// The kind of requirement, the method and the interval depend on one another, so they are checked
// here in that order before the record is stored. The answer holds the requirement alone; for the
// arrangement's new status a client has to read the arrangement again.
HttpResponse LiabilityRoutes::recordRequirement(const RotaCall &call)
{
    const QString &org = call.caller.orgUid;
    const RotaJson arrangement =
        workerCheckFind(m_server, liabilityArrangementKind(), org, call.param("arrangementId"));
    RotaJson body = jsonObjectBody(call.request);
    workerCheckOneOf(body, "requirement", kLiabilityRequirementKinds, true);
    const std::optional<QString> method = workerCheckText(body, "identity_verification_method");
    // An identity check must name a method from the list. Other requirements may leave it out, but
    // one that is given must be in the list as well. For those, an empty text is stored as null,
    // so that it does not pass for a method.
    if (workerCheckText(body, "requirement") == QStringLiteral("identity_verification")
        || (method && !method->isEmpty()))
        workerCheckOneOf(body, "identity_verification_method", kLiabilityIdvMethods, true);
    else if (method)
        body["identity_verification_method"] = nullptr; // "" says no method
    // Re-verification at intervals needs a whole number above 0. A missing interval, 0, the text
    // "24" and the decimal 24.5 are refused alike.
    if (workerCheckText(body, "identity_verification_method") == QStringLiteral("periodic_reverification")) {
        const auto hours = body.find("reverification_interval_hours");
        if (hours == body.end() || !hours->is_number_integer() || hours->get<qint64>() <= 0)
            careRefuseField("reverification_interval_hours",
                            QStringLiteral("Re-verification at set intervals needs the interval in hours."));
    }
    // This range holds whatever the method is. The upper end, 24 * 366 = 8784, is the number of
    // hours in a leap year. A 0 gets through only when the method is not periodic, because the
    // check above has refused it otherwise. Values that are not integers are passed over here.
    if (const auto hours = body.find("reverification_interval_hours");
        hours != body.end() && hours->is_number_integer()
        && (hours->get<qint64>() < 0 || hours->get<qint64>() > 24 * 366))
        careRefuseField("reverification_interval_hours", QStringLiteral("The interval must be from 0 to 8784 hours."));
    // Replaces an arrangement_id sent in the body, so the requirement belongs to the arrangement
    // in the path, which was found under the caller's own organisation.
    body["arrangement_id"] = arrangement["id"];
    const RotaJson record =
        workerCheckCreate(m_server, liabilityRequirementKind(), call.caller, body,
                          RotaJson{{"recorded_by_office_staff_id", call.caller.staffId.toStdString()}});
    return HttpResponse::json(201, liabilityRequirementOut(record));
}

HttpResponse LiabilityRoutes::withdrawRequirement(const RotaCall &call)
{
    workerCheckFind(m_server, liabilityRequirementKind(), call.caller.orgUid, call.param("requirementId"));
    // The optional is dereferenced at once, so with true as the second argument workerCheckReason
    // must either give a reason or refuse the request.
    const QString reason = *workerCheckReason(jsonObjectBody(call.request), true);
    const RotaJson record = workerCheckChange(
        m_server, liabilityRequirementKind(), call.caller.orgUid, call.param("requirementId"),
        [&](const RotaJson &row) {
            // A second withdrawal is refused rather than written, which keeps the time and the
            // reason of the first.
            if (!row["withdrawn_at"].is_null())
                throw RotaRefusal(409, QStringLiteral("This requirement has already been withdrawn."));
            return RotaJson{{"withdrawn_at", rotaNowText().toStdString()}, {"withdrawn_reason", reason.toStdString()}};
        });
    return HttpResponse::json(200, liabilityRequirementOut(record));
}

// Adds an answer and leaves the earlier ones as they are. The status follows the latest
// answered_on, not the order of entry: an answer dated 1 March and recorded today changes nothing
// while a current one dated 1 April exists.
HttpResponse LiabilityRoutes::recordScopeAnswer(const RotaCall &call)
{
    const QString &org = call.caller.orgUid;
    const RotaJson arrangement =
        workerCheckFind(m_server, liabilityArrangementKind(), org, call.param("arrangementId"));
    RotaJson body = jsonObjectBody(call.request);
    workerCheckOneOf(body, "answer", kLiabilityScopeAnswers, true);
    // Checked without the final true, unlike the answer itself: a request may leave this out, and
    // the kind's fallback "unanswered" then applies.
    workerCheckOneOf(body, "substitution_permitted", kLiabilitySubstitution);
    careRequireText(body, "basis_note");
    careRequireText(body, "answered_by_name");
    body["arrangement_id"] = arrangement["id"];
    workerCheckCreate(m_server, liabilityScopeAnswerKind(), call.caller, body,
                      RotaJson{{"answered_by_office_staff_id", call.caller.staffId.toStdString()}});
    // The arrangement was read before the answer was stored, but liabilityDetailOut reads the
    // child records afresh, so the status sent back already takes the new answer into account.
    // Withdrawn records are left out.
    return HttpResponse::json(201, liabilityDetailOut(m_server, org, arrangement, false));
}

// Withdrawing the answer that counts brings back the one before it. With in_chain_of_contracts
// dated 1 March and end_user_only dated 1 April, withdrawing the April answer puts the arrangement
// back in scope; withdrawing both makes it scope_unanswered.
HttpResponse LiabilityRoutes::withdrawScopeAnswer(const RotaCall &call)
{
    workerCheckFind(m_server, liabilityScopeAnswerKind(), call.caller.orgUid, call.param("answerId"));
    const QString reason = *workerCheckReason(jsonObjectBody(call.request), true);
    const RotaJson record = workerCheckChange(
        m_server, liabilityScopeAnswerKind(), call.caller.orgUid, call.param("answerId"), [&](const RotaJson &row) {
            // As with requirements, the first withdrawal stands and a repeat gets a 409.
            if (!row["withdrawn_at"].is_null())
                throw RotaRefusal(409, QStringLiteral("This answer has already been withdrawn."));
            return RotaJson{{"withdrawn_at", rotaNowText().toStdString()}, {"withdrawn_reason", reason.toStdString()}};
        });
    // Sends the answer as stored, with its withdrawal time and reason but without the
    // arrangement's status, which recordScopeAnswer does send.
    return HttpResponse::json(200, record);
}

} // namespace backend::rota
