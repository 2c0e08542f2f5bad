/*
 * Serves the note types an organisation may use and the handover notes written with them, with
 * their follow-ups, audit trail and settings. The catalogue merges the built-in types of the
 * organisation's sector with its stored rows, and checkTypes holds new and changed notes against
 * that same catalogue. Handlers that name a note first pass requireNote, which answers 404 for an
 * unknown one. Edits and deletes write the old details to the audit table together with the
 * change, and a delete marks the note without removing its row.
 */
#include "server/rota/care/note_routes.h"

#include "app/models/care_notes/handover_note_models.h"
#include "app/models/wire_json.h"
#include "app/services/core/uk_wall_clock.h"
#include "server/rota/care/care_support.h"
#include "server/rota/organisation/organisation_routes.h"
#include "server/rota/people/people_store.h"
#include "server/rota/record_store.h"
#include "server/rota/rota_server.h"
#include "server/rota/rota_store.h"
#include "server/rota/route_table.h"

#include <nlohmann/json.hpp>

#include <QRegularExpression>

#include <algorithm>
#include <vector>

namespace backend::rota {

namespace {

// The key is derived from the enum value rather than spelled out beside the label, so a built-in's
// key cannot drift from the wire text used elsewhere for the same type.
struct BuiltInNoteType
{
    HandoverNoteType type;
    const char *label;
    QString key() const { return handoverNoteTypeWire(type); }
};

// The order here is the order in which the catalogue lists the built-ins. The vector is static
// because noteBuiltIn hands out pointers into it, which must stay valid after the call.
const std::vector<BuiltInNoteType> &noteBuiltInTypes()
{
    static const std::vector<BuiltInNoteType> types = {
        {HandoverNoteType::incident, "Incident"},
        {HandoverNoteType::abc, "ABC Chart"},
        {HandoverNoteType::healthReport, "Health Report"},
        {HandoverNoteType::bodyMap, "Body Map"},
        {HandoverNoteType::periodicEntry, "Periodic Entry"},
        {HandoverNoteType::cleaningInspection, "Cleaning Inspection"},
        {HandoverNoteType::handover, "Handover"},
    };
    return types;
}

// The built-in types a sector is offered, in the fixed order; all seven when no sector is known.
QStringList noteTypesForSector(const std::optional<QString> &sector)
{
    using T = HandoverNoteType;
    // No sector and an unrecognised sector differ. Without a value all seven types are offered,
    // while a sector outside care and cleaning, such as "security", gets just incident, periodic
    // entry and handover.
    std::vector<T> types;
    if (!sector)
        types = {T::incident,           T::abc,     T::healthReport, T::bodyMap, T::periodicEntry,
                 T::cleaningInspection, T::handover};
    else if (*sector == QLatin1String("care"))
        types = {T::incident, T::abc, T::healthReport, T::bodyMap, T::periodicEntry, T::handover};
    else if (*sector == QLatin1String("cleaning") || *sector == QLatin1String("cleaningFm")
             || *sector == QLatin1String("cleaning_fm"))
        types = {T::incident, T::periodicEntry, T::cleaningInspection, T::handover};
    else
        types = {T::incident, T::periodicEntry, T::handover};
    QStringList keys;
    for (const T type : types)
        keys.append(handoverNoteTypeWire(type));
    return keys;
}

// Finds a built-in by its exact key. Null means the key is not a built-in's, which the callers
// take as the mark of a type of the organisation's own.
const BuiltInNoteType *noteBuiltIn(const QString &key)
{
    for (const BuiltInNoteType &t : noteBuiltInTypes())
        if (key == t.key())
            return &t;
    return nullptr;
}

// The kinds a field of a note type may have, as the note editor draws them.
bool noteFieldKindKnown(const std::string &kind)
{
    static const std::vector<std::string> kinds = {"text", "long_text", "number", "boolean", "date", "time"};
    return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}

// The check that noteTypeKind hangs on its records. It reads "key" as a string and "fields" as a
// list without testing them, leaning on the field rules of the kind: the key is required and
// neither may be null. The contents of the list have no such rules, so each entry is tested here
// by hand.
void noteCheckType(const RotaJson &, RotaJson &record, const RotaJson *)
{
    static const QRegularExpression keyPattern(QStringLiteral("^[a-z0-9_]{1,64}$"));
    if (!keyPattern.match(QString::fromStdString(record["key"].get<std::string>())).hasMatch())
        careRefuseField("key", QStringLiteral("A note type key is 1 to 64 lower-case letters, digits or \"_\"."));
    const RotaJson &fields = record["fields"];
    if (fields.size() > size_t(NoteRoutes::maxNoteTypeFields))
        careRefuseField("fields",
                        QStringLiteral("A note type asks for at most %1 fields.").arg(NoteRoutes::maxNoteTypeFields));
    std::vector<std::string> seen;
    for (const RotaJson &f : fields) {
        // The order of the tests matters: looking up a missing member of a const JSON object is
        // undefined, and reading a non-string as a string throws, so object, presence and type are
        // settled before the text is read.
        if (!f.is_object() || !f.contains("key") || !f["key"].is_string()
            || QString::fromStdString(f["key"].get<std::string>()).trimmed().isEmpty())
            careRefuseField("fields", QStringLiteral("Every field needs a key."));
        const std::string key = f["key"].get<std::string>();
        // Keys are compared exactly as sent. With fields keyed "a", "b", "a" the third finds "a"
        // in `seen` and is refused. The key is cut to 64 characters for the message, since no
        // length limit is set on a field's key here.
        if (std::find(seen.begin(), seen.end(), key) != seen.end())
            careRefuseField(
                "fields", QStringLiteral("Two fields share the key \"%1\".").arg(QString::fromStdString(key).left(64)));
        seen.push_back(key);
        // A field may leave out "kind" altogether, but one that is sent must be a known text; a
        // null kind is refused as well.
        if (f.contains("kind") && !(f["kind"].is_string() && noteFieldKindKnown(f["kind"].get<std::string>())))
            careRefuseField("fields", QStringLiteral("The field \"%1\" has a kind other than text, long_text, "
                                                     "number, boolean, date or time.")
                                          .arg(QString::fromStdString(key).left(64)));
    }
}

// One note type as the list answers it. `inSector`: a built-in the organisation's sector is offered. A
// stored row is the organisation's switch (and, for its own types, the whole type); without one a built-in
// stands as its sector has it.
RotaJson noteTypeJson(const QString &key, const RotaJson *stored, bool inSector)
{
    // Null for the organisation's own types. Such a type has a stored row, so its state and label
    // come from there and `inSector` has no say in them.
    const BuiltInNoteType *builtIn = noteBuiltIn(key);
    // The organisation's stored switch outranks the sector in both directions: it can turn off a
    // built-in the sector has and turn on one the sector lacks.
    const bool active = stored ? (*stored)["is_active"].get<bool>() : inSector;
    RotaJson out = RotaJson::object();
    out["key"] = key.toStdString();
    // A built-in keeps its own label, whatever a stored row says.
    out["label"] = builtIn                                    ? RotaJson(builtIn->label)
                   : stored && (*stored)["label"].is_string() ? (*stored)["label"]
                                                              : RotaJson(key.toStdString());
    out["description"] = stored && (*stored)["description"].is_string() ? (*stored)["description"] : RotaJson("");
    out["basis"] = nullptr;
    out["is_builtin"] = builtIn != nullptr;
    // True for a built-in that the sector lacks and the organisation switched on. A body map in a
    // cleaning organisation with a stored "is_active" of true gives inSector false and active
    // true, so it counts as opted in; a type of the organisation's own never does.
    out["is_opted_in"] = builtIn != nullptr && !inSector && active;
    out["has_bespoke_schema"] = false;
    out["fields"] = stored ? (*stored)["fields"] : RotaJson::array();
    // Carries the same value as "is_active", not the sector's list: a built-in the organisation
    // switched off reads as not offered even where its sector has it.
    out["is_offered_to_this_sector"] = active;
    out["is_active"] = active;
    return out;
}

} // namespace

// One table holds two sorts of row: whole types of the organisation's own, and bare switches for
// built-ins. That is why "label" is not required here although upsertNoteType demands one for a
// new type. The key can be set on creation and not changed later, so a row keeps standing for the
// type it was made for.
const RecordKind &noteTypeKind()
{
    static const RecordKind kind{
        .table = "note_types",
        .notFound = "Note type not found.",
        .fields = {{.key = "key",
                    .type = FieldType::Text,
                    .required = true,
                    .nullable = false,
                    .write = FieldWrite::CreateOnly,
                    .maxLength = 64},
                   {.key = "label", .type = FieldType::Text, .maxLength = 200},
                   {.key = "description", .type = FieldType::Text, .maxLength = 2000},
                   {.key = "fields", .type = FieldType::List, .nullable = false, .fallback = "[]"},
                   {.key = "is_active", .type = FieldType::Flag, .nullable = false, .fallback = "true"}},
        .filters = {{"key", "key"}},
        .check = noteCheckType,
    };
    return kind;
}

// Builds the merged list of built-ins and the organisation's own types. The note type routes
// answer from it and checkTypes decides by it, so a change to what it contains also changes which
// notes may be written.
RotaJson noteTypeCatalogue(RotaServer &server, const QString &orgUid, bool includeInactive)
{
    const RotaJson stored = RecordStore(server.store().database(), noteTypeKind()).list(orgUid);
    // Returns a pointer into `stored`, which therefore has to outlive its use; null means the
    // organisation has no row for that key. The first match wins.
    const auto storedFor = [&](const QString &key) -> const RotaJson * {
        for (const RotaJson &row : stored)
            if (row["key"] == key.toStdString())
                return &row;
        return nullptr;
    };
    RotaJson out = RotaJson::array();
    const auto add = [&](RotaJson type) {
        // Filtering waits until the entry is built, because whether a type is active is worked out
        // in noteTypeJson from the row and the sector together.
        if (includeInactive || type["is_active"].get<bool>())
            out.push_back(std::move(type));
    };
    // Every built-in in its fixed order, offered as the sector has it unless the organisation switched
    // it; then the organisation's own types in the order they were made.
    const QStringList offered = noteTypesForSector(careOrganisationSector(server, orgUid));
    for (const BuiltInNoteType &t : noteBuiltInTypes()) {
        const QString key = t.key();
        add(noteTypeJson(key, storedFor(key), offered.contains(key)));
    }
    for (const RotaJson &row : stored) {
        const QString key = QString::fromStdString(row["key"].get<std::string>());
        // Rows for built-ins were already merged in the loop above; adding them here would list
        // those types twice.
        if (!noteBuiltIn(key))
            add(noteTypeJson(key, &row, false));
    }
    return out;
}

// Registers the record kinds and binds the paths. Adding or switching a note type is the one route
// here that asks for Access::Admin; the rest, the change of settings included, ask for a session.
// The fixed paths "/settings" and "/summarize" are added ahead of "/{noteId}", which has the same
// number of segments.
void NoteRoutes::addRoutes(RouteTable &routes)
{
    m_server.registerKind(noteTypeKind());
    routes.add("GET", QStringLiteral("/admin/note-types"), Access::Session, this, &NoteRoutes::listNoteTypes);
    routes.add("POST", QStringLiteral("/admin/note-types"), Access::Admin, this, &NoteRoutes::upsertNoteType);
    for (const RecordKind *kind : {&handoverNoteKind(), &handoverNoteAuditKind(), &handoverNoteSettingsKind()})
        m_server.registerKind(*kind);
    const QString base = QStringLiteral("/admin/handover-notes");
    const QString one = base + QStringLiteral("/{noteId}");
    const RecordKind *note = &handoverNoteKind();
    routes.add("GET", base, Access::Session, this, &NoteRoutes::listNotes);
    routes.add("POST", base, Access::Session, this, &NoteRoutes::createNote);
    // One handler serves both verbs of the settings path. The lambdas supply its second argument,
    // which tells a read from a write.
    routes.add("GET", base + QStringLiteral("/settings"), Access::Session,
               [this](const RotaCall &call) { return settings(call, false); });
    routes.add("PATCH", base + QStringLiteral("/settings"), Access::Session,
               [this](const RotaCall &call) { return settings(call, true); });
    routes.add("POST", base + QStringLiteral("/summarize"), Access::Session, this, &NoteRoutes::summarize, nullptr,
               {.feature = organisationFeature(m_server, "ai_notes_summary_enabled", 403,
                                               "Note summaries are turned off for this organisation.")});
    routes.add("GET", one, Access::Session, this, &NoteRoutes::getNote, note);
    routes.add("PATCH", one, Access::Session, this, &NoteRoutes::patchNote, note);
    routes.add("DELETE", one, Access::Session, this, &NoteRoutes::deleteNote, note);
    routes.add("POST", one + QStringLiteral("/follow-up/complete"), Access::Session, this,
               &NoteRoutes::completeFollowUp, note);
    // Photos come from the staff app, which is not served here: a note has none.
    routes.add(
        "GET", one + QStringLiteral("/photos"), Access::Session,
        [this](const RotaCall &call) {
            // Called for its refusal alone: an unknown note is answered 404, and a known one gets
            // an empty list.
            requireNote(call);
            return HttpResponse::json(200, RotaJson::array());
        },
        note);
    // The lambda spells out its return type because its body has no return statement and would
    // otherwise be deduced as void.
    routes.add(
        "GET", one + QStringLiteral("/photos/{photoId}/file"), Access::Session,
        [this](const RotaCall &call) -> HttpResponse {
            requireNote(call);
            throw RotaRefusal(404, QStringLiteral("Photo not found."));
        },
        note);
    routes.add("GET", one + QStringLiteral("/audit-log"), Access::Session, this, &NoteRoutes::auditLog, note);
}

// Inactive types are left out unless the query says "all=true" in exactly that spelling; "all=1"
// gives the short list.
HttpResponse NoteRoutes::listNoteTypes(const RotaCall &call)
{
    return HttpResponse::json(
        200, noteTypeCatalogue(m_server, call.caller.orgUid,
                               call.request.queryValue(QStringLiteral("all")) == QLatin1String("true")));
}

// One POST does three jobs, chosen by the label and by whether a row exists. With a label it
// creates a new type; without one it changes the switch of an existing row; without either it
// stores the first switch of a built-in. A key that fits none of these is refused for want of a
// label.
HttpResponse NoteRoutes::upsertNoteType(const RotaCall &call)
{
    RotaJson body = jsonObjectBody(call.request);
    const QString key = optText(body, "key").value_or(QString()).trimmed();
    if (key.isEmpty())
        careRefuseField("key", QStringLiteral("\"key\" must not be blank."));
    // The trimmed key goes back into the body so that the lookup, the built-in test and the stored
    // row all use the same text: " night_log " is looked up and stored as "night_log".
    body["key"] = key.toStdString();
    const RecordKind &kind = noteTypeKind();
    RecordStore store(m_server.store().database(), kind);
    RecordQuery byKey;
    byKey.conditions.push_back({kind.field(QStringLiteral("key")), FilterOp::Equal, {key}});
    const RotaJson existing = store.list(call.caller.orgUid, byKey);
    // A null label counts as none, so such a request is treated as a switch and not as a new type.
    const bool hasLabel = body.contains("label") && !body["label"].is_null();
    if (hasLabel) {
        // A label makes this a new type: a key already listed (a built-in, or a type of the organisation's
        // own) is refused rather than overwritten.
        careRequireText(body, "label");
        if (noteBuiltIn(key) || !existing.empty())
            throw RotaRefusal(409, QStringLiteral("A note type with this key already exists."));
        store.create(call.caller, body);
    } else if (!existing.empty()) {
        // A switch: only "is_active" changes; the label, description and fields stay as they are.
        RotaJson patch = RotaJson::object();
        // Without "is_active" the patch stays empty. Other members of the body are not copied, so
        // "fields" sent along with a switch has no effect.
        if (body.contains("is_active"))
            patch["is_active"] = body["is_active"];
        store.patch(call.caller, QString::fromStdString(existing[0]["id"].get<std::string>()), patch);
    } else {
        // No label and no stored row leaves just one valid case, a built-in being switched for the
        // first time.
        if (!noteBuiltIn(key))
            careRefuseField("label", QStringLiteral("A new note type needs a label."));
        // The first switch of a built-in: its state is stored, with nothing else of it.
        RotaJson row = RotaJson{{"key", key.toStdString()}, {"fields", RotaJson::array()}};
        // When the body does not say, the member is left out and the kind's fallback decides,
        // which is on.
        if (body.contains("is_active"))
            row["is_active"] = body["is_active"];
        store.create(call.caller, row);
    }
    // The answer is read back from the merged catalogue, so it has the same shape as an entry of
    // the list. Inactive types must be included, or a type that was just switched off would not be
    // found and the request would end in a 404.
    for (const RotaJson &type : noteTypeCatalogue(m_server, call.caller.orgUid, true))
        if (type["key"] == key.toStdString())
            return HttpResponse::json(200, type);
    throw RotaRefusal(404, QStringLiteral("Note type not found."));
}

} // namespace backend::rota

