/*
 * Reads a live-in agreement from the server's JSON, tests whether it covers a day, and checks
 * entered dates before they are sent.
 */
#include "app/models/rota/live_in_agreement.h"

#include "app/models/wire_json.h"

#include <nlohmann/json.hpp>

LiveInAgreement LiveInAgreement::fromJson(const nlohmann::ordered_json &json)
{
    const wire::JsonReader r(json, "LiveInAgreement");
    // Checked for presence and type, then dropped.
    r.requireString("staff_id");
    LiveInAgreement a;
    a.id = r.requireString("id");
    a.agreedDailyMinutes = r.requireInt("agreed_daily_minutes");
    a.agreedOn = r.requireDate("agreed_on");
    a.effectiveFrom = r.requireDate("effective_from");
    a.effectiveTo = r.optDate("effective_to");
    a.notes = r.optString("notes");
    return a;
}

bool LiveInAgreement::appliesOn(const QDate &day) const
{
    // Without an end date the second test passes for any day. From the 1st to the 10th, both the
    // 1st and the 10th count, the 11th does not.
    return day >= effectiveFrom && (!effectiveTo || day <= *effectiveTo);
}

std::optional<QString> validateAgreementDates(const QDate &agreedOn, const QDate &effectiveFrom,
                                              const std::optional<QDate> &effectiveTo)
{
    // Equal dates pass both tests. When both fail, this message wins, as the first one found is
    // returned.
    if (effectiveFrom < agreedOn)
        return QStringLiteral("An agreement cannot take effect before it was made. A daily average agreement must be "
                              "entered into before the pay reference period it covers.");
    if (effectiveTo && *effectiveTo < effectiveFrom)
        return QStringLiteral("The end date cannot be before the start date.");
    return std::nullopt;
}
