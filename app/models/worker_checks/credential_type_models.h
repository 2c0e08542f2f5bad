// The credential types the rota server serves for the organisation ("/admin/credential-types").
#pragma once

#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <optional>

/// One credential type of the served catalogue. Immutable value.
struct CredentialTypeOption
{
    QString key{};   ///< the kind's wire text, as records carry it in "type"
    QString label{}; ///< the key when the server sent no label
    QString description{};
    bool expires = true; ///< whether a credential of this kind should carry an expiry date
    bool isBuiltin = false;
    bool offeredToThisSector = true;

    /// Never fails: none for a value that is not an object or has no non-empty text "key". A "label" that is
    /// not a non-empty text gives the key; a "description" that is not a text gives ""; "expires" and
    /// "offered_to_this_sector" are off only for JSON false, "is_builtin" on only for JSON true.
    static std::optional<CredentialTypeOption> fromJson(const nlohmann::ordered_json &value);

    bool operator==(const CredentialTypeOption &) const = default;
};

size_t qHash(const CredentialTypeOption &option, size_t seed = 0) noexcept;
