/*
 * Answers callable-function requests: a POST whose JSON body wraps the arguments in "data" is
 * checked, its token verified, and the handler registered under the name in the path is run.
 * Handlers take the organisation from the verified caller, check their arguments, turn plain JSON
 * into typed document values and write through the document store. They report a refusal by
 * throwing RpcError, which handle() turns into an error body, while a returned value is wrapped in
 * "result". The built-in handlers are registered on construction and hold a reference to the
 * shared context, which must outlive them.
 */
#include "server/cloud/callable_functions.h"

#include "server/cloud/backend_context.h"
#include "server/cloud/document_store.h"
#include "server/cloud/document_values.h"
#include "server/cloud/org_access.h"
#include "server/core/json_input.h"
#include "server/core/rfc3339.h"
#include "server/core/rpc_status.h"
#include "server/core/sql_database.h"
#include "server/core/token_signer.h"

#include <QDateTime>
#include <QLoggingCategory>
#include <QRegularExpression>

#include <nlohmann/json.hpp>

namespace backend {

using Json = nlohmann::ordered_json;

namespace {

Q_LOGGING_CATEGORY(lcCallable, "tavrin.backend.functions")

HttpResponse callableError(int http, const char *status, const QString &message)
{
    Json body;
    body["error"] = {{"message", message.toStdString()}, {"status", status}};
    return HttpResponse::json(http, body);
}

// Marked noreturn so that callers can use it as a guard and go on without an else branch. The
// exception ends the handler and is turned into the HTTP answer by handle().
[[noreturn]] void callableFail(const char *status, const QString &message)
{
    throw RpcError(QString::fromLatin1(status), message);
}

// A missing key, a null and arguments that are not an object are treated alike: an error when the
// text is required, otherwise an empty string. An empty text that was sent passes even when
// required, so callers that need content check it themselves.
QString callableText(const Json &data, const char *key, bool required = true)
{
    if (!data.is_object() || !data.contains(key) || data[key].is_null()) {
        if (required)
            callableFail("INVALID_ARGUMENT", QStringLiteral("\"%1\" is required.").arg(QLatin1String(key)));
        return {};
    }
    if (!data[key].is_string())
        callableFail("INVALID_ARGUMENT", QStringLiteral("\"%1\" must be a text.").arg(QLatin1String(key)));
    return QString::fromStdString(data[key].get<std::string>());
}

/// The organisation of a call is always the caller's account; an "orgId" naming another is refused.
QString callableOrg(const VerifiedToken &caller, const Json &data)
{
    // Leaving "orgId" out or sending null is accepted, because the value only confirms the
    // caller's own uid and never selects an organisation.
    if (data.is_object() && data.contains("orgId") && !data["orgId"].is_null()) {
        if (!data["orgId"].is_string() || QString::fromStdString(data["orgId"].get<std::string>()) != caller.uid)
            callableFail("PERMISSION_DENIED", QStringLiteral("The organisation does not match the signed-in account."));
    }
    return caller.uid;
}

/// A plain JSON value as a stored value; `asTime` turns texts into time stamps (local date-time texts
/// without a zone are read in this machine's time zone, as the application wrote them).
Json callableToValue(const Json &v, bool asTime = false)
{
    if (v.is_null())
        return values::nullValue();
    if (v.is_boolean())
        return Json{{"booleanValue", v.get<bool>()}};
    // Must come before the general number test, which is true for integers as well: 3 is stored as
    // an integer, 3.0 as a double.
    if (v.is_number_integer())
        return values::integerValue(v.get<qint64>());
    if (v.is_number())
        return Json{{"doubleValue", v.get<double>()}};
    if (v.is_string()) {
        const QString text = QString::fromStdString(v.get<std::string>());
        if (asTime) {
            // Milliseconds are multiplied by 1000 because time stamps are handled in microseconds:
            // 250 ms become 250000. A text that does not parse as an ISO date falls through and is
            // stored as a string, not refused.
            const QDateTime t = QDateTime::fromString(text, Qt::ISODateWithMs);
            // An instant a time stamp cannot hold (an offset past the year 9999) stays the text it was.
            if (t.isValid() && rfc3339InRange(t.toMSecsSinceEpoch() * 1000))
                return values::timestampValue(t.toMSecsSinceEpoch() * 1000);
        }
        return Json{{"stringValue", text.toStdString()}};
    }
    if (v.is_array()) {
        Json list = Json::array();
        // The time setting is passed on to the elements, so a list of date texts under a time key
        // becomes a list of time stamps.
        for (const Json &e : v)
            list.push_back(callableToValue(e, asTime));
        Json payload = Json::object();
        // An empty list is stored as an arrayValue without a "values" key; empty objects below
        // likewise omit "fields".
        if (!list.empty())
            payload["values"] = list;
        return Json{{"arrayValue", payload}};
    }
    // Only objects are left at this point. Their members are converted without the time setting,
    // so a date text inside an object stays a string even when the object sits under a time key
    // such as "holidays".
    Json fields = Json::object();
    for (auto it = v.begin(); it != v.end(); ++it)
        fields[it.key()] = callableToValue(it.value());
    Json payload = Json::object();
    if (!fields.empty())
        payload["fields"] = fields;
    return Json{{"mapValue", payload}};
}

// A staff member's name is at most this many characters.
constexpr qsizetype kCallableMaxNameLength = 200;

// Returns the bare map of fields that a document write expects, not a mapValue around it. Keys are
// taken over as sent, and only the name's length is checked.
Json callableEmployeeFields(const Json &employee)
{
    if (!employee.is_object())
        callableFail("INVALID_ARGUMENT", QStringLiteral("\"employee\" must be an object."));
    // The length is counted in UTF-16 units, so a character outside the basic plane, such as an
    // emoji, counts as two. A missing name or one that is not a text passes this test.
    if (const auto name = employee.find("name");
        name != employee.end() && name->is_string()
        && QString::fromStdString(name->get<std::string>()).size() > kCallableMaxNameLength)
        callableFail("INVALID_ARGUMENT",
                     QStringLiteral("\"name\" must be at most %1 characters.").arg(kCallableMaxNameLength));
    // Matched against the employee's top-level keys only, with exact spelling; a new date field
    // has to be added here or its texts are stored as strings.
    static const char *const timeKeys[] = {"service_end_date", "start_date", "date_of_birth", "holidays"};
    Json fields = Json::object();
    for (auto it = employee.begin(); it != employee.end(); ++it) {
        const bool asTime =
            std::any_of(std::begin(timeKeys), std::end(timeKeys), [&](const char *k) { return it.key() == k; });
        fields[it.key()] = callableToValue(it.value(), asTime);
    }
    return fields;
}

// Joins the parts as they are, so an id that came from the caller must go through
// callableCheckId() first. Ids from mintId() are used directly.
QString callableDocName(const BackendContext &ctx, const QString &org, const QString &rest)
{
    return ctx.documentsRoot() + QStringLiteral("/organizations/") + org + QLatin1Char('/') + rest;
}

// The id becomes one segment of a document path. With a slash, "a/b" would add a level and address
// another document; an empty id would leave the path without its last segment.
void callableCheckId(const QString &id, const char *key)
{
    if (id.isEmpty() || id.contains(QLatin1Char('/')) || id == QLatin1String(".") || id == QLatin1String(".."))
        callableFail("INVALID_ARGUMENT", QStringLiteral("\"%1\" is not a valid id.").arg(QLatin1String(key)));
}

/// A destructive function: only the organisation account itself may call it (its screen asks for the
/// account's password first); an office-staff member's token, which carries the organisation's uid, is
/// refused.
CallableHandler callableOrganisationAccountOnly(CallableHandler handler)
{
    // The caller's kind is tested before the wrapped handler sees the arguments, so a refused
    // caller learns nothing about them and nothing is changed. The handler is moved into the
    // returned closure, which therefore owns it.
    return [handler = std::move(handler)](const VerifiedToken &caller, const Json &data) {
        if (callerKindOf(caller.claims) != CallerKind::OrganisationAccount)
            callableFail("PERMISSION_DENIED", QStringLiteral("Only the organisation account can do this."));
        return handler(caller, data);
    };
}

} // namespace

CallableFunctions::CallableFunctions(BackendContext &context, IdentityService &identity)
    : m_context(context)
    , m_identity(identity)
{
    registerBuiltIns();
}

// Registering a name again replaces its handler, so a built-in one can be overridden after
// construction.
void CallableFunctions::registerFunction(const QString &name, CallableHandler handler)
{
    m_functions.insert(name, std::move(handler));
}

void CallableFunctions::registerBuiltIns()
{
    BackendContext &ctx = m_context;

    registerFunction(QStringLiteral("createEmployee"), [&ctx](const VerifiedToken &caller, const Json &data) {
        const QString org = callableOrg(caller, data);
        if (!data.is_object() || !data.contains("employee"))
            callableFail("INVALID_ARGUMENT", QStringLiteral("\"employee\" is required."));
        // The id is made here and returned to the caller; nothing in the request can choose it.
        const QString id = mintId();
        Json write;
        write["update"] = {{"name", callableDocName(ctx, org, QStringLiteral("employees/") + id).toStdString()},
                           {"fields", callableEmployeeFields(data["employee"])}};
        // The write is refused if a document of that name exists, so a new employee can never
        // overwrite a stored one.
        write["currentDocument"] = {{"exists", false}};
        ctx.documents->commit(Json::array({write}), ctx.nowMicros());
        return Json{{"id", id.toStdString()}};
    });

    registerFunction(QStringLiteral("bulkCreateEmployees"), [&ctx](const VerifiedToken &caller, const Json &data) {
        const QString org = callableOrg(caller, data);
        if (!data.is_object() || !data.contains("employees") || !data["employees"].is_array())
            callableFail("INVALID_ARGUMENT", QStringLiteral("\"employees\" must be a list."));
        // Every entry is converted before the transaction starts, so a bad entry anywhere in the
        // list fails the call with nothing written. The ids are collected in the order of the
        // input, letting the caller match them to its employees.
        std::vector<Json> writes;
        Json ids = Json::array();
        for (const Json &employee : data["employees"]) {
            const QString id = mintId();
            Json write;
            write["update"] = {{"name", callableDocName(ctx, org, QStringLiteral("employees/") + id).toStdString()},
                               {"fields", callableEmployeeFields(employee)}};
            write["currentDocument"] = {{"exists", false}};
            writes.push_back(std::move(write));
            ids.push_back(id.toStdString());
        }
        // All or nothing, in commits of at most 500 writes inside one transaction.
        ctx.db->transaction([&] {
            // 1200 employees go out as writes 0 to 499, 500 to 999 and 1000 to 1199. An empty list
            // makes no commit and answers with a count of 0.
            for (size_t i = 0; i < writes.size(); i += 500) {
                Json chunk = Json::array();
                for (size_t j = i; j < std::min(writes.size(), i + 500); ++j)
                    chunk.push_back(writes[j]);
                ctx.documents->commit(chunk, ctx.nowMicros());
            }
        });
        return Json{{"ids", ids}, {"createdCount", ids.size()}};
    });

    // Every path through this handler ends in an error, hence the explicit return type: there is
    // no return statement to deduce it from. The two texts are read only for their checks, so a
    // missing password is reported as an invalid argument before the caller's kind is considered.
    registerFunction(QStringLiteral("changeOwnPassword"), [](const VerifiedToken &caller, const Json &data) -> Json {
        callableText(data, "currentPassword");
        callableText(data, "newPassword");
        if (caller.claims.value(QStringLiteral("staffId")).typeId() != QMetaType::QString)
            callableFail("FAILED_PRECONDITION",
                         QStringLiteral("Only a signed-in office-staff member can change their own password."));
        callableFail("FAILED_PRECONDITION",
                     QStringLiteral("Office-staff passwords are kept by the rota server, which is not running."));
    });

    registerFunction(QStringLiteral("requestBookHolidays"), [&ctx](const VerifiedToken &caller, const Json &data) {
        const QString org = callableOrg(caller, data);
        const QString employeeId = callableText(data, "employeeId");
        // Checked before the id is built into a document name; this also turns away an empty text,
        // which callableText() lets through.
        callableCheckId(employeeId, "employeeId");
        if (ctx.documents->get(callableDocName(ctx, org, QStringLiteral("employees/") + employeeId)).is_null())
            callableFail("NOT_FOUND", QStringLiteral("No such staff member."));
        // This back end has no push channel to staff phones, so nothing was delivered.
        return Json{{"delivered", false}};
    });

    registerFunction(QStringLiteral("requestAvailability"), [&ctx](const VerifiedToken &caller, const Json &data) {
        const QString org = callableOrg(caller, data);
        if (!data.is_object() || !data.contains("employeeIds"))
            callableFail("INVALID_ARGUMENT", QStringLiteral("\"employeeIds\" is required."));
        const Json &ids = data["employeeIds"];
        const bool all = ids.is_string() && ids.get<std::string>() == "all";
        // The array test comes first, so the elements are looked at only when there is a list. An
        // empty list passes, since all_of is true for no elements, and leads to no recipients and
        // no writes.
        if (!all
            && !(ids.is_array() && std::all_of(ids.begin(), ids.end(), [](const Json &e) { return e.is_string(); })))
            callableFail("INVALID_ARGUMENT", QStringLiteral("\"employeeIds\" must be \"all\" or a list of ids."));
        // The limit applies to a list sent by the caller; "all" takes every stored employee,
        // however many there are.
        if (!all && ids.size() > 5000)
            callableFail("INVALID_ARGUMENT", QStringLiteral("\"employeeIds\" holds more than 5000 ids."));
        const QString period = callableText(data, "periodKey");
        // The period names the stored requests, so it is a short key of letters, digits and "-" ("2026-01").
        static const QRegularExpression periodPattern(QStringLiteral("^[0-9A-Za-z-]{1,20}$"));
        // The pattern admits neither "/" nor "_". The period therefore stays within one path
        // segment, and the first underscore in a request's document id marks where the period ends
        // and the employee id begins.
        if (!periodPattern.match(period).hasMatch())
            callableFail("INVALID_ARGUMENT", QStringLiteral("\"periodKey\" must be a period key such as 2026-01."));
        // Optional: when it is missing, null or empty, the stored request has no "note" field at
        // all.
        const QString note = callableText(data, "note", false);
        if (note.size() > 2000)
            callableFail("INVALID_ARGUMENT", QStringLiteral("\"note\" must be at most 2000 characters."));
        // The recipients: every staff member, or the named ones that are this organisation's.
        QStringList recipients;
        if (all) {
            const Json employees = ctx.documents->collection(
                ctx.documentsRoot() + QStringLiteral("/organizations/") + org, QStringLiteral("employees"));
            // The store gives full document names; the last segment is the id, so
            // ".../employees/abc" yields "abc".
            for (const Json &doc : employees)
                recipients << QString::fromStdString(doc.value("name", std::string())).section(QLatin1Char('/'), -1);
        } else {
            // A malformed id fails the whole call, while a well-formed id that is unknown to this
            // organisation is dropped silently. Repeated ids are kept once, so one commit does not
            // write the same request twice.
            for (const Json &id : ids) {
                const QString employeeId = QString::fromStdString(id.get<std::string>());
                callableCheckId(employeeId, "employeeIds");
                if (!recipients.contains(employeeId)
                    && !ctx.documents->get(callableDocName(ctx, org, QStringLiteral("employees/") + employeeId))
                            .is_null())
                    recipients << employeeId;
            }
        }
        // A pending request per recipient (asked again: replaced). No push channel here, so nobody is
        // notified and nothing is queued.
        const qint64 now = ctx.nowMicros();
        // The time is read once above and used for each request and each commit, so all requests
        // of one call carry the same "requestedAt".
        Json writes = Json::array();
        for (const QString &employeeId : recipients) {
            Json fields = Json{{"employeeId", {{"stringValue", employeeId.toStdString()}}},
                               {"periodKey", {{"stringValue", period.toStdString()}}},
                               {"status", {{"stringValue", "pending"}}},
                               {"requestedAt", values::timestampValue(now)}};
            if (!note.isEmpty())
                fields["note"] = {{"stringValue", note.toStdString()}};
            Json write;
            // The name is built from period and employee, for example "2026-01_abc", and the write
            // sets no precondition; that is how a repeated request lands on the same document.
            write["update"] = {{"name", callableDocName(ctx, org,
                                                        QStringLiteral("availability_requests/") + period
                                                            + QLatin1Char('_') + employeeId)
                                            .toStdString()},
                               {"fields", std::move(fields)}};
            writes.push_back(std::move(write));
        }
        // One transaction spans all the chunks of up to 500, so the requests of a call belong
        // together however many commits they need.
        ctx.db->transaction([&] {
            for (size_t i = 0; i < writes.size(); i += 500) {
                Json chunk = Json::array();
                for (size_t j = i; j < std::min(writes.size(), i + 500); ++j)
                    chunk.push_back(writes[j]);
                ctx.documents->commit(chunk, now);
            }
        });
        // The counts are fixed at zero and do not reflect how many requests were stored.
        return Json{{"notified", 0}, {"alreadyPending", 0}, {"queuedForRetry", 0}};
    });

    registerFunction(QStringLiteral("cleanupOrphanedStaffPushDocs"),
                     callableOrganisationAccountOnly([&ctx](const VerifiedToken &caller, const Json &data) {
                         const QString org = callableOrg(caller, data);
                         const QString staffId = callableText(data, "staffId");
                         callableCheckId(staffId, "staffId");
                         const QString name = callableDocName(ctx, org, QStringLiteral("staff_users/") + staffId);
                         // Read before the deletion, because afterwards the document would be
                         // missing either way. The tree is deleted even when its top document does
                         // not exist.
                         const bool existed = !ctx.documents->get(name).is_null();
                         ctx.documents->deleteTree(name);
                         return Json{{"deleted", existed}};
                     }));

    registerFunction(QStringLiteral("deleteOrganizationFirestoreData"),
                     callableOrganisationAccountOnly([&ctx](const VerifiedToken &caller, const Json &data) {
                         const QString org = callableOrg(caller, data);
                         // The root of the tree comes from the verified caller's uid, so a call
                         // can only address its own organisation's documents.
                         const int count =
                             ctx.documents->deleteTree(ctx.documentsRoot() + QStringLiteral("/organizations/") + org);
                         qCInfo(lcCallable) << "organisation documents deleted for" << org << count;
                         return Json{{"deletedCount", count}};
                     }));
}

// The checks run from cheap to costly: path, method and type, size, JSON, then the token. A
// malformed request is therefore answered with 400 or 413 even when it carries no valid token, and
// no handler runs before the caller is verified.
HttpResponse CallableFunctions::handle(const HttpRequest &request)
{
    const QStringList &s = request.segments;
    // The size is tested first because the later conditions index into the list. The path is
    // project, a middle segment that is not compared, and function name; an unknown function and a
    // wrong project get the same 404.
    if (s.size() != 3 || s[0] != m_context.projectId || !m_functions.contains(s[2]))
        return HttpResponse::bytes(404, QByteArrayLiteral("text/plain"), QByteArrayLiteral("Not Found"));
    // Only the start of the content type is compared, so "application/json; charset=utf-8" is
    // accepted.
    if (request.method != "POST" || !request.header("Content-Type").trimmed().toLower().startsWith("application/json"))
        return callableError(400, "INVALID_ARGUMENT", QStringLiteral("Bad Request"));
    if (request.body.size() > maxBodyBytes)
        return callableError(413, "INVALID_ARGUMENT", QStringLiteral("The request is larger than 10 MB."));
    JsonFault fault = JsonFault::None;
    const Json body = readJsonBody(request, &fault);
    if (fault == JsonFault::TooDeep)
        return callableError(400, "INVALID_ARGUMENT", jsonTooDeepText(request.maxJsonDepth));
    // "data" must be the only key, but its value may be anything, null included; each handler
    // checks the shape it needs.
    if (!body.is_object() || body.size() != 1 || !body.contains("data"))
        return callableError(400, "INVALID_ARGUMENT", QStringLiteral("Bad Request"));
    VerifiedToken caller;
    if (m_identity.verifyRequest(request, &caller) != TokenCheck::Ok)
        return callableError(401, "UNAUTHENTICATED", QStringLiteral("Unauthenticated"));
    try {
        const Json result = m_functions.value(s[2])(caller, body["data"]);
        return HttpResponse::json(200, Json{{"result", result}});
    } catch (const RpcError &e) {
        // The temporary string behind c_str() lives until the end of this full expression, so the
        // pointer is valid while callableError() copies it.
        return callableError(e.httpCode(), e.status().toStdString().c_str(), e.message());
    } catch (const std::exception &e) {
        // The details of an unexpected failure go to the log only; the caller gets a bare
        // INTERNAL. JSON library exceptions thrown inside a handler end up here too.
        qCWarning(lcCallable) << "function" << s[2] << "failed:" << e.what();
        return callableError(500, "INTERNAL", QStringLiteral("INTERNAL"));
    }
}

} // namespace backend
