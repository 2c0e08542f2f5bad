/*
 * Works on slot ids, whose "_" pieces are client, day, pattern and an optional position, to sort a
 * loaded rota by day, move slots by a week and add up a worker's week. The weekly path first finds
 * the 7-day block holding a slot, then sums the worker's slots in that block, then adds the slot
 * itself unless the worker already holds it. That path reads the ids through views, without
 * splitting them into new strings. Nothing is kept between calls, and a missing piece or
 * unreadable day leads to a fallback value, not an error.
 */
#include "app/services/core/rota/rota_load_logic.h"

#include "app/models/employee_model.h"
#include "app/models/shift_pattern.h"
#include "app/services/core/rota/assignment_validation.h"
#include "app/services/core/rota/slot_regeneration.h"
#include "app/services/core/rota/weekly_hours.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace RotaLoadLogic {

// The three numbers sit at fixed places and are built digit by digit: "2024-03-05" gives 2024, 3
// and 5. Signs and spaces are refused here, while an impossible day such as 2024-02-30 passes the
// loop and comes out of QDate as an invalid date.
QDate slotDayText(QStringView text)
{
    if (text.size() != 10 || text[4] != u'-' || text[7] != u'-')
        return {};
    int value[3] = {0, 0, 0};
    const int starts[3] = {0, 5, 8};
    const int lengths[3] = {4, 2, 2};
    for (int part = 0; part < 3; ++part)
        for (int i = starts[part]; i < starts[part] + lengths[part]; ++i) {
            const char16_t c = text[i].unicode();
            if (c < u'0' || c > u'9')
                return {};
            value[part] = value[part] * 10 + (c - u'0');
        }
    return QDate(value[0], value[1], value[2]);
}

namespace {
QDate rotaLoadDatePiece(const QStringList &parts)
{
    return parts.size() >= 3 ? slotDayText(parts[1]) : QDate();
}

/// Piece `index` (0 for the first) of a slot id's "_" pieces, as a view into it; none when the id has fewer.
std::optional<QStringView> rotaLoadPiece(QStringView slotId, int index)
{
    // Each pass steps over one "_". In "c1_2024-03-05_p2_1" with index 2 the cuts fall at 2 and
    // 13, so the piece starts at 14, ends before 16 and reads "p2". The view points into the
    // caller's text and must not outlive it.
    qsizetype start = 0;
    for (int piece = 0; piece < index; ++piece) {
        const qsizetype cut = slotId.indexOf(u'_', start);
        if (cut < 0)
            return std::nullopt;
        start = cut + 1;
    }
    const qsizetype end = slotId.indexOf(u'_', start);
    return slotId.sliced(start, (end < 0 ? slotId.size() : end) - start);
}

/// The slot's countable hours inside the 7 days from `blockStart`, as the weekly-hours rule counts them.
double rotaLoadSlotHoursInBlock(const QMap<QString, int> &breakMinutesByPattern, QStringView slotId,
                                const QList<ShiftPattern> &shiftPatterns, const QDate &blockStart)
{
    const WeekSlotHours slot = weekSlotHours(breakMinutesByPattern, slotId, shiftPatterns);
    // The block is half open: from 2024-03-04, the 10th counts and the 11th does not. A slot
    // without a readable day skips the range test and so counts in whichever block is asked for.
    if (!slot.counts || (slot.day.isValid() && (slot.day < blockStart || slot.day >= blockStart.addDays(7))))
        return 0;
    return slot.hours;
}
} // namespace

SplitRota splitLoadedRota(const RotaAssignments &loaded, const QDate &first, const QDate &last)
{
    SplitRota out;
    for (auto it = loaded.cbegin(); it != loaded.cend(); ++it) {
        const QDate day = rotaLoadDatePiece(it.key().split(u'_'));
        // Validity is tested before the range, so an entry whose day cannot be read stays in the
        // window and is not lost among the context.
        if (day.isValid() && (day < first || day > last))
            out.context.insert(it.key(), it.value());
        else
            out.window.insert(it.key(), it.value());
    }
    return out;
}

QStringList availabilityMonthKeys(const QList<QDate> &visibleDates, int reachDays)
{
    QStringList keys;
    if (visibleDates.isEmpty())
        return keys;
    const QDate from = RotaRulesEngine::addCalendarDays(visibleDates.first(), -reachDays);
    const QDate to = RotaRulesEngine::addCalendarDays(visibleDates.last(), reachDays + 1);
    // Stepping starts on the 1st because a later day could jump past `to`: from 31 January to 1
    // February, one month on from the 31st is the end of February, and February would be left out.
    // Visible days 4 to 10 March 2024 with a reach of 7 give "2024-02" and "2024-03".
    for (QDate month(from.year(), from.month(), 1); month <= to; month = month.addMonths(1))
        keys << month.toString(u"yyyy-MM"_s);
    return keys;
}

