// Staff availability on the rota server: per staff member and month ("yyyy-MM") a map of cell keys
// ("yyyy-MM-dd_patternId") to true (available) or false, the member's own lock override for the month,
// and the months locked for the whole organisation. Kept through the record store (two kinds); every
// call is inside one organisation. The month lock a member sees is their override when set, else the
// organisation's lock.
#pragma once

#include "server/rota/rota_http.h"

#include <QString>
#include <QStringList>

#include <nlohmann/json_fwd.hpp>

#include <optional>

namespace backend {
class SqlDatabase;
}

namespace backend::rota {

struct RecordKind;

const RecordKind &availabilityMonthKind();
const RecordKind &availabilityLockKind();

/// The checks every availability input passes; each refuses with 400 naming the key.
namespace availability {

constexpr int maxCellsPerMonth = 31 * 64;
constexpr int maxMonthsPerChange = 60;
constexpr int maxPatternIdLength = 100;

/// Whether `key` is "yyyy-MM" with a month of 1 to 12.
bool isMonthKey(const QString &key);
/// Refuses (400) a month key that is not "yyyy-MM" with a month of 1 to 12.
void requireMonthKey(const QString &key);
/// A month's cells as stored: every key a day of `monthKey` + "_" + a pattern id, every value a flag.
RotaJson readMonthCells(const QString &monthKey, const RotaJson &cells);

} // namespace availability

class AvailabilityStore
{
public:
    explicit AvailabilityStore(SqlDatabase &db) : m_db(db) {}

    /// {"staff_id", "full_name", "availability", "lock_overrides", "locked_months"} of one staff member
    /// (`staff` is their server record).
    RotaJson staffAvailability(const QString &orgUid, const RotaJson &staff);
    /// {"month_key", "locked_months", "staff": [...]} over every staff member of the organisation; with a
    /// month each summary carries that month's cells (null when none is stored) and its lock.
    RotaJson orgAvailability(const QString &orgUid, const std::optional<QString> &monthKey);

    /// Replaces each named month's cells of the staff member (checked first: nothing is stored when one
    /// month is refused). `months` is an object of month key to cells.
    void replaceMonths(const QString &orgUid, const QString &staffId, const RotaJson &months);
    /// Sets (true, false) or removes (none) the member's own lock for the month.
    void setStaffLock(const QString &orgUid, const QString &staffId, const QString &monthKey,
                      std::optional<bool> locked);
    /// Whether the month is locked for the member: their override, else the organisation's lock.
    bool monthLockedFor(const QString &orgUid, const QString &staffId, const QString &monthKey);

    /// The organisation's locked months, in month order.
    QStringList lockedMonths(const QString &orgUid);
    /// Locks or unlocks the month for everyone; locking clears every member's override for it.
    void setOrganisationLock(const QString &orgUid, const QString &monthKey, bool locked);

    /// A month submitted from the staff app: refused (409) while the month is locked for the member,
    /// otherwise stored as replaceMonths() stores it. Not a route: the staff app's own server takes the
    /// submission; tests and the demo organisation call this.
    void submitFromStaffApp(const QString &orgUid, const QString &staffId, const QString &monthKey,
                            const RotaJson &cells);

private:
    /// The stored row of the member's month, or none.
    std::optional<RotaJson> monthRow(const QString &orgUid, const QString &staffId, const QString &monthKey);
    void writeMonth(const QString &orgUid, const QString &staffId, const QString &monthKey, const RotaJson &values);

    SqlDatabase &m_db;
};

} // namespace backend::rota
