// The identity bridge: server ids for document-store staff and clients, kept as pairs in the service.
#include "app/services/rota_api/rota_api_service.h"

#include "app/models/employee_model.h"
#include "app/models/service_user_model.h"
#include "app/models/wire_json.h"
#include "app/services/rota_api/rota_api_exceptions.h"
#include "app/services/rota_api/rota_api_support.h"

#include <qcoro/qcorotask.h>

#include <nlohmann/json.hpp>

using namespace Qt::StringLiterals;

namespace {

using IdentityJson = nlohmann::ordered_json;

// Also the step of the start index, so the slices neither overlap nor leave a gap: 23 records go
// out as 10, 10 and 3, since mid() cuts the last slice short.
constexpr qsizetype identityBatchSize = 10;

IdentityJson identityText(const QString &text)
{
    return text.toStdString();
}

// A default-constructed nlohmann value is JSON null, so a missing text is sent as null under its
// key rather than dropped from the row.
IdentityJson identityOptText(const std::optional<QString> &text)
{
    return text ? identityText(*text) : IdentityJson();
}

IdentityJson identityOptNumber(const std::optional<double> &n)
{
    return n ? IdentityJson(*n) : IdentityJson();
}

// Builds one row of the resolve request. Missing values are shown in two ways: most keys stay in
// the row with null, while "start_date" and, without the flag, the three contact keys are left out
// altogether.
IdentityJson identityStaffRow(const EmployeeModel &e, bool carryContactDetails)
{
    IdentityJson row = IdentityJson::object();
    row["firestore_employee_id"] = identityText(e.id());
    row["full_name"] = identityText(e.name());
    row["username"] = e.username().isEmpty() ? IdentityJson() : identityText(e.username());
    row["employment_type"] = identityOptText(e.employmentType());
    if (e.startDate())
        row["start_date"] = identityText(rotaapi::formatDate(e.startDate()->date()));
    // With the flag, an employee without a phone sends "phone": null; without it the row has no
    // "phone" key at all. The same flag goes into the body as "authoritative_profile", so rows and
    // body must be built from one value.
    if (carryContactDetails) {
        row["email"] = identityOptText(e.email());
        row["phone"] = identityOptText(e.phone());
        row["address"] = identityOptText(e.address());
    }
    row["date_of_birth"] =
        e.dateOfBirth() ? identityText(rotaapi::formatDate(e.dateOfBirth()->date())) : IdentityJson();
    return row;
}

} // namespace

// Fills the three staff maps that the lookups below and the branch data rest on. The list is taken
// by value because the coroutine suspends at each request and must own what it still has to send.
// An empty list sends nothing. Pairs are added or overwritten, and those of employees not in the
// list stay.
QCoro::Task<void> RotaApiService::resolveStaffIds(QList<EmployeeModel> employees, bool carryContactDetails)
{
    // Resolved in batches of ten, one request after another: each answer is applied before the next
    // batch goes, so a failing batch leaves the pairs of the earlier ones in place.
    for (qsizetype start = 0; start < employees.size(); start += identityBatchSize) {
        IdentityJson rows = IdentityJson::array();
        for (const EmployeeModel &e : employees.mid(start, identityBatchSize))
            rows.push_back(identityStaffRow(e, carryContactDetails));
        IdentityJson body = IdentityJson::object();
        body["authoritative_profile"] = carryContactDetails;
        body["employees"] = std::move(rows);

        const IdentityJson answer = co_await client().post(u"/admin/staff/resolve"_s, std::move(body));
        const wire::JsonReader reader(rotaapi::asJsonObject(answer, u"resolve staff ids"_s), "resolve staff ids");
        for (const IdentityJson &element : reader.requireArray("resolved")) {
            const wire::JsonReader row(element, "resolved staff");
            const QString employeeId = row.requireString("firestore_employee_id");
            const QString staffId = row.requireString("staff_id");
            // Both directions are written together, so brokerStaffId and firestoreEmployeeId
            // agree. If employee A first resolves to S1 and later to S2, the forward map holds S2,
            // while S1 and S2 both still lead back to A.
            m_staffIdsByEmployee.insert(employeeId, staffId);
            m_employeesByStaffId.insert(staffId, employeeId);
            std::optional<QString> branch;
            // The two ids are required, but the site is optional: a missing, null or oddly typed
            // site, or one without a text id, just leaves the employee without a branch.
            if (const IdentityJson *site = row.find("site"); site && site->is_object()) {
                const auto siteId = site->find("id");
                if (siteId != site->end() && siteId->is_string())
                    branch = QString::fromStdString(siteId->get<std::string>());
            }
            // An answer without a usable site must remove the entry, or a branch stored by an
            // earlier call would remain for an employee who no longer has one.
            if (branch)
                m_staffBranchIds.insert(employeeId, *branch);
            else
                m_staffBranchIds.remove(employeeId);
        }
    }
}

