// One note type the organisation may offer its team, as the server lists them.
#pragma once

#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <optional>

/// A care-note type with where it came from and whether the team is offered it. Value.
struct NoteTypeOption
{
    QString key;
    QString label;       ///< the key when the server sends none
    QString description; ///< empty when absent
    std::optional<QString> basis; ///< none when blank
    bool isBuiltin = true;
    bool isOptedIn = false;
    bool isOfferedToThisSector = true;

    /// Throws RecordTypeError naming the key when "key" is missing or a value has the wrong type.
    static NoteTypeOption fromJson(const nlohmann::ordered_json &json);
};
