/*
 * Turns clients, patterns and days into slot ids, and reads a slot id back into its date, week
 * number, paid hours and whether it falls on one of its client's important dates. The overloads
 * taking a slot id text parse it first and hand the pieces to the overload taking a RotaSlotId, so
 * a caller that has already parsed the id can skip that step. The date piece may be a full date or
 * an older weekday key, and a key means a day only together with `weekStart`. Nothing is kept
 * between calls.
 */
#include "app/services/core/rota/slot_regeneration.h"

#include "app/models/important_date_model.h"
#include "app/models/service_user_model.h"
#include "app/services/core/rota/shift_length.h"
#include "app/services/core/rota/slot_id.h"

#include <QDebug>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

/// Days after the week start of an older weekday key; 0 for anything unknown.
int slotLegacyDayOffset(const QString &key)
{
    static const QStringList keys{u"Mon"_s, u"Tue"_s, u"Wed"_s, u"Thu"_s, u"Fri"_s, u"Sat"_s, u"Sun"_s};
    const qsizetype at = keys.indexOf(key);
    return at < 0 ? 0 : int(at);
}

// Fills only the date of a slot view, so a bare date piece is read by the same rule as a whole id.
std::optional<QDate> slotParseDay(QStringView text)
{
    RotaSlotIdView slot;
    slot.date = text;
    return slot.day();
}

ShiftPattern slotFallbackPattern()
{
    ShiftPattern::Fields f;
    f.id = u"?"_s;
    f.name = u"?"_s;
    f.startTime = u"09:00"_s;
    f.endTime = u"16:00"_s;
    f.colorValue = 0xFFE0F2F1;
    f.shiftType = u"standard"_s;
    return ShiftPattern(std::move(f));
}

} // namespace

QStringList AutoScheduler::buildAllSlotIds(const QList<ServiceUserModel> &clients,
                                           const QList<ShiftPattern> &shiftPatterns, const QList<QDate> &days)
{
    QStringList ids;
    for (const ServiceUserModel &client : clients) {
        const QMap<QString, int> needs =
            client.migrateLegacyStaffingRequirements(shiftPatterns).shiftStaffingRequirements();
        for (const QDate &day : days) {
            for (const ShiftPattern &pattern : shiftPatterns) {
                // A pattern the client has no figure for counts as 0 and yields no id. A count of
                // 2 on "night" yields "c1_2025-03-03_night" and "c1_2025-03-03_night_1".
                const int count = needs.value(pattern.id(), 0);
                for (int position = 0; position < count; ++position)
                    ids << RotaSlotId::build(client.id(), day, pattern.id(), position);
            }
        }
    }
    return ids;
}

QDate AutoScheduler::slotDate(const RotaSlotId &slot, const QDate &weekStart)
{
    if (const std::optional<QDate> day = slotParseDay(slot.date))
        return *day;
    return RotaRulesEngine::addCalendarDays(weekStart, slotLegacyDayOffset(slot.date));
}

QDate AutoScheduler::slotDate(const QString &slotId, const QDate &weekStart)
{
    // An id that does not parse becomes an empty slot, whose date piece matches no weekday key and
    // so adds 0 days to the week start.
    return slotDate(RotaSlotId::tryParse(slotId).value_or(RotaSlotId{}), weekStart);
}

int AutoScheduler::weekBucketFor(const QDate &date, const QDate &weekStart)
{
    // Plain division truncates towards zero and would put the six days before the week start in
    // week 0. Adding 6 first gives -1 for 1 to 7 days before and -2 for 8 days before.
    const qint64 days = RotaRulesEngine::calendarDaysBetween(weekStart, date);
    // Rounded down, also for days before the week start.
    return int(days >= 0 ? days / 7 : -((-days + 6) / 7));
}

double AutoScheduler::calculateSlotHours(const QString &slotId, const QList<ShiftPattern> &shiftPatterns,
                                         const QMap<QString, int> &breakMinutesByPattern,
                                         const std::optional<int> &liveInDailyMinutes)
{
    const std::optional<RotaSlotIdView> slot = RotaSlotIdView::tryParse(slotId);
    if (!slot)
        return 0.0;
    const auto found = std::find_if(shiftPatterns.cbegin(), shiftPatterns.cend(),
                                    [&](const ShiftPattern &p) { return p.id() == slot->shiftPatternId; });
    // Declared outside the branch because `pattern` below may refer to it until the return.
    std::optional<ShiftPattern> fallback;
    if (found == shiftPatterns.cend()) {
        qDebug().noquote() << u"Unknown shift id '"_s + slot->shiftPatternId + u"' in slot "_s + slotId
                                  + u" — assuming 09:00-16:00 (7h) for hours math"_s;
        fallback = slotFallbackPattern();
    }
    const ShiftPattern &pattern = fallback ? *fallback : *found;
    const int breakMinutes = breakMinutesByPattern.value(fallback ? slot->shiftPatternId.toString() : found->id(), 0);
    return RotaRulesEngine::netShiftHours(pattern, breakMinutes, slot->day(), liveInDailyMinutes);
}

bool AutoScheduler::isSlotImportant(const RotaSlotId &slot, const ServiceUserModel *client, const QDate &weekStart)
{
    if (!client || client->importantDates().isEmpty())
        return false;
    // A piece under five characters is taken as a weekday key, with unknown ones read as Monday. A
    // longer one must be a full date: "Monday" gives no day here, whereas slotDate falls back to
    // the week start.
    const std::optional<QDate> day =
        slot.date.size() < 5
            ? std::optional<QDate>(RotaRulesEngine::addCalendarDays(weekStart, slotLegacyDayOffset(slot.date)))
            : slotParseDay(slot.date);
    if (!day || !day->isValid())
        return false;
    for (const ImportantDateModel &important : client->importantDates()) {
        const QDate first = important.date().date();
        // Without an end date only the first day is covered; otherwise both ends count.
        const QDate last = important.endDate() ? important.endDate()->date() : first;
        if (first <= *day && *day <= last)
            return true;
    }
    return false;
}

bool AutoScheduler::isSlotImportant(const QString &slotId, const QList<ServiceUserModel> &clients,
                                    const QDate &weekStart)
{
    const std::optional<RotaSlotId> slot = RotaSlotId::tryParse(slotId);
    if (!slot)
        return false;
    for (const ServiceUserModel &c : clients)
        if (c.id() == slot->clientId)
            return isSlotImportant(*slot, &c, weekStart);
    return false;
}
