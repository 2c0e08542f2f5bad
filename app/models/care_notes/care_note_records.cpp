/*
 * Reads note types and reopening log entries, each in its own manner. Note types and their fields
 * are read leniently from the raw JSON: without a usable key the result is none, and other
 * unusable values take defaults. A reopening entry goes through wire::JsonReader instead and
 * throws at the first bad key. NoteTypeOption builds its field list with NoteTypeField::fromJson,
 * and both rely on the same two helpers for texts and flags.
 */
#include "app/models/care_notes/care_note_records.h"

#include "app/models/wire_json.h"

#include <nlohmann/json.hpp>

namespace {

std::optional<QString> careNonEmptyText(const nlohmann::ordered_json &object, const char *key)
{
    // The end() test must come first, since the iterator may not be dereferenced otherwise.
    // Nothing is trimmed, so a single blank counts as text.
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string() || it->get<std::string>().empty())
        return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

// Only a JSON boolean counts: 1 or "true" gives the fallback, just as a missing key does.
bool careFlag(const nlohmann::ordered_json &object, const char *key, bool fallback)
{
    const auto it = object.find(key);
    return it != object.end() && it->is_boolean() ? it->get<bool>() : fallback;
}

} // namespace

std::optional<NoteTypeField> NoteTypeField::fromJson(const nlohmann::ordered_json &value)
{
    if (!value.is_object())
        return std::nullopt;
    const auto key = careNonEmptyText(value, "key");
    if (!key)
        return std::nullopt;
    NoteTypeField f;
    f.key = *key;
    // A missing, empty or non-text label falls back to the key: {"key": "mood", "label": ""} is
    // labelled "mood". The kind below differs, as an empty text there replaces the default.
    f.label = careNonEmptyText(value, "label").value_or(*key);
    if (const auto kind = value.find("kind"); kind != value.end() && kind->is_string())
        f.kind = QString::fromStdString(kind->get<std::string>());
    f.required = careFlag(value, "required", false);
    return f;
}

nlohmann::ordered_json NoteTypeField::toJson() const
{
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    // ordered_json keeps insertion order, so the order of these assignments is the order of the
    // keys written.
    out["key"] = key.toStdString();
    out["label"] = label.toStdString();
    out["kind"] = kind.toStdString();
    out["required"] = required;
    return out;
}

std::optional<NoteTypeOption> NoteTypeOption::fromJson(const nlohmann::ordered_json &value)
{
    if (!value.is_object())
        return std::nullopt;
    const auto key = careNonEmptyText(value, "key");
    if (!key)
        return std::nullopt;
    NoteTypeOption o;
    o.key = *key;
    o.label = careNonEmptyText(value, "label").value_or(*key);
    if (const auto d = value.find("description"); d != value.end() && d->is_string())
        o.description = QString::fromStdString(d->get<std::string>());
    // Trimming serves the test only: " law " is stored with its blanks, while a text of blanks
    // alone leaves the basis none.
    if (const auto b = value.find("basis"); b != value.end() && b->is_string()) {
        const QString basis = QString::fromStdString(b->get<std::string>());
        if (!basis.trimmed().isEmpty())
            o.basis = basis;
    }
    o.isBuiltin = careFlag(value, "is_builtin", true);
    o.isOptedIn = careFlag(value, "is_opted_in", false);
    o.hasBespokeSchema = careFlag(value, "has_bespoke_schema", false);
    // A field that does not read is skipped without failing the option; the others keep their
    // order.
    if (const auto fields = value.find("fields"); fields != value.end() && fields->is_array())
        for (const auto &field : *fields)
            if (auto f = NoteTypeField::fromJson(field))
                o.fields << *f;
    o.isOfferedToThisSector = careFlag(value, "is_offered_to_this_sector", true);
    return o;
}

RecordReopenEntry RecordReopenEntry::fromJson(const nlohmann::ordered_json &json)
{
    const wire::JsonReader r(json, "RecordReopenEntry");
    RecordReopenEntry e;
    e.id = r.requireString("id");
    e.recordType = r.requireString("record_type");
    e.recordId = r.requireString("record_id");
    e.occurredAt = r.requireDateTime("occurred_at").toLocalTime();
    e.reason = r.requireString("reason");
    e.reopenedByName = r.optString("reopened_by_name");
    if (const auto at = r.optDateTime("previous_submitted_at"))
        e.previousSubmittedAt = at->toLocalTime();
    e.previousSubmittedByName = r.optString("previous_submitted_by_name");
    return e;
}