namespace backend::rota {

namespace {

// The incident types a sector may record. A sector that is absent or not named here gets the full
// list of thirteen, unlike noteTypesForSector, which gives an unrecognised sector its shortest
// list. Each list holds "injury", "property_damage" and "other".
QStringList noteIncidentTypes(const std::optional<QString> &sector)
{
    const QString s = sector.value_or(QString());
    if (s == QLatin1String("care"))
        return QString::fromLatin1("fall,injury,behavioural,medication_error,safeguarding,property_damage,other")
            .split(QLatin1Char(','));
    if (s == QLatin1String("security"))
        return QString::fromLatin1(
                   "trespass,theft,altercation,access_breach,alarm_activation,vandalism,injury,property_damage,other")
            .split(QLatin1Char(','));
    if (s == QLatin1String("hospitality"))
        return QString::fromLatin1("injury,property_damage,theft,vandalism,altercation,other").split(QLatin1Char(','));
    if (s == QLatin1String("cleaning") || s == QLatin1String("cleaningFm") || s == QLatin1String("cleaning_fm"))
        return QString::fromLatin1("injury,property_damage,vandalism,other").split(QLatin1Char(','));
    if (s == QLatin1String("other"))
        return QString::fromLatin1("injury,property_damage,other").split(QLatin1Char(','));
    return QString::fromLatin1(
               "fall,injury,behavioural,medication_error,safeguarding,property_damage,trespass,theft,altercation,"
               "access_breach,alarm_activation,vandalism,other")
        .split(QLatin1Char(','));
}

// The most notes one list answers, the most recent first; a caller takes an answer this long as cut short.
constexpr qint64 kMaxNotesListed = 1000;

// Refuses with 422 and a fixed "code" beside the readable text, so a client can tell the cases
// apart without matching the message. Being noreturn, it lets callers carry on without a return of
// their own.
[[noreturn]] void noteRefuseCode(const char *code, const QString &message)
{
    throw RotaRefusal(422, RotaJson{{"detail", message.toStdString()}, {"code", code}});
}

// The day a repeating follow-up falls due, counted from `from`. An unknown frequency gives no
// value, and noteFollowUp uses that as its test of the text. A month ahead is cut to the last day
// that exists: 31 January leads to 28 February, or to the 29th in a leap year.
std::optional<QDate> noteFollowUpDue(const QString &frequency, const QDate &from)
{
    const std::optional<HandoverFollowUpFrequency> repeat = handoverFollowUpFrequencyFromWire(frequency);
    if (!repeat)
        return std::nullopt;
    switch (*repeat) {
    case HandoverFollowUpFrequency::daily:
        return from.addDays(1);
    case HandoverFollowUpFrequency::every2Days:
        return from.addDays(2);
    case HandoverFollowUpFrequency::weekly:
        return from.addDays(7);
    case HandoverFollowUpFrequency::monthly:
        return from.addMonths(1);
    }
    return std::nullopt;
}

// The display name, or the username when there is none; if the staff row is not found, the staff
// id stands in. Callers store the result as text in the note and in the audit row, so those keep
// the name as it was at the time.
QString noteStaffName(RotaServer &server, const StaffCaller &caller)
{
    const auto row = server.store().staffById(caller.orgUid, caller.staffId);
    return row ? row->displayName.value_or(row->username) : caller.staffId;
}

// The follow-up members of a body: a repeat needs a follow-up, and makes it active and due.
void noteFollowUp(const RotaJson &body, RotaJson &values, const RotaJson *before)
{
    // When neither member is sent, `values` is left untouched, so an edit of the details alone
    // does not disturb a running follow-up. `before` is null for a new note and the stored note
    // for an edit.
    const auto required = optFlag(body, "follow_up_required");
    const auto frequency = optText(body, "follow_up_frequency");
    if (!required && !frequency)
        return;
    // The flag sent wins, then the stored one, then off. A new note that sends a frequency but no
    // "follow_up_required" therefore ends with no follow-up, and its frequency is stored as null.
    // The stored flag may be null, hence the type test before it is read.
    const bool on = required.value_or(before && memberOr(*before, "follow_up_required").is_boolean()
                                      && memberOr(*before, "follow_up_required").get<bool>());
    const QString repeat = frequency.value_or(before ? textOf(*before, "follow_up_frequency") : QString());
    // The due date is thrown away here; what counts is whether the frequency yields one. The test
    // applies while the follow-up is on, since a frequency is dropped anyway when it is off.
    if (on && !repeat.isEmpty() && !noteFollowUpDue(repeat, ukWallClockOf(rotaNow()).date()))
        careRefuseField("follow_up_frequency",
                        QStringLiteral("\"follow_up_frequency\" must be daily, every_2_days, weekly or monthly."));
    values["follow_up_required"] = on;
    values["follow_up_frequency"] = on && !repeat.isEmpty() ? RotaJson(repeat.toStdString()) : RotaJson();
    // Sending either member restarts the follow-up from today: a completed one becomes active
    // again, and the earlier due date is not taken into account.
    if (on) {
        const QDate today = QDate::fromString(rotaTodayUk(), Qt::ISODate);
        // Without a repeat the follow-up is due today; with "weekly" on 10 March it is due on 17
        // March. Reading `due` below relies on the frequency having passed the check above.
        const auto due = repeat.isEmpty() ? std::optional<QDate>(today) : noteFollowUpDue(repeat, today);
        values["follow_up_status"] = "active";
        // Due at nine in the morning by the UK clock, stored as UTC: 09:00 on a July day becomes
        // 08:00 UTC, and in January it stays 09:00.
        values["follow_up_next_due_at"] =
            wire::formatInstant(ukWallClockToUtc(UkWallClock::at(*due, QTime(9, 0)))).toStdString();
    } else {
        // Status and due date are cleared along with the flag, so a note whose follow-up is
        // switched off no longer matches a search for active ones.
        values["follow_up_status"] = nullptr;
        values["follow_up_next_due_at"] = nullptr;
    }
}

// Reads and checks the free-form part of a note for both create and edit. The depth is tested
// ahead of the size because dump() recurses into each level of nesting.
RotaJson noteDetails(const RotaJson &body)
{
    const RotaJson &details = memberOr(body, "details");
    if (!details.is_object())
        careRefuseField("details", QStringLiteral("\"details\" must be an object."));
    // Every later edit and the delete keep a copy in the note's audit trail, which holds records nested
    // as deep as any record may be.
    if (jsonTreeDepth(details, kRecordMaxValueDepth) > kRecordMaxValueDepth)
        careRefuseField("details",
                        QStringLiteral("\"details\" must be nested at most %1 levels deep.").arg(kRecordMaxValueDepth));
    // The limit applies to the compact JSON text in bytes, not to characters typed: 65536 bytes
    // pass and one more is refused.
    if (details.dump().size() > 64 * 1024)
        careRefuseField("details", QStringLiteral("\"details\" is too large."));
    checkBodyTexts("details", details);
    return details;
}

} // namespace

// The fields spelled out here are FieldWrite::Server, so the handlers fill them through
// RecordStore::set and not from a caller's body. A new member that a request may carry also has to
// be read and copied in createNote or patchNote.
const RecordKind &handoverNoteKind()
{
    static const RecordKind kind{
        .table = "handover_notes",
        .notFound = "Note not found.",
        .fields = {{.key = "organisation_id", .type = FieldType::Text, .write = FieldWrite::Server},
                   {.key = "site_id", .type = FieldType::Text, .write = FieldWrite::Server},
                   {.key = "shift_entry_id", .type = FieldType::Text, .write = FieldWrite::Server},
                   {.key = "note_type", .type = FieldType::Text, .write = FieldWrite::Server},
                   // The countersignatures the staff phones collect on a handover (no office route writes them).
                   {.key = "handover_signatures", .type = FieldType::List, .write = FieldWrite::Server, .since = 3},
                   {.key = "details", .type = FieldType::Document, .write = FieldWrite::Server},
                   {.key = "author_type", .type = FieldType::Text, .write = FieldWrite::Server},
                   {.key = "author_id", .type = FieldType::Text, .write = FieldWrite::Server},
                   {.key = "author_name", .type = FieldType::Text, .write = FieldWrite::Server},
                   {.key = "client_name", .type = FieldType::Text, .write = FieldWrite::Server},
                   {.key = "parent_note_id", .type = FieldType::Text, .write = FieldWrite::Server},
                   {.key = "is_deleted",
                    .type = FieldType::Flag,
                    .nullable = false,
                    .write = FieldWrite::Server,
                    .fallback = "false"},
                   {.key = "follow_up_required", .type = FieldType::Flag, .write = FieldWrite::Server},
                   {.key = "follow_up_frequency", .type = FieldType::Text, .write = FieldWrite::Server},
                   {.key = "follow_up_next_due_at", .type = FieldType::Instant, .write = FieldWrite::Server},
                   {.key = "follow_up_status", .type = FieldType::Text, .write = FieldWrite::Server},
                   RecordField::stamp("created_at"),
                   RecordField::stamp("updated_at")},
        .order = {{"created_at", true}},
        // A range or the open follow-ups cost what they hold, however many notes the organisation keeps.
        .migrations = {{2,
                        {QStringLiteral("CREATE INDEX IF NOT EXISTS handover_notes_by_created "
                                        "ON handover_notes (org_uid, created_at)"),
                         QStringLiteral("CREATE INDEX IF NOT EXISTS handover_notes_by_follow_up "
                                        "ON handover_notes (org_uid, follow_up_status)")}}},
    };
    return kind;
}

// One row for each edit or delete of a note, listed newest first. "previous_details" is not marked
// required because noteAudit creates the row first and adds the details in a second step.
const RecordKind &handoverNoteAuditKind()
{
    static const RecordKind kind{
        .table = "handover_note_audit",
        .fields = {{.key = "note_id", .type = FieldType::Text, .required = true},
                   {.key = "action_type", .type = FieldType::Text, .required = true},
                   {.key = "actor_type", .type = FieldType::Text, .required = true},
                   {.key = "actor_id", .type = FieldType::Text, .required = true},
                   {.key = "actor_name", .type = FieldType::Text},
                   {.key = "occurred_at", .type = FieldType::Instant, .required = true},
                   {.key = "previous_details", .type = FieldType::Document}},
        .filters = {{"note_id", "note_id"}},
        .order = {{"occurred_at", true}},
    };
    return kind;
}

namespace {

// One row of a note's audit trail, with the note's details as they were. The details are copied as the
// server already stores them, not read again as a body: a stored value is never refused on its way into
// its own audit copy.
void noteAudit(SqlDatabase &db, const StaffCaller &caller, const RotaJson &before, const char *action,
               const QString &actorName)
{
    // Takes two writes, the row and then its details, so callers run it inside the same
    // checkedWrite or transaction as the change it records. `before` must be the note as read
    // ahead of that change, or the trail would hold the new details.
    RecordStore audit(db, handoverNoteAuditKind());
    const RotaJson row = audit.create(caller, RotaJson{{"note_id", textOf(before, "id").toStdString()},
                                                       {"action_type", action},
                                                       {"actor_type", "office_staff"},
                                                       {"actor_id", caller.staffId.toStdString()},
                                                       {"actor_name", actorName.toStdString()},
                                                       {"occurred_at", rotaNowText().toStdString()}});
    audit.set(caller.orgUid, textOf(row, "id"), RotaJson{{"previous_details", memberOr(before, "details")}});
}

} // namespace

// The kind does not limit an organisation to one row; settings() keeps to one by creating a row
// when there is none and patching the first one otherwise.
const RecordKind &handoverNoteSettingsKind()
{
    static const RecordKind kind{
        .table = "handover_note_settings",
        .fields = {{.key = "periodic_entry_interval_minutes",
                    .type = FieldType::Integer,
                    .required = true,
                    .nullable = false}},
        .check =
            [](const RotaJson &, RotaJson &record, const RotaJson *) {
                // Both ends are allowed: 5 and 1440 pass, 4 and 1441 are refused. The value can be
                // read without a test because the field is a required integer that may not be
                // null.
                const qint64 m = record["periodic_entry_interval_minutes"].get<qint64>();
                if (m < 5 || m > 1440)
                    careRefuseField("periodic_entry_interval_minutes",
                                    QStringLiteral("The interval is 5 to 1440 minutes."));
            },
    };
    return kind;
}

// Refuses a note whose type is not active for the organisation. Going by the catalogue and not by
// the sector alone means that a switched-off built-in is refused, while one that was opted into,
// or an active type of the organisation's own, is accepted.
void NoteRoutes::checkTypes(const QString &orgUid, const QString &noteType, const RotaJson &details)
{
    bool offered = false;
    for (const RotaJson &type : noteTypeCatalogue(m_server, orgUid, false))
        offered = offered || type["key"] == noteType.toStdString();
    if (!offered)
        noteRefuseCode("NOTE_TYPE_NOT_ALLOWED_FOR_SECTOR",
                       QStringLiteral("This note type is not offered to this organisation."));
    // An incident must also name an "incident_type" from the sector's list in its details: "fall"
    // passes in care and is refused in hospitality.
    if (noteType == QLatin1String("incident")
        && !noteIncidentTypes(careOrganisationSector(m_server, orgUid)).contains(textOf(details, "incident_type")))
        noteRefuseCode("INCIDENT_TYPE_NOT_ALLOWED_FOR_SECTOR",
                       QStringLiteral("This incident type is not offered to this organisation."));
}

// Looks the note up within the caller's organisation, so another organisation's note id is
// answered as not found. A note marked deleted is still returned; patchNote and deleteNote test
// for that themselves.
RotaJson NoteRoutes::requireNote(const RotaCall &call)
{
    const auto note =
        RecordStore(m_server.store().database(), handoverNoteKind()).get(call.caller.orgUid, call.param("noteId"));
    if (!note)
        throw RotaRefusal(404, QStringLiteral("Note not found."));
    return *note;
}

HttpResponse NoteRoutes::listNotes(const RotaCall &call)
{
    const HttpRequest &r = call.request;
    // An absent parameter means no bound on that side, whereas one that is present but empty is
    // refused.
    const auto date = [&](const char *key) -> std::optional<QDate> {
        if (!r.hasQuery(QLatin1String(key)))
            return std::nullopt;
        const QString text = r.queryValue(QLatin1String(key));
        const QDate day = QDate::fromString(text, Qt::ISODate);
        // The length is tested as well because Qt's ISO parser can accept a date followed by more
        // text, such as a time of day.
        if (text.size() != 10 || !day.isValid())
            throw RotaRefusal(400, QStringLiteral("\"%1\" must be a date (yyyy-MM-dd).").arg(QLatin1String(key)));
        return day;
    };
    const auto from = date("start_date");
    const auto to = date("end_date");
    const RecordKind &kind = handoverNoteKind();
    RecordQuery query;
    query.limit = queryWhole(r, "limit", 1, kMaxNotesListed, kMaxNotesListed);
    // The days are UK days of "created_at": from the first day's midnight up to the last one's end.
    const RecordField *created = kind.field(QStringLiteral("created_at"));
    // Stored times are UTC, so the UK midnight has to be converted: a "start_date" of 1 July
    // begins at 23:00 UTC on 30 June.
    if (from)
        query.conditions.push_back(
            {created, FilterOp::AtLeast, {wire::formatInstant(ukWallClockToUtc(UkWallClock::at(*from, QTime(0, 0))))}});
    // The bound is inclusive, so it is the last millisecond before the next UK midnight: an
    // "end_date" of 1 July ends at 22:59:59.999 UTC that day. Adding the day before the conversion
    // keeps the days of a clock change right, which last 23 or 25 hours.
    if (to)
        query.conditions.push_back(
            {created,
             FilterOp::AtMost,
             {wire::formatInstant(ukWallClockToUtc(UkWallClock::at(to->addDays(1), QTime(0, 0))).addMSecs(-1))}});
    // The status is compared as sent and not held against a list, so an unknown one gives an empty
    // answer and not a refusal.
    const QString status = r.queryValue(QStringLiteral("follow_up_status"));
    if (!status.isEmpty()) {
        if (status.size() > 40)
            throw RotaRefusal(400, QStringLiteral("\"follow_up_status\" is too long."));
        query.conditions.push_back({kind.field(QStringLiteral("follow_up_status")), FilterOp::Equal, {status}});
    }
    // No condition is set on "is_deleted", so notes marked deleted are listed too and the reader
    // has to look at that flag.
    return HttpResponse::json(200, RecordStore(m_server.store().database(), kind).list(call.caller.orgUid, query));
}

HttpResponse NoteRoutes::getNote(const RotaCall &call)
{
    return HttpResponse::json(200, requireNote(call));
}

// Checks the body and the types before the write begins, then stores the note in one checkedWrite.
// The author is taken from the session and cannot be sent; a body that names an "author_id" is
// refused for the unknown key.
HttpResponse NoteRoutes::createNote(const RotaCall &call)
{
    const RotaJson body = jsonObjectBody(call.request);
    refuseUnknownKeys(body, {"note_type", "details", "site_id", "follow_up_required", "follow_up_frequency"});
    const QString noteType = optText(body, "note_type").value_or(QString());
    RotaJson details = noteDetails(body);
    checkTypes(call.caller.orgUid, noteType, details);
    RotaJson values = RotaJson::object();
    values["organisation_id"] = call.caller.orgUid.toStdString();
    values["is_deleted"] = false;
    const auto site = optText(body, "site_id");
    values["note_type"] = noteType.toStdString();
    values["details"] = details;
    values["author_type"] = "office_staff";
    values["author_id"] = call.caller.staffId.toStdString();
    values["author_name"] = noteStaffName(m_server, call.caller).toStdString();
    // There is no earlier note to fall back on, so the body alone decides the follow-up.
    noteFollowUp(body, values, nullptr);
    // One reading of the clock serves both stamps, so a note that was never edited has equal
    // "created_at" and "updated_at".
    const QString now = rotaNowText();
    values["created_at"] = now.toStdString();
    values["updated_at"] = now.toStdString();
    SqlDatabase &db = m_server.store().database();
    RecordStore store(db, handoverNoteKind());
    RotaJson note;
    RecordStore::checkedWrite(db, [&] {
        // The client is looked up inside the write, so that the check and the note relying on it
        // belong to the same piece of work. The name is copied into the note as it stands at this
        // moment.
        if (site) {
            careRequireClient(m_server, call.caller.orgUid, *site, "site_id");
            const auto client = PeopleStore(db).client(call.caller.orgUid, *site);
            values["site_id"] = site->toStdString();
            values["client_name"] = client ? memberOr(*client, "name") : RotaJson();
        }
        // The row is created empty to obtain its id and filled by set(), because the note's fields
        // are reserved for the server and are not taken from a create body. Both steps must stay
        // in this one write, or an empty note could be left behind.
        const QString id = textOf(store.create(call.caller, RotaJson::object()), "id");
        store.set(call.caller.orgUid, id, values);
        // Read back so that the answer shows the note as stored, with its id and the members that
        // were not set here.
        note = *store.get(call.caller.orgUid, id);
    });
    return HttpResponse::json(201, note);
}

// Changes just the parts of a note that the body names. What it sends as "details" replaces the
// old object whole and is not merged into it, so a client has to send back the members it wants to
// keep.
HttpResponse NoteRoutes::patchNote(const RotaCall &call)
{
    const RotaJson before = requireNote(call);
    if (memberOr(before, "is_deleted").is_boolean() && memberOr(before, "is_deleted").get<bool>())
        throw RotaRefusal(409, QStringLiteral("A deleted note cannot be edited."));
    const RotaJson body = jsonObjectBody(call.request);
    // "note_type" is not accepted beside the details as it is on creation; an edit can change the
    // type through a "note_type" inside "details".
    refuseUnknownKeys(body, {"details", "site_id", "follow_up_required", "follow_up_frequency"});
    RotaJson values = RotaJson::object();
    if (body.contains("details")) {
        RotaJson details = noteDetails(body);
        const QString noteType =
            textOf(details, "note_type").isEmpty() ? textOf(before, "note_type") : textOf(details, "note_type");
        // A new type has to be one that is offered now. An unchanged type is not checked again, so
        // a note stays editable after its type was switched off. Incidents are the exception:
        // their "incident_type" may have changed within the details, and the full check then also
        // asks that incidents are still offered.
        if (noteType != textOf(before, "note_type"))
            checkTypes(call.caller.orgUid, noteType, details);
        else if (noteType == QLatin1String("incident"))
            checkTypes(call.caller.orgUid, noteType, details);
        values["note_type"] = noteType.toStdString();
        values["details"] = details;
    }
    // Three cases are told apart: not sent leaves the client alone, null clears it, and a text
    // names a new one, which is checked inside the write below.
    const auto site = nullableText(body, "site_id");
    if (site && !*site) {
        values["site_id"] = nullptr; // "no client" clears the one the note had
        values["client_name"] = nullptr;
    }
    // Here the stored note fills the gaps: sending just "weekly" for a note whose follow-up is on
    // keeps it on and sets a new due date.
    noteFollowUp(body, values, &before);
    values["updated_at"] = rotaNowText().toStdString();
    SqlDatabase &db = m_server.store().database();
    RotaJson note;
    RecordStore::checkedWrite(db, [&] {
        if (site && *site) {
            careRequireClient(m_server, call.caller.orgUid, **site, "site_id");
            const auto client = PeopleStore(db).client(call.caller.orgUid, **site);
            values["site_id"] = (*site)->toStdString();
            values["client_name"] = client ? memberOr(*client, "name") : RotaJson();
        }
        // Written whichever member changed, so an edit of the client or the follow-up alone also
        // leaves a row with the details as they were. It shares the checkedWrite with the edit, so
        // the two belong together.
        noteAudit(db, call.caller, before, "edited", noteStaffName(m_server, call.caller));
        RecordStore store(db, handoverNoteKind());
        // `values` holds just the members that change; the others keep what is stored.
        store.set(call.caller.orgUid, textOf(before, "id"), values);
        note = *store.get(call.caller.orgUid, textOf(before, "id"));
    });
    return HttpResponse::json(200, note);
}

HttpResponse NoteRoutes::deleteNote(const RotaCall &call)
{
    const RotaJson before = requireNote(call);
    // A repeated delete is answered like the first one but writes nothing, which keeps a second
    // "deleted" row out of the audit trail.
    if (memberOr(before, "is_deleted").is_boolean() && memberOr(before, "is_deleted").get<bool>())
        return HttpResponse::empty(204);
    SqlDatabase &db = m_server.store().database();
    // The note stays, marked deleted, with its whole last details in the audit row.
    db.transaction([&] {
        // The audit row and the mark share one transaction: if either write fails, neither the
        // mark nor the trail entry is kept.
        noteAudit(db, call.caller, before, "deleted", noteStaffName(m_server, call.caller));
        RecordStore(db, handoverNoteKind())
            .set(call.caller.orgUid, textOf(before, "id"),
                 RotaJson{{"is_deleted", true}, {"updated_at", rotaNowText().toStdString()}});
    });
    return HttpResponse::empty(204);
}

// Closes the follow-up and clears its due date. The next turn of a repeat is not scheduled here;
// the flag and the frequency stay on the note, and an edit that sends one of them can start it
// again. A second call finds the status "completed" and is answered 409.
HttpResponse NoteRoutes::completeFollowUp(const RotaCall &call)
{
    const RotaJson before = requireNote(call);
    if (textOf(before, "follow_up_status") != QLatin1String("active"))
        throw RotaRefusal(409, QStringLiteral("This note has no active follow-up."));
    RecordStore store(m_server.store().database(), handoverNoteKind());
    store.set(call.caller.orgUid, textOf(before, "id"),
              RotaJson{{"follow_up_status", "completed"},
                       {"follow_up_next_due_at", nullptr},
                       {"updated_at", rotaNowText().toStdString()}});
    return HttpResponse::json(200, *store.get(call.caller.orgUid, textOf(before, "id")));
}

HttpResponse NoteRoutes::auditLog(const RotaCall &call)
{
    // Looked up first so that an unknown note is a 404 and not an empty trail. A deleted note
    // still passes, which keeps its last details readable.
    const RotaJson note = requireNote(call);
    const RecordKind &kind = handoverNoteAuditKind();
    RecordQuery query;
    query.conditions.push_back({kind.field(QStringLiteral("note_id")), FilterOp::Equal, {textOf(note, "id")}});
    return HttpResponse::json(200, RecordStore(m_server.store().database(), kind).list(call.caller.orgUid, query));
}

// Reads the interval, or stores it and then answers through a second call of itself as a read, so
// both verbs return the same shape and a write shows what was stored.
HttpResponse NoteRoutes::settings(const RotaCall &call, bool write)
{
    const RecordKind &kind = handoverNoteSettingsKind();
    RecordStore store(m_server.store().database(), kind);
    const RotaJson rows = store.list(call.caller.orgUid);
    if (write) {
        const RotaJson body = jsonObjectBody(call.request);
        // The first write creates the organisation's row and later ones patch it. The body goes to
        // the store as it came; the kind's field rules and its 5 to 1440 check decide whether it
        // is accepted.
        if (rows.empty())
            store.create(call.caller, body);
        else
            store.patch(call.caller, textOf(rows[0], "id"), body);
        return settings(call, false);
    }
    // Sixty minutes until the organisation sets its own interval.
    const RotaJson minutes = rows.empty() ? RotaJson(60) : rows[0]["periodic_entry_interval_minutes"];
    return HttpResponse::json(200, RotaJson{{"periodic_entry_interval_minutes", minutes}});
}

HttpResponse NoteRoutes::summarize(const RotaCall &call)
{
    // The parsed body is not used; the call stands here so that a body that is not a JSON object
    // is refused as such before the 503.
    jsonObjectBody(call.request);
    throw RotaRefusal(503, QStringLiteral("No summary writer is connected to this server; no note left the machine."));
}

} // namespace backend::rota
