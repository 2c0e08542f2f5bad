// The rota server's availability records: one month of one staff member (cell key "yyyy-MM-dd_patternId"
// to true for available), every staff member's summary for a month, and one member's months with their
// lock overrides and the organisation's locked months. A flag read from the server is true only when it
// is the JSON value true; anything else (false, null, a number, a text) reads as false.
#pragma once

#include "app/models/employee_model.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <nlohmann/json_fwd.hpp>

#include <optional>

/// One month's cells: cell key to available.
using AvailabilityMonth = QMap<QString, bool>;

namespace availabilitywire {
/// An object's members as flags by the rule above. RecordTypeError naming `key` when `value` is no object.
AvailabilityMonth readFlags(const nlohmann::ordered_json &value, const char *key);
/// "locked_months" of an answer: a list of texts; null or missing gives an empty list.
QStringList readLockedMonths(const nlohmann::ordered_json &object);
} // namespace availabilitywire

/// One staff member within an OrgAvailability.
struct AvailabilityStaffSummary
{
    QString staffId{};                      ///< server staff id
    std::optional<AvailabilityMonth> month; ///< none when missing or null
    QStringList submittedMonths{};
    std::optional<bool> monthLocked{};

    /// RecordTypeError naming the key for a value of the wrong type ("staff_id" required).
    static AvailabilityStaffSummary fromJson(const nlohmann::ordered_json &value);
    bool operator==(const AvailabilityStaffSummary &) const = default;
};

/// The availability of all staff for one month (or with no month: their submitted months only).
struct OrgAvailability
{
    std::optional<QString> monthKey{};
    QList<AvailabilityStaffSummary> staff{};

    static OrgAvailability fromJson(const nlohmann::ordered_json &value);
    bool operator==(const OrgAvailability &) const = default;
};

/// One staff member's availability over all months.
struct StaffAvailability
{
    AvailabilityGrid availability{};
    QMap<QString, bool> lockOverrides{};
    QStringList lockedMonths{};

    /// Also requires "staff_id" to be a text and "full_name" a text or null (neither kept).
    static StaffAvailability fromJson(const nlohmann::ordered_json &value);
    bool operator==(const StaffAvailability &) const = default;
};
