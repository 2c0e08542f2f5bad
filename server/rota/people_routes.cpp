/*
 * Serves the office's staff and client records: listing, matching them to the caller's documents,
 * patching, deleting, photos, link codes and the log of messages. Handlers check the request first
 * and write afterwards in a transaction, and they refuse by throwing RotaRefusal. Rows are looked
 * up under the caller's organisation before a change addresses them by id alone. Free-form
 * employment terms sit in one JSON column that patchStaff edits key by key and the staff JSON
 * spreads out flat. Messages that cannot be sent are recorded in the outbox, which the delivery
 * log reads back.
 */
#include "server/rota/people_routes.h"

#include "app/models/asc_wds_record.h"
#include "app/models/wire_json.h"
#include "server/core/crypto.h"
#include "server/core/token_signer.h"
#include "server/rota/rota_http.h"
#include "server/rota/rota_server.h"
#include "server/rota/rota_store.h"
#include "server/rota/route_table.h"

#include <QDateTime>
#include <QMap>
#include <QSqlQuery>

#include <functional>

#include <nlohmann/json.hpp>

#include <cmath>

namespace backend::rota {

namespace {

// The order matters: peopleStaffJson reads these columns by position, from 0 for id to 12 for
// terms. A new column belongs at the end, with its index added there.
const char *const kPeopleStaffColumns =
    "id, firestore_employee_id, full_name, username, employment_type, start_date, date_of_birth, email, phone, "
    "address, site_id, rtw_contract_basis, terms";

// None becomes a null of text type, which is bound as SQL NULL rather than as an empty text.
QVariant peopleValue(const std::optional<QString> &text)
{
    return text ? QVariant(*text) : QVariant(QMetaType::fromType<QString>());
}

// The way back from peopleValue: SQL NULL gives none, while an empty text stays an empty text.
std::optional<QString> peopleOptional(const QVariant &value)
{
    return value.isNull() ? std::nullopt : std::optional<QString>(value.toString());
}

QString peopleNotFoundStaff()
{
    return QStringLiteral("Staff member not found.");
}

// One server staff record as the lists and the pushes answer it; the employment terms follow flat.
RotaJson peopleStaffJson(const QSqlQuery &q)
{
    // The query must have selected kPeopleStaffColumns and stand on a row.
    RotaJson out = RotaJson::object();
    out["id"] = q.value(0).toString().toStdString();
    out["firestore_employee_id"] = q.value(1).toString().toStdString();
    out["full_name"] = q.value(2).toString().toStdString();
    out["username"] = jsonText(peopleOptional(q.value(3)));
    out["employment_type"] = jsonText(peopleOptional(q.value(4)));
    out["start_date"] = jsonText(peopleOptional(q.value(5)));
    out["date_of_birth"] = jsonText(peopleOptional(q.value(6)));
    out["email"] = jsonText(peopleOptional(q.value(7)));
    out["phone"] = jsonText(peopleOptional(q.value(8)));
    out["address"] = jsonText(peopleOptional(q.value(9)));
    // A NULL site reaches jsonSite as an empty text.
    out["site"] = jsonSite(q.value(10).toString());
    out["rtw_contract_basis"] = jsonText(peopleOptional(q.value(11)));
    const QByteArray terms = q.value(12).toByteArray();
    // Parsed with exceptions turned off: an empty or broken text gives a discarded value, which is
    // not an object, and the record is answered without terms.
    const RotaJson stored = RotaJson::parse(terms.constData(), terms.constData() + terms.size(), nullptr, false);
    // Terms are copied last, so a stored key with the name of a column above would replace that
    // column's value.
    if (stored.is_object())
        for (auto it = stored.begin(); it != stored.end(); ++it)
            out[it.key()] = it.value();
    return out;
}

// Reads by position in the order of kPeopleClientColumns, from 0 for id to 7 for the team leader.
RotaJson peopleClientJson(const QSqlQuery &q)
{
    RotaJson out = RotaJson::object();
    out["id"] = q.value(0).toString().toStdString();
    out["firestore_client_id"] = q.value(1).toString().toStdString();
    out["name"] = q.value(2).toString().toStdString();
    // NULL is kept apart from 0, since 0 is a real latitude and would place the client on the
    // equator.
    out["latitude"] = q.value(3).isNull() ? RotaJson() : RotaJson(q.value(3).toDouble());
    out["longitude"] = q.value(4).isNull() ? RotaJson() : RotaJson(q.value(4).toDouble());
    out["geofence_radius_meters"] = q.value(5).isNull() ? RotaJson() : RotaJson(q.value(5).toDouble());
    out["site"] = jsonSite(q.value(6).toString());
    out["team_leader_staff_id"] = jsonText(peopleOptional(q.value(7)));
    return out;
}

// Tied to the indexes in peopleClientJson: moving a name here without changing them there would
// put values under the wrong keys.
const char *const kPeopleClientColumns =
    "id, firestore_client_id, name, latitude, longitude, geofence_radius_meters, site_id, team_leader_staff_id";

// A record's position in a request list, for refusals that must say which row was wrong.
[[noreturn]] void peopleRefuseRow(const char *list, qsizetype index, const QString &what)
{
    throw RotaRefusal(400, QStringLiteral("%1[%2]: %3").arg(QString::fromLatin1(list)).arg(index).arg(what));
}

// A missing key and a null both give none. A date is parsed and written out again, so what gets
// stored is in formatDate's form whatever parseIsoDate let through.
std::optional<QString> peopleRowDate(const RotaJson &row, const char *list, qsizetype index, const char *key)
{
    const auto it = row.find(key);
    if (it == row.end() || it->is_null())
        return std::nullopt;
    if (!it->is_string() || !wire::parseIsoDate(QString::fromStdString(it->get<std::string>())))
        peopleRefuseRow(list, index, QStringLiteral("\"%1\" must be a date (yyyy-MM-dd) or null.").arg(QString::fromLatin1(key)));
    return wire::formatDate(*wire::parseIsoDate(QString::fromStdString(it->get<std::string>())));
}

// A missing key and a null both give none, so a caller that must tell them apart has to test for
// the key first, as resolveStaff does for contact details.
std::optional<QString> peopleRowText(const RotaJson &row, const char *list, qsizetype index, const char *key)
{
    const auto it = row.find(key);
    if (it == row.end() || it->is_null())
        return std::nullopt;
    if (!it->is_string())
        peopleRefuseRow(list, index, QStringLiteral("\"%1\" must be a text or null.").arg(QString::fromLatin1(key)));
    return QString::fromStdString(it->get<std::string>());
}

QString peopleRowId(const RotaJson &row, const char *list, qsizetype index, const char *key)
{
    // A row that is not an object is treated as one without the id and refused with the same
    // message. peopleRefuseRow does not return, so the dereference below has a value.
    const auto id = row.is_object() ? peopleRowText(row, list, index, key) : std::nullopt;
    if (!id || id->isEmpty())
        peopleRefuseRow(list, index, QStringLiteral("\"%1\" must be a non-empty text.").arg(QString::fromLatin1(key)));
    return *id;
}

// The result refers into `body`, so the caller has to keep the body alive while it walks the list.
const RotaJson &peopleRequireList(const RotaJson &body, const char *key)
{
    const auto it = body.find(key);
    if (it == body.end() || !it->is_array())
        throw RotaRefusal(400, QStringLiteral("\"%1\" must be a list.").arg(QString::fromLatin1(key)));
    return *it;
}

// What a key of the staff push may hold.
enum class PeopleTermKind { Number, Integer, Flag, Text, Date };

// The keys patchStaff accepts into the terms, with the kind of value each may hold. Built once. A
// key missing from this map is refused as unknown, so a new term has to be added here.
const QMap<QString, PeopleTermKind> &peopleTermKinds()
{
    static const QMap<QString, PeopleTermKind> kinds = [] {
        QMap<QString, PeopleTermKind> k{
            {QStringLiteral("contracted_hours"), PeopleTermKind::Number},
            {QStringLiteral("hourly_rate_pence"), PeopleTermKind::Integer},
            {QStringLiteral("overtime_threshold_hours"), PeopleTermKind::Number},
            {QStringLiteral("overtime_multiplier"), PeopleTermKind::Number},
            {QStringLiteral("overtime_rate_pence"), PeopleTermKind::Integer},
            {QStringLiteral("annual_leave_entitlement"), PeopleTermKind::Number},
            {QStringLiteral("is_general_team_leader"), PeopleTermKind::Flag},
            {QStringLiteral("place_of_service"), PeopleTermKind::Text},
            {QStringLiteral("worker_leave_type"), PeopleTermKind::Text},
            {QStringLiteral("whatsapp_notifications_enabled_by_admin"), PeopleTermKind::Flag},
            {QStringLiteral("has_whatsapp"), PeopleTermKind::Flag},
            {QStringLiteral("end_date"), PeopleTermKind::Date},
        };
        // The keys of AscWdsRecord are added from its own list, so a key added there is accepted
        // here without a change. kindOf can be dereferenced because the key comes from that list.
        for (const QString &key : AscWdsRecord::keys()) {
            switch (*AscWdsRecord::kindOf(key)) {
            case AscWdsRecord::FieldKind::Text: k.insert(key, PeopleTermKind::Text); break;
            case AscWdsRecord::FieldKind::Year: k.insert(key, PeopleTermKind::Integer); break;
            case AscWdsRecord::FieldKind::YesNo: k.insert(key, PeopleTermKind::Flag); break;
            }
        }
        return k;
    }();
    return kinds;
}

// Null fits no kind here. patchStaff deals with null beforehand, as it means removal.
bool peopleTermFits(const RotaJson &value, PeopleTermKind kind)
{
    switch (kind) {
    case PeopleTermKind::Number: return value.is_number();
    // Goes by how the JSON number is written: 1250 is accepted, while 1250.0 is parsed as a float
    // and refused. Number takes both.
    case PeopleTermKind::Integer: return value.is_number_integer();
    case PeopleTermKind::Flag: return value.is_boolean();
    case PeopleTermKind::Text: return value.is_string();
    case PeopleTermKind::Date:
        return value.is_string() && wire::parseIsoDate(QString::fromStdString(value.get<std::string>())).has_value();
    }
    return false;
}

// Completes the sentence in patchStaff's refusal, as in "end_date" must be a date (yyyy-MM-dd) or
// null.
const char *peopleTermExpected(PeopleTermKind kind)
{
    switch (kind) {
    case PeopleTermKind::Number: return "a number or null";
    case PeopleTermKind::Integer: return "a whole number or null";
    case PeopleTermKind::Flag: return "true, false or null";
    case PeopleTermKind::Text: return "a text or null";
    case PeopleTermKind::Date: return "a date (yyyy-MM-dd) or null";
    }
    return "";
}

// The text of a one-time code people read out: letters and digits without 0/O and 1/I.
QString peopleMintLinkCode()
{
    static const char alphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    // sizeof counts the terminating zero, hence the minus 1: 24 letters and 8 digits make 32.
    constexpr int alphabetSize = sizeof(alphabet) - 1; // 32 divides 256: no bias
    QString code;
    // Eight random bytes give eight characters. The cast matters because char may be signed and a
    // negative remainder would index before the array. A byte of 200 gives 200 % 32 = 8, which is
    // J.
    for (const char b : crypto::randomBytes(8))
        code.append(QLatin1Char(alphabet[static_cast<unsigned char>(b) % alphabetSize]));
    return code;
}

// The file part named "file" of a multipart/form-data body.
struct PeopleUpload
{
    // The type as the part's header states it, empty if the part has none. uploadPhoto compares it
    // in lower case.
    QByteArray contentType;
    QByteArray bytes;
};

// Gives the boundary without its quotes, or an empty text when the body is not multipart or names
// no boundary. Names are compared in lower case, but the value keeps its case because it must
// match the body byte for byte.
QByteArray peopleBoundary(const QByteArray &contentType)
{
    if (!contentType.trimmed().toLower().startsWith("multipart/form-data"))
        return {};
    for (const QByteArray &param : contentType.split(';')) {
        const QByteArray p = param.trimmed();
        if (p.toLower().startsWith("boundary=")) {
            // 9 is the length of "boundary=".
            QByteArray value = p.mid(9);
            if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
                value = value.mid(1, value.size() - 2);
            return value;
        }
    }
    return {};
}

// Walks the body from delimiter to delimiter, splits a part into headers and content, and returns
// the first part that matches. None means no boundary, no such part or a body cut off before the
// part's end.
std::optional<PeopleUpload> peopleFilePart(const HttpRequest &request)
{
    const QByteArray boundary = peopleBoundary(request.header("Content-Type"));
    if (boundary.isEmpty())
        return std::nullopt;
    const QByteArray delimiter = "--" + boundary;
    // A part ends at the line break in front of the next delimiter. That break belongs to the
    // delimiter, so leaving it out of the search would add two bytes to the file.
    const QByteArray partEnd = "\r\n" + delimiter;
    const QByteArray &body = request.body;
    // The first delimiter may open the body with no line break before it, so it is searched for
    // without one.
    qsizetype at = body.indexOf(delimiter);
    while (at >= 0) {
        qsizetype start = at + delimiter.size();
        if (body.mid(start, 2) == "--")
            break; // the closing delimiter
        if (body.mid(start, 2) == "\r\n")
            start += 2;
        // With no delimiter after it the part is incomplete, and it is dropped rather than
        // returned short.
        const qsizetype next = body.indexOf(partEnd, start);
        if (next < 0)
            break;
        const QByteArray part = body.mid(start, next - start);
        // The first blank line ends the part's headers. The content starts 4 bytes further on,
        // past the two line breaks, and may itself hold blank lines.
        const qsizetype split = part.indexOf("\r\n\r\n");
        if (split >= 0) {
            QByteArray disposition, type;
            // Splitting at the line feed leaves a carriage return on the line, which trimmed()
            // takes off.
            for (const QByteArray &line : part.left(split).split('\n')) {
                const QByteArray l = line.trimmed();
                if (l.toLower().startsWith("content-disposition:"))
                    disposition = l;
                else if (l.toLower().startsWith("content-type:"))
                    type = l.mid(13).trimmed();
            }
            if (disposition.contains("name=\"file\""))
                return PeopleUpload{type, part.mid(split + 4)};
        }
        // Skips the 2 bytes of the line break, so `at` stands on the dashes of the next delimiter,
        // as it did in the first round.
        at = next + 2;
    }
    return std::nullopt;
}

// A refusal of the photo in the validation shape ({"detail": [{"loc", "msg", "type"}]}).
[[noreturn]] void peopleRefusePhoto(const char *message)
{
    RotaJson item = RotaJson::object();
    item["loc"] = RotaJson::array({"body", "file"});
    item["msg"] = message;
    item["type"] = "value_error";
    throw RotaRefusal(422, RotaJson{{"detail", RotaJson::array({item})}});
}

} // namespace

// Binds paths to member functions through two small adapters. The handlers stored in the table
// capture `this`, so this object must outlive the table.
void PeopleRoutes::addRoutes(RouteTable &routes)
{
    using Member = HttpResponse (PeopleRoutes::*)(const RotaCall &);
    using OfStaff = HttpResponse (PeopleRoutes::*)(const RotaCall &, const QString &);
    const auto plain = [&](const char *verb, const char *path, Member member) {
        routes.add(verb, QLatin1String(path), Access::Session, [this, member](const RotaCall &call) { return (this->*member)(call); });
    };
    // `param` must be spelt as in the braces of the path, since the handler gets the id through
    // call.param. It is kept as a bare pointer, which is fine for the literals passed below.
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
    ofOne("POST", "/admin/staff/{staffId}/send-connect-instructions", "staffId", &PeopleRoutes::sendConnectInstructions);
    ofOne("POST", "/admin/staff/{staffId}/photo", "staffId", &PeopleRoutes::uploadPhoto);
    ofOne("GET", "/admin/staff/{staffId}/photo/file", "staffId", &PeopleRoutes::photoFile);
    plain("GET", "/admin/whatsapp/delivery-log", &PeopleRoutes::deliveryLog);
    plain("GET", "/admin/clients", &PeopleRoutes::listClients);
    plain("POST", "/admin/clients/resolve", &PeopleRoutes::resolveClients);
    plain("POST", "/admin/clients/bulk-delete", &PeopleRoutes::deleteClients);
    ofOne("PATCH", "/admin/clients/{clientSiteId}", "clientSiteId", &PeopleRoutes::patchClient);
}

// --- staff ---------------------------------------------------------------------------------------

HttpResponse PeopleRoutes::listStaff(const RotaCall &call)
{
    // Ordering by rowid keeps a record in its place when its fields change, which ordering by name
    // would not.
    QSqlQuery q = m_server.store().database().exec(
        QStringLiteral("SELECT %1 FROM staff WHERE org_uid = ? ORDER BY rowid").arg(QLatin1String(kPeopleStaffColumns)),
        {call.caller.orgUid});
    RotaJson out = RotaJson::array();
    while (q.next())
        out.push_back(peopleStaffJson(q));
    return HttpResponse::json(200, out);
}

// Matches the caller's employees to server records by firestore_employee_id within the
// organisation, updates those found and creates the others. The answer has one entry per row, in
// the order sent, with the server's staff id.
HttpResponse PeopleRoutes::resolveStaff(const RotaCall &call)
{
    const RotaJson body = jsonObjectBody(call.request);
    const bool authoritative = optFlag(body, "authoritative_profile").value_or(false);
    const RotaJson &employees = peopleRequireList(body, "employees");

    // Every row is checked before anything is written, so a bad row changes nothing.
    struct Row
    {
        QString firestoreId;
        QString fullName;
        std::optional<QString> username, employmentType, startDate, dateOfBirth;
        // Two layers of optional carry three cases. Outer none leaves the column alone, outer set
        // with inner none writes NULL, and both set writes the text.
        std::optional<std::optional<QString>> email, phone, address;
    };
    QList<Row> rows;
    for (qsizetype i = 0; i < qsizetype(employees.size()); ++i) {
        const RotaJson &e = employees[i];
        Row row;
        row.firestoreId = peopleRowId(e, "employees", i, "firestore_employee_id");
        const auto name = peopleRowText(e, "employees", i, "full_name");
        // The name must be present and a text, but unlike the id it may be empty.
        if (!name)
            peopleRefuseRow("employees", i, QStringLiteral("\"full_name\" must be a text."));
        row.fullName = *name;
        row.username = peopleRowText(e, "employees", i, "username");
        row.employmentType = peopleRowText(e, "employees", i, "employment_type");
        row.startDate = peopleRowDate(e, "employees", i, "start_date");
        row.dateOfBirth = peopleRowDate(e, "employees", i, "date_of_birth");
        // Without the flag, contact details in a row are ignored and not even checked. With it,
        // "email": null clears the e-mail, while a row with no "email" key leaves it as it is.
        if (authoritative) {
            for (const auto &[key, target] : {std::pair{"email", &row.email}, std::pair{"phone", &row.phone},
                                              std::pair{"address", &row.address}})
                if (e.contains(key))
                    *target = peopleRowText(e, "employees", i, key);
        }
        rows << row;
    }

    SqlDatabase &db = m_server.store().database();
    const QString &org = call.caller.orgUid;
    RotaJson resolved = RotaJson::array();
    db.transaction([&] {
        for (const Row &row : std::as_const(rows)) {
            // Runs per row inside the transaction, so an id sent twice is inserted by the first
            // row and found by the second. Both answers then carry the same staff_id, and the
            // later row's values stay.
            QSqlQuery found = db.exec(QStringLiteral("SELECT id FROM staff WHERE org_uid = ? AND firestore_employee_id = ?"),
                                      {org, row.firestoreId});
            QString id;
            if (found.next()) {
                id = found.value(0).toString();
                // Unlike the contact details, these columns are overwritten whatever the row
                // holds: a row without "username" sets it to NULL. Callers have to send the full
                // set.
                db.exec(QStringLiteral("UPDATE staff SET full_name = ?, username = ?, employment_type = ?, start_date = ?, "
                                       "date_of_birth = ? WHERE id = ?"),
                        {row.fullName, peopleValue(row.username), peopleValue(row.employmentType),
                         peopleValue(row.startDate), peopleValue(row.dateOfBirth), id});
            } else {
                // A new record gets an id minted here. Contact details, site and terms are left
                // out of the insert and keep their column defaults unless the loop below fills in
                // the contact details.
                id = mintId();
                db.exec(QStringLiteral("INSERT INTO staff (id, org_uid, firestore_employee_id, full_name, username, "
                                       "employment_type, start_date, date_of_birth) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                        {id, org, row.firestoreId, row.fullName, peopleValue(row.username),
                         peopleValue(row.employmentType), peopleValue(row.startDate), peopleValue(row.dateOfBirth)});
            }
            // Contact details change only when the caller says its copy is the one to keep.
            for (const auto &[column, value] : {std::pair{"email", &row.email}, std::pair{"phone", &row.phone},
                                                std::pair{"address", &row.address}})
                if (*value)
                    db.exec(QStringLiteral("UPDATE staff SET %1 = ? WHERE id = ?").arg(QLatin1String(column)),
                            {peopleValue(**value), id});

            // The site does not come from the request. A record that was already there may have
            // one, so it is read back for the answer.
            QSqlQuery site = db.exec(QStringLiteral("SELECT site_id FROM staff WHERE id = ?"), {id});
            site.next();
            RotaJson out = RotaJson::object();
            out["firestore_employee_id"] = row.firestoreId.toStdString();
            out["staff_id"] = id.toStdString();
            out["full_name"] = row.fullName.toStdString();
            out["site"] = jsonSite(site.value(0).toString());
            resolved.push_back(std::move(out));
        }
    });
    return HttpResponse::json(200, RotaJson{{"resolved", resolved}});
}

// Changes just the keys that were sent. The site and the contract basis have their own columns,
// and the other keys are merged into the stored terms. The terms are changed in memory until the
// whole body has passed, so a bad key leaves the record untouched.
HttpResponse PeopleRoutes::patchStaff(const RotaCall &call, const QString &staffId)
{
    const RotaJson body = jsonObjectBody(call.request);
    SqlDatabase &db = m_server.store().database();
    const QString &org = call.caller.orgUid;
    QSqlQuery found = db.exec(QStringLiteral("SELECT terms FROM staff WHERE org_uid = ? AND id = ?"), {org, staffId});
    if (!found.next())
        throw RotaRefusal(404, peopleNotFoundStaff());
    const QByteArray termsText = found.value(0).toByteArray();
    RotaJson terms = RotaJson::parse(termsText.constData(), termsText.constData() + termsText.size(), nullptr, false);
    // A missing or unreadable terms text starts again as an empty object, so the keys of this
    // patch can still be stored.
    if (!terms.is_object())
        terms = RotaJson::object();

    // Two layers again: outer none when the key is not in the body, inner none when it is null.
    // The first leaves the column alone, the second writes NULL.
    const auto siteId = nullableText(body, "site_id");
    const auto basis = nullableText(body, "rtw_contract_basis");
    for (auto it = body.begin(); it != body.end(); ++it) {
        const QString key = QString::fromStdString(it.key());
        if (key == QLatin1String("site_id") || key == QLatin1String("rtw_contract_basis"))
            continue;
        // Looked up before the null test, so a null for an unknown key is refused too.
        const auto kind = peopleTermKinds().constFind(key);
        if (kind == peopleTermKinds().cend())
            throw RotaRefusal(400, QStringLiteral("Unknown field \"%1\".").arg(key));
        // Null removes the key from the terms instead of storing a null, so the record is then
        // answered without that key.
        if (it.value().is_null()) {
            terms.erase(it.key());
            continue;
        }
        if (!peopleTermFits(it.value(), *kind))
            throw RotaRefusal(400, QStringLiteral("\"%1\" must be %2.").arg(key, QString::fromLatin1(peopleTermExpected(*kind))));
        terms[it.key()] = it.value();
    }
    // No site is written as null. An empty text is refused so that there is one way to say it.
    if (siteId && *siteId && (*siteId)->isEmpty())
        throw RotaRefusal(400, QStringLiteral("\"site_id\" must be a site id or null."));

    // The id was found under the caller's organisation above, so the updates can go by id alone.
    // The terms are written back as a whole text, untouched keys included.
    db.transaction([&] {
        if (siteId)
            db.exec(QStringLiteral("UPDATE staff SET site_id = ? WHERE id = ?"), {peopleValue(*siteId), staffId});
        if (basis)
            db.exec(QStringLiteral("UPDATE staff SET rtw_contract_basis = ? WHERE id = ?"), {peopleValue(*basis), staffId});
        db.exec(QStringLiteral("UPDATE staff SET terms = ? WHERE id = ?"),
                {QString::fromStdString(terms.dump()), staffId});
    });
    // Read back with the full column list, so the answer has the same shape as an entry of the
    // staff list.
    QSqlQuery q = db.exec(QStringLiteral("SELECT %1 FROM staff WHERE id = ?").arg(QLatin1String(kPeopleStaffColumns)),
                          {staffId});
    q.next();
    return HttpResponse::json(200, peopleStaffJson(q));
}

namespace {

/// How one kind of record answers a bulk delete: its table, the answer's id and name keys, and its name column.
struct PeopleBulkDeleteShape
{
    // The table and the name column go straight into the SQL text, so they must be fixed literals,
    // as both callers pass.
    const char *table;
    const char *idKey;
    const char *nameColumn;
    const char *nameKey;
};

/// Deletes every listed id of the caller's organisation in one transaction and answers per id ("deleted" or
/// "not_found") with the counts; `alsoDelete` removes what hangs off a deleted record.
HttpResponse peopleBulkDelete(SqlDatabase &db, const QString &org, const QStringList &ids,
                              const PeopleBulkDeleteShape &shape,
                              const std::function<void(const QString &id)> &alsoDelete)
{
    const QString table = QLatin1String(shape.table);
    // The organisation is part of this lookup, so an id of another organisation is answered
    // "not_found" and the delete by id alone is not reached.
    const QString find = QStringLiteral("SELECT %1 FROM %2 WHERE org_uid = ? AND id = ?")
                             .arg(QLatin1String(shape.nameColumn), table);
    const QString remove = QStringLiteral("DELETE FROM %1 WHERE id = ?").arg(table);
    RotaJson results = RotaJson::array();
    qint64 deleted = 0, notFound = 0;
    db.transaction([&] {
        for (const QString &id : ids) {
            // An id that comes twice in the list is deleted the first time and no longer found the
            // second: two equal ids give a deleted_count of 1 and a not_found_count of 1.
            QSqlQuery found = db.exec(find, {org, id});
            RotaJson item = RotaJson::object();
            item[shape.idKey] = id.toStdString();
            if (!found.next()) {
                item[shape.nameKey] = nullptr;
                item["status"] = "not_found";
                ++notFound;
            } else {
                // The name comes from the row fetched before the delete, so the answer can still
                // say who was removed.
                item[shape.nameKey] = found.value(0).toString().toStdString();
                item["status"] = "deleted";
                ++deleted;
                db.exec(remove, {id});
                // An empty function is allowed and means nothing else to remove. Calling it
                // without this test would throw.
                if (alsoDelete)
                    alsoDelete(id);
            }
            // Written for both outcomes, so the items have the same keys and a client need not
            // test for this one.
            item["error"] = nullptr;
            results.push_back(std::move(item));
        }
    });
    RotaJson out = RotaJson::object();
    out["results"] = std::move(results);
    out["deleted_count"] = deleted;
    out["blocked_count"] = 0;
    out["not_found_count"] = notFound;
    return HttpResponse::json(200, out);
}

} // namespace

// Deletes staff together with their photos and outbox entries, which also takes them out of the
// delivery log. The clean-up runs per deleted id, inside the bulk delete's transaction.
HttpResponse PeopleRoutes::deleteStaff(const RotaCall &call)
{
    const QStringList ids = requireTextList(jsonObjectBody(call.request), "staff_ids");
    SqlDatabase &db = m_server.store().database();
    const QString &org = call.caller.orgUid;
    // The braces fill the shape in order: table, id key, name column, name key.
    return peopleBulkDelete(db, org, ids, {"staff", "staff_id", "full_name", "full_name"}, [&](const QString &id) {
        db.exec(QStringLiteral("DELETE FROM staff_photos WHERE staff_id = ?"), {id});
        db.exec(QStringLiteral("DELETE FROM outbox WHERE staff_id = ?"), {id});
        // A client led by the deleted staff member has no team leader any more.
        db.exec(QStringLiteral("UPDATE clients SET team_leader_staff_id = NULL WHERE org_uid = ? AND "
                               "team_leader_staff_id = ?"),
                {org, id});
    });
}

// Issues a new code and answers it in plain text, the one time this code shows it. The staff row
// has room for one hash, so a new code replaces the one before, expired or not.
HttpResponse PeopleRoutes::issueLinkCode(const RotaCall &call, const QString &staffId)
{
    SqlDatabase &db = m_server.store().database();
    QSqlQuery found = db.exec(QStringLiteral("SELECT id FROM staff WHERE org_uid = ? AND id = ?"), {call.caller.orgUid, staffId});
    if (!found.next())
        throw RotaRefusal(404, peopleNotFoundStaff());
    const QString code = peopleMintLinkCode();
    const QString expires = QDateTime::currentDateTimeUtc().addSecs(linkCodeLifetimeSeconds).toString(Qt::ISODateWithMs);
    // Only the code's hash is kept: whoever reads the file cannot link a phone with it.
    db.transaction([&] {
        // The hash is the hex SHA-256 of the code's UTF-8 text. Whatever compares a code with it
        // must hash the same text, in upper case as minted.
        db.exec(QStringLiteral("UPDATE staff SET link_code_hash = ?, link_code_expires_at = ? WHERE id = ?"),
                {QString::fromLatin1(crypto::sha256(code.toUtf8()).toHex()), expires, staffId});
    });
    RotaJson out = RotaJson::object();
    out["staff_id"] = staffId.toStdString();
    out["link_code"] = code.toStdString();
    out["expires_at"] = expires.toStdString();
    return HttpResponse::json(200, out);
}

namespace {

// Records one message that was asked for and could not go out from this server.
void peopleRecordUnsent(SqlDatabase &db, const RotaCall &call, const QString &staffId, const QString &staffName,
                        const char *channel, const char *event, const QString &detail)
{
    // Runs in a transaction of its own that ends before the caller throws its 503, so the entry
    // stays although the request is refused. The event name fills both event_type and
    // template_name.
    db.transaction([&] {
        db.exec(QStringLiteral("INSERT INTO outbox (id, org_uid, staff_id, staff_name, channel, event_type, template_name, "
                               "outcome, detail, requested_by, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                {mintId(), call.caller.orgUid, staffId, staffName, QString::fromLatin1(channel),
                 QString::fromLatin1(event), QString::fromLatin1(event), QStringLiteral("not_configured"), detail,
                 call.caller.staffId, rotaNowText()});
    });
}

// What the message handlers need of a staff member. The e-mail is none for NULL and for blank text
// alike.
struct PeopleContact
{
    QString fullName;
    std::optional<QString> email;
};

// None means the organisation has no such staff member. uploadPhoto uses it purely as that test.
std::optional<PeopleContact> peopleContact(SqlDatabase &db, const QString &orgUid, const QString &staffId)
{
    QSqlQuery q = db.exec(QStringLiteral("SELECT full_name, email FROM staff WHERE org_uid = ? AND id = ?"), {orgUid, staffId});
    if (!q.next())
        return std::nullopt;
    std::optional<QString> email = peopleOptional(q.value(1));
    // A blank address counts as none, but an address with spaces around it is passed on as stored.
    if (email && email->trimmed().isEmpty())
        email.reset();
    return PeopleContact{q.value(0).toString(), email};
}

QString peopleNoEmailTransport()
{
    return QStringLiteral("Email is not set up on this server, so nothing was sent.");
}

} // namespace

// Ends in a refusal on each path: 404 for an unknown staff member, otherwise 503 after the attempt
// was recorded. The entry has the channel "whatsapp", which is what deliveryLog selects. No link
// code is minted here.
HttpResponse PeopleRoutes::inviteOnWhatsApp(const RotaCall &call, const QString &staffId)
{
    SqlDatabase &db = m_server.store().database();
    const auto contact = peopleContact(db, call.caller.orgUid, staffId);
    if (!contact)
        throw RotaRefusal(404, peopleNotFoundStaff());
    peopleRecordUnsent(db, call, staffId, contact->fullName, "whatsapp", "link_code_invite",
                       QStringLiteral("WhatsApp messaging is not set up on this server."));
    throw RotaRefusal(503, QStringLiteral("WhatsApp messaging is not set up on this server, so no invitation was sent."));
}

// Like the WhatsApp invitation, but a missing e-mail address is refused with 422 before anything
// is recorded. The entry's channel is "email", so deliveryLog does not show it.
HttpResponse PeopleRoutes::sendConnectInstructions(const RotaCall &call, const QString &staffId)
{
    SqlDatabase &db = m_server.store().database();
    const auto contact = peopleContact(db, call.caller.orgUid, staffId);
    if (!contact)
        throw RotaRefusal(404, peopleNotFoundStaff());
    if (!contact->email)
        throw RotaRefusal(422, QStringLiteral("This staff member has no email address."));
    peopleRecordUnsent(db, call, staffId, contact->fullName, "email", "connect_instructions", peopleNoEmailTransport());
    throw RotaRefusal(503, QStringLiteral("Email is not set up on this server, so the connect instructions were not sent."));
}

// Unlike the single send, an id that cannot be served does not refuse the request. It gets its own
// status and the answer is 200.
HttpResponse PeopleRoutes::bulkSendConnectInstructions(const RotaCall &call)
{
    const RotaJson body = jsonObjectBody(call.request);
    const QStringList ids = requireTextList(body, "staff_ids");
    optFlag(body, "skip_already_linked"); // checked; no phone links to this server, so nobody is linked yet
    SqlDatabase &db = m_server.store().database();
    RotaJson results = RotaJson::array();
    qint64 skipped = 0, notFound = 0, failed = 0;
    // Each id falls into one of three branches, so the three counts add up to the number of ids.
    // An unknown id, one without an address and one with an address give not_found 1, skipped 1
    // and failed 1.
    for (const QString &id : ids) {
        RotaJson item = RotaJson::object();
        item["staff_id"] = id.toStdString();
        const auto contact = peopleContact(db, call.caller.orgUid, id);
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
            // Recorded in a transaction per id, so entries written for earlier ids stay if a later
            // one throws.
            peopleRecordUnsent(db, call, id, contact->fullName, "email", "connect_instructions", peopleNoEmailTransport());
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
    out["sent_count"] = 0;
    out["skipped_count"] = skipped;
    out["not_found_count"] = notFound;
    out["failed_count"] = failed;
    out["already_linked_count"] = 0;
    return HttpResponse::json(200, out);
}

// Takes the photo from a multipart body, checks presence, type and size in that order, and stores
// it. A missing staff member is answered 404 before the body is taken apart.
HttpResponse PeopleRoutes::uploadPhoto(const RotaCall &call, const QString &staffId)
{
    SqlDatabase &db = m_server.store().database();
    if (!peopleContact(db, call.caller.orgUid, staffId))
        throw RotaRefusal(404, peopleNotFoundStaff());
    const auto upload = peopleFilePart(call.request);
    if (!upload)
        peopleRefusePhoto("A photo file is required.");
    // Lower case makes "image/JPEG" acceptable. The whole value is compared, so a type followed by
    // parameters is refused.
    const QByteArray type = upload->contentType.toLower();
    if (type != "image/jpeg" && type != "image/png")
        peopleRefusePhoto("The photo must be a JPEG or PNG image.");
    if (upload->bytes.isEmpty())
        peopleRefusePhoto("The photo file is empty.");
    // The limit itself is allowed. The message names 5 MB as fixed text and has to change along
    // with maxPhotoBytes.
    if (upload->bytes.size() > maxPhotoBytes)
        peopleRefusePhoto("The photo must be at most 5 MB.");
    db.transaction([&] {
        // A new photo takes the place of the old one, which relies on staff_id being unique in
        // staff_photos.
        db.exec(QStringLiteral("INSERT OR REPLACE INTO staff_photos (staff_id, org_uid, content_type, bytes) VALUES (?, ?, ?, ?)"),
                {staffId, call.caller.orgUid, QString::fromLatin1(type), upload->bytes});
    });
    RotaJson out = RotaJson::object();
    out["staff_id"] = staffId.toStdString();
    out["content_type"] = type.toStdString();
    out["size"] = upload->bytes.size();
    return HttpResponse::json(200, out);
}

// An unknown staff member and one without a photo get the same 404, as the photo table alone is
// asked.
HttpResponse PeopleRoutes::photoFile(const RotaCall &call, const QString &staffId)
{
    QSqlQuery q = m_server.store().database().exec(
        QStringLiteral("SELECT content_type, bytes FROM staff_photos WHERE org_uid = ? AND staff_id = ?"),
        {call.caller.orgUid, staffId});
    if (!q.next())
        throw RotaRefusal(404, QStringLiteral("This staff member has no photo."));
    return HttpResponse::bytes(200, q.value(0).toString().toLatin1(), q.value(1).toByteArray());
}

// Lists the organisation's WhatsApp entries of the last window_days days, newest first, with a
// count per outcome.
HttpResponse PeopleRoutes::deliveryLog(const RotaCall &call)
{
    qint64 windowDays = 60;
    if (call.request.hasQuery(QStringLiteral("window_days"))) {
        bool ok = false;
        // An empty value or one that is not a whole number leaves ok false and is refused. The
        // default of 60 applies just when the parameter is absent.
        windowDays = call.request.queryValue(QStringLiteral("window_days")).toLongLong(&ok);
        if (!ok || windowDays < 1 || windowDays > 3650)
            throw RotaRefusal(400, QStringLiteral("\"window_days\" must be a whole number from 1 to 3650."));
    }
    // created_at is compared with this as text. That works as long as both are UTC in the same ISO
    // form, where text order is time order.
    const QString since = QDateTime::currentDateTimeUtc().addDays(-windowDays).toString(Qt::ISODateWithMs);
    // Entries made within the same millisecond are put in order by rowid, so the later one still
    // comes first.
    QSqlQuery q = m_server.store().database().exec(
        QStringLiteral("SELECT id, staff_id, staff_name, event_type, template_name, outcome, detail, created_at FROM outbox "
                       "WHERE org_uid = ? AND channel = 'whatsapp' AND created_at >= ? ORDER BY created_at DESC, rowid DESC"),
        {call.caller.orgUid, since});
    RotaJson entries = RotaJson::array();
    RotaJson totals = RotaJson::object();
    while (q.next()) {
        RotaJson e = RotaJson::object();
        e["id"] = q.value(0).toString().toStdString();
        e["staff_id"] = q.value(1).toString().toStdString();
        e["staff_name"] = q.value(2).toString().toStdString();
        e["event_type"] = q.value(3).toString().toStdString();
        e["template_name"] = q.value(4).toString().toStdString();
        const std::string outcome = q.value(5).toString().toStdString();
        e["outcome"] = outcome;
        e["detail"] = jsonText(peopleOptional(q.value(6)));
        e["created_at"] = q.value(7).toString().toStdString();
        entries.push_back(std::move(e));
        // value() gives 0 for an outcome not yet seen. Three entries with the outcome
        // "not_configured" end as {"not_configured": 3}, and an outcome without entries has no
        // key.
        totals[outcome] = totals.value(outcome, qint64(0)) + 1;
    }
    RotaJson out = RotaJson::object();
    out["window_days"] = windowDays;
    out["totals"] = std::move(totals);
    out["entries"] = std::move(entries);
    return HttpResponse::json(200, out);
}

// --- clients -------------------------------------------------------------------------------------

HttpResponse PeopleRoutes::listClients(const RotaCall &call)
{
    // Ordered by rowid as the staff list is, so editing a client does not move it.
    QSqlQuery q = m_server.store().database().exec(
        QStringLiteral("SELECT %1 FROM clients WHERE org_uid = ? ORDER BY rowid").arg(QLatin1String(kPeopleClientColumns)),
        {call.caller.orgUid});
    RotaJson out = RotaJson::array();
    while (q.next())
        out.push_back(peopleClientJson(q));
    return HttpResponse::json(200, out);
}

// Matches clients by firestore_client_id as resolveStaff does for employees. Values of the wrong
// type refuse the whole request, while numbers out of range are dropped and reported in that row's
// "warnings", and the client is still saved.
HttpResponse PeopleRoutes::resolveClients(const RotaCall &call)
{
    const RotaJson body = jsonObjectBody(call.request);
    const RotaJson &clients = peopleRequireList(body, "clients");
    struct Row
    {
        QString firestoreId;
        QString name;
        // Tells a row without check-in data, which leaves the stored position alone, from one that
        // sends nulls to clear it.
        bool withGeofence = false;
        std::optional<double> latitude, longitude, radius;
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
        // One of the three keys is enough, and all three columns are then written together. A row
        // with just "geofence_radius_meters": 100 stores the radius and sets latitude and
        // longitude to NULL.
        row.withGeofence = c.contains("latitude") || c.contains("longitude") || c.contains("geofence_radius_meters");
        if (row.withGeofence) {
            // Missing and null both give none. Something other than a number is refused here,
            // before any row is written.
            const auto number = [&](const char *key) -> std::optional<double> {
                const auto it = c.find(key);
                if (it == c.end() || it->is_null())
                    return std::nullopt;
                if (!it->is_number())
                    peopleRefuseRow("clients", i, QStringLiteral("\"%1\" must be a number or null.").arg(QString::fromLatin1(key)));
                return it->get<double>();
            };
            row.latitude = number("latitude");
            row.longitude = number("longitude");
            row.radius = number("geofence_radius_meters");
            // What cannot be a check-in position is not kept, and the answer says so.
            if (row.latitude && (!std::isfinite(*row.latitude) || std::abs(*row.latitude) > 90.0)) {
                // Both halves are dropped, as one alone is no position. It also keeps to one
                // warning: latitude 95 with longitude 200 reports the latitude, and the tests
                // below find nothing left to report.
                row.warnings << QStringLiteral("latitude must be between -90 and 90; the check-in position was not saved");
                row.latitude.reset();
                row.longitude.reset();
            }
            // The limits themselves are valid, so exactly 180 or -180 is kept.
            if (row.longitude && (!std::isfinite(*row.longitude) || std::abs(*row.longitude) > 180.0)) {
                row.warnings << QStringLiteral("longitude must be between -180 and 180; the check-in position was not saved");
                row.latitude.reset();
                row.longitude.reset();
            }
            // By now a value out of range has cleared both halves, so a difference means the
            // caller sent just one of them.
            if (row.latitude.has_value() != row.longitude.has_value()) {
                row.warnings << QStringLiteral("a check-in position needs both latitude and longitude; it was not saved");
                row.latitude.reset();
                row.longitude.reset();
            }
            // Judged apart from the position: a bad radius leaves the coordinates in place, and a
            // bad position leaves the radius. A radius of 0 is dropped.
            if (row.radius && (!std::isfinite(*row.radius) || *row.radius <= 0.0)) {
                row.warnings << QStringLiteral("geofence_radius_meters must be above 0; the check-in radius was not saved");
                row.radius.reset();
            }
        }
        rows << row;
    }

    SqlDatabase &db = m_server.store().database();
    const QString &org = call.caller.orgUid;
    // None is bound as a null of number type, so the column becomes NULL and not 0.
    const auto real = [](const std::optional<double> &v) { return v ? QVariant(*v) : QVariant(QMetaType::fromType<double>()); };
    RotaJson resolved = RotaJson::array();
    db.transaction([&] {
        for (const Row &row : std::as_const(rows)) {
            // As with staff, a client sent twice in one request is inserted once, and the second
            // row updates it.
            QSqlQuery found = db.exec(QStringLiteral("SELECT id FROM clients WHERE org_uid = ? AND firestore_client_id = ?"),
                                      {org, row.firestoreId});
            QString id;
            if (found.next()) {
                id = found.value(0).toString();
                db.exec(QStringLiteral("UPDATE clients SET name = ? WHERE id = ?"), {row.name, id});
            } else {
                id = mintId();
                db.exec(QStringLiteral("INSERT INTO clients (id, org_uid, firestore_client_id, name) VALUES (?, ?, ?, ?)"),
                        {id, org, row.firestoreId, row.name});
            }
            if (row.withGeofence)
                db.exec(QStringLiteral("UPDATE clients SET latitude = ?, longitude = ?, geofence_radius_meters = ? WHERE id = ?"),
                        {real(row.latitude), real(row.longitude), real(row.radius), id});
            RotaJson out = RotaJson::object();
            out["firestore_client_id"] = row.firestoreId.toStdString();
            // The client's own id is answered as "site_id" here, the key the bulk delete uses too.
            // In the client list the same id is "id", and "site" there is built from the separate
            // site_id column.
            out["site_id"] = id.toStdString();
            out["name"] = row.name.toStdString();
            out["warnings"] = wire::stringArray(row.warnings);
            resolved.push_back(std::move(out));
        }
    });
    return HttpResponse::json(200, RotaJson{{"resolved", resolved}});
}

// Sets or clears the client's site and team leader. The checks run in the order client, field
// names, value types, team leader, and nothing is written until they have passed.
HttpResponse PeopleRoutes::patchClient(const RotaCall &call, const QString &clientId)
{
    const RotaJson body = jsonObjectBody(call.request);
    SqlDatabase &db = m_server.store().database();
    const QString &org = call.caller.orgUid;
    if (!db.exec(QStringLiteral("SELECT id FROM clients WHERE org_uid = ? AND id = ?"), {org, clientId}).next())
        throw RotaRefusal(404, QStringLiteral("Client not found."));
    for (auto it = body.begin(); it != body.end(); ++it)
        if (it.key() != "site_id" && it.key() != "team_leader_staff_id")
            throw RotaRefusal(400, QStringLiteral("Unknown field \"%1\".").arg(QString::fromStdString(it.key())));
    // Outer none when the key is absent, which leaves the column alone. Inner none when it is
    // null, which clears it.
    const auto siteId = nullableText(body, "site_id");
    const auto leader = nullableText(body, "team_leader_staff_id");
    if (siteId && *siteId && (*siteId)->isEmpty())
        throw RotaRefusal(400, QStringLiteral("\"site_id\" must be a site id or null."));
    // The leader must be a staff member of the same organisation. Null skips the lookup, and
    // deleteStaff later clears the column if that person is deleted.
    if (leader && *leader
        && !db.exec(QStringLiteral("SELECT id FROM staff WHERE org_uid = ? AND id = ?"), {org, **leader}).next())
        throw RotaRefusal(404, QStringLiteral("Team leader not found."));
    // An empty body gets here with neither value set. Nothing is updated and the record is
    // answered as it stands.
    db.transaction([&] {
        if (siteId)
            db.exec(QStringLiteral("UPDATE clients SET site_id = ? WHERE id = ?"), {peopleValue(*siteId), clientId});
        if (leader)
            db.exec(QStringLiteral("UPDATE clients SET team_leader_staff_id = ? WHERE id = ?"), {peopleValue(*leader), clientId});
    });
    // Read back after the update, so the answer matches an entry of the client list.
    QSqlQuery q = db.exec(QStringLiteral("SELECT %1 FROM clients WHERE id = ?").arg(QLatin1String(kPeopleClientColumns)),
                          {clientId});
    q.next();
    return HttpResponse::json(200, peopleClientJson(q));
}

// Uses the shared bulk delete with an empty function, so nothing but the client row is removed.
// The ids come in as "site_ids" and go back as "site_id", and they are matched against the
// client's own id.
HttpResponse PeopleRoutes::deleteClients(const RotaCall &call)
{
    const QStringList ids = requireTextList(jsonObjectBody(call.request), "site_ids");
    return peopleBulkDelete(m_server.store().database(), call.caller.orgUid, ids,
                            {"clients", "site_id", "name", "name"}, {});
}

} // namespace backend::rota