QHash<QString, QString> savedShiftTypeOverrides(const QHash<QString, QString> &savedTypes,
                                                const QList<ShiftPattern> &shiftPatterns)
{
    QHash<QString, QString> patternTypes;
    // The first pattern with an id wins, as in the search in weekSlotHours.
    for (const ShiftPattern &p : shiftPatterns)
        if (!patternTypes.contains(p.id()))
            patternTypes.insert(p.id(), p.shiftType());
    QHash<QString, QString> out;
    for (auto it = savedTypes.cbegin(); it != savedTypes.cend(); ++it) {
        const QStringList parts = it.key().split(u'_');
        if (parts.size() < 3)
            continue;
        // A type saved for a pattern that is not in the list is measured against "standard". Case
        // and outer spaces make no difference to the comparison, but a kept value is stored as it
        // was written.
        const QString patternType = patternTypes.value(parts[2], u"standard"_s);
        if (it.value().trimmed().compare(patternType.trimmed(), Qt::CaseInsensitive) != 0)
            out.insert(it.key(), it.value());
    }
    return out;
}

std::optional<QString> shiftSlotKeyByDays(const QString &slotId)
{
    const QStringList parts = slotId.split(u'_');
    if (parts.size() <= 2)
        return std::nullopt;
    const QDate day = QDate::fromString(parts[1], u"yyyy-MM-dd"_s);
    if (!day.isValid())
        return std::nullopt;
    // Everything after the day is joined again unchanged, so "c1_2024-12-30_p2_1" becomes
    // "c1_2025-01-06_p2_1".
    return parts[0] + u'_' + RotaRulesEngine::addCalendarDays(day, 7).toString(u"yyyy-MM-dd"_s) + u'_'
           + parts.mid(2).join(u'_');
}

WeekSlotHours weekSlotHours(const QMap<QString, int> &breakMinutesByPattern, QStringView slotId,
                            const QList<ShiftPattern> &shiftPatterns)
{
    WeekSlotHours out;
    const std::optional<QStringView> dayText = rotaLoadPiece(slotId, 1);
    const std::optional<QStringView> patternId = rotaLoadPiece(slotId, 2);
    if (!dayText || !patternId)
        return out;
    out.counts = true;
    out.day = slotDayText(*dayText);
    // The pointer starts at the placeholder, so an unknown pattern id still yields hours and there
    // is no null case below.
    const ShiftPattern *pattern = &RotaRulesEngine::placeholderShiftPattern();
    for (const ShiftPattern &p : shiftPatterns)
        if (p.id() == *patternId) {
            pattern = &p;
            break;
        }
    // A pattern without a break entry has a break of 0 minutes, and an unreadable day is passed on
    // as no day at all.
    out.hours = RotaRulesEngine::netShiftHours(*pattern, breakMinutesByPattern.value(patternId->toString(), 0),
                                               out.day.isValid() ? std::optional(out.day) : std::nullopt);
    return out;
}

QDate weekBlockStartOf(QStringView slotId, const QDate &weekStart)
{
    const std::optional<QStringView> dayText = rotaLoadPiece(slotId, 1);
    const QDate day = dayText ? slotDayText(*dayText) : QDate();
    qint64 weekIndex = 0;
    // The division must round down, not towards zero. With a week start of 2024-03-04, the day
    // before is -1 days away and belongs to block -1, which starts on 2024-02-26; integer division
    // would put it in block 0.
    if (day.isValid())
        weekIndex = qint64(std::floor(double(RotaRulesEngine::calendarDaysBetween(weekStart, day)) / 7.0));
    return RotaRulesEngine::addCalendarDays(weekStart, 7 * weekIndex);
}

double weeklyHoursAfterTaking(const QMap<QString, int> &breakMinutesByPattern, const QStringList &workerSlotIds,
                              const std::optional<QString> &slotHolderId, const QString &staffId,
                              const QList<ShiftPattern> &shiftPatterns, const QString &slotId, const QDate &weekStart)
{
    const double slotHours = AutoScheduler::calculateSlotHours(slotId, shiftPatterns, breakMinutesByPattern);
    const QDate blockStart = weekBlockStartOf(slotId, weekStart);
    double week = 0;
    for (const QString &id : workerSlotIds)
        week += rotaLoadSlotHoursInBlock(breakMinutesByPattern, id, shiftPatterns, blockStart);
    // When the worker already holds the slot, its hours are in the sum through their own slot ids.
    // With 30 hours in the block and an 8-hour slot the answer is 30 for the holder and 38 for
    // anyone else; a slot with no holder equals no staff id.
    return slotHolderId == staffId ? week : week + slotHours;
}

double weeklyHoursAfterTaking(const QMap<QString, int> &breakMinutesByPattern, const RotaAssignments &context,
                              const QString &staffId, const RotaAssignments &assignments,
                              const QList<ShiftPattern> &shiftPatterns, const QString &slotId, const QDate &weekStart)
{
    const RotaAssignments merged = RotaRulesEngine::mergeAssignments(context, assignments);
    QStringList own;
    // Slots left empty have a key but no staff member, so the value is tested before its id is
    // read.
    for (auto it = merged.cbegin(); it != merged.cend(); ++it)
        if (it.value() && it.value()->id() == staffId)
            own << it.key();
    std::optional<QString> holder;
    if (const auto it = assignments.constFind(slotId); it != assignments.cend() && it.value())
        holder = it.value()->id();
    return weeklyHoursAfterTaking(breakMinutesByPattern, own, holder, staffId, shiftPatterns, slotId, weekStart);
}

} // namespace RotaLoadLogic
