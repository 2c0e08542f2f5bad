/*
 * Keeps profile change requests from their submission to the office's decision. addRequest stores
 * a pending record and, if a photo came along, a row in profile_edit_photos under the record's id.
 * decide copies the accepted texts and photo onto the staff record, drops the waiting photo and
 * stamps the request with the outcome. Both run in a transaction and test the status inside it, so
 * that a staff member has one pending request at a time and a request is decided once. The status
 * field is the state both depend on.
 */
#include "server/rota/people/profile_change_store.h"

#include "server/rota/people/people_store.h"
#include "server/rota/record_store.h"
#include "server/rota/rota_server.h"

#include <QSqlQuery>

#include <nlohmann/json.hpp>

namespace backend::rota {

namespace {

// Shared by the kind and by decide, so a missing request reads the same from either.
const char *const profileChangeNotFound = "Profile change request not found.";

// None becomes JSON null, not an empty text, so "not asked" or "not changed" stays apart from a
// value.
RotaJson profileChangeText(const std::optional<QString> &text)
{
    return text ? RotaJson(text->toStdString()) : RotaJson();
}

} // namespace

// Describes the table, the filters and the list answer. CreateOnly marks what a submission
// supplies and Server what a decision adds. The fallbacks are JSON texts, hence the inner quotes
// around pending and none around false. Kept as a function static, so the references handed out
// stay valid.
const RecordKind &ProfileChangeStore::requestKind()
{
    static const RecordKind kind{
        .table = "profile_edit_requests",
        .notFound = profileChangeNotFound,
        .fields =
            {{.key = "staff_id", .type = FieldType::Text, .required = true, .write = FieldWrite::CreateOnly},
             {.key = "staff_full_name", .type = FieldType::Text, .write = FieldWrite::CreateOnly, .maxLength = 200},
             {.key = "status",
              .type = FieldType::Text,
              .nullable = false,
              .write = FieldWrite::CreateOnly,
              .maxLength = 20,
              .fallback = "\"pending\""},
             {.key = "requested_full_name", .type = FieldType::Text, .write = FieldWrite::CreateOnly, .maxLength = 200},
             {.key = "requested_email", .type = FieldType::Text, .write = FieldWrite::CreateOnly, .maxLength = 254},
             {.key = "requested_phone", .type = FieldType::Text, .write = FieldWrite::CreateOnly, .maxLength = 40},
             {.key = "requested_address", .type = FieldType::Text, .write = FieldWrite::CreateOnly, .maxLength = 500},
             {.key = "has_requested_photo",
              .type = FieldType::Flag,
              .nullable = false,
              .write = FieldWrite::CreateOnly,
              .fallback = "false"},
             {.key = "photo_was_submitted",
              .type = FieldType::Flag,
              .nullable = false,
              .write = FieldWrite::CreateOnly,
              .fallback = "false"},
             {.key = "final_full_name", .type = FieldType::Text, .write = FieldWrite::Server, .maxLength = 200},
             {.key = "final_email", .type = FieldType::Text, .write = FieldWrite::Server, .maxLength = 254},
             {.key = "final_phone", .type = FieldType::Text, .write = FieldWrite::Server, .maxLength = 40},
             {.key = "final_address", .type = FieldType::Text, .write = FieldWrite::Server, .maxLength = 500},
             {.key = "has_final_photo", .type = FieldType::Flag, .write = FieldWrite::Server},
             {.key = "admin_note", .type = FieldType::Text, .write = FieldWrite::Server},
             {.key = "decided_by", .type = FieldType::Text, .write = FieldWrite::Server},
             {.key = "decided_at", .type = FieldType::Instant, .write = FieldWrite::Server},
             RecordField::stamp("created_at")},
        .filters = {{"status", "status"}, {"staff_id", "staff_id"}},
        .order = {{"created_at", false}},
        .listKey = "requests",
        .paged = true,
        // The photo a request submitted, until its decision takes it onto the staff record or deletes it.
        .migrations = {{1,
                        {QStringLiteral("CREATE TABLE IF NOT EXISTS profile_edit_photos (request_id TEXT PRIMARY KEY, "
                                        "org_uid TEXT NOT NULL, content_type TEXT NOT NULL, bytes BLOB NOT NULL)")}}},
    };
    return kind;
}

// Looks up the staff member, makes sure none of their requests is pending, creates the record and
// then stores the photo. A refusal thrown along the way leaves the transaction before the record
// is made.
RotaJson ProfileChangeStore::addRequest(const QString &orgUid, const ProfileChangeSeed &seed)
{
    const bool withPhoto = !seed.photo.isEmpty();
    // Tests whether a field was given, not what it holds: an empty text still counts as a change
    // asked for.
    if (!seed.fullName && !seed.email && !seed.phone && !seed.address && !withPhoto)
        throw RotaRefusal(422, QStringLiteral("A profile change request must change something."));
    RotaJson made;
    m_db.transaction([&] {
        const auto staff = PeopleStore(m_db).staff(orgUid, seed.staffId);
        if (!staff)
            throw RotaRefusal(404, QStringLiteral("Staff member not found."));
        RecordStore store(m_db, requestKind());
        RecordQuery pending;
        // Together the two conditions narrow the list to this staff member's pending requests.
        // Earlier decided ones do not stand in the way.
        pending.conditions.push_back(
            {requestKind().field(QStringLiteral("staff_id")), FilterOp::Equal, {seed.staffId}});
        pending.conditions.push_back(
            {requestKind().field(QStringLiteral("status")), FilterOp::Equal, {QStringLiteral("pending")}});
        if (!store.list(orgUid, pending)["requests"].empty())
            throw RotaRefusal(409, QStringLiteral("This staff member already has a request waiting for a decision."));
        RotaJson body = RotaJson::object();
        body["staff_id"] = seed.staffId.toStdString();
        // The name as it is now is copied into the request, so a list can show it without reading
        // the staff table.
        body["staff_full_name"] = (*staff)["full_name"];
        body["requested_full_name"] = profileChangeText(seed.fullName);
        body["requested_email"] = profileChangeText(seed.email);
        body["requested_phone"] = profileChangeText(seed.phone);
        body["requested_address"] = profileChangeText(seed.address);
        body["has_requested_photo"] = withPhoto;
        body["photo_was_submitted"] = withPhoto;
        // The record is created in the name of the staff member who asks, not of an office user.
        const StaffCaller staffApp{orgUid, seed.staffId, false, QString()};
        made = store.create(staffApp, body);
        // Has to follow create, as the photo row is keyed by the id the new record was given.
        if (withPhoto)
            m_db.exec(QStringLiteral("INSERT INTO profile_edit_photos (request_id, org_uid, content_type, bytes) "
                                     "VALUES (?, ?, ?, ?)"),
                      {QString::fromStdString(made["id"].get<std::string>()), orgUid,
                       QString::fromLatin1(seed.photoContentType), seed.photo});
    });
    return made;
}

std::optional<RotaJson> ProfileChangeStore::request(const QString &orgUid, const QString &requestId)
{
    return RecordStore(m_db, requestKind()).get(orgUid, requestId);
}

// The row itself is the state: addRequest inserts it and decide deletes it. Selecting 1 avoids
// loading the image.
bool ProfileChangeStore::hasWaitingPhoto(const QString &orgUid, const QString &requestId)
{
    return m_db
        .exec(QStringLiteral("SELECT 1 FROM profile_edit_photos WHERE org_uid = ? AND request_id = ?"),
              {orgUid, requestId})
        .next();
}

// Reads the request again, updates the staff row, settles the photo and writes the outcome, in
// that order. The caller supplies values already checked, as nothing here tests their length or
// form.
RotaJson ProfileChangeStore::decide(const QString &orgUid, const QString &requestId,
                                    const ProfileChangeOutcome &outcome)
{
    RotaJson decided;
    m_db.transaction([&] {
        RecordStore store(m_db, requestKind());
        // Read afresh inside the transaction, so a decision made since the caller looked is met
        // with 409 instead of being overwritten.
        const auto request = store.get(orgUid, requestId);
        if (!request)
            throw RotaRefusal(404, QString::fromLatin1(profileChangeNotFound));
        if ((*request)["status"] != "pending")
            throw RotaRefusal(409, QStringLiteral("This request has already been decided."));
        const QString staffId = QString::fromStdString((*request)["staff_id"].get<std::string>());

        // Each pair holds a column and a pointer to its optional: *value asks whether there is a
        // text, **value is the text. A column name cannot be bound as a parameter, so it is put
        // into the SQL from these fixed literals.
        for (const auto &[column, value] :
             {std::pair{"full_name", &outcome.fullName}, std::pair{"email", &outcome.email},
              std::pair{"phone", &outcome.phone}, std::pair{"address", &outcome.address}})
            if (*value)
                m_db.exec(
                    QStringLiteral("UPDATE staff SET %1 = ? WHERE org_uid = ? AND id = ?").arg(QLatin1String(column)),
                    {**value, orgUid, staffId});

        bool photoKept = false;
        // A rejection leaves keepPhoto at its default of false, so the photo is not read and goes
        // with the delete below.
        if (outcome.keepPhoto) {
            QSqlQuery photo = m_db.exec(
                QStringLiteral(
                    "SELECT content_type, bytes FROM profile_edit_photos WHERE org_uid = ? AND request_id = ?"),
                {orgUid, requestId});
            // photoKept follows the row found, not the wish: with keepPhoto set and no photo
            // submitted, has_final_photo is written as false.
            if (photo.next()) {
                PeopleStore(m_db).savePhoto(
                    orgUid, staffId, StaffPhoto{photo.value(0).toString().toLatin1(), photo.value(1).toByteArray()});
                photoKept = true;
            }
        }
        // Kept or declined, the submitted photo does not wait any longer.
        m_db.exec(QStringLiteral("DELETE FROM profile_edit_photos WHERE org_uid = ? AND request_id = ?"),
                  {orgUid, requestId});

        // Texts that were not changed are written as null. If just the phone was accepted,
        // final_phone holds the number and the other three finals are null.
        RotaJson values = RotaJson::object();
        values["status"] = outcome.status.toStdString();
        values["final_full_name"] = profileChangeText(outcome.fullName);
        values["final_email"] = profileChangeText(outcome.email);
        values["final_phone"] = profileChangeText(outcome.phone);
        values["final_address"] = profileChangeText(outcome.address);
        values["has_final_photo"] = photoKept;
        values["admin_note"] = profileChangeText(outcome.adminNote);
        values["decided_by"] = outcome.decidedBy.toStdString();
        values["decided_at"] = rotaNowText().toStdString();
        // Keeps the name shown on the request in step with the name just written to the staff
        // record.
        if (outcome.fullName)
            values["staff_full_name"] = outcome.fullName->toStdString();
        store.set(orgUid, requestId, values);
        // Dereferenced without a test because the same record was found above in this transaction.
        decided = *store.get(orgUid, requestId);
    });
    return decided;
}

} // namespace backend::rota
