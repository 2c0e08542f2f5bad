// An office-staff account as the rota server keeps it, and the result of an office-staff sign-in.
#pragma once

#include <QHashFunctions>
#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <optional>

/// One account that signs in to this application with organisation code, user name and password.
struct OfficeStaffModel
{
    QString id;
    QString username;
    QString role;
    bool isAdmin = false;
    std::optional<QString> displayName;
    bool mustChangePassword = false;
    bool canViewSensitiveHr = false;

    /// Throws RecordTypeError naming the key when a required key is missing or of the wrong type.
    static OfficeStaffModel fromJson(const nlohmann::ordered_json &json);

    bool operator==(const OfficeStaffModel &) const = default;
};

size_t qHash(const OfficeStaffModel &model, size_t seed = 0);

/// What the office-staff sign-in yields: the session token's claims and the server's password demand.
struct OfficeStaffLoginResult
{
    QString staffId;
    QString role; ///< "Staff" when the token carries none
    bool isAdmin = false;
    bool mustChangePassword = false;

    bool operator==(const OfficeStaffLoginResult &) const = default;
};
