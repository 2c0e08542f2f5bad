/*
 * Answers the training, compliance-record and credential-expiry requests. Two record kinds
 * describe the stored fields and the shared record store does the reading and writing; the
 * handlers add what a kind cannot express, namely that named staff belong to the caller's
 * organisation and that a compliance record's history is kept. Such a record starts as current and
 * ends once, as superseded by its replacement or as withdrawn. The expiry report takes another
 * path: it reads candidates through TrainingStore, has ComplianceStatus judge them and sorts the
 * rows that earn a status.
 */
#include "server/rota/compliance/training_routes.h"

#include "app/models/compliance/compliance_record_model.h"
#include "app/models/wire_json.h"
#include "app/services/core/compliance_status.h"
#include "server/rota/care/care_support.h"
#include "server/rota/people/people_store.h"
#include "server/rota/record_store.h"
#include "server/rota/rota_http.h"
#include "server/rota/rota_server.h"
#include "server/rota/rota_store.h"
#include "server/rota/compliance/training_store.h"

#include <nlohmann/json.hpp>

#include <QDate>

#include <algorithm>

namespace backend::rota {

namespace {

// One entry of the built-in catalogue. The pointers refer to string literals, so a row can be
// copied or handed out without owning any text.
struct CredentialTypeRow
{
    const char *key;
    const char *label;
    const char *description;
};

// The credential kinds every organisation has; each is expected to carry an expiry date.
const std::vector<CredentialTypeRow> &trainingCredentialTypes()
{
    static const std::vector<CredentialTypeRow> rows = {
        {"dbs", "DBS Check", "Disclosure and Barring Service certificate."},
        {"rightToWork", "Right to Work", "Evidence of the right to work in the UK."},
        {"drivingLicense", "Driving License", "Driving licence for work that needs driving."},
        {"training", "Training Certification", "Certificate of a completed training course."},
        {"siaLicence", "SIA Licence", "Security Industry Authority licence."},
    };
    return rows;
}

// Looks a key up by exact, case-sensitive match and returns null when the catalogue lacks it. That
// is an ordinary case, as a compliance record's type is free text of up to 100 characters. The
// pointer stays valid because the catalogue is a static that never changes.
const CredentialTypeRow *trainingCredentialType(const QString &key)
{
    for (const CredentialTypeRow &row : trainingCredentialTypes())
        if (key == QLatin1String(row.key))
            return &row;
    return nullptr;
}

// A later date before an earlier one is refused naming the later key.
void trainingRequireOrder(const RotaJson &record, const char *earlier, const char *later, const char *message)
{
    // An empty side means there is nothing to compare, and equal dates pass. Dates in yyyy-MM-dd
    // form sort as text in calendar order, so "2025-01-31" < "2025-02-01" holds without parsing.
    const QString from = textOf(record, earlier);
    const QString to = textOf(record, later);
    if (!from.isEmpty() && !to.isEmpty() && to < from)
        careRefuseField(later, QString::fromUtf8(message));
}

} // namespace

const RecordKind &trainingKind()
{
    // Built once and shared, so the address given to the route table stays good for the life of
    // the process. Each fallback is JSON text: a pair of quote marks stands for an empty text and
    // "[]" for an empty list.
    static const RecordKind kind{
        .table = "trainings",
        .notFound = "Training not found.",
        .fields =
            {{.key = "name", .type = FieldType::Text, .required = true, .nullable = false, .maxLength = 200},
             {.key = "date", .type = FieldType::Date, .required = true, .nullable = false},
             {.key = "end_date", .type = FieldType::Date},
             {.key = "location", .type = FieldType::Text, .nullable = false, .maxLength = 500, .fallback = "\"\""},
             {.key = "assigned_staff_ids", .type = FieldType::List, .nullable = false, .fallback = "[]"},
             RecordField::stamp("created_at"),
             RecordField::stamp("updated_at")},
        .order = {{"date", true}},
        .check =
            [](const RotaJson &, RotaJson &record, const RotaJson *) {
                careRequireText(record, "name");
                trainingRequireOrder(record, "date", "end_date", "The end date must be on or after the date.");
                const RotaJson &ids = record["assigned_staff_ids"];
                // The field definition only says that this is a list, so its length and the type
                // of its entries are judged here. Whether the ids belong to the organisation needs
                // the database and is left to trainingCheckStaff.
                if (ids.size() > 5000)
                    careRefuseField("assigned_staff_ids", QStringLiteral("At most 5000 staff can be assigned."));
                for (const RotaJson &id : ids)
                    if (!id.is_string())
                        careRefuseField("assigned_staff_ids",
                                        QStringLiteral("\"assigned_staff_ids\" must hold texts."));
            },
    };
    return kind;
}

const RecordKind &complianceRecordKind()
{
    // The fields up to "notes" come from the request. Those from "recorded_by" on are written by
    // the server, and the handlers fill them with RecordStore::set once the row exists. While
    // "ended_at" is null the record is current; superseding or withdrawing fills it together with
    // "ended_by", "ended_reason" and "state".
    static const RecordKind kind{
        .table = "compliance_records",
        .notFound = "Compliance record not found.",
        .fields = {{.key = "staff_id", .type = FieldType::Text, .required = true, .nullable = false, .maxLength = 100},
                   {.key = "type", .type = FieldType::Text, .required = true, .nullable = false, .maxLength = 100},
                   {.key = "name", .type = FieldType::Text, .required = true, .nullable = false, .maxLength = 200},
                   {.key = "reference_number",
                    .type = FieldType::Text,
                    .nullable = false,
                    .maxLength = 200,
                    .fallback = "\"\""},
                   {.key = "issue_date", .type = FieldType::Date, .required = true, .nullable = false},
                   {.key = "expiry_date", .type = FieldType::Date},
                   {.key = "notes", .type = FieldType::Text, .nullable = false, .fallback = "\"\""},
                   RecordField::stamp("created_at"),
                   RecordField::stamp("updated_at"),
                   // A record is never changed in place: a change is a new record superseding it, and a
                   // wrong one is withdrawn. Both keep who ended it, when and why.
                   {.key = "recorded_by", .type = FieldType::Text, .write = FieldWrite::Server, .since = 2},
                   {.key = "supersedes_id", .type = FieldType::Text, .write = FieldWrite::Server, .since = 2},
                   {.key = "change_reason", .type = FieldType::Text, .write = FieldWrite::Server, .since = 2},
                   {.key = "state", .type = FieldType::Text, .write = FieldWrite::Server, .since = 2},
                   {.key = "ended_at", .type = FieldType::Instant, .write = FieldWrite::Server, .since = 2},
                   {.key = "ended_by", .type = FieldType::Text, .write = FieldWrite::Server, .since = 2},
                   {.key = "ended_reason", .type = FieldType::Text, .write = FieldWrite::Server, .since = 2},
                   {.key = "superseded_by_id", .type = FieldType::Text, .write = FieldWrite::Server, .since = 2}},
        // Current records only, unless "include_history=true".
        .filters = {{"staff_id", "staff_id"}, {"include_history", "ended_at", FilterOp::HiddenUnlessTrue}},
        .check =
            [](const RotaJson &, RotaJson &record, const RotaJson *) {
                careRequireText(record, "name");
                careRequireText(record, "type");
                // An expiry date equal to the issue date is accepted, and a record without an
                // expiry date skips the comparison.
                trainingRequireOrder(record, "issue_date", "expiry_date",
                                     "The expiry date must not be before the issue date.");
            },
    };
    return kind;
}

void TrainingRoutes::addRoutes(RouteTable &routes)
{
    // The shared routes cover only listing, reading and deleting here. Creating and changing have
    // their own handlers because the named staff must be checked against the organisation.
    addRecordRoutes(routes, m_server, trainingKind(), QStringLiteral("/admin/trainings"), "trainingId", Access::Session,
                    List | Get | Delete);
    routes.add("POST", QStringLiteral("/admin/trainings"), Access::Session, this, &TrainingRoutes::createTraining);
    routes.add("PATCH", QStringLiteral("/admin/trainings/{trainingId}"), Access::Session, this,
               &TrainingRoutes::patchTraining, &trainingKind());
    // Only reading is shared for compliance records. DELETE and PATCH lead to handlers that end a
    // record and keep its row; adding the shared Delete here would let a row be removed together
    // with its place in the history.
    addRecordRoutes(routes, m_server, complianceRecordKind(), QStringLiteral("/admin/compliance-records"), "recordId",
                    Access::Session, List | Get);
    routes.add("DELETE", QStringLiteral("/admin/compliance-records/{recordId}"), Access::Session, this,
               &TrainingRoutes::withdrawRecord, &complianceRecordKind());
    routes.add("POST", QStringLiteral("/admin/compliance-records"), Access::Session, this,
               &TrainingRoutes::createRecord);
    routes.add("PATCH", QStringLiteral("/admin/compliance-records/{recordId}"), Access::Session, this,
               &TrainingRoutes::patchRecord, &complianceRecordKind());
    routes.add("GET", QStringLiteral("/admin/credential-expiry"), Access::Session, this,
               &TrainingRoutes::credentialExpiry);
    routes.add("GET", QStringLiteral("/admin/credential-types"), Access::Session, this,
               &TrainingRoutes::credentialTypes);
}

namespace {

// The staff named by a body must be the organisation's (the record store checks shapes, not owners).
void trainingCheckStaff(RotaServer &server, const QString &orgUid, RotaJson &body)
{
    // Serves both kinds: a training body carries "assigned_staff_ids", a compliance record body
    // "staff_id". A "staff_id" that is missing or not a text is passed over, since its shape is
    // the record store's to judge.
    PeopleStore people(server.store().database());
    careCheckIdList(
        body, "assigned_staff_ids", [&](const QString &id) { return people.staff(orgUid, id).has_value(); },
        "staff member");
    if (const auto it = body.find("staff_id"); it != body.end() && it->is_string())
        careRequireStaff(server, orgUid, QString::fromStdString(it->get<std::string>()), "staff_id");
}

} // namespace

HttpResponse TrainingRoutes::createTraining(const RotaCall &call)
{
    RotaJson body = jsonObjectBody(call.request);
    SqlDatabase &db = m_server.store().database();
    // checkedWrite hands back what the lambda returns, here the stored training, and runs the
    // staff check as part of the same write.
    const RotaJson record = RecordStore::checkedWrite(db, [&] {
        trainingCheckStaff(m_server, call.caller.orgUid, body);
        return RecordStore(db, trainingKind()).create(call.caller, body);
    });
    return HttpResponse::json(201, record);
}

HttpResponse TrainingRoutes::patchTraining(const RotaCall &call)
{
    RotaJson body = jsonObjectBody(call.request);
    SqlDatabase &db = m_server.store().database();
    RecordStore store(db, trainingKind());
    // Looking the training up first means that an unknown id, or one of another organisation,
    // answers 404 rather than a complaint about the staff in the body.
    if (!store.get(call.caller.orgUid, call.param("trainingId")))
        throw RotaRefusal(404, QStringLiteral("Training not found."));
    const auto record = RecordStore::checkedWrite(db, [&] {
        trainingCheckStaff(m_server, call.caller.orgUid, body);
        return store.patch(call.caller, call.param("trainingId"), body);
    });
    // The lookup above ran outside the write, so the training may have been deleted since; an
    // empty result is therefore answered with 404 as well.
    if (!record)
        throw RotaRefusal(404, QStringLiteral("Training not found."));
    return HttpResponse::json(200, *record);
}

namespace {

constexpr qsizetype kRecordReasonMaxLength = 1000;

// The signed-in member as the records name them: display name, else user name.
QString trainingCallerName(RotaServer &server, const RotaCall &call)
{
    // The name is stored as plain text with the record, so an entry keeps the name as it was when
    // written. A missing or empty display name gives way to the user name, and if the member
    // cannot be found the staff id stands in.
    if (const auto member = server.store().staffById(call.caller.orgUid, call.caller.staffId))
        return member->displayName && !member->displayName->isEmpty() ? *member->displayName : member->username;
    return call.caller.staffId;
}

// Why a record is changed or withdrawn: a text of 1 to 1000 characters, not blank.
QString trainingReason(const std::optional<QString> &text)
{
    // Trimming comes first, so a missing, empty or all-blank reason meets the same refusal, and
    // surrounding spaces do not count towards the limit. The trimmed text is what gets stored. The
    // length is in UTF-16 units, so a character outside the basic multilingual plane counts as
    // two.
    const QString reason = text.value_or(QString()).trimmed();
    if (reason.isEmpty())
        careRefuseField("reason", QStringLiteral("Give the reason for changing or withdrawing the record."));
    if (reason.size() > kRecordReasonMaxLength)
        careRefuseField("reason", QStringLiteral("At most %1 characters.").arg(kRecordReasonMaxLength));
    if (const auto fault = bodyTextFault("reason", reason))
        careRefuseField("reason", *fault);
    return reason;
}

// The current record of the id: 404 for another organisation's, 409 once superseded or withdrawn.
RotaJson trainingCurrentRecord(RecordStore &store, const QString &orgUid, const QString &id)
{
    // Callers run this inside the transaction that goes on to end the record, so the state judged
    // here is the state being changed.
    const auto record = store.get(orgUid, id);
    if (!record)
        throw RotaRefusal(404, QStringLiteral("Compliance record not found."));
    // "ended_at" alone decides whether the record is over; "state" only picks the message.
    // Refusing ended records keeps the history a single chain, as a record superseded once cannot
    // get a second successor.
    if (!(*record)["ended_at"].is_null())
        throw RotaRefusal(409, textOf(*record, "state") == QLatin1String("withdrawn")
                                   ? QStringLiteral("This record has been withdrawn, so it cannot be changed.")
                                   : QStringLiteral("This record has been superseded: change the record that "
                                                    "replaced it."));
    return *record;
}

} // namespace

RecordQuery currentComplianceRecords()
{
    // Applies the condition the list route uses when "include_history" is not given: the value is
    // left empty, which is not "true", so ended records stay hidden.
    RecordQuery query;
    query.conditions.push_back(
        {complianceRecordKind().field(QStringLiteral("ended_at")), FilterOp::HiddenUnlessTrue, {}});
    return query;
}

HttpResponse TrainingRoutes::createRecord(const RotaCall &call)
{
    RotaJson body = jsonObjectBody(call.request);
    SqlDatabase &db = m_server.store().database();
    RotaJson record;
    // The staff member is checked inside the write's transaction, so a delete cannot come between.
    RecordStore::checkedWrite(db, [&] {
        trainingCheckStaff(m_server, call.caller.orgUid, body);
        RecordStore store(db, complianceRecordKind());
        // The row must exist before its server-written fields can be set, as set needs the id that
        // create gives. Reading the row back afterwards puts "recorded_by" and "state" into the
        // answer; the object returned by create predates them.
        record = store.create(call.caller, body);
        const QString id = textOf(record, "id");
        store.set(call.caller.orgUid, id,
                  {{"recorded_by", stdText(trainingCallerName(m_server, call))}, {"state", "current"}});
        record = *store.get(call.caller.orgUid, id);
    });
    return HttpResponse::json(201, record);
}

// A change never edits the record: the changed record is written new, naming the one it supersedes and
// why; the old one stays, marked superseded with who, when and why. Answers the new record.
HttpResponse TrainingRoutes::patchRecord(const RotaCall &call)
{
    RotaJson body = jsonObjectBody(call.request);
    // The reason travels in the body but is no field of a new record. It is taken out because the
    // copying loop below would otherwise hand it to the store as an unknown key. A missing or null
    // reason leaves reasonText empty, which trainingReason refuses.
    const auto reasonIt = body.find("reason");
    std::optional<QString> reasonText;
    if (reasonIt != body.end() && reasonIt->is_string())
        reasonText = QString::fromStdString(reasonIt->get<std::string>());
    else if (reasonIt != body.end() && !reasonIt->is_null())
        careRefuseField("reason", QStringLiteral("\"reason\" must be a text."));
    if (reasonIt != body.end())
        body.erase(reasonIt);
    SqlDatabase &db = m_server.store().database();
    RotaJson created;
    db.transaction([&] {
        RecordStore store(db, complianceRecordKind());
        // Another organisation's record is not found before anything about the request is judged.
        const RotaJson before = trainingCurrentRecord(store, call.caller.orgUid, call.param("recordId"));
        const QString reason = trainingReason(reasonText);
        // Only a "staff_id" sent with the change is checked; one carried over from the old record
        // is not looked up again.
        trainingCheckStaff(m_server, call.caller.orgUid, body);
        RotaJson next = RotaJson::object();
        // A key present in the body wins even when its value is null. Sending "expiry_date" as
        // null therefore drops the old expiry date, while leaving the key out carries it over.
        for (const char *key : {"staff_id", "type", "name", "reference_number", "issue_date", "expiry_date", "notes"})
            next[key] = body.contains(key) ? body[key] : before[key];
        for (auto it = body.begin(); it != body.end(); ++it)
            if (!next.contains(it.key()))
                next[it.key()] = it.value(); // an unknown key: refused by the store as on create
        const QString now = rotaNowText();
        const QString who = trainingCallerName(m_server, call);
        // The replacement is created first because the old row needs its id for
        // "superseded_by_id". Both writes sit in one transaction, so a refusal by create, say for
        // an expiry date before the issue date, leaves the old record current.
        created = store.create(call.caller, next);
        const QString newId = textOf(created, "id");
        const QString oldId = textOf(before, "id");
        // The two rows point at each other, "supersedes_id" backwards and "superseded_by_id"
        // forwards, and carry the same reason: "change_reason" on the new one, "ended_reason" on
        // the old.
        store.set(call.caller.orgUid, newId,
                  {{"recorded_by", stdText(who)},
                   {"state", "current"},
                   {"supersedes_id", stdText(oldId)},
                   {"change_reason", stdText(reason)}});
        store.set(call.caller.orgUid, oldId,
                  {{"state", "superseded"},
                   {"ended_at", stdText(now)},
                   {"ended_by", stdText(who)},
                   {"ended_reason", stdText(reason)},
                   {"superseded_by_id", stdText(newId)}});
        created = *store.get(call.caller.orgUid, newId);
    });
    // The answer carries a new id. A client that goes on using the old one gets 409 on its next
    // change.
    return HttpResponse::json(200, created);
}

// A wrong record is withdrawn, never deleted: it stays, marked withdrawn with who, when and the reason
// ("reason" in the query). Answers the withdrawn record.
HttpResponse TrainingRoutes::withdrawRecord(const RotaCall &call)
{
    std::optional<QString> reasonText;
    // A query without "reason" and one with an empty value end alike: trainingReason refuses both.
    if (call.request.hasQuery(QStringLiteral("reason")))
        reasonText = call.request.queryValue(QStringLiteral("reason"));
    SqlDatabase &db = m_server.store().database();
    RotaJson withdrawn;
    db.transaction([&] {
        RecordStore store(db, complianceRecordKind());
        const RotaJson before = trainingCurrentRecord(store, call.caller.orgUid, call.param("recordId"));
        const QString reason = trainingReason(reasonText);
        const QString id = textOf(before, "id");
        // "superseded_by_id" stays null, as nothing replaces a withdrawn record. Setting
        // "ended_at" is what takes the record off the default list and the expiry report.
        store.set(call.caller.orgUid, id,
                  {{"state", "withdrawn"},
                   {"ended_at", stdText(rotaNowText())},
                   {"ended_by", stdText(trainingCallerName(m_server, call))},
                   {"ended_reason", stdText(reason)}});
        withdrawn = *store.get(call.caller.orgUid, id);
    });
    return HttpResponse::json(200, withdrawn);
}

HttpResponse TrainingRoutes::credentialExpiry(const RotaCall &call)
{
    const int lookahead = int(queryWhole(call.request, "lookahead_days", 0, 366, 30));
    // The UK date is taken once, so the query's limit, the status and the day count use the same
    // day even if midnight passes meanwhile. With today 2025-03-01 and a look-ahead of 30 the
    // limit is 2025-03-31, itself included.
    const QDate today = ComplianceStatus::ukToday();
    // Only records that can be on the report are read: no expiry date, or one within the look-ahead.
    const std::vector<ExpiryCandidate> candidates =
        TrainingStore(m_server.store().database())
            .expiryCandidates(call.caller.orgUid, today.addDays(lookahead).toString(Qt::ISODate));

    // The date is kept beside the finished JSON so that sorting can compare real dates and undated
    // rows need no placeholder.
    struct Row
    {
        std::optional<QDate> expiry;
        RotaJson json;
    };
    std::vector<Row> rows;
    for (const ExpiryCandidate &record : candidates) {
        const auto issued = wire::parseIsoDateTime(record.issueDate);
        const auto expires = record.expiryDate ? wire::parseIsoDateTime(*record.expiryDate) : std::nullopt;
        if (!issued || (record.expiryDate && !expires))
            continue; // not written through the routes (they store only dates that read)
        const ComplianceRecordModel model(
            ComplianceRecordModel::Fields{.id = record.id,
                                          .staffId = record.staffId,
                                          .type = ComplianceRecordType::fromWire(record.type),
                                          .name = record.name,
                                          .issueDate = *issued,
                                          .expiryDate = expires});
        const ComplianceStatusLevel level = ComplianceStatus::computeStatus(today, model, true);
        std::optional<QDate> expiry;
        if (model.expiryDate())
            expiry = model.expiryDate()->date();
        const char *status = nullptr;
        // Counted from today: 0 for an expiry today, negative for one that has passed, and no
        // value at all without a date.
        std::optional<qint64> daysLeft;
        if (expiry)
            daysLeft = today.daysTo(*expiry);
        // The order matters. A past date gives a negative day count, which would also pass the
        // look-ahead test, so "expired" is settled first. With a look-ahead of 30, a date exactly
        // 30 days off still counts as "expiring_soon".
        if (level == ComplianceStatusLevel::expired)
            status = "expired";
        else if (level == ComplianceStatusLevel::missingExpiry)
            status = "missing_expiry";
        else if (daysLeft && *daysLeft <= lookahead)
            status = "expiring_soon";
        if (!status)
            continue;
        const QString type = model.type().wire();
        // A type outside the catalogue is still reported, with its own key as the label.
        const CredentialTypeRow *known = trainingCredentialType(type);
        RotaJson row = RotaJson::object();
        row["record_id"] = model.id().toStdString();
        row["staff_id"] = record.staffId.toStdString();
        row["staff_name"] = record.staffName ? RotaJson(record.staffName->toStdString()) : RotaJson();
        row["credential_key"] = type.toStdString();
        row["credential_label"] = known ? known->label : type.toStdString();
        row["name"] = model.name().toStdString();
        row["expiry_date"] = expiry ? RotaJson(expiry->toString(Qt::ISODate).toStdString()) : RotaJson();
        row["status"] = status;
        row["days_until_expiry"] = daysLeft ? RotaJson(*daysLeft) : RotaJson();
        rows.push_back({expiry, std::move(row)});
    }
    // Earliest expiry first; records without a date last, in creation order.
    std::stable_sort(rows.begin(), rows.end(), [](const Row &a, const Row &b) {
        if (a.expiry && b.expiry)
            return *a.expiry < *b.expiry;
        // A dated row comes before an undated one. Two undated rows are equal in both directions,
        // as a sort's comparison requires, and the stable sort then keeps them in the order the
        // query gave.
        return a.expiry.has_value() && !b.expiry.has_value();
    });
    RotaJson out = RotaJson::array();
    for (Row &row : rows)
        out.push_back(std::move(row.json));
    return HttpResponse::json(200, out);
}

HttpResponse TrainingRoutes::credentialTypes(const RotaCall &)
{
    // The answer does not depend on the caller: it is built from the fixed catalogue, and the
    // three flags are constants.
    RotaJson out = RotaJson::array();
    for (const CredentialTypeRow &row : trainingCredentialTypes())
        out.push_back(RotaJson{{"key", row.key},
                               {"label", row.label},
                               {"description", row.description},
                               {"expires", true},
                               {"is_builtin", true},
                               {"offered_to_this_sector", true}});
    return HttpResponse::json(200, out);
}

} // namespace backend::rota
