/*
 * Reads one note type, filling in defaults for the keys other than "key".
 */
#include "app/models/note_type_option.h"

#include "app/models/wire_json.h"

#include <nlohmann/json.hpp>

NoteTypeOption NoteTypeOption::fromJson(const nlohmann::ordered_json &json)
{
    const wire::JsonReader r(json, "NoteTypeOption");
    NoteTypeOption o;
    o.key = r.requireString("key");
    // The key must be read first, as it stands in for a missing label.
    o.label = r.string("label", o.key);
    o.description = r.string("description");
    const auto basis = r.optString("basis");
    // Blank text such as "  " counts as none; other text is stored untrimmed.
    if (basis && !basis->trimmed().isEmpty())
        o.basis = basis;
    o.isBuiltin = r.boolean("is_builtin", true);
    o.isOptedIn = r.boolean("is_opted_in", false);
    o.isOfferedToThisSector = r.boolean("is_offered_to_this_sector", true);
    return o;
}
