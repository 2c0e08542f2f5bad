/*
 * Reads one row of the expiry report, checking the type of even the keys it does not keep, and
 * classifies the row by the server's status text.
 */
#include "app/models/worker_checks/expiring_credential.h"

#include "app/models/wire_json.h"
#include "app/models/worker_checks/worker_check_dates.h"

#include <nlohmann/json.hpp>

using namespace Qt::StringLiterals;

std::optional<ExpiringCredential> ExpiringCredential::fromJson(const nlohmann::ordered_json &value)
{
    if (!value.is_object())
        return std::nullopt;
    const wire::JsonReader r(value, "ExpiringCredential");
    // The results are dropped on purpose: these reads only make a wrongly typed value throw.
    for (const char *key : {"record_id", "staff_id", "credential_key", "name"})
        r.optString(key);
    r.optInt("days_until_expiry");
    ExpiringCredential row{
        .staffName = r.string("staff_name", u"Unknown"_s),
        .credentialLabel = r.string("credential_label"),
        .expiryDate = std::nullopt,
        .status = r.string("status"),
    };
    row.expiryDate = workerchecks::optDate(r, "expiry_date");
    return row;
}

// Goes by the status alone; expiryDate is not compared with today.
bool ExpiringCredential::isExpired() const
{
    return status == u"expired"_s;
}

bool ExpiringCredential::isMissingExpiry() const
{
    return status == u"missing_expiry"_s;
}