// The client counterpart of resolveStaffIds, with the same batching and the same two-way pairs.
// The warnings of all batches are gathered in one list, which the caller gets only if every batch
// succeeds; pairs stored before a failure stay.
QCoro::Task<QList<ClientResolveWarning>> RotaApiService::resolveClientIds(QList<ServiceUserModel> clients,
                                                                          QSet<QString> withGeofenceForClientIds)
{
    QList<ClientResolveWarning> warnings;
    for (qsizetype start = 0; start < clients.size(); start += identityBatchSize) {
        IdentityJson rows = IdentityJson::array();
        for (const ServiceUserModel &c : clients.mid(start, identityBatchSize)) {
            IdentityJson row = IdentityJson::object();
            row["firestore_client_id"] = identityText(c.id());
            row["name"] = identityText(c.name());
            // Only clients named in the set carry the three geofence keys, with null for a value
            // they lack. For the others the keys are absent, which is not the same as sending
            // null.
            if (withGeofenceForClientIds.contains(c.id())) {
                row["latitude"] = identityOptNumber(c.latitude());
                row["longitude"] = identityOptNumber(c.longitude());
                row["geofence_radius_meters"] =
                    c.geofenceRadiusMeters() ? IdentityJson(*c.geofenceRadiusMeters()) : IdentityJson();
            }
            rows.push_back(std::move(row));
        }
        IdentityJson body = IdentityJson::object();
        body["clients"] = std::move(rows);

        const IdentityJson answer = co_await client().post(u"/admin/clients/resolve"_s, std::move(body));
        const wire::JsonReader reader(rotaapi::asJsonObject(answer, u"resolve client ids"_s), "resolve client ids");
        for (const IdentityJson &element : reader.requireArray("resolved")) {
            const wire::JsonReader row(element, "resolved client");
            const QString clientId = row.requireString("firestore_client_id");
            const QString siteId = row.requireString("site_id");
            m_siteIdsByClient.insert(clientId, siteId);
            m_clientsBySiteId.insert(siteId, clientId);
            const IdentityJson *list = row.find("warnings");
            if (list && list->is_array() && !list->empty()) {
                // The entry names the server's site id, not the document-store id;
                // firestoreClientId translates it, as the pair was stored just above. Sites
                // without warnings get no entry, so an empty result means nothing was reported.
                ClientResolveWarning w{siteId, {}};
                // A warning that is not a text is kept as its JSON source instead of being
                // dropped: the number 7 becomes the text "7".
                for (const IdentityJson &text : *list)
                    w.warnings << (text.is_string() ? QString::fromStdString(text.get<std::string>())
                                                    : QString::fromStdString(text.dump()));
                warnings << w;
            }
        }
    }
    co_return warnings;
}

