/*
 * Keeps staff availability in two record kinds: a row per staff member and month with its cells
 * and own lock, and a row for a month locked across the organisation. Input is checked first, then
 * written inside a transaction; writeMonth() updates or creates a member's row for the
 * single-member changes. Reads join the two kinds, and a member's true or false lock wins over the
 * organisation's. Some transactions open inside others, as when replaceMonths() calls
 * writeMonth(), so the code depends on the database allowing that.
 */
#include "server/rota/availability/availability_store.h"

#include "server/core/sql_database.h"
#include "server/rota/people/people_store.h"
#include "server/rota/record_store.h"
#include "server/rota/rota_server.h"

#include <QDate>
#include <QHash>
#include <QMap>
#include <QRegularExpression>

#include <nlohmann/json.hpp>

#include <algorithm>

namespace backend::rota {

// The static is built on the first call and shared from then on, so the reference stays valid. The
// fields are set by the store's own code: writeMonth() creates a row from an empty object and
// fills it with set().
const RecordKind &availabilityMonthKind()
{
    // One row per staff member and month: the cells (null until any were stored) and the member's own
    // lock (null: follows the organisation).
    static const RecordKind kind{
        .table = "staff_availability_months",
        .notFound = "Availability not found.",
        .fields = {RecordField::server("staff_id"),
                   {.key = "month_key", .type = FieldType::Text, .write = FieldWrite::Server, .maxLength = 7},
                   {.key = "cells", .type = FieldType::Document, .write = FieldWrite::Server},
                   {.key = "locked", .type = FieldType::Flag, .write = FieldWrite::Server},
                   RecordField::stamp("updated_at")},
        .filters = {{"staff_id", "staff_id"}, {"month_key", "month_key"}},
        .order = {{"month_key", false}},
    };
    return kind;
}

// The row itself is the lock: it has no flag, a month without a row is open, and unlocking deletes
// the row.
const RecordKind &availabilityLockKind()
{
    static const RecordKind kind{
        .table = "availability_locks",
        .notFound = "Lock not found.",
        .fields = {{.key = "month_key", .type = FieldType::Text, .write = FieldWrite::Server, .maxLength = 7},
                   RecordField::stamp("created_at")},
        .filters = {{"month_key", "month_key"}},
        .order = {{"month_key", false}},
    };
    return kind;
}

namespace availability {

namespace {

// A text of 121 characters comes back as 123: the first 120, the ellipsis and two quotes.
QString availabilityQuoted(const QString &text)
{
    // Keys quoted in a refusal are bounded: a huge key is cut, not echoed whole.
    return QLatin1Char('"') + (text.size() > 120 ? text.left(120) + QStringLiteral("…") : text) + QLatin1Char('"');
}

} // namespace

// The pattern checks the shape and the number check the range: "2024-13" matches the pattern but
// fails on 13, while "2024-5" fails the pattern.
bool isMonthKey(const QString &key)
{
    static const QRegularExpression pattern(QStringLiteral("^(\\d{4})-(\\d{2})$"));
    const auto match = pattern.match(key);
    if (!match.hasMatch())
        return false;
    const int month = match.captured(2).toInt();
    return month >= 1 && month <= 12;
}

void requireMonthKey(const QString &key)
{
    if (!isMonthKey(key))
        throw RotaRefusal(400,
                          availabilityQuoted(key) + QStringLiteral(" is not a month key (yyyy-MM, month 1 to 12)."));
}

// Builds a new object from the checked entries and refuses the whole month at the first bad one.
// An empty object passes and is stored as such, which clears the month's cells.
RotaJson readMonthCells(const QString &monthKey, const RotaJson &cells)
{
    requireMonthKey(monthKey);
    if (!cells.is_object())
        throw RotaRefusal(400, availabilityQuoted(monthKey)
                                   + QStringLiteral(" must be an object of cell keys to true or false."));
    // The limit is 31 * 64 = 1984 cells, tested before any key is parsed; 1984 pass and 1985 are
    // refused.
    if (cells.size() > std::size_t(maxCellsPerMonth))
        throw RotaRefusal(400, availabilityQuoted(monthKey)
                                   + QStringLiteral(" holds more than %1 cells.").arg(maxCellsPerMonth));
    // The fixed positions hold because requireMonthKey() has passed: "2024-05" gives 2024 and 5.
    const int year = monthKey.left(4).toInt();
    const int month = monthKey.mid(5, 2).toInt();
    RotaJson out = RotaJson::object();
    for (auto it = cells.begin(); it != cells.end(); ++it) {
        const QString key = QString::fromStdString(it.key());
        // The first "_" must sit right after a ten-character date, so a pattern id may hold
        // further underscores. In "2024-05-03_night" the cut is 10 and the id length 16 - 10 - 1 =
        // 5. With no "_" the cut is -1 and the day stays invalid, which refuses the key.
        const qsizetype cut = key.indexOf(QLatin1Char('_'));
        const QDate day = cut == 10 ? QDate::fromString(key.left(10), QStringLiteral("yyyy-MM-dd")) : QDate();
        const qsizetype patternLength = key.size() - cut - 1;
        // An impossible day such as 2024-02-30 gives an invalid QDate, and a real day of another
        // month is refused too. Of the pattern id just the length, 1 to 100, is checked, not
        // whether such a pattern exists.
        if (!day.isValid() || day.year() != year || day.month() != month || patternLength < 1
            || patternLength > maxPatternIdLength)
            throw RotaRefusal(400, availabilityQuoted(key) + QStringLiteral(" is not a cell key of ") + monthKey
                                       + QStringLiteral(" (a day of the month, \"_\" and a shift pattern id)."));
        if (!it.value().is_boolean())
            throw RotaRefusal(400, availabilityQuoted(key) + QStringLiteral(" must be true or false."));
        out[it.key()] = it.value().get<bool>();
    }
    return out;
}

} // namespace availability

namespace {

// An argument left empty adds no condition. monthRow() gives both, staffAvailability() the member
// alone and setOrganisationLock() the month alone.
RecordQuery availabilityMonthQuery(const std::optional<QString> &staffId, const std::optional<QString> &monthKey)
{
    const RecordKind &kind = availabilityMonthKind();
    RecordQuery query;
    if (staffId)
        query.conditions.push_back({kind.field(QStringLiteral("staff_id")), FilterOp::Equal, {*staffId}});
    if (monthKey)
        query.conditions.push_back({kind.field(QStringLiteral("month_key")), FilterOp::Equal, {*monthKey}});
    return query;
}

// A missing name or one that is not text becomes null, so the answers keep the field either way.
RotaJson availabilityName(const RotaJson &staff)
{
    const auto it = staff.find("full_name");
    return it != staff.end() && it->is_string() ? *it : RotaJson();
}

// Decides whether a month counts as submitted: null cells (a row made just for a lock) and an
// empty object both do not. The row is const, so "cells" has to be present; reading does not add
// it.
bool availabilityHoldsCells(const RotaJson &row)
{
    return row["cells"].is_object() && !row["cells"].empty();
}

RotaJson availabilityLockedJson(const QStringList &months)
{
    RotaJson out = RotaJson::array();
    for (const QString &m : months)
        out.push_back(m.toStdString());
    return out;
}

} // namespace

// Takes the first match, as writeMonth() keeps to one row per member and month by looking here
// before it creates.
std::optional<RotaJson> AvailabilityStore::monthRow(const QString &orgUid, const QString &staffId,
                                                    const QString &monthKey)
{
    const RotaJson rows =
        RecordStore(m_db, availabilityMonthKind()).list(orgUid, availabilityMonthQuery(staffId, monthKey));
    if (rows.empty())
        return std::nullopt;
    return rows.front();
}

// `values` holds just the field being changed, "cells" or "locked", so this relies on set()
// leaving the row's other fields as they are. The time of change is stamped here for both.
void AvailabilityStore::writeMonth(const QString &orgUid, const QString &staffId, const QString &monthKey,
                                   const RotaJson &values)
{
    RotaJson stamped = values;
    stamped["updated_at"] = rotaNowText().toStdString();
    m_db.transaction([&] {
        RecordStore store(m_db, availabilityMonthKind());
        // The lookup shares the transaction with the write that depends on it. The return below
        // leaves the lambda, not the method.
        if (const auto row = monthRow(orgUid, staffId, monthKey)) {
            store.set(orgUid, QString::fromStdString((*row)["id"].get<std::string>()), stamped);
            return;
        }
        // create() wants a caller; this one carries the organisation and nothing else.
        const StaffCaller owner{orgUid, QString(), false, QString()};
        // The new row has no month key until the set() below. The transaction keeps the two steps
        // together, so a failure between them leaves no row without a month.
        const RotaJson made = store.within("staff_id", staffId).create(owner, RotaJson::object());
        stamped["month_key"] = monthKey.toStdString();
        store.set(orgUid, QString::fromStdString(made["id"].get<std::string>()), stamped);
    });
}

// Splits the member's rows into two maps by month. A month with just a lock shows up in
// "lock_overrides" alone, and one whose cells are an empty object still shows up in
// "availability".
RotaJson AvailabilityStore::staffAvailability(const QString &orgUid, const RotaJson &staff)
{
    const QString staffId = textOf(staff["id"]);
    RotaJson months = RotaJson::object();
    RotaJson overrides = RotaJson::object();
    for (const RotaJson &row :
         RecordStore(m_db, availabilityMonthKind()).list(orgUid, availabilityMonthQuery(staffId, std::nullopt))) {
        // A row without a month key has no place in either map and is skipped.
        const std::string key = row["month_key"].is_string() ? row["month_key"].get<std::string>() : std::string();
        if (key.empty())
            continue;
        if (row["cells"].is_object())
            months[key] = row["cells"];
        if (row["locked"].is_boolean())
            overrides[key] = row["locked"];
    }
    RotaJson out = RotaJson::object();
    out["staff_id"] = staffId.toStdString();
    out["full_name"] = availabilityName(staff);
    out["availability"] = std::move(months);
    out["lock_overrides"] = std::move(overrides);
    out["locked_months"] = availabilityLockedJson(lockedMonths(orgUid));
    return out;
}

// Groups the rows by member in one pass and then walks the staff list, instead of running a query
// per member. The rows are read for every month even when one is asked for, because the submitted
// months and overrides cover them all.
RotaJson AvailabilityStore::orgAvailability(const QString &orgUid, const std::optional<QString> &monthKey)
{
    struct PerStaff
    {
        QStringList submitted;
        RotaJson overrides = RotaJson::object();
        RotaJson month; ///< null: nothing stored for the month asked
    };
    QHash<QString, PerStaff> byStaff;
    for (const RotaJson &row : RecordStore(m_db, availabilityMonthKind()).list(orgUid)) {
        const QString staffId = textOf(row["staff_id"]);
        const QString key = textOf(row["month_key"]);
        PerStaff &entry = byStaff[staffId];
        if (availabilityHoldsCells(row))
            entry.submitted << key;
        if (row["locked"].is_boolean())
            entry.overrides[key.toStdString()] = row["locked"];
        // Cells stored as an empty object give "month": {} here, though the month is not among the
        // submitted ones.
        if (monthKey && key == *monthKey && row["cells"].is_object())
            entry.month = row["cells"];
    }
    const QStringList locked = lockedMonths(orgUid);
    RotaJson staff = RotaJson::array();
    // The staff list decides who appears: a member without rows gets an empty summary, and rows of
    // an id not in the list are left out.
    for (const RotaJson &member : PeopleStore(m_db).listStaff(orgUid)) {
        const QString staffId = textOf(member["id"]);
        // value() returns a copy, or an empty entry when there are no rows, so sorting it and
        // moving from it leaves the hash alone.
        PerStaff entry = byStaff.value(staffId);
        // Month keys have a fixed width with the year first, so text order is calendar order.
        std::sort(entry.submitted.begin(), entry.submitted.end());
        RotaJson submitted = RotaJson::array();
        for (const QString &m : entry.submitted)
            submitted.push_back(m.toStdString());
        RotaJson summary = RotaJson::object();
        summary["staff_id"] = staffId.toStdString();
        summary["full_name"] = availabilityName(member);
        summary["month"] = entry.month;
        summary["submitted_months"] = std::move(submitted);
        if (monthKey) {
            // An override of false opens a month the organisation has locked. This has to be read
            // before the overrides are moved into the summary below.
            const auto own = entry.overrides.find(monthKey->toStdString());
            summary["month_locked"] = own != entry.overrides.end() ? own->get<bool>() : locked.contains(*monthKey);
        } else {
            summary["month_locked"] = nullptr;
        }
        summary["lock_overrides"] = std::move(entry.overrides);
        staff.push_back(std::move(summary));
    }
    RotaJson out = RotaJson::object();
    out["month_key"] = monthKey ? RotaJson(monthKey->toStdString()) : RotaJson();
    out["locked_months"] = availabilityLockedJson(locked);
    out["staff"] = std::move(staff);
    return out;
}

// Locks are not consulted here, unlike in submitFromStaffApp(). An empty object is accepted and
// writes nothing.
void AvailabilityStore::replaceMonths(const QString &orgUid, const QString &staffId, const RotaJson &months)
{
    if (!months.is_object())
        throw RotaRefusal(400, QStringLiteral("\"months\" must be an object of month keys to cells."));
    if (months.size() > std::size_t(availability::maxMonthsPerChange))
        throw RotaRefusal(
            400, QStringLiteral("\"months\" holds more than %1 months.").arg(availability::maxMonthsPerChange));
    // All months are checked into this map before the transaction starts, so a bad second month is
    // refused before the first is written.
    QMap<QString, RotaJson> checked;
    for (auto it = months.begin(); it != months.end(); ++it) {
        const QString key = QString::fromStdString(it.key());
        checked.insert(key, availability::readMonthCells(key, it.value()));
    }
    // The outer transaction joins the single writes: if one throws, the earlier months are not
    // kept either.
    m_db.transaction([&] {
        for (auto it = checked.cbegin(); it != checked.cend(); ++it)
            writeMonth(orgUid, staffId, it.key(), RotaJson{{"cells", it.value()}});
    });
}

void AvailabilityStore::setStaffLock(const QString &orgUid, const QString &staffId, const QString &monthKey,
                                     std::optional<bool> locked)
{
    availability::requireMonthKey(monthKey);
    // Removing the lock writes null and keeps the row, since the same row may hold cells. If the
    // member has no row for the month, one is created even for null.
    writeMonth(orgUid, staffId, monthKey, RotaJson{{"locked", locked ? RotaJson(*locked) : RotaJson()}});
}

// A row without a true or false lock, such as one made by storing cells, falls through to the
// organisation's lock.
bool AvailabilityStore::monthLockedFor(const QString &orgUid, const QString &staffId, const QString &monthKey)
{
    if (const auto row = monthRow(orgUid, staffId, monthKey); row && (*row)["locked"].is_boolean())
        return (*row)["locked"].get<bool>();
    return lockedMonths(orgUid).contains(monthKey);
}

QStringList AvailabilityStore::lockedMonths(const QString &orgUid)
{
    QStringList out;
    // Rows without a month key and repeated months are dropped, so callers get each month once.
    for (const RotaJson &row : RecordStore(m_db, availabilityLockKind()).list(orgUid))
        if (const QString key = textOf(row["month_key"]); !key.isEmpty() && !out.contains(key))
            out << key;
    std::sort(out.begin(), out.end());
    return out;
}

// Both directions can be repeated: locking a locked month adds no second row, and unlocking an
// open one removes nothing.
void AvailabilityStore::setOrganisationLock(const QString &orgUid, const QString &monthKey, bool locked)
{
    availability::requireMonthKey(monthKey);
    const RecordKind &kind = availabilityLockKind();
    m_db.transaction([&] {
        RecordStore locks(m_db, kind);
        RecordQuery query;
        query.conditions.push_back({kind.field(QStringLiteral("month_key")), FilterOp::Equal, {monthKey}});
        const RotaJson rows = locks.list(orgUid, query);
        if (!locked) {
            // Unlocking leaves the members' own locks alone, so a member whose override is true
            // stays locked.
            for (const RotaJson &row : rows)
                locks.remove(orgUid, QString::fromStdString(row["id"].get<std::string>()));
            return;
        }
        if (rows.empty()) {
            const StaffCaller owner{orgUid, QString(), false, QString()};
            const RotaJson made = locks.create(owner, RotaJson::object());
            locks.set(orgUid, QString::fromStdString(made["id"].get<std::string>()),
                      RotaJson{{"month_key", monthKey.toStdString()}});
        }
        // Locking for everyone ends every individual exception for the month.
        RecordStore months(m_db, availabilityMonthKind());
        // This also runs when the month was already locked, so sending the lock again ends
        // exceptions set since. Rows without an override are passed over and keep their
        // "updated_at".
        for (const RotaJson &row : months.list(orgUid, availabilityMonthQuery(std::nullopt, monthKey)))
            if (!row["locked"].is_null())
                months.set(orgUid, QString::fromStdString(row["id"].get<std::string>()),
                           RotaJson{{"locked", nullptr}, {"updated_at", rotaNowText().toStdString()}});
    });
}

void AvailabilityStore::submitFromStaffApp(const QString &orgUid, const QString &staffId, const QString &monthKey,
                                           const RotaJson &cells)
{
    // The cells are checked before the lock, so bad cells answer 400 even for a locked month.
    const RotaJson checked = availability::readMonthCells(monthKey, cells);
    m_db.transaction([&] {
        // The lock is read in the same transaction as the write that depends on it; the throw
        // leaves the transaction with nothing written.
        if (monthLockedFor(orgUid, staffId, monthKey))
            throw RotaRefusal(409, QStringLiteral("Availability for %1 is locked.").arg(monthKey));
        writeMonth(orgUid, staffId, monthKey, RotaJson{{"cells", checked}});
    });
}

} // namespace backend::rota
