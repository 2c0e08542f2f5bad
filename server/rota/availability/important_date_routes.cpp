/*
 * Serves the important dates of a client and the list of them across the organisation. Listing and
 * deleting under one client go through the shared record routes, while creating and changing have
 * handlers here, since the nominated staff must be looked up among the people. Those handlers
 * check the client, then the staff, then write, all inside one RecordStore::checkedWrite call.
 * importantDateKind() describes the stored fields and carries the check that needs nothing but the
 * record. The organisation's list picks the dates that touch a period and adds the client's name
 * to each.
 */
#include "server/rota/availability/important_date_routes.h"

#include "server/rota/care/care_support.h"
#include "server/rota/people/people_store.h"
#include "server/rota/record_store.h"
#include "server/rota/rota_http.h"
#include "server/rota/rota_server.h"
#include "server/rota/rota_store.h"
#include "server/rota/route_table.h"

#include <QDate>
#include <QHash>

#include <nlohmann/json.hpp>

namespace backend::rota {

namespace {

// Used by the shared record routes and by the handlers here, so an unknown client gets the same
// text on both ways.
const char *const importantDateClientNotFound = "Client not found.";
// The refusal in importantDateCheck() spells the number out, so change both together.
constexpr std::size_t importantDateMaxStaff = 500;

// Also handed to addRecordRoutes() as its `exists` hook, so the parameters must keep that form.
bool importantDateClientExists(RotaServer &server, const QString &orgUid, const QString &clientId)
{
    return PeopleStore(server.store().database()).client(orgUid, clientId).has_value();
}

// A range ends on or after its first day; the nominated staff are a list of ids.
void importantDateCheck(const RotaJson &, RotaJson &record, const RotaJson *)
{
    // Dates are compared as text, which works because yyyy-MM-dd sorts by calendar: "2024-05-03"
    // is less than "2024-05-10". An end equal to the start passes, and a null end means a single
    // day. "date" can be read as text because the kind makes it required and not nullable.
    const RotaJson &end = record["end_date"];
    if (end.is_string() && end.get<std::string>() < record["date"].get<std::string>())
        careRefuseField("end_date", QStringLiteral("\"end_date\" must not be before \"date\"."));
    const RotaJson &staff = record["assigned_staff_ids"];
    // 500 ids pass and 501 are refused.
    if (staff.size() > importantDateMaxStaff)
        careRefuseField("assigned_staff_ids", QStringLiteral("At most 500 staff."));
    for (const RotaJson &id : staff)
        if (!id.is_string())
            careRefuseField("assigned_staff_ids", QStringLiteral("\"assigned_staff_ids\" must be a list of texts."));
}

// The nominated staff must be this organisation's, each named once.
void importantDateCheckStaff(RotaServer &server, const QString &orgUid, RotaJson &body)
{
    PeopleStore people(server.store().database());
    // The body goes in by reference and the same object is written afterwards, so this has to run
    // before create() or patch().
    careCheckIdList(
        body, "assigned_staff_ids", [&](const QString &id) { return people.staff(orgUid, id).has_value(); },
        "staff member");
}

// An absent or empty parameter leaves that side of the period open.
std::optional<QString> importantDateQueryDay(const HttpRequest &request, const char *key)
{
    const QString text = request.queryValue(QLatin1String(key));
    if (text.isEmpty())
        return std::nullopt;
    // The day is later compared as text with stored dates, so it needs their ten-character form as
    // well as being a real day.
    if (text.size() != 10 || !QDate::fromString(text, Qt::ISODate).isValid())
        throw RotaRefusal(400, QStringLiteral("\"%1\" must be a date (yyyy-MM-dd).").arg(QLatin1String(key)));
    return text;
}

// The path calls the client's id "siteId"; it is the value stored as "client_id".
void requireImportantDateClient(RotaServer &server, const RotaCall &call)
{
    if (!importantDateClientExists(server, call.caller.orgUid, call.param("siteId")))
        throw RotaRefusal(404, QString::fromLatin1(importantDateClientNotFound));
}

HttpResponse createImportantDate(RotaServer &server, const RotaCall &call)
{
    RotaJson body = jsonObjectBody(call.request);
    SqlDatabase &db = server.store().database();
    const RotaJson made = RecordStore::checkedWrite(db, [&] {
        // The client comes first, so an unknown client answers 404 even when the staff list is bad
        // as well.
        requireImportantDateClient(server, call);
        importantDateCheckStaff(server, call.caller.orgUid, body);
        // within() ties the new record to the client in the path.
        return RecordStore(db, importantDateKind()).within("client_id", call.param("siteId")).create(call.caller, body);
    });
    return HttpResponse::json(201, made);
}

HttpResponse patchImportantDate(RotaServer &server, const RotaCall &call)
{
    RotaJson body = jsonObjectBody(call.request);
    SqlDatabase &db = server.store().database();
    const auto patched = RecordStore::checkedWrite(db, [&] {
        requireImportantDateClient(server, call);
        importantDateCheckStaff(server, call.caller.orgUid, body);
        return RecordStore(db, importantDateKind())
            .within("client_id", call.param("siteId"))
            .patch(call.caller, call.param("dateId"), body);
    });
    // An empty result means that this client has no date with the id; the 404 is raised after
    // checkedWrite has returned.
    if (!patched)
        throw RotaRefusal(404, QString::fromLatin1(importantDateKind().notFound));
    return HttpResponse::json(200, *patched);
}

// Every date or range of the organisation touching [from, to] (both inclusive, either open), in date
// order, with its client's id and name.
HttpResponse listOrganisationImportantDates(RotaServer &server, const RotaCall &call)
{
    const auto from = importantDateQueryDay(call.request, "from_date");
    const auto to = importantDateQueryDay(call.request, "to_date");
    const RecordKind &kind = importantDateKind();
    RecordQuery query;
    // The upper bound can go into the query because it concerns the first day alone. The lower
    // bound depends on the last day, which may be in either of two fields, so it is tested row by
    // row below.
    if (to)
        query.conditions.push_back({kind.field(QStringLiteral("date")), FilterOp::AtMost, {*to}});
    SqlDatabase &db = server.store().database();
    const RotaJson rows = RecordStore(db, kind).list(call.caller.orgUid, query);
    // Names are collected once for all rows. A client without a text id or name is left out, and
    // its dates then get "site_name": null.
    QHash<QString, QString> names;
    for (const RotaJson &client : PeopleStore(db).listClients(call.caller.orgUid))
        if (client.contains("id") && client["id"].is_string() && client.contains("name") && client["name"].is_string())
            names.insert(QString::fromStdString(client["id"].get<std::string>()),
                         QString::fromStdString(client["name"].get<std::string>()));
    RotaJson out = RotaJson::array();
    for (const RotaJson &row : rows) {
        if (!row["client_id"].is_string())
            continue; // a date always belongs to a client; a stray row is no one's
        // The last day is the end date, or the date itself when there is none. With a period from
        // 2024-05-10, a range of 2024-05-08 to 2024-05-12 is kept, as 12 May is not before the
        // 10th, while the single day 2024-05-08 is dropped.
        const std::string last =
            row["end_date"].is_string() ? row["end_date"].get<std::string>() : row["date"].get<std::string>();
        if (from && last < from->toStdString())
            continue;
        // A copy, as the rows are const; the answer holds "site_id" beside the stored "client_id".
        RotaJson date = row;
        const QString clientId = QString::fromStdString(row["client_id"].get<std::string>());
        date["site_id"] = clientId.toStdString();
        const auto name = names.constFind(clientId);
        date["site_name"] = name == names.cend() ? RotaJson() : RotaJson(name->toStdString());
        out.push_back(std::move(date));
    }
    return HttpResponse::json(200, out);
}

} // namespace

// The fallbacks are JSON written as text, hence the inner quotes: "\"Other\"" is the text Other
// and "[]" an empty list. The order by "date" is what puts the lists in date order.
const RecordKind &importantDateKind()
{
    static const RecordKind kind{
        .table = "important_dates",
        .notFound = "Important date not found.",
        .fields =
            {{.key = "client_id", .type = FieldType::Text, .write = FieldWrite::Server},
             {.key = "date", .type = FieldType::Date, .required = true, .nullable = false},
             {.key = "end_date", .type = FieldType::Date},
             {.key = "type", .type = FieldType::Text, .nullable = false, .maxLength = 100, .fallback = "\"Other\""},
             {.key = "description", .type = FieldType::Text, .nullable = false, .fallback = "\"\""},
             {.key = "requirement", .type = FieldType::Text, .nullable = false, .maxLength = 500, .fallback = "\"\""},
             {.key = "assigned_staff_ids", .type = FieldType::List, .nullable = false, .fallback = "[]"},
             RecordField::stamp("created_at"),
             RecordField::stamp("updated_at")},
        .filters = {{"client_id", "client_id"}},
        .order = {{"date", false}},
        .check = importantDateCheck,
    };
    return kind;
}

void addImportantDateRoutes(RouteTable &routes, RotaServer &server)
{
    const QString base = QStringLiteral("/admin/clients/{siteId}/important-dates");
    const QString one = base + QStringLiteral("/{dateId}");
    // List and Delete are the two shared routes taken. Creating and changing stay out of this set
    // because their own handlers below add the staff check.
    addRecordRoutes(routes, server, importantDateKind(), base, "dateId", Access::Session, List | Delete,
                    {.param = "siteId",
                     .field = "client_id",
                     .exists = importantDateClientExists,
                     .notFound = importantDateClientNotFound});
    RotaServer *s = &server;
    routes.add("POST", base, Access::Session, s, &createImportantDate);
    routes.add("PATCH", one, Access::Session, s, &patchImportantDate, &importantDateKind());
    routes.add("GET", QStringLiteral("/admin/important-dates"), Access::Session, s, &listOrganisationImportantDates);
}

} // namespace backend::rota