// Translates for sending, so a missing pair throws instead of passing the document-store id on to
// the server. RotaApiImportantDates::importantDateBody catches this very exception type, so
// changing it would change how dates are saved.
QString RotaApiService::brokerStaffId(const QString &employeeId) const
{
    const auto it = m_staffIdsByEmployee.constFind(employeeId);
    if (it == m_staffIdsByEmployee.cend())
        throw RotaApiStateError(u"No broker staff id resolved for Firestore employee \""_s + employeeId
                                + u"\" — call resolveStaffIds() with the current employee list before saving."_s);
    return it.value();
}

// Same rule as brokerStaffId, against the pairs that resolveClientIds stores.
QString RotaApiService::brokerClientId(const QString &clientId) const
{
    const auto it = m_siteIdsByClient.constFind(clientId);
    if (it == m_siteIdsByClient.cend())
        throw RotaApiStateError(u"No broker client id resolved for Firestore client \""_s + clientId
                                + u"\" — call resolveClientIds() with the current client list before saving."_s);
    return it.value();
}

// Translates for reading, so an unknown id is no error: it comes back unchanged. A result equal to
// the argument is how RotaApiImportantDates::importantDateFromJson notices that no pair exists.
QString RotaApiService::firestoreEmployeeId(const QString &staffId) const
{
    return m_employeesByStaffId.value(staffId, staffId);
}

QString RotaApiService::firestoreClientId(const QString &siteId) const
{
    return m_clientsBySiteId.value(siteId, siteId);
}

// Asks the server afresh and neither reads nor changes the stored pairs. The keys are the "id"
// values just as the server sends them, not passed through firestoreClientId. Rows without a text
// id or a site with a text id are skipped, and for a repeated id the last row wins.
QCoro::Task<QHash<QString, QString>> RotaApiService::getClientBranchIds()
{
    const IdentityJson answer = co_await client().get(u"/admin/clients"_s);
    QHash<QString, QString> out;
    for (const IdentityJson &row : rotaapi::asJsonArray(answer, u"clients"_s)) {
        if (!row.is_object())
            continue;
        const auto id = row.find("id");
        const auto site = row.find("site");
        if (id == row.end() || !id->is_string() || site == row.end() || !site->is_object())
            continue;
        const auto siteId = site->find("id");
        if (siteId == site->end() || !siteId->is_string())
            continue;
        out.insert(QString::fromStdString(id->get<std::string>()), QString::fromStdString(siteId->get<std::string>()));
    }
    co_return out;
}

// Works on a copy, so the caller's JSON keeps the server id. A value that is no object, or has no
// text "staff_id", is returned as it came.
RotaApiService::Json RotaApiService::withBridgedStaffId(const Json &object) const
{
    Json copy = object;
    if (copy.is_object()) {
        const auto it = copy.find("staff_id");
        if (it != copy.end() && it->is_string())
            *it = firestoreEmployeeId(QString::fromStdString(it->get<std::string>())).toStdString();
    }
    return copy;
}

// Returns a copy of the board in which the staff ids inside notifications are translated.
// Everything else, including keys outside the four buckets, is carried over unchanged.
RotaApiService::Json RotaApiService::bridgedBoard(const Json &board) const
{
    Json copy = board;
    if (!copy.is_object())
        return copy;
    // A bucket that is missing or no list is left as it is, so this step adds no keys to the
    // board.
    for (const char *bucket : {"overdue", "due_today", "due_this_week", "later"}) {
        const auto it = copy.find(bucket);
        if (it == copy.end() || !it->is_array())
            continue;
        Json items = Json::array();
        for (const Json &item : *it) {
            Json itemCopy = item;
            if (itemCopy.is_object()) {
                // Only the "staff_id" within the item's "notification" object is translated; one
                // directly on the item would stay a server id. Items without such an object are
                // still pushed, so the count and order of a bucket hold.
                const auto notification = itemCopy.find("notification");
                if (notification != itemCopy.end() && notification->is_object())
                    *notification = withBridgedStaffId(*notification);
            }
            items.push_back(std::move(itemCopy));
        }
        *it = std::move(items);
    }
    return copy;
}
