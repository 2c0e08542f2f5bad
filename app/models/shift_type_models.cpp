/*
 * Reads shift type allowances with their history, and the rows that say how a shift type counts
 * for working time. Dates and list elements are read leniently, so an unusable one is dropped or
 * replaced, while other fields of the wrong type fail the record. scheduledChange then searches
 * the history that was read for a change still to come.
 */
#include "app/models/shift_type_models.h"

#include "app/models/wire_json.h"

#include <nlohmann/json.hpp>

namespace {

/// A non-blank text that parses as ISO 8601; anything else (any type) gives none.
std::optional<QDateTime> allowanceLenientDate(const wire::JsonReader &r, const char *key)
{
    const auto *value = r.find(key);
    if (!value || !value->is_string())
        return std::nullopt;
    const QString text = QString::fromStdString(value->get_ref<const std::string &>());
    if (text.trimmed().isEmpty())
        return std::nullopt;
    return wire::parseIsoDateTime(text);
}

} // namespace

ShiftTypeAllowanceHistoryEntry ShiftTypeAllowanceHistoryEntry::fromJson(const nlohmann::ordered_json &json)
{
    const wire::JsonReader r(json, "ShiftTypeAllowanceHistoryEntry");
    ShiftTypeAllowanceHistoryEntry e;
    // An entry without a usable date falls back to 1970, so scheduledChange does not take it for a
    // coming change at any present-day time.
    e.effectiveFrom =
        allowanceLenientDate(r, "effective_from").value_or(QDateTime::fromMSecsSinceEpoch(0).toLocalTime());
    e.allowancePence = r.whole("allowance_pence", 0);
    e.isCurrent = r.boolean("is_current", false);
    return e;
}

ShiftTypeAllowance ShiftTypeAllowance::fromJson(const nlohmann::ordered_json &json)
{
    const wire::JsonReader r(json, "ShiftTypeAllowance");
    ShiftTypeAllowance a;
    a.shiftType = r.requireString("shift_type");
    // The label falls back to the shift type, so the shift type must be read first.
    a.label = r.string("label", a.shiftType);
    a.description = r.string("description");
    a.allowancePence = r.optInt("allowance_pence");
    a.allowanceExpected = r.boolean("allowance_expected", false);
    a.effectiveFrom = allowanceLenientDate(r, "effective_from");
    if (const auto *history = r.optArray("history")) {
        for (const auto &row : *history) {
            // A row that is not an object is skipped, but an object row with a wrongly typed
            // amount still fails the whole allowance.
            if (row.is_object())
                a.history.append(ShiftTypeAllowanceHistoryEntry::fromJson(row));
        }
    }
    return a;
}

// The list is not sorted here, so the first match need not be the nearest. On 1 May, with entries
// for 1 July and then 1 June, neither current, the result is the July one.
std::optional<ShiftTypeAllowanceHistoryEntry> ShiftTypeAllowance::scheduledChange(const QDateTime &now) const
{
    for (const ShiftTypeAllowanceHistoryEntry &entry : history) {
        if (!entry.isCurrent && entry.effectiveFrom > now) // QDateTime compares instants across zones
            return entry;
    }
    return std::nullopt;
}

ShiftTypeBehaviourRow ShiftTypeBehaviourRow::fromJson(const nlohmann::ordered_json &json)
{
    const wire::JsonReader r(json, "ShiftTypeBehaviourRow");
    ShiftTypeBehaviourRow b;
    b.key = r.string("key");
    b.label = r.string("label");
    b.wtrCountsWholeSpan = r.boolean("wtr_counts_whole_span", true);
    b.wtrCountsFrom = r.optString("wtr_counts_from");
    // The value is not kept; reading it makes a wrongly typed one fail the row.
    r.optString("nmw_model");
    b.nightWork = r.boolean("night_work", false);
    b.interruptsRest = r.boolean("interrupts_rest", true);
    if (const auto *required = r.optArray("requires")) {
        for (const auto &item : *required) {
            // Elements that are not text are left out without failing the row.
            if (item.is_string())
                b.requirements.append(QString::fromStdString(item.get_ref<const std::string &>()));
        }
    }
    b.basis = r.string("basis");
    return b;
}
