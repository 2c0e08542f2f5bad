/*
 * Answers the requests about an organisation's staff and clients: lists, id resolving, changes,
 * bulk deletes, link codes, messages, photos and the delivery log. A handler turns the request
 * into checked values, hands them to a PeopleStore together with the caller's organisation id, and
 * builds the JSON answer from what the store gives back. Bad input leaves as a thrown RotaRefusal
 * carrying the HTTP status, so the code after a check can rely on it. The two resolve handlers
 * read their whole list before the first write and match the store's ids to the rows by position.
 * A change of a staff member reads, merges, writes and reads again inside one transaction.
 */
#include "server/rota/people/people_routes.h"

#include "app/models/worker_checks/asc_wds_record.h"
#include "app/models/record_error.h"
#include "app/models/wire_json.h"
#include "server/core/crypto.h"
#include "server/core/multipart.h"
#include "server/core/token_signer.h"
#include "server/rota/rota_http.h"
#include "server/rota/rota_server.h"
#include "server/rota/organisation/organisation_store.h"
#include "server/rota/people/people_store.h"
#include "server/rota/people/person_references.h"
#include "server/rota/sites/site_routes.h"
#include "server/rota/record_store.h"
#include "server/rota/rota_store.h"
#include "server/rota/route_table.h"

#include <QDateTime>
#include <QMap>
#include <QSet>

#include <algorithm>
#include <functional>

#include <nlohmann/json.hpp>

#include <cmath>

