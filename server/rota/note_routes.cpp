/*
 * Builds an organisation's catalogue of note types by laying its stored "note_types" rows over a
 * fixed table of built-in types. Reading starts from the built-in keys the sector is offered,
 * merges a stored row of the same key into each, then appends the stored rows whose key is not
 * built in. Writing takes one body for both create and change, decided by whether a row with that
 * key exists, and answers from the rebuilt catalogue, so the caller gets the same merged shape the
 * list gives.
 */
#include "server/rota/note_routes.h"

#include "server/rota/care_support.h"
#include "server/rota/record_store.h"
#include "server/rota/rota_server.h"
#include "server/rota/rota_store.h"
#include "server/rota/route_table.h"

#include <nlohmann/json.hpp>

#include <QRegularExpression>

#include <vector>

namespace backend::rota {

namespace {

struct BuiltInNoteType
{
    const char *key;
    const char *label;
};

// The keys are repeated as literals in noteTypesForSector(). One listed there but absent here
// would leave noteTypeJson() labelled with its bare key and with "is_builtin" false.
const std::vector<BuiltInNoteType> &noteBuiltInTypes()
{
    static const std::vector<BuiltInNoteType> types = {
        {"incident", "Incident"},           {"abc", "ABC Chart"},       {"health_report", "Health Report"},
        {"body_map", "Body Map"},           {"periodic_entry", "Periodic Entry"},
        {"cleaning_inspection", "Cleaning Inspection"}, {"handover", "Handover"},
    };
    return types;
}

// The built-in types a sector is offered, in the fixed order; all seven when no sector is known.
QStringList noteTypesForSector(const std::optional<QString> &sector)
{
    if (!sector)
        return {QStringLiteral("incident"), QStringLiteral("abc"), QStringLiteral("health_report"), QStringLiteral("body_map"),
                QStringLiteral("periodic_entry"), QStringLiteral("cleaning_inspection"), QStringLiteral("handover")};
    if (*sector == QLatin1String("care"))
        return {QStringLiteral("incident"), QStringLiteral("abc"), QStringLiteral("health_report"), QStringLiteral("body_map"),
                QStringLiteral("periodic_entry"), QStringLiteral("handover")};
    // The sector text is compared as it stands, so each spelling of the cleaning sector has to be
    // named.
    if (*sector == QLatin1String("cleaning") || *sector == QLatin1String("cleaningFm") || *sector == QLatin1String("cleaning_fm"))
        return {QStringLiteral("incident"), QStringLiteral("periodic_entry"), QStringLiteral("cleaning_inspection"),
                QStringLiteral("handover")};
    // Any other sector, whether or not it is a known one, gets these three general types.
    return {QStringLiteral("incident"), QStringLiteral("periodic_entry"), QStringLiteral("handover")};
}

// Null means the key is the organisation's own. The pointer stays valid for the whole run, since
// the table is static.
const BuiltInNoteType *noteBuiltIn(const QString &key)
{
    for (const BuiltInNoteType &t : noteBuiltInTypes())
        if (key == QLatin1String(t.key))
            return &t;
    return nullptr;
}

// Runs as the check of noteTypeKind(). It reads "key" and "fields" without testing for null, which
// rests on both being declared not nullable there.
void noteCheckType(const RotaJson &, RotaJson &record, const RotaJson *)
{
    static const QRegularExpression keyPattern(QStringLiteral("^[a-z0-9_]{1,64}$"));
    if (!keyPattern.match(QString::fromStdString(record["key"].get<std::string>())).hasMatch())
        careRefuseField("key", QStringLiteral("A note type key is 1 to 64 lower-case letters, digits or \"_\"."));
    const RotaJson &fields = record["fields"];
    if (fields.size() > 50)
        careRefuseField("fields", QStringLiteral("At most 50 fields."));
    // Only "key" is tested; whatever else a field holds passes this check unseen.
    for (const RotaJson &f : fields)
        if (!f.is_object() || !f.contains("key") || !f["key"].is_string() || f["key"].get<std::string>().empty())
            careRefuseField("fields", QStringLiteral("Every field needs a key."));
}

// Merges a built-in type with its stored row, either of which may be missing. With no row,
// "handover" comes out labelled "Handover", with an empty description, no fields, and active.
RotaJson noteTypeJson(const QString &key, const RotaJson *stored)
{
    const BuiltInNoteType *builtIn = noteBuiltIn(key);
    RotaJson out = RotaJson::object();
    out["key"] = key.toStdString();
    // A stored row may have no label: switching "abc" off without ever naming it stores none, and
    // the type still shows as "ABC Chart".
    out["label"] = stored && (*stored)["label"].is_string() ? (*stored)["label"]
                                                           : RotaJson(builtIn ? builtIn->label : key.toStdString());
    out["description"] = stored && (*stored)["description"].is_string() ? (*stored)["description"] : RotaJson("");
    out["basis"] = nullptr;
    out["is_builtin"] = builtIn != nullptr;
    out["is_opted_in"] = false;
    out["has_bespoke_schema"] = false;
    out["fields"] = stored ? (*stored)["fields"] : RotaJson::array();
    // Holds for each type noteTypeCatalogue() passes in: a built-in one comes from the sector's
    // own list, and the others belong to the organisation.
    out["is_offered_to_this_sector"] = true;
    out["is_active"] = stored ? (*stored)["is_active"].get<bool>() : true;
    return out;
}

} // namespace

const RecordKind &noteTypeKind()
{
    static const RecordKind kind{
        .table = "note_types",
        .notFound = "Note type not found.",
        .fields = {{.key = "key", .type = FieldType::Text, .required = true, .nullable = false, .write = FieldWrite::CreateOnly,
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

RotaJson noteTypeCatalogue(RotaServer &server, const QString &orgUid, bool includeInactive)
{
    const RotaJson stored = RecordStore(server.store().database(), noteTypeKind()).list(orgUid);
    // Gives a pointer into `stored`, so that list must outlive the lookups and stay unchanged.
    const auto storedFor = [&](const QString &key) -> const RotaJson * {
        for (const RotaJson &row : stored)
            if (row["key"] == key.toStdString())
                return &row;
        return nullptr;
    };
    RotaJson out = RotaJson::array();
    const auto add = [&](RotaJson type) {
        if (includeInactive || type["is_active"].get<bool>())
            out.push_back(std::move(type));
    };
    const QStringList offered = noteTypesForSector(careOrganisationSector(server, orgUid));
    for (const QString &key : offered)
        add(noteTypeJson(key, storedFor(key)));
    for (const RotaJson &row : stored) {
        const QString key = QString::fromStdString(row["key"].get<std::string>());
        // A stored row with a built-in key was either merged above or is not offered to this
        // sector, such as "cleaning_inspection" for a care organisation. Both are skipped here, so
        // no key comes out twice.
        if (!noteBuiltIn(key))
            add(noteTypeJson(key, &row));
    }
    return out;
}

void NoteRoutes::addRoutes(RouteTable &routes)
{
    m_server.registerKind(noteTypeKind());
    routes.add("GET", QStringLiteral("/admin/note-types"), Access::Session, [this](const RotaCall &call) { return listNoteTypes(call); });
    routes.add("POST", QStringLiteral("/admin/note-types"), Access::Admin, [this](const RotaCall &call) { return upsertNoteType(call); });
}

HttpResponse NoteRoutes::listNoteTypes(const RotaCall &call)
{
    return HttpResponse::json(200, noteTypeCatalogue(m_server, call.caller.orgUid,
                                                     call.request.queryValue(QStringLiteral("all")) == QLatin1String("true")));
}

// Creates or changes a type by its key. "key" is create-only in the kind, so a change can never
// rename a row.
HttpResponse NoteRoutes::upsertNoteType(const RotaCall &call)
{
    RotaJson body = jsonObjectBody(call.request);
    // A missing key becomes empty text, which is no built-in key: without a label it is refused
    // below, and with one it goes on to create(), where the kind marks "key" as required.
    const QString key = optText(body, "key").value_or(QString());
    const RecordKind &kind = noteTypeKind();
    RecordStore store(m_server.store().database(), kind);
    RecordQuery byKey;
    byKey.conditions.push_back({kind.field(QStringLiteral("key")), FilterOp::Equal, {key}});
    const RotaJson existing = store.list(call.caller.orgUid, byKey);
    const bool hasLabel = body.contains("label") && !body["label"].is_null();
    if (!existing.empty()) {
        // Without a label this is a switch: only "is_active" changes, the fields stay.
        RotaJson patch = RotaJson::object();
        if (body.contains("is_active"))
            patch["is_active"] = body["is_active"];
        if (hasLabel) {
            careRequireText(body, "label");
            for (const char *k : {"label", "description", "fields"})
                if (body.contains(k))
                    patch[k] = body[k];
        }
        store.patch(call.caller, QString::fromStdString(existing[0]["id"].get<std::string>()), patch);
    } else {
        // A built-in type may be stored without a label because the built-in table supplies one;
        // for any other key there would be only the key to show.
        if (!noteBuiltIn(key) && !hasLabel)
            careRefuseField("label", QStringLiteral("A new note type needs a label."));
        if (hasLabel)
            careRequireText(body, "label");
        store.create(call.caller, body);
    }
    // Inactive types are included, or a type this very call switched off would not be found and
    // the refusal below would be thrown instead.
    for (const RotaJson &type : noteTypeCatalogue(m_server, call.caller.orgUid, true))
        if (type["key"] == key.toStdString())
            return HttpResponse::json(200, type);
    // A built-in type the sector is not offered: stored, but not in the catalogue.
    throw RotaRefusal(422, QStringLiteral("NOTE_TYPE_NOT_ALLOWED_FOR_SECTOR"));
}

} // namespace backend::rota
