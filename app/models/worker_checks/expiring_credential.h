// One row of the rota server's credential-expiry report ("/admin/credential-expiry?lookahead_days=30").
#pragma once

#include <QDate>
#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <optional>

struct ExpiringCredential
{
    QString staffName{}; ///< "Unknown" when the server sent none
    QString credentialLabel{};
    std::optional<QDate> expiryDate{};
    QString status{}; ///< "expired", "missing_expiry" or any other text as sent

    /// None for a value that is not an object. Every one of the nine keys must hold its wire type (text or
    /// null; "days_until_expiry" a whole number or null): RecordTypeError naming the key otherwise, and
    /// RecordFormatError when "expiry_date" is not ISO 8601. A zoned "expiry_date" counts by its UTC date.
    static std::optional<ExpiringCredential> fromJson(const nlohmann::ordered_json &value);

    bool isExpired() const;
    bool isMissingExpiry() const;
    bool operator==(const ExpiringCredential &) const = default;
};