namespace backend::rota {

namespace {

QString peopleNotFoundStaff()
{
    return QStringLiteral("Staff member not found.");
}

// A record's position in a request list, for refusals that must say which row was wrong.
[[noreturn]] void peopleRefuseRow(const char *list, qsizetype index, const QString &what)
{
    // The index counts from 0, so the third bad row of "employees" reads "employees[2]: ...". The
    // message goes in last, so a percent sign inside it is not taken for another place marker.
    throw RotaRefusal(400, QStringLiteral("%1[%2]: %3").arg(QString::fromLatin1(list)).arg(index).arg(what));
}

// Reads one member of a request list's row through the wire reader; a wrong type is refused naming
// the row and the key.
template<typename Read>
auto peopleRowRead(const char *list, qsizetype index, const char *key, const char *expected, Read &&read)
    -> decltype(read())
{
    // The reader reports a wrong type as RecordError, which is turned into a 400 here. Other
    // exceptions, among them a RotaRefusal, pass through unchanged.
    try {
        return read();
    } catch (const RecordError &) {
        peopleRefuseRow(
            list, index,
            QStringLiteral("\"%1\" must be %2.").arg(QString::fromLatin1(key), QString::fromLatin1(expected)));
    }
}

// The date is parsed and then written out again, so callers hold one uniform spelling. The
// comparison of start date and date of birth in resolveStaff works on these texts and depends on
// that.
std::optional<QString> peopleRowDate(const RotaJson &row, const char *list, qsizetype index, const char *key)
{
    const auto date = peopleRowRead(list, index, key, "a date (yyyy-MM-dd) or null",
                                    [&] { return wire::JsonReader(row).optDate(key); });
    return date ? std::optional<QString>(wire::formatDate(*date)) : std::nullopt;
}

// Texts of a row are bounded as record texts are.
constexpr qsizetype kPeopleRowTextMax = 2000;

// Used for the id reader below as well, so ids have the same length limit and the same text check
// as names and addresses.
std::optional<QString> peopleRowText(const RotaJson &row, const char *list, qsizetype index, const char *key)
{
    auto text = peopleRowRead(list, index, key, "a text or null", [&] { return wire::JsonReader(row).optString(key); });
    if (text) {
        // The size counts UTF-16 units, so a character outside the basic plane, such as an emoji,
        // counts as two. A text of exactly 2000 units passes.
        if (text->size() > kPeopleRowTextMax)
            peopleRefuseRow(list, index,
                            QStringLiteral("\"%1\" must be at most %2 characters.")
                                .arg(QString::fromLatin1(key))
                                .arg(kPeopleRowTextMax));
        if (const auto fault = bodyTextFault(key, *text))
            peopleRefuseRow(list, index, *fault);
    }
    return text;
}

// Checks the type but not the range. resolveClients judges the range itself, because there a bad
// number gives a warning and not a refusal.
std::optional<double> peopleRowNumber(const RotaJson &row, const char *list, qsizetype index, const char *key)
{
    return peopleRowRead(list, index, key, "a number or null", [&] { return wire::JsonReader(row).optNumber(key); });
}

// A row that is not an object ends up without an id and is refused here. Callers therefore read
// the id first: after this call the row is known to be an object, and the later reads and
// contains() calls may count on it.
QString peopleRowId(const RotaJson &row, const char *list, qsizetype index, const char *key)
{
    const auto id = row.is_object() ? peopleRowText(row, list, index, key) : std::nullopt;
    if (!id || id->isEmpty())
        peopleRefuseRow(list, index, QStringLiteral("\"%1\" must be a non-empty text.").arg(QString::fromLatin1(key)));
    return *id;
}

// The reference points into the body, so the body must outlive it. An empty list is accepted and
// leads to an empty answer.
const RotaJson &peopleRequireList(const RotaJson &body, const char *key)
{
    const auto it = body.find(key);
    if (it == body.end() || !it->is_array())
        throw RotaRefusal(400, QStringLiteral("\"%1\" must be a list.").arg(QString::fromLatin1(key)));
    return *it;
}

// What a key of the staff push may hold; the values read as record fields do.
const QMap<QString, FieldType> &peopleTermKinds()
{
    // Built once, on first use, and shared by later requests. It is also the list of allowed keys:
    // patchStaff refuses a key that is neither here nor one of the two it handles apart.
    static const QMap<QString, FieldType> kinds = [] {
        QMap<QString, FieldType> k{
            {QStringLiteral("contracted_hours"), FieldType::Number},
            {QStringLiteral("hourly_rate_pence"), FieldType::Integer},
            {QStringLiteral("overtime_threshold_hours"), FieldType::Number},
            {QStringLiteral("overtime_multiplier"), FieldType::Number},
            {QStringLiteral("overtime_rate_pence"), FieldType::Integer},
            {QStringLiteral("annual_leave_entitlement"), FieldType::Number},
            {QStringLiteral("is_general_team_leader"), FieldType::Flag},
            {QStringLiteral("place_of_service"), FieldType::Text},
            {QStringLiteral("worker_leave_type"), FieldType::Text},
            {QStringLiteral("whatsapp_notifications_enabled_by_admin"), FieldType::Flag},
            {QStringLiteral("has_whatsapp"), FieldType::Flag},
            {QStringLiteral("end_date"), FieldType::Date},
        };
        // The workforce keys come from AscWdsRecord, so a key added there becomes one that
        // patchStaff accepts. kindOf must have an answer for each key that keys() lists, because
        // its result is used without a check.
        for (const QString &key : AscWdsRecord::keys()) {
            // A new FieldKind needs its own case: without one its keys stay out of the map and
            // patchStaff answers them with "Unknown field".
            switch (*AscWdsRecord::kindOf(key)) {
            case AscWdsRecord::FieldKind::Text:
                k.insert(key, FieldType::Text);
                break;
            case AscWdsRecord::FieldKind::Year:
                k.insert(key, FieldType::Integer);
                break;
            case AscWdsRecord::FieldKind::YesNo:
                k.insert(key, FieldType::Flag);
                break;
            }
        }
        return k;
    }();
    return kinds;
}

// What a number of the staff push can hold: [least, most]; keys not here hold any number of their type.
std::pair<double, double> peopleTermBounds(const QString &key)
{
    // The ends of a range belong to it. The leave entitlement may be given in hours, and its upper
    // end is a leap year of them: 366 x 24 = 8784.
    static const QMap<QString, std::pair<double, double>> bounds{
        {QStringLiteral("contracted_hours"), {0, 168}},
        {QStringLiteral("hourly_rate_pence"), {0, 10'000'000}},
        {QStringLiteral("overtime_threshold_hours"), {0, 168}},
        {QStringLiteral("overtime_multiplier"), {0, 10}},
        {QStringLiteral("overtime_rate_pence"), {0, 10'000'000}},
        // days, or hours of a year
        {QStringLiteral("annual_leave_entitlement"), {0, 8784}},
    };
    if (const auto it = bounds.constFind(key); it != bounds.cend())
        return *it;
    // The table above is asked first, so the two pence amounts, which are integers too, keep their
    // own ranges. An integer term added without a row in that table would be held to 1900 to 9999.
    if (peopleTermKinds().value(key) == FieldType::Integer) // workforce data set years
        return {1900, 9999};
    // lowest() is the most negative double; min() would be the smallest positive one and would
    // shut out zero and negative numbers.
    return {std::numeric_limits<double>::lowest(), std::numeric_limits<double>::max()};
}

// The text of a one-time code people read out: letters and digits without 0/O and 1/I.
QString peopleMintLinkCode()
{
    static const char alphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    // sizeof counts the closing zero byte too: 24 letters, 8 digits and that byte make 33, less
    // one gives 32. If the alphabet changes to a length that does not divide 256, the remainder
    // below favours the first characters.
    constexpr int alphabetSize = sizeof(alphabet) - 1; // 32 divides 256: no bias
    QString code;
    // One character for each random byte, so a code has 8 characters. The cast matters where char
    // is signed: byte 0xFF would be -1 and index before the array, but as unsigned it is 255, and
    // 255 % 32 = 31 picks "9".
    for (const char b : crypto::randomBytes(8))
        code.append(QLatin1Char(alphabet[static_cast<unsigned char>(b) % alphabetSize]));
    return code;
}

// A refusal of the photo in the validation shape ({"detail": [{"loc", "msg", "type"}]}).
[[noreturn]] void peopleRefusePhoto(const char *message)
{
    // The refusal takes a whole JSON document here, not a text. The list under "detail" always
    // holds this one entry, since a photo is refused at its first fault.
    RotaJson item = RotaJson::object();
    item["loc"] = RotaJson::array({"body", "file"});
    item["msg"] = message;
    item["type"] = "value_error";
    throw RotaRefusal(422, RotaJson{{"detail", RotaJson::array({item})}});
}

} // namespace

// The table keeps pointers to this object, both in the plain routes and in the lambdas below, so
// the object must live as long as the table does.
void PeopleRoutes::addRoutes(RouteTable &routes)
{
    using Member = HttpResponse (PeopleRoutes::*)(const RotaCall &);
    using OfStaff = HttpResponse (PeopleRoutes::*)(const RotaCall &, const QString &);
    const auto plain = [&](const char *verb, const char *path, Member member) {
        routes.add(verb, QLatin1String(path), Access::Session, this, member);
    };
    // For routes about one person: the value from the path is handed to the method as its second
    // argument. The name in param must be the one between the braces of the path. Its pointer is
    // kept for later calls, so it has to be a string literal or something that lives as long.
    const auto ofOne = [&](const char *verb, const char *path, const char *param, OfStaff member) {
        routes.add(verb, QLatin1String(path), Access::Session,
                   [this, member, param](const RotaCall &call) { return (this->*member)(call, call.param(param)); });
    };
    plain("GET", "/admin/staff", &PeopleRoutes::listStaff);
    plain("POST", "/admin/staff/resolve", &PeopleRoutes::resolveStaff);
    plain("POST", "/admin/staff/bulk-delete", &PeopleRoutes::deleteStaff);
    plain("POST", "/admin/staff/bulk-send-connect-instructions", &PeopleRoutes::bulkSendConnectInstructions);
    ofOne("PATCH", "/admin/staff/{staffId}", "staffId", &PeopleRoutes::patchStaff);
    ofOne("POST", "/admin/staff/{staffId}/link-code", "staffId", &PeopleRoutes::issueLinkCode);
    ofOne("POST", "/admin/staff/{staffId}/link-code/whatsapp", "staffId", &PeopleRoutes::inviteOnWhatsApp);
    ofOne("POST", "/admin/staff/{staffId}/send-connect-instructions", "staffId",
          &PeopleRoutes::sendConnectInstructions);
    ofOne("POST", "/admin/staff/{staffId}/photo", "staffId", &PeopleRoutes::uploadPhoto);
    ofOne("GET", "/admin/staff/{staffId}/photo/file", "staffId", &PeopleRoutes::photoFile);
    plain("GET", "/admin/whatsapp/delivery-log", &PeopleRoutes::deliveryLog);
    plain("GET", "/admin/clients", &PeopleRoutes::listClients);
    plain("POST", "/admin/clients/resolve", &PeopleRoutes::resolveClients);
    plain("POST", "/admin/clients/bulk-delete", &PeopleRoutes::deleteClients);
    // clientSiteId is the client's own id, which resolveClients gives out as "site_id" and
    // deleteClients takes in "site_ids". The "site_id" inside the body of this PATCH is something
    // else: the id of a branch.
    ofOne("PATCH", "/admin/clients/{clientSiteId}", "clientSiteId", &PeopleRoutes::patchClient);
}

// --- staff ---------------------------------------------------------------------------------------

PeopleStore PeopleRoutes::people()
{
    // A new store object over the server's database. patchStaff opens its transaction on that same
    // database, which is how the store's statements come to run inside it.
    return PeopleStore(m_server.store().database());
}

HttpResponse PeopleRoutes::listStaff(const RotaCall &call)
{
    return HttpResponse::json(200, people().listStaff(call.caller.orgUid));
}

namespace {

// The keys a row of a staff resolve may hold.
const QSet<QString> &peopleStaffRowKeys()
{
    // email, phone and address are allowed in any push but are read only when
    // authoritative_profile is true; otherwise they are passed over, without even a check of their
    // type.
    static const QSet<QString> keys = {QStringLiteral("firestore_employee_id"),
                                       QStringLiteral("full_name"),
                                       QStringLiteral("username"),
                                       QStringLiteral("employment_type"),
                                       QStringLiteral("start_date"),
                                       QStringLiteral("date_of_birth"),
                                       QStringLiteral("email"),
                                       QStringLiteral("phone"),
                                       QStringLiteral("address")};
    return keys;
}

} // namespace

// Works in two passes: the first turns the rows into StaffResolveRow values or refuses the
// request, the second pairs them with the ids the store found or made.
HttpResponse PeopleRoutes::resolveStaff(const RotaCall &call)
{
    const RotaJson body = jsonObjectBody(call.request);
    refuseUnknownKeys(body, {"authoritative_profile", "employees"});
    // A push that leaves the flag out counts as not authoritative, which skips both the date
    // comparison and the contact fields below.
    const bool authoritative = optFlag(body, "authoritative_profile").value_or(false);
    const RotaJson &employees = peopleRequireList(body, "employees");

    // Every row is checked before anything is written, so a bad row changes nothing.
    QList<StaffResolveRow> rows;
    for (qsizetype i = 0; i < qsizetype(employees.size()); ++i) {
        const RotaJson &e = employees[i];
        StaffResolveRow row;
        if (e.is_object())
            for (auto it = e.begin(); it != e.end(); ++it)
                if (!peopleStaffRowKeys().contains(QString::fromStdString(it.key())))
                    peopleRefuseRow(
                        "employees", i,
                        QStringLiteral("Unknown field \"%1\".").arg(QString::fromStdString(it.key()).left(100)));
        // A row that is no object slipped past the key check above and is stopped here.
        row.firestoreId = peopleRowId(e, "employees", i, "firestore_employee_id");
        // The name has to be there, but an empty text passes: the test is for a missing value, not
        // for its length.
        const auto name = peopleRowText(e, "employees", i, "full_name");
        if (!name)
            peopleRefuseRow("employees", i, QStringLiteral("\"full_name\" must be a text."));
        row.fullName = *name;
        row.username = peopleRowText(e, "employees", i, "username");
        row.employmentType = peopleRowText(e, "employees", i, "employment_type");
        row.startDate = peopleRowDate(e, "employees", i, "start_date");
        row.dateOfBirth = peopleRowDate(e, "employees", i, "date_of_birth");
        // A profile saved from the staff record must make sense; older rows that only travel with the
        // roster are taken as they are, so one of them never stops every screen from resolving its staff.
        // The dates are "yyyy-MM-dd", so their texts compare as the dates do.
        if (authoritative && row.startDate && row.dateOfBirth && *row.startDate < *row.dateOfBirth)
            peopleRefuseRow("employees", i,
                            QStringLiteral("The start date %1 is before the date of birth %2.")
                                .arg(*row.startDate, *row.dateOfBirth));
        if (authoritative) {
            // Each pair ties a key to the member of row that it fills. A key that was not sent
            // leaves its member untouched, so the store is not handed a value nobody gave.
            for (const auto &[key, target] :
                 {std::pair{"email", &row.email}, std::pair{"phone", &row.phone}, std::pair{"address", &row.address}})
                if (e.contains(key))
                    *target = peopleRowText(e, "employees", i, key);
        }
        rows << row;
    }

    // One pair for each row, in the order of the rows: first the staff id, second the site. The
    // loop below relies on this, as it looks up both lists with the same index.
    const auto ids = people().resolveStaff(call.caller.orgUid, rows);
    RotaJson resolved = RotaJson::array();
    for (qsizetype i = 0; i < rows.size(); ++i) {
        RotaJson out = RotaJson::object();
        out["firestore_employee_id"] = rows[i].firestoreId.toStdString();
        out["staff_id"] = ids[i].first.toStdString();
        out["full_name"] = rows[i].fullName.toStdString();
        out["site"] = jsonSite(ids[i].second);
        resolved.push_back(std::move(out));
    }
    return HttpResponse::json(200, RotaJson{{"resolved", resolved}});
}

// A partial change: keys that are not sent keep their stored value. site_id and rtw_contract_basis
// go to the store as arguments of their own, and the other keys are merged into the terms
// document.
HttpResponse PeopleRoutes::patchStaff(const RotaCall &call, const QString &staffId)
{
    const RotaJson body = jsonObjectBody(call.request);
    PeopleStore store = people();
    const QString &org = call.caller.orgUid;
    // Two layers of optional: the outer one says whether the key was sent, the inner one whether
    // it held a text or null. So {"site_id": null} skips the branch checks below and still reaches
    // updateStaff as a change, while a body without the key asks for none.
    const auto siteId = nullableText(body, "site_id");
    const auto basis = nullableText(body, "rtw_contract_basis");
    // Filled inside the transaction and read after it. A refusal leaves by exception, so the line
    // that reads it is reached only once it has a value.
    std::optional<RotaJson> answer;
    // The terms are read, changed and written back, and the record read for the answer, in one write
    // transaction: two changes of one member's terms at once both stay, and the answer is what was written.
    m_server.store().database().transaction([&] {
        // The refusals in this block are all thrown before updateStaff, so a refused request has
        // written nothing, even if some of its terms were already merged into the copy.
        const auto stored = store.staffTerms(org, staffId);
        if (!stored)
            throw RotaRefusal(404, peopleNotFoundStaff());
        RotaJson terms = *stored;
        for (auto it = body.begin(); it != body.end(); ++it) {
            const QString key = QString::fromStdString(it.key());
            if (key == QLatin1String("site_id") || key == QLatin1String("rtw_contract_basis"))
                continue;
            const auto kind = peopleTermKinds().constFind(key);
            if (kind == peopleTermKinds().cend())
                throw RotaRefusal(400, QStringLiteral("Unknown field \"%1\".").arg(key));
            // Null removes the term. With {"contracted_hours": 37.5, "has_whatsapp": true} stored,
            // the body {"contracted_hours": null, "end_date": "2030-01-31"} leaves has_whatsapp
            // and end_date. The kind was looked up before this, so an unknown key is refused even
            // when its value is null.
            if (it.value().is_null()) {
                terms.erase(it.key());
                continue;
            }
            const auto [least, most] = peopleTermBounds(key);
            // The field borrows the key's characters from the body, which stays unchanged during
            // the loop, so the pointer holds for the read on the next line.
            const RecordField field{.key = it.key().c_str(), .type = *kind, .least = least, .most = most};
            terms[it.key()] = readRecordField(field, body);
        }
        if (siteId && *siteId && (*siteId)->isEmpty())
            throw RotaRefusal(400, QStringLiteral("\"site_id\" must be a site id or null."));
        // A branch must be one of the caller's own sites.
        if (siteId && *siteId && !RecordStore(m_server.store().database(), siteKind()).get(org, **siteId))
            throw RotaRefusal(404, QString::fromLatin1(siteKind().notFound));
        // The merged document is written as a whole, which is why it had to start from the stored
        // terms and not from the body.
        store.updateStaff(org, staffId, siteId, basis, terms);
        answer = store.staff(org, staffId);
    });
    return HttpResponse::json(200, *answer);
}

namespace {

// The answer of a bulk delete: per id "deleted", "blocked" (with what refers to it) or "not_found" with
// its name, and the counts.
HttpResponse peopleBulkDeleteAnswer(const QList<BulkDeleteOutcome> &outcomes, const char *idKey, const char *nameKey)
{
    RotaJson results = RotaJson::array();
    qint64 deleted = 0, blocked = 0, notFound = 0;
    // An outcome with blockedBy is blocked whether or not it has a name. Without it the name
    // decides: present means the person was found and deleted, absent means the id matched nobody.
    // One of each gives the counts 1, 1 and 1, and the counts add up to the number of results.
    for (const BulkDeleteOutcome &outcome : outcomes) {
        RotaJson item = RotaJson::object();
        item[idKey] = outcome.id.toStdString();
        item[nameKey] = outcome.name ? RotaJson(outcome.name->toStdString()) : RotaJson();
        if (outcome.blockedBy) {
            item["status"] = "blocked";
            item["error"] = personBlockedError(*outcome.blockedBy).toStdString();
            ++blocked;
        } else {
            item["status"] = outcome.name ? "deleted" : "not_found";
            item["error"] = nullptr;
            // The choice yields the variable itself and not a copy, so the increment lands in the
            // right counter.
            ++(outcome.name ? deleted : notFound);
        }
        results.push_back(std::move(item));
    }
    RotaJson out = RotaJson::object();
    out["results"] = std::move(results);
    out["deleted_count"] = deleted;
    out["blocked_count"] = blocked;
    out["not_found_count"] = notFound;
    return HttpResponse::json(200, out);
}

} // namespace

HttpResponse PeopleRoutes::deleteStaff(const RotaCall &call)
{
    const RotaJson body = jsonObjectBody(call.request);
    refuseUnknownKeys(body, {"staff_ids"});
    const QStringList ids = requireTextList(body, "staff_ids");
    const QString &org = call.caller.orgUid;
    // Lets the store ask what still refers to a person without knowing the server or the other
    // records. It holds the organisation id by reference, so it must not be kept beyond this
    // request.
    const ReferencedBy referencedBy = [&](const QString &id) {
        return personReferencedBy(m_server, PersonKind::Staff, org, id);
    };
    return peopleBulkDeleteAnswer(people().deleteStaff(org, ids, referencedBy), "staff_id", "full_name");
}

// The plain code exists in this answer and cannot be worked out from the stored hash, so a lost
// code means issuing a new one.
HttpResponse PeopleRoutes::issueLinkCode(const RotaCall &call, const QString &staffId)
{
    PeopleStore store = people();
    if (!store.contact(call.caller.orgUid, staffId))
        throw RotaRefusal(404, peopleNotFoundStaff());
    // Minted after the staff check, so a request for an unknown person stores nothing. Whoever
    // later compares a typed code must hash the same upper-case text in UTF-8, or the hashes
    // differ.
    const QString code = peopleMintLinkCode();
    const QString expires = rotaNow().addSecs(linkCodeLifetimeSeconds).toString(Qt::ISODateWithMs);
    // Only the code's hash is kept: whoever reads the file cannot link a phone with it.
    store.setLinkCode(call.caller.orgUid, staffId, QString::fromLatin1(crypto::sha256(code.toUtf8()).toHex()), expires);
    RotaJson out = RotaJson::object();
    out["staff_id"] = staffId.toStdString();
    out["link_code"] = code.toStdString();
    out["expires_at"] = expires.toStdString();
    return HttpResponse::json(200, out);
}

namespace {

// Records one message that was asked for and could not go out from this server.
void peopleRecordUnsent(PeopleStore &store, const RotaCall &call, const QString &staffId, const QString &staffName,
                        const char *channel, const char *event, const QString &detail)
{
    // The last value is the staff id of the caller who asked for the message; staffId and
    // staffName are those of the person it was meant for.
    store.recordUnsent(call.caller.orgUid, OutboxEntry{staffId, staffName, QString::fromLatin1(channel),
                                                       QString::fromLatin1(event), detail, call.caller.staffId});
}

QString peopleNoEmailTransport()
{
    return QStringLiteral("Email is not set up on this server, so nothing was sent.");
}

} // namespace

// Ends in a refusal on every path: 404 for an unknown person, otherwise 503.
HttpResponse PeopleRoutes::inviteOnWhatsApp(const RotaCall &call, const QString &staffId)
{
    PeopleStore store = people();
    const auto contact = store.contact(call.caller.orgUid, staffId);
    if (!contact)
        throw RotaRefusal(404, peopleNotFoundStaff());
    // Recorded before the throw, since nothing after it would run. The record is written even
    // though the caller gets an error.
    peopleRecordUnsent(store, call, staffId, contact->fullName, "whatsapp", "link_code_invite",
                       QStringLiteral("WhatsApp messaging is not set up on this server."));
    throw RotaRefusal(503,
                      QStringLiteral("WhatsApp messaging is not set up on this server, so no invitation was sent."));
}

// Checks in this order: 404 for an unknown person, 422 without an email address, then 503. Only
// the last case leaves a record, because only there was a message held back by the server.
HttpResponse PeopleRoutes::sendConnectInstructions(const RotaCall &call, const QString &staffId)
{
    PeopleStore store = people();
    const auto contact = store.contact(call.caller.orgUid, staffId);
    if (!contact)
        throw RotaRefusal(404, peopleNotFoundStaff());
    if (!contact->email)
        throw RotaRefusal(422, QStringLiteral("This staff member has no email address."));
    peopleRecordUnsent(store, call, staffId, contact->fullName, "email", "connect_instructions",
                       peopleNoEmailTransport());
    throw RotaRefusal(503,
                      QStringLiteral("Email is not set up on this server, so the connect instructions were not sent."));
}

// Unlike the request for one person, this answers 200 and reports each person's result in the
// list, so one unknown id does not stop the rest.
HttpResponse PeopleRoutes::bulkSendConnectInstructions(const RotaCall &call)
{
    const RotaJson body = jsonObjectBody(call.request);
    const QStringList ids = requireTextList(body, "staff_ids");
    // The app sends its ids in groups of this size; a larger list is refused before anything is recorded.
    constexpr qsizetype maxIdsPerRequest = 10;
    if (ids.size() > maxIdsPerRequest)
        throw RotaRefusal(
            422, QStringLiteral("At most %1 staff can be sent connect instructions at once.").arg(maxIdsPerRequest));
    optFlag(body, "skip_already_linked"); // checked; no phone links to this server, so nobody is linked yet
    PeopleStore store = people();
    RotaJson results = RotaJson::array();
    qint64 skipped = 0, notFound = 0, failed = 0;
    // The three branches set the same keys, so the app can read each item alike. Three ids, of
    // which one is unknown, one has no email and one has an address, give not_found 1, skipped 1
    // and failed 1, and one new record.
    for (const QString &id : ids) {
        RotaJson item = RotaJson::object();
        item["staff_id"] = id.toStdString();
        const auto contact = store.contact(call.caller.orgUid, id);
        if (!contact) {
            item["status"] = "not_found";
            item["full_name"] = nullptr;
            item["email"] = nullptr;
            item["error"] = nullptr;
            ++notFound;
        } else if (!contact->email) {
            item["status"] = "skipped_no_email";
            item["full_name"] = contact->fullName.toStdString();
            item["email"] = nullptr;
            item["error"] = nullptr;
            ++skipped;
        } else {
            peopleRecordUnsent(store, call, id, contact->fullName, "email", "connect_instructions",
                               peopleNoEmailTransport());
            item["status"] = "failed";
            item["full_name"] = contact->fullName.toStdString();
            item["email"] = contact->email->toStdString();
            item["error"] = peopleNoEmailTransport().toStdString();
            ++failed;
        }
        results.push_back(std::move(item));
    }
    RotaJson out = RotaJson::object();
    out["results"] = std::move(results);
    // A fixed zero, as no branch above sends anything; the same goes for already_linked_count
    // below. The other counts add up to the number of ids handled.
    out["sent_count"] = 0;
    out["skipped_count"] = skipped;
    out["not_found_count"] = notFound;
    out["failed_count"] = failed;
    out["already_linked_count"] = 0;
    return HttpResponse::json(200, out);
}

// Checks run from the person to the form, the part, its declared type and its bytes, and the store
// is reached only when they have passed. What is wrong with the person gives 404, what is wrong
// with the photo gives 422.
HttpResponse PeopleRoutes::uploadPhoto(const RotaCall &call, const QString &staffId)
{
    PeopleStore store = people();
    if (!store.contact(call.caller.orgUid, staffId))
        throw RotaRefusal(404, peopleNotFoundStaff());
    const Multipart form = readMultipart(call.request.header("Content-Type"), call.request.body, "form-data");
    if (form.fault == MultipartFault::TooManyParts)
        peopleRefusePhoto("The upload holds too many parts.");
    // One file part named "file" (a plain field of that name is not a file).
    const MultipartPart *upload = nullptr;
    // The pointer found here leads into form.parts, so the form must stay alive and unchanged
    // until the photo is saved. A second part named "file" is refused even when the first was a
    // plain field.
    for (const MultipartPart &part : form.parts) {
        if (part.name != "file")
            continue;
        if (upload)
            peopleRefusePhoto("Upload one photo at a time.");
        upload = &part;
    }
    if (!upload || !upload->fileName)
        peopleRefusePhoto("A photo file is required.");
    // Lower case first, so "Image/PNG" is accepted. The whole value is compared, and this
    // lower-case form is what gets stored.
    const QByteArray type = upload->contentType.toLower();
    if (type != "image/jpeg" && type != "image/png")
        peopleRefusePhoto("The photo must be a JPEG or PNG image.");
    // The bytes must be the picture the part says they are.
    if (!upload->bytes.isEmpty()
        && !upload->bytes.startsWith(type == "image/png" ? QByteArrayView("\x89PNG\r\n\x1A\n")
                                                         : QByteArrayView("\xFF\xD8\xFF")))
        peopleRefusePhoto("The photo's content is not the JPEG or PNG image its part declares.");
    // The signature test above lets an empty file through on purpose of its first condition, so
    // that it is refused here with a message of its own.
    if (upload->bytes.isEmpty())
        peopleRefusePhoto("The photo file is empty.");
    // The size in the message is written out by hand, so it has to be changed together with
    // maxPhotoBytes.
    if (upload->bytes.size() > maxPhotoBytes)
        peopleRefusePhoto("The photo must be at most 5 MB.");
    store.savePhoto(call.caller.orgUid, staffId, StaffPhoto{type, upload->bytes});
    RotaJson out = RotaJson::object();
    out["staff_id"] = staffId.toStdString();
    out["content_type"] = type.toStdString();
    out["size"] = upload->bytes.size();
    return HttpResponse::json(200, out);
}

// The staff member is not looked up apart: whenever the store has no photo to give, the answer is
// this one 404. The content type sent is the one stored with the bytes.
HttpResponse PeopleRoutes::photoFile(const RotaCall &call, const QString &staffId)
{
    const auto photo = people().photo(call.caller.orgUid, staffId);
    if (!photo)
        throw RotaRefusal(404, QStringLiteral("This staff member has no photo."));
    return HttpResponse::bytes(200, photo->contentType, photo->bytes);
}

HttpResponse PeopleRoutes::deliveryLog(const RotaCall &call)
{
    const qint64 windowDays = queryWhole(call.request, "window_days", 1, 3650, 60);
    // The start of the window, counted back from now: 60 days give the moment 60 x 24 hours ago,
    // as a text with milliseconds.
    const QString since = rotaNow().addDays(-windowDays).toString(Qt::ISODateWithMs);
    RotaJson entries = people().whatsAppLog(call.caller.orgUid, since);
    RotaJson totals = RotaJson::object();
    for (const RotaJson &e : entries) {
        // Each entry must hold a text under "outcome": the read goes through a const reference, so
        // it cannot add a missing key, and a value of another type throws.
        const std::string outcome = e["outcome"];
        // A first sighting starts from 0, so the outcomes a, b, a give {"a": 2, "b": 1}. An
        // outcome that no entry has is missing from the totals, not zero.
        totals[outcome] = totals.value(outcome, qint64(0)) + 1;
    }
    RotaJson out = RotaJson::object();
    out["window_days"] = windowDays;
    out["totals"] = std::move(totals);
    // Moved last, after the loop above has counted the entries.
    out["entries"] = std::move(entries);
    return HttpResponse::json(200, out);
}

// --- clients -------------------------------------------------------------------------------------

HttpResponse PeopleRoutes::listClients(const RotaCall &call)
{
    return HttpResponse::json(200, people().listClients(call.caller.orgUid));
}

// Wrong types, missing ids and missing names refuse the whole request, but a position out of range
// is merely dropped with a warning, so the client is still resolved.
HttpResponse PeopleRoutes::resolveClients(const RotaCall &call)
{
    const RotaJson body = jsonObjectBody(call.request);
    const RotaJson &clients = peopleRequireList(body, "clients");
    // Carries the warnings next to the values the store needs, so they stay with their row until
    // the answer is built.
    struct Row : ClientResolveRow
    {
        QStringList warnings;
    };
    QList<Row> rows;
    for (qsizetype i = 0; i < qsizetype(clients.size()); ++i) {
        const RotaJson &c = clients[i];
        Row row;
        row.firestoreId = peopleRowId(c, "clients", i, "firestore_client_id");
        const auto name = peopleRowText(c, "clients", i, "name");
        if (!name)
            peopleRefuseRow("clients", i, QStringLiteral("\"name\" must be a text."));
        row.name = *name;
        // True as soon as one of the keys is present, even with null, and it stays true when the
        // values are dropped below. It tells a row that spoke of a check-in position from one that
        // did not.
        row.withGeofence = c.contains("latitude") || c.contains("longitude") || c.contains("geofence_radius_meters");
        if (row.withGeofence) {
            const auto number = [&](const char *key) { return peopleRowNumber(c, "clients", i, key); };
            row.latitude = number("latitude");
            row.longitude = number("longitude");
            row.radius = number("geofence_radius_meters");
            // What cannot be a check-in position is not kept, and the answer says so.
            if (row.latitude && (!std::isfinite(*row.latitude) || std::abs(*row.latitude) > 90.0)) {
                row.warnings << QStringLiteral(
                    "latitude must be between -90 and 90; the check-in position was not saved");
                // Half a position is of no use, so both values go. This also keeps the later tests
                // quiet: latitude 95 with longitude 10 is cleared here, the longitude test finds
                // nothing, the pair test sees both empty, and the row has one warning. Exactly 90
                // or -90 is kept.
                row.latitude.reset();
                row.longitude.reset();
            }
            if (row.longitude && (!std::isfinite(*row.longitude) || std::abs(*row.longitude) > 180.0)) {
                row.warnings << QStringLiteral(
                    "longitude must be between -180 and 180; the check-in position was not saved");
                row.latitude.reset();
                row.longitude.reset();
            }
            // Reached with one value only when the other was not given, since the range tests
            // clear both. Latitude 51.5 without a longitude ends here.
            if (row.latitude.has_value() != row.longitude.has_value()) {
                row.warnings << QStringLiteral(
                    "a check-in position needs both latitude and longitude; it was not saved");
                row.latitude.reset();
                row.longitude.reset();
            }
            // Judged apart from the position: a radius of 0 is dropped while a good latitude and
            // longitude stay, and a good radius stays when the position is dropped.
            if (row.radius && (!std::isfinite(*row.radius) || *row.radius <= 0.0)) {
                row.warnings << QStringLiteral(
                    "geofence_radius_meters must be above 0; the check-in radius was not saved");
                row.radius.reset();
            }
        }
        rows << row;
    }

    // Comes after the rows are read, so a refused request does not make a site. It changes nothing
    // for an organisation that already has one.
    OrganisationStore(m_server.store().database()).ensureDefaultSite(call.caller.orgUid);
    // Copies just the ClientResolveRow part of each row, leaving the warnings behind. The ids must
    // come back one for each row and in the same order, because the loop below matches them by
    // index.
    const QStringList ids =
        people().resolveClients(call.caller.orgUid, QList<ClientResolveRow>(rows.cbegin(), rows.cend()));
    RotaJson resolved = RotaJson::array();
    for (qsizetype i = 0; i < rows.size(); ++i) {
        RotaJson out = RotaJson::object();
        out["firestore_client_id"] = rows[i].firestoreId.toStdString();
        out["site_id"] = ids[i].toStdString();
        out["name"] = rows[i].name.toStdString();
        out["warnings"] = wire::stringArray(rows[i].warnings);
        resolved.push_back(std::move(out));
    }
    return HttpResponse::json(200, RotaJson{{"resolved", resolved}});
}

// The client, the keys, the branch and the team leader are checked before the single write, so a
// refusal leaves the client as it was.
HttpResponse PeopleRoutes::patchClient(const RotaCall &call, const QString &clientId)
{
    const RotaJson body = jsonObjectBody(call.request);
    PeopleStore store = people();
    const QString &org = call.caller.orgUid;
    if (!store.client(org, clientId))
        throw RotaRefusal(404, QStringLiteral("Client not found."));
    for (auto it = body.begin(); it != body.end(); ++it)
        if (it.key() != "site_id" && it.key() != "team_leader_staff_id")
            throw RotaRefusal(400, QStringLiteral("Unknown field \"%1\".").arg(QString::fromStdString(it.key())));
    // Read as in patchStaff: not sent, sent as null and sent as a text are three different cases,
    // and just the last is checked for existence.
    const auto siteId = nullableText(body, "site_id");
    const auto leader = nullableText(body, "team_leader_staff_id");
    if (siteId && *siteId && (*siteId)->isEmpty())
        throw RotaRefusal(400, QStringLiteral("\"site_id\" must be a site id or null."));
    if (siteId && *siteId && !RecordStore(m_server.store().database(), siteKind()).get(org, **siteId))
        throw RotaRefusal(404, QString::fromLatin1(siteKind().notFound));
    // The lookup is bound to the caller's organisation, so the id of someone else's staff member
    // gets the same 404 as an unknown one.
    if (leader && *leader && !store.contact(org, **leader))
        throw RotaRefusal(404, QStringLiteral("Team leader not found."));
    store.updateClient(org, clientId, siteId, leader);
    // Read again after the write, so the answer shows the stored record and not an echo of the
    // request.
    return HttpResponse::json(200, *store.client(org, clientId));
}

HttpResponse PeopleRoutes::deleteClients(const RotaCall &call)
{
    const RotaJson body = jsonObjectBody(call.request);
    refuseUnknownKeys(body, {"site_ids"});
    const QStringList ids = requireTextList(body, "site_ids");
    const QString &org = call.caller.orgUid;
    // The same check as for staff, but asked for the client kind, whose references differ. The ids
    // under "site_ids" are the clients' own.
    const ReferencedBy referencedBy = [&](const QString &id) {
        return personReferencedBy(m_server, PersonKind::Client, org, id);
    };
    return peopleBulkDeleteAnswer(people().deleteClients(org, ids, referencedBy), "site_id", "name");
}

} // namespace backend::rota
