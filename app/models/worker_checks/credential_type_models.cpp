/*
 * Turns one JSON entry of the credential catalogue into a value, and reads it leniently. The two
 * helpers treat a value of another JSON type like a missing one, so a bad field costs only its
 * default, while an entry without a usable key is dropped.
 */
#include "app/models/worker_checks/credential_type_models.h"

#include <nlohmann/json.hpp>

#include <QHashFunctions>

namespace {

std::optional<QString> credentialTypeText(const nlohmann::ordered_json &object, const char *key)
{
    const auto it = object.find(key);
    // The type is tested first because get_ref throws when the value is not a string.
    if (it == object.end() || !it->is_string())
        return std::nullopt;
    return QString::fromStdString(it->get_ref<const std::string &>());
}

// False for a missing or non-boolean value whichever `value` is asked for, so callers ask for the
// non-default answer: "expires": null does not match false, and the negation leaves expires on.
bool credentialTypeIs(const nlohmann::ordered_json &object, const char *key, bool value)
{
    const auto it = object.find(key);
    return it != object.end() && it->is_boolean() && it->get<bool>() == value;
}

} // namespace

std::optional<CredentialTypeOption> CredentialTypeOption::fromJson(const nlohmann::ordered_json &value)
{
    if (!value.is_object())
        return std::nullopt;
    const std::optional<QString> key = credentialTypeText(value, "key");
    if (!key || key->isEmpty())
        return std::nullopt;
    const std::optional<QString> label = credentialTypeText(value, "label");
    return CredentialTypeOption{
        .key = *key,
        .label = label && !label->isEmpty() ? *label : *key,
        .description = credentialTypeText(value, "description").value_or(QString()),
        .expires = !credentialTypeIs(value, "expires", false),
        .isBuiltin = credentialTypeIs(value, "is_builtin", true),
        .offeredToThisSector = !credentialTypeIs(value, "offered_to_this_sector", false),
    };
}

size_t qHash(const CredentialTypeOption &o, size_t seed) noexcept
{
    // Hash only fields that the defaulted equality compares, or equal options could hash
    // differently.
    return qHashMulti(seed, o.key, o.label, o.description, o.expires, o.isBuiltin, o.offeredToThisSector);
}
