/*
 * Builds the dashboard's lists by filtering and then sorting what the caller passes in. Unfilled
 * shifts start from the full set of slot ids for the clients, patterns and days; slots that are
 * filled, unreadable or already started are dropped, and the ids are turned back into names and a
 * day. The two upcoming-date lists share one window, from today's local day to the day given by
 * calendarDaysAfter. Sorting is stable, so equal times keep the order of the input.
 */
#include "app/services/core/dashboard_service.h"

#include "app/models/shift_pattern.h"
#include "app/models/staff_request_models.h"
#include "app/services/core/rota/slot_id.h"
#include "app/services/core/rota/slot_regeneration.h"
#include "app/services/core/uk_wall_clock.h"

#include <QSet>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

/// The local calendar day of a date-time.
QDate dashboardLocalDay(const QDateTime &dateTime)
{
    // An instant stored in UTC can fall on the next local day: 23:30 UTC in British summer is
    // 00:30 the day after. The windows below therefore compare local days, not the stored dates.
    return dateTime.toLocalTime().date();
}

} // namespace

QList<UnfilledShift> DashboardService::computeUnfilledShifts(const QList<ServiceUserModel> &clients,
                                                             const Assignments &assignments,
                                                             const QList<ShiftPattern> &shiftPatterns,
                                                             const QList<QDate> &days,
                                                             const std::optional<QDateTime> &now)
{
    const QStringList slotIds = AutoScheduler::buildAllSlotIds(clients, shiftPatterns, days);

    QHash<QString, QString> clientNames;
    for (const ServiceUserModel &client : clients)
        clientNames.insert(client.id(), client.name());
    QHash<QString, QString> patternNames;
    QHash<QString, QTime> patternStarts;
    for (const ShiftPattern &pattern : shiftPatterns) {
        patternNames.insert(pattern.id(), pattern.name());
        // A pattern whose start is not in the HH:mm form gets no entry here, and the check against
        // `now` relies on that absence.
        if (const QTime start = QTime::fromString(pattern.startTime(), u"HH:mm"_s); start.isValid())
            patternStarts.insert(pattern.id(), start);
    }

    QList<UnfilledShift> rows;
    rows.reserve(slotIds.size());
    // A client or pattern listed twice builds its slots twice: one slot, one row.
    const bool mayRepeat = clientNames.size() < clients.size() || patternNames.size() < shiftPatterns.size();
    QSet<QString> seen;
    QHash<QString, std::optional<QDateTime>> midnights;
    for (const QString &slotId : slotIds) {
        // The maps hold one entry per id, so a map smaller than its list means an id came twice.
        // Only then is the cost of remembering each slot id paid.
        if (mayRepeat) {
            if (seen.contains(slotId))
                continue;
            seen.insert(slotId);
        }
        const auto entry = assignments.constFind(slotId);
        // A slot is filled only when its entry exists and holds a staff member; a missing entry
        // and an empty one both leave it open.
        if (entry != assignments.cend() && entry->has_value())
            continue;
        // Read by the slot-id rule: a pattern id may itself hold "_".
        const std::optional<RotaSlotId> slot = RotaSlotId::tryParse(slotId);
        if (!slot)
            continue;
        // Each day is read and turned into its local midnight once.
        auto day = midnights.constFind(slot->date);
        if (day == midnights.cend()) {
            const std::optional<QDate> date = slot->day();
            // A date that cannot be read is stored as an empty value too, so other slots with the
            // same text skip the parsing and are dropped at the next test.
            day = midnights.insert(slot->date, date ? std::optional<QDateTime>(date->startOfDay()) : std::nullopt);
        }
        if (!day->has_value())
            continue;
        if (now) {
            // A start that cannot be read keeps the slot: better listed than hidden.
            const auto start = patternStarts.constFind(slot->shiftPatternId);
            // The start is built on the UK wall clock and compared in UTC, whatever zone the
            // machine is in. A 07:00 pattern on a July day starts at 06:00 UTC, and at exactly
            // that instant the slot is already dropped.
            if (start != patternStarts.cend()
                && ukWallClockToUtc(UkWallClock::at((*day)->date(), *start)) <= now->toUTC())
                continue;
        }
        // `day` points at an optional inside the map, so the first star reaches the optional and
        // the second its date-time.
        rows.append(UnfilledShift{clientNames.value(slot->clientId, u"Unknown Client"_s), **day,
                                  patternNames.value(slot->shiftPatternId, slot->shiftPatternId)});
    }
    std::stable_sort(rows.begin(), rows.end(),
                     [](const UnfilledShift &a, const UnfilledShift &b) { return a.date < b.date; });
    return rows;
}

QList<TimeOffRequestModel> DashboardService::computePendingTimeOffRequests(const QList<TimeOffRequestModel> &requests)
{
    // The copy leaves the caller's list in its order. No status is looked at, so each request
    // passed in is in the result.
    QList<TimeOffRequestModel> sorted = requests;
    std::stable_sort(sorted.begin(), sorted.end(), [](const TimeOffRequestModel &a, const TimeOffRequestModel &b) {
        return a.requestedAt < b.requestedAt;
    });
    return sorted;
}

QList<UnassignedImportantDate>
DashboardService::computeUpcomingImportantDatesNeedingStaff(const QList<ServiceUserModel> &clients,
                                                            const QDateTime &today)
{
    const QDate first = dashboardLocalDay(today);
    // With today on 1 March the last day is 15 March. Both ends count, so the window spans 15
    // calendar days.
    const QDate last = calendarDaysAfter(today).date();
    QList<UnassignedImportantDate> rows;
    for (const ServiceUserModel &client : clients) {
        for (const ImportantDateModel &date : client.importantDates()) {
            if (!date.assignedStaffIds().isEmpty())
                continue;
            const QDate day = dashboardLocalDay(date.date());
            if (day < first || day > last)
                continue;
            rows.append(UnassignedImportantDate{client, date});
        }
    }
    // The window was tested by whole days, but the order uses the full date-time, so two dates on
    // one day are sorted by their time.
    std::stable_sort(rows.begin(), rows.end(), [](const UnassignedImportantDate &a, const UnassignedImportantDate &b) {
        return a.importantDate.date() < b.importantDate.date();
    });
    return rows;
}

QList<ExpiringEmployee> DashboardService::computeUpcomingServiceEndDates(const QList<EmployeeModel> &staff,
                                                                         const QDateTime &today)
{
    const QDate first = dashboardLocalDay(today);
    const QDate last = calendarDaysAfter(today).date();
    QList<ExpiringEmployee> rows;
    for (const EmployeeModel &member : staff) {
        const std::optional<QDateTime> &end = member.serviceEndDate();
        // The invalid case is tested as well as the unset one, since an invalid date-time has no
        // day to compare with the window.
        if (!end || !end->isValid())
            continue;
        const QDate day = dashboardLocalDay(*end);
        // Comparing days keeps an end date from earlier today in the list, even when its time has
        // already passed.
        if (day < first || day > last)
            continue;
        rows.append(ExpiringEmployee{member, *end});
    }
    std::stable_sort(rows.begin(), rows.end(),
                     [](const ExpiringEmployee &a, const ExpiringEmployee &b) { return a.endDate < b.endDate; });
    return rows;
}

QDateTime DashboardService::calendarDaysAfter(const QDateTime &dateTime)
{
    // Days are added to the date and midnight is taken afterwards. Adding 14 times 24 hours
    // instead would land on 23:00 or 01:00 when the clocks change in between.
    return dashboardLocalDay(dateTime).addDays(windowDays).startOfDay();
}
