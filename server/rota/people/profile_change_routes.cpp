/*
 * Lets the office list profile change requests and decide them. The decide handler finds the
 * request, checks the body against it, gathers the values to write in a ProfileChangeOutcome,
 * merges them into the staff member's document and then has ProfileChangeStore close the request.
 * A table of four fields drives both the checking and the document merge, so a field's keys,
 * length limit and place in the outcome are stated once. Refusals are thrown as RotaRefusal, and
 * those of the body come before the one for a request already decided.
 */
#include "server/rota/people/profile_change_routes.h"

#include "server/rota/people/people_store.h"
#include "server/rota/people/profile_change_store.h"
#include "server/rota/record_store.h"
#include "server/rota/rota_http.h"
#include "server/rota/rota_server.h"
#include "server/rota/rota_store.h"
#include "server/rota/route_table.h"

#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <set>
#include <string_view>

#include <nlohmann/json.hpp>

namespace backend::rota {

namespace {

// One field the staff app can ask to change: its request and final keys, the staff record's column, the
// staff document's key and the longest value kept.
struct ProfileChangeField
{
    const char *requested;
    const char *final;
    const char *documentKey;
    qsizetype maxLength;
    // A pointer to member, so that loops over the table can reach the field's slot as
    // outcome.*field.value without naming it.
    std::optional<QString> ProfileChangeOutcome::*value;
};

// The length limits equal the maxLength of the requested and final fields in
// ProfileChangeStore::requestKind, and the two places must change together.
const std::array<ProfileChangeField, 4> &profileChangeFields()
{
    static const std::array<ProfileChangeField, 4> fields = {{
        {"requested_full_name", "final_full_name", "name", 200, &ProfileChangeOutcome::fullName},
        {"requested_email", "final_email", "email", 254, &ProfileChangeOutcome::email},
        {"requested_phone", "final_phone", "phone", 40, &ProfileChangeOutcome::phone},
        {"requested_address", "final_address", "address", 500, &ProfileChangeOutcome::address},
    }};
    return fields;
}

// Throws 422 with a "detail" list of one item whose "loc" is ["body", key], so the caller can tie
// the message to its input.
[[noreturn]] void profileChangeRefuse(const char *key, const QString &message)
{
    RotaJson item = RotaJson::object();
    item["loc"] = RotaJson::array({"body", key});
    item["msg"] = message.toStdString();
    item["type"] = "value_error";
    throw RotaRefusal(422, RotaJson{{"detail", RotaJson::array({item})}});
}

// None means the staff member did not ask for this field, which the record holds as null. The key
// must exist in the record, since the const operator[] does not check for it.
std::optional<QString> profileChangeRequested(const RotaJson &request, const char *key)
{
    const RotaJson &value = request[key];
    return value.is_string() ? std::optional<QString>(QString::fromStdString(value.get<std::string>())) : std::nullopt;
}

// A final value as the office typed it: a text, not blank, bounded and of its field's form.
QString profileChangeFinal(const RotaJson &body, const ProfileChangeField &field)
{
    // The caller has made sure the key is in the body. An explicit null gets here too and is
    // refused as not a text.
    const RotaJson &value = body[field.final];
    const QLatin1String key(field.final);
    if (!value.is_string())
        profileChangeRefuse(field.final, QStringLiteral("\"%1\" must be a text.").arg(key));
    // Trimmed before the tests, so "  Ann " is kept as "Ann" and a text of spaces counts as blank.
    const QString text = QString::fromStdString(value.get<std::string>()).trimmed();
    if (text.isEmpty())
        profileChangeRefuse(field.final, QStringLiteral("\"%1\" must not be blank.").arg(key));
    // QString counts UTF-16 units, so a character outside the basic plane, such as most emoji,
    // counts as two.
    if (text.size() > field.maxLength)
        profileChangeRefuse(field.final,
                            QStringLiteral("\"%1\" must be at most %2 characters.").arg(key).arg(field.maxLength));
    // Line breaks and tabs within the text are refused as well, for an address too. At the ends
    // they were already trimmed away.
    for (const QChar c : text)
        if (c.category() == QChar::Other_Control)
            profileChangeRefuse(field.final, QStringLiteral("\"%1\" must not hold control characters.").arg(key));
    if (field.documentKey == std::string_view("email")) {
        static const QRegularExpression email(QStringLiteral("^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$"));
        if (!email.match(text).hasMatch())
            profileChangeRefuse(field.final, QStringLiteral("\"%1\" must be an e-mail address.").arg(key));
    } else if (field.documentKey == std::string_view("phone")) {
        static const QRegularExpression phone(QStringLiteral("^\\+?[0-9 ()-]+$"));
        // Digits are counted apart from the form, since the pattern alone would accept "()" or
        // "--". "(01) 23-45" has 6 digits and passes, "12-34" has 4 and is refused.
        const qsizetype digits = std::count_if(text.begin(), text.end(), [](QChar c) { return c.isDigit(); });
        if (!phone.match(text).hasMatch() || digits < 6 || digits > 15)
            profileChangeRefuse(field.final, QStringLiteral("\"%1\" must be a phone number.").arg(key));
    }
    return text;
}

HttpResponse decideProfileChange(RotaServer &server, const RotaCall &call)
{
    const QString orgUid = call.caller.orgUid;
    const QString requestId = call.param("requestId");
    SqlDatabase &db = server.store().database();
    ProfileChangeStore store(db);
    // Another organisation's id is not found before anything of the body is looked at.
    const auto request = store.request(orgUid, requestId);
    if (!request)
        throw RotaRefusal(404, QString::fromLatin1(ProfileChangeStore::requestKind().notFound));

    const RotaJson body = jsonObjectBody(call.request);
    for (auto it = body.begin(); it != body.end(); ++it) {
        // An unknown key is refused rather than skipped, so a misspelt final value cannot end in
        // an approval without it.
        static const std::set<std::string> known = {"action",        "final_full_name", "final_email",  "final_phone",
                                                    "final_address", "admin_note",      "discard_photo"};
        if (!known.contains(it.key()))
            throw RotaRefusal(400, QStringLiteral("Unknown field \"%1\".").arg(QString::fromStdString(it.key())));
    }
    // A missing action becomes JSON null, which equals none of the three texts and is refused just
    // like a wrong one.
    const RotaJson action = body.contains("action") ? body["action"] : RotaJson();
    if (action != "approve" && action != "amend_approve" && action != "reject")
        profileChangeRefuse("action", QStringLiteral("\"action\" must be approve, amend_approve or reject."));
    const bool amending = action == "amend_approve";

    ProfileChangeOutcome outcome;
    outcome.decidedBy = call.caller.staffId;
    // A null note is the same as no note, and one that is blank after trimming leaves adminNote
    // unset.
    if (body.contains("admin_note") && !body["admin_note"].is_null()) {
        if (!body["admin_note"].is_string())
            profileChangeRefuse("admin_note", QStringLiteral("\"admin_note\" must be a text."));
        const QString note = QString::fromStdString(body["admin_note"].get<std::string>()).trimmed();
        if (note.size() > 2000)
            profileChangeRefuse("admin_note", QStringLiteral("\"admin_note\" must be at most 2000 characters."));
        if (!note.isEmpty())
            outcome.adminNote = note;
    }
    bool discardPhoto = false;
    if (body.contains("discard_photo")) {
        // The key itself is tied to amend_approve, so even "discard_photo": false is refused with
        // approve or reject.
        if (!amending)
            profileChangeRefuse("discard_photo", QStringLiteral("\"discard_photo\" goes only with amend_approve."));
        if (!body["discard_photo"].is_boolean())
            profileChangeRefuse("discard_photo", QStringLiteral("\"discard_photo\" must be true or false."));
        discardPhoto = body["discard_photo"].get<bool>();
    }
    for (const ProfileChangeField &field : profileChangeFields()) {
        const auto requested = profileChangeRequested(*request, field.requested);
        // A final value needs both amend_approve and a field the staff member asked to change. The
        // office cannot bring in a new field this way.
        if (body.contains(field.final)) {
            if (!amending)
                profileChangeRefuse(
                    field.final,
                    QStringLiteral("\"%1\" goes only with amend_approve.").arg(QLatin1String(field.final)));
            if (!requested)
                profileChangeRefuse(field.final,
                                    QStringLiteral("\"%1\" was not asked to change.").arg(QLatin1String(field.final)));
            outcome.*field.value = profileChangeFinal(body, field);
        } else if (action != "reject") {
            // Holds for amend_approve too: if name and phone were asked for and just final_phone
            // is sent, the name goes through as requested. A field that was not asked for stays
            // none.
            outcome.*field.value = requested; // approved as asked
        }
    }
    if (action == "reject") {
        outcome.status = QStringLiteral("rejected");
    } else {
        outcome.status = amending ? QStringLiteral("amended") : QStringLiteral("approved");
        // May be true with no photo submitted. The store then finds no waiting photo and records
        // that none was kept.
        outcome.keepPhoto = !(amending && discardPhoto);
    }
    // The store tests this again inside its transaction. It has to be tested here as well because
    // the document is merged first, and a request already decided must not reach it.
    if ((*request)["status"] != "pending")
        throw RotaRefusal(409, QStringLiteral("This request has already been decided."));

    // The staff member's document takes the final values merged, before the request is closed: a failed
    // write leaves the request pending, so it can be decided again.
    if (outcome.status != QLatin1String("rejected")) {
        // The staff record may be gone. The employee id is then empty, the document merge is
        // skipped and the decision is still recorded.
        const auto staff =
            PeopleStore(db).staff(orgUid, QString::fromStdString((*request)["staff_id"].get<std::string>()));
        RotaJson fields = RotaJson::object();
        for (const ProfileChangeField &field : profileChangeFields())
            if (const auto &value = outcome.*field.value)
                fields[field.documentKey] = value->toStdString();
        const QString employeeId = staff && (*staff)["firestore_employee_id"].is_string()
                                       ? QString::fromStdString((*staff)["firestore_employee_id"].get<std::string>())
                                       : QString();
        // The id becomes the last segment of the document path, and a slash in it would add
        // segments and point to another place. An approval of nothing but a photo has no fields,
        // so there is nothing to merge.
        if (!fields.empty() && !employeeId.isEmpty() && !employeeId.contains(QLatin1Char('/')))
            server.mergeDocumentFields(QStringLiteral("organizations/%1/employees/%2").arg(orgUid, employeeId), fields);
    }
    RotaJson decided = store.decide(orgUid, requestId, outcome);
    decided["notified"] = false; // nothing leaves this machine: the staff app reads the decision itself
    return HttpResponse::json(200, decided);
}

} // namespace

void addProfileChangeRoutes(RouteTable &routes, RotaServer &server)
{
    const QString base = QStringLiteral("/admin/profile-edit-requests");
    // Of the generic record routes just the list is added. Decisions go through the handler below.
    addRecordRoutes(routes, server, ProfileChangeStore::requestKind(), base, "requestId", Access::Session, List);
    RotaServer *s = &server;
    // The name in braces must stay "requestId", as the handler reads the id with call.param under
    // that name.
    routes.add("POST", base + QStringLiteral("/{requestId}/decide"), Access::Session, s, &decideProfileChange,
               &ProfileChangeStore::requestKind());
}

} // namespace backend::rota
