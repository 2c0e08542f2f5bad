/*
 * Holds the separate tests that decide whether a worker may take a rota slot, with the day, key
 * and role parsing behind them. validateAssignment is the entry for one worker and slot: it checks
 * that the slot id splits, builds a RotaValidationIndex from the lists and leaves the verdict to
 * it. Availability is looked up by keys from availabilityKeys, and availabilityRefuses repeats the
 * reading of availabilityBlockReason, so the two must change together. Clash tests count minutes
 * from the slot day's midnight, which lets shifts that cross midnight be compared directly. The
 * only state that changes between calls is a per-thread cache of parsed role requirements.
 */
#include "app/services/core/rota/assignment_validation.h"

#include "app/models/worker_checks/adjustment_models.h"
#include "app/models/compliance/compliance_record_model.h"
#include "app/models/employee_model.h"
#include "app/models/priority_config.h"
#include "app/models/service_user_model.h"
#include "app/models/shift_pattern.h"
#include "app/models/team_leader_assignment.h"
#include "app/models/compliance/training_model.h"
#include "app/services/core/right_to_work_statuses.h"

#include <QHash>
#include "app/services/core/rota/slot_id.h"
#include "app/services/core/text_keys.h"
#include "app/services/core/rota/validation_index.h"
#include "app/services/core/sponsorship_statuses.h"

#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace RotaRulesEngine {

namespace {

/// A "yyyy-MM-dd" text as a date (invalid otherwise), without the general format parser: slot days are read
/// for every candidate of every slot.
QDate validationIsoDay(QStringView text)
{
    // The size is tested first because the fixed positions read here and below would lie outside a
    // shorter text.
    if (text.size() != 10 || text[4] != u'-' || text[7] != u'-')
        return {};
    int fields[3] = {0, 0, 0};
    const int starts[3] = {0, 5, 8};
    const int lengths[3] = {4, 2, 2};
    for (int f = 0; f < 3; ++f)
        for (int i = 0; i < lengths[f]; ++i) {
            const QChar c = text[starts[f] + i];
            // Only the ASCII digits pass, which the subtraction below relies on; "2025-03-09"
            // fills the fields with 2025, 3 and 9.
            if (c < u'0' || c > u'9')
                return {};
            fields[f] = fields[f] * 10 + (c.unicode() - u'0');
        }
    // A well-formed text for a day that does not exist, such as 2025-02-30, still comes out as an
    // invalid date.
    return QDate(fields[0], fields[1], fields[2]);
}

/// Whether a1 + "_" + a2 is b1 + "_" + b2, without making either text.
bool joinedEquals(QStringView a1, QStringView a2, QStringView b1, QStringView b2)
{
    // Different parts can join to one text: "a_b" with "c" and "a" with "b_c" both give "a_b_c".
    // Texts of unequal total length cannot match, which spares the joining.
    if (a1.size() + a2.size() != b1.size() + b2.size())
        return false;
    if (a1.size() == b1.size()) // the "_" stands at one place in both
        return a1 == b1 && a2 == b2;
    // A day text holding a "_" itself: rare enough to join the long way.
    return QString(a1 + u'_' + a2) == QString(b1 + u'_' + b2);
}

QString validationTwoDigits(int n)
{
    return QString::number(n).rightJustified(2, u'0');
}

/// "Mon" to "Sun" as the availability grid keys its weekdays; empty for an invalid day.
QString validationWeekday(const QDate &day)
{
    static const QString weekdays[7] = {u"Mon"_s, u"Tue"_s, u"Wed"_s, u"Thu"_s, u"Fri"_s, u"Sat"_s, u"Sun"_s};
    // dayOfWeek runs from 1 for Monday to 7 for Sunday and is 0 for an invalid date, which would
    // index before the array.
    return day.isValid() ? weekdays[day.dayOfWeek() - 1] : QString();
}

} // namespace

std::optional<SlotKeyParts> SlotKeyParts::split(const QString &slotId)
{
    const std::optional<RotaSlotIdView> slot = RotaSlotIdView::tryParse(slotId);
    if (!slot)
        return std::nullopt;
    // Each part gets a string of its own, so the result does not depend on slotId staying alive.
    return SlotKeyParts{slot->clientId.toString(), slot->date.toString(), slot->shiftPatternId.toString()};
}

QDate slotDayFor(const QString &dayText, const QDate &weekStart)
{
    // A full date wins and ignores weekStart; only a weekday key is counted from it.
    const QDate parsed = validationIsoDay(dayText);
    if (parsed.isValid())
        return parsed;
    static const QStringList dayKeys{u"Mon"_s, u"Tue"_s, u"Wed"_s, u"Thu"_s, u"Fri"_s, u"Sat"_s, u"Sun"_s};
    const qsizetype offset = dayKeys.indexOf(dayText);
    // "Wed" has offset 2, so a week starting on Monday 2025-03-03 gives 2025-03-05. The offsets
    // assume that weekStart is a Monday. Text that is neither a date nor a weekday key falls back
    // to weekStart itself.
    return addCalendarDays(weekStart, offset < 0 ? 0 : offset);
}

std::optional<QString> contractStatusBlockReason(const QString &status)
{
    // Only these two statuses give a reason; any other text, the empty one included, leaves the
    // worker schedulable.
    if (trimmedLowerEquals(status, u"expired"))
        return u"Contract Expired"_s;
    if (trimmedLowerEquals(status, u"suspended"))
        return u"Contract Suspended"_s;
    return std::nullopt;
}

bool contractStatusBlocksScheduling(const QString &status)
{
    // Derived from the reason, so the yes-or-no answer and the wording cannot disagree.
    return contractStatusBlockReason(status).has_value();
}

bool tlMatchesSlot(const TeamLeaderAssignment &assignment, const QString &clientId, const QDate &day,
                   const QString &shiftPatternId)
{
    // An assignment with an empty shiftId covers every pattern of that day. Pattern ids match
    // regardless of case, client ids only exactly.
    return assignment.serviceUserId == clientId && assignment.assignmentDate.date() == day
           && (assignment.shiftId.isEmpty() || assignment.shiftId.compare(shiftPatternId, Qt::CaseInsensitive) == 0);
}

bool isTeamLeaderFor(const EmployeeModel &worker, const ServiceUserModel &client, const QDate &day,
                     const QString &shiftPatternId, const QList<TeamLeaderAssignment> &teamLeaderAssignments)
{
    const std::optional<QString> &leader = client.teamLeaderId();
    // The client's standing leader counts on any day and pattern. The empty test keeps a blank
    // leader id from matching a worker whose id is blank.
    if (leader && !leader->isEmpty() && *leader == worker.id())
        return true;
    for (const TeamLeaderAssignment &a : teamLeaderAssignments)
        if (a.employeeId == worker.id() && tlMatchesSlot(a, client.id(), day, shiftPatternId))
            return true;
    return false;
}

static QStringList requiredRolesRead(const QString &requirement);

QStringList requiredRolesIn(const QString &requirement)
{
    if (requirement.isEmpty())
        return {};
    // The same few requirements are read for every candidate of a slot: each thread keeps what it has read.
    thread_local QHash<QString, QStringList> known;
    // A requirement that names no roles is kept too, as an empty list, so it is not parsed again
    // on each call.
    if (const auto found = known.constFind(requirement); found != known.constEnd())
        return found.value();
    QStringList roles = requiredRolesRead(requirement);
    // The whole cache is dropped at 256 entries. It holds only what can be parsed again, so
    // clearing it costs time and never changes an answer.
    if (known.size() >= 256)
        known.clear();
    known.insert(requirement, roles);
    return roles;
}

static QStringList requiredRolesRead(const QString &requirement)
{
    // Only a text ending in "only" restricts roles: "Nurse or Senior Carer only" gives "nurse" and
    // "senior carer", while plain "Nurse" gives an empty list, the same answer as for an empty
    // requirement.
    static const QRegularExpression roleOnly(u"^(.*\\S)\\s+only\\s*$"_s, QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression separators(u"\\s+or\\s+|/|,"_s);
    const QRegularExpressionMatch match = roleOnly.match(requirement.trimmed());
    if (!match.hasMatch())
        return {};
    QStringList roles;
    // Lower-casing comes before the split because the separator pattern is case-sensitive and
    // would miss "OR". The blanks it asks for around "or" keep a word such as "coordinator" whole.
    for (const QString &piece : match.captured(1).toLower().split(separators)) {
        const QString role = piece.trimmed();
        if (!role.isEmpty())
            roles << role;
    }
    return roles;
}

bool overlapsDayRange(const QDate &slotDay, const std::optional<ShiftWindow> &window, const QDate &from,
                      const QDate &to)
{
    // Without a window the slot counts only on its own day, with both ends of the range included.
    if (!window)
        return !(slotDay < from) && !(slotDay > to);
    // The range becomes day offsets from the slot day, running from midnight of `from` to the
    // midnight after `to`. A shift of 1320 to 1800 on the 10th meets a range starting on the 11th,
    // as a = 1 and 1440 < 1800.
    const qint64 a = calendarDaysBetween(slotDay, from);
    const qint64 b = calendarDaysBetween(slotDay, to);
    // The end is exclusive: a range that ended the day before has b = -1 and a limit of 0, so a
    // shift starting at midnight is clear of it.
    if (window->start >= double(b + 1) * 1440)
        return false;
    return double(a) * 1440 < window->end;
}

std::optional<QString> availabilityBlockReason(const EmployeeModel &worker, const QDate &day,
                                               const QString &shiftPatternId, const QString &patternName)
{
    // A worker with no availability at all is not blocked, and returning here saves making the
    // keys.
    if (worker.availability().isEmpty())
        return std::nullopt;
    return availabilityBlockReason(worker, day, availabilityKeys(day, shiftPatternId), shiftPatternId, patternName);
}

std::optional<QString> availabilityBlockReason(const EmployeeModel &worker, const QDate &day,
                                               const AvailabilityKeys &keys, const QString &shiftPatternId,
                                               const QString &patternName)
{
    const QString &shown = patternName.isEmpty() ? shiftPatternId : patternName;
    if (worker.availability().isEmpty())
        return std::nullopt;
    const auto month = worker.availability().constFind(keys.month);
    // A month with no entries counts as not submitted and does not block.
    if (month == worker.availability().constEnd() || month->isEmpty())
        return std::nullopt;
    const auto dated = month->constFind(keys.dated);
    // A dated entry settles the matter in both directions: a true one allows the day even when the
    // weekday entry says no.
    if (dated != month->constEnd()) {
        if (!dated.value())
            return u"Unavailable on this date ("_s + shown + u')';
        return std::nullopt;
    }
    // Cuts the underscore and the pattern id off the dated key, so "2025-03-09_early" loses six
    // characters. This holds only if the keys were made for this same shiftPatternId.
    const QString isoDay = keys.dated.chopped(shiftPatternId.size() + 1);
    const auto weekday = month->constFind(keys.weekday);
    // Once the month has any entry, a missing weekday key blocks, unlike a missing month.
    if (weekday == month->constEnd())
        return isoDay + u' ' + shown + u" is not in their submitted availability"_s;
    if (!weekday.value())
        return u"Unavailable ("_s + validationWeekday(day) + u'_' + shown + u')';
    return std::nullopt;
}

AvailabilityKeys availabilityKeys(const QDate &day, const QString &shiftPatternId)
{
    AvailabilityKeys keys;
    int year = 0;
    int month = 0;
    int dayOfMonth = 0;
    if (day.isValid())
        day.getDate(&year, &month, &dayOfMonth);
    // Four digits can hold only these years; others take the slower branch below.
    if (day.isValid() && year >= 0 && year <= 9999) {
        // "yyyy-MM" and "yyyy-MM-dd" written digit by digit: the keys are made for every candidate of a slot, and
        // the general number formatting costs several strings each.
        const auto digit = [](int n) { return char16_t(u'0' + n % 10); };
        const char16_t text[10] = {digit(year / 1000),
                                   digit(year / 100),
                                   digit(year / 10),
                                   digit(year),
                                   u'-',
                                   digit(month / 10),
                                   digit(month),
                                   u'-',
                                   digit(dayOfMonth / 10),
                                   digit(dayOfMonth)};
        // The first seven characters are the month key and all ten the day: 9 March 2025 gives
        // "2025-03" and, for a pattern "early", "2025-03-09_early".
        keys.month = QStringView(text, 7).toString();
        // Eleven is the ten characters of the date plus the underscore.
        keys.dated.reserve(11 + shiftPatternId.size());
        keys.dated.append(QStringView(text, 10)).append(u'_').append(shiftPatternId);
    } else {
        keys.month = day.isValid() ? QString::number(year).rightJustified(4, u'0') + u'-' + validationTwoDigits(month)
                                   : QString();
        keys.dated =
            (day.isValid() ? keys.month + u'-' + validationTwoDigits(dayOfMonth) : QString()) + u'_' + shiftPatternId;
    }
    // The same example gives "Sun_early". The weekday letters must match the grid's keys exactly,
    // or the lookup reports the pattern as not submitted.
    keys.weekday = validationWeekday(day) + u'_' + shiftPatternId;
    return keys;
}

bool availabilityRefuses(const EmployeeModel &worker, const AvailabilityKeys &keys)
{
    // availabilityBlockReason's reading, without wording the reason.
    if (worker.availability().isEmpty())
        return false;
    const auto month = worker.availability().constFind(keys.month);
    if (month == worker.availability().constEnd() || month->isEmpty())
        return false;
    // The dated entry must be read before the weekday one, as it overrides it.
    if (const auto dated = month->constFind(keys.dated); dated != month->constEnd())
        return !dated.value();
    const auto weekday = month->constFind(keys.weekday);
    // A missing weekday key refuses just as a false one does.
    return weekday == month->constEnd() || !weekday.value();
}

bool markedUnavailable(const EmployeeModel &worker, const QDate &day, const QString &shiftPatternId)
{
    return !worker.availability().isEmpty() && availabilityRefuses(worker, availabilityKeys(day, shiftPatternId));
}

std::optional<QString> rightToWorkBlockReason(const EmployeeModel &worker, const QDate &day,
                                              const QList<RightToWorkStatus> &statuses)
{
    // A status without a block does not end the search, so if the worker has several, the first
    // one that blocks on the day gives the reason. blockReasonOn returns a key here, which still
    // needs its label.
    for (const RightToWorkStatus &s : statuses)
        if (s.employeeId == worker.id())
            if (std::optional<QString> gap = s.blockReasonOn(day))
                return rightToWorkGapReasonLabel(*gap);
    return std::nullopt;
}

std::optional<QString> sponsorshipBlockReason(const EmployeeModel &worker, const QDate &day,
                                              const QList<SponsorshipStatus> &statuses)
{
    // Searches like rightToWorkBlockReason, but passes the reason on as it comes, with no label
    // lookup.
    for (const SponsorshipStatus &s : statuses)
        if (s.employeeId == worker.id())
            if (std::optional<QString> reason = s.blockReasonOn(day))
                return reason;
    return std::nullopt;
}

std::optional<QString> doubleBookingBlockReason(const QList<BookedSlot> &workerSlots, const QDate &day,
                                                const QString &dayText, const QString &shiftPatternId,
                                                const QList<ShiftPattern> &shiftPatterns,
                                                const ShiftPattern *slotPattern, const QString &slotId)
{
    // Without a pattern there is no window, and only the same-day, same-pattern test below can
    // still find a clash.
    const std::optional<ShiftWindow> window =
        slotPattern ? windowMinutes(day, day, *slotPattern) : std::optional<ShiftWindow>();
    for (const BookedSlot &booked : workerSlots) {
        // The slot under test is skipped, or a worker already placed in it would clash with
        // themselves.
        if (booked.slotId == slotId)
            continue;
        // This needs no times, so it comes before the window tests; it catches the same shift on
        // the same day at another client.
        if (joinedEquals(booked.dayText, booked.shiftPatternId, dayText, shiftPatternId))
            return u"Busy on another shift"_s;
        if (!window)
            continue;
        const QDate other = validationIsoDay(booked.dayText);
        if (!other.isValid())
            continue;
        const qint64 apart = calendarDaysBetween(day, other);
        if (apart < -1 || apart > 1)
            continue;
        const auto pattern = std::find_if(shiftPatterns.cbegin(), shiftPatterns.cend(),
                                          [&](const ShiftPattern &p) { return p.id() == booked.shiftPatternId; });
        if (pattern == shiftPatterns.cend())
            continue;
        // Both windows are measured from midnight of `day`. A 22:00 to 06:00 booking on the day
        // before runs from -120 to 360, so it overlaps a shift starting at 300 but not one
        // starting at 360.
        const std::optional<ShiftWindow> theirs = windowMinutes(day, other, *pattern);
        if (theirs && window->start < theirs->end && theirs->start < window->end)
            return u"Overlaps with "_s + pattern->name() + u" shift"_s;
    }
    return std::nullopt;
}

std::optional<QString> doubleBookingBlockReason(const EmployeeModel &worker, const QDate &day,
                                                const RotaAssignments &allAssignments, const QString &shiftPatternId,
                                                const QList<ShiftPattern> &shiftPatterns,
                                                const ShiftPattern *slotPattern, const QString &slotId)
{
    const std::optional<SlotKeyParts> parts = SlotKeyParts::split(slotId);
    // The slot id's own day text is preferred, because it is compared with day texts cut from the
    // other slot ids in the same way.
    const QString dayText = parts ? parts->dayText : QLocale::c().toString(day, u"yyyy-MM-dd"_s);
    QList<BookedSlot> booked;
    for (auto it = allAssignments.cbegin(); it != allAssignments.cend(); ++it) {
        // Entries without a worker are passed over before the id is read.
        if (!it.value() || it.value()->id() != worker.id())
            continue;
        // A key that does not split is left out of the bookings.
        if (std::optional<SlotKeyParts> key = SlotKeyParts::split(it.key()))
            booked << BookedSlot{it.key(), std::move(key->dayText), std::move(key->shiftPatternId)};
    }
    return doubleBookingBlockReason(booked, day, dayText, shiftPatternId, shiftPatterns, slotPattern, slotId);
}

std::optional<QString> laterDayUnavailability(const EmployeeModel &worker, const QDate &day,
                                              const std::optional<ShiftWindow> &window,
                                              const QList<ShiftPattern> &shiftPatterns)
{
    if (!window)
        return std::nullopt;
    // A window of 1320 to 1800 spans two days, so only the next day is looked at; one ending
    // exactly at 1440 spans one and the loop does not run.
    const auto daysSpanned = qint64(std::ceil(window->end / 1440));
    for (qint64 i = 1; i < daysSpanned; ++i) {
        const QDate later = addCalendarDays(day, i);
        for (const ShiftPattern &p : shiftPatterns) {
            const std::optional<ShiftWindow> other = windowMinutes(day, later, p);
            // Only patterns the shift really runs into matter: an end at 06:00 the next day (1800)
            // leaves an 08:00 start (1920) alone.
            if (!other || window->start >= other->end || other->start >= window->end)
                continue;
            // The overlap is tested first because this call builds keys. A pattern missing from a
            // submitted month counts as unavailable here too.
            if (markedUnavailable(worker, later, p.id()))
                return u"Runs into "_s + QLocale::c().toString(later, u"ddd d MMM"_s)
                       + u", when they are unavailable ("_s + p.name() + u')';
        }
    }
    return std::nullopt;
}

RotaAssignments mergeAssignments(const RotaAssignments &context, const RotaAssignments &current)
{
    if (context.isEmpty())
        return current;
    RotaAssignments all = context;
    // insert replaces an entry with the same slot id, so the current rota wins over the context,
    // even where its entry has no worker.
    for (auto it = current.cbegin(); it != current.cend(); ++it)
        all.insert(it.key(), it.value());
    return all;
}

ValidationResult
validateAssignment(const QList<AdjustmentConstraint> &adjustmentConstraints, const QList<TrainingModel> &trainings,
                   const QMap<QString, int> &breakMinutesByPattern, const EmployeeModel &worker,
                   const QList<ComplianceRecordModel> &complianceRecords, const RotaAssignments &contextAssignments,
                   const RotaAssignments &currentAssignments, const QList<PriorityConfig> &priorityConfigs,
                   const std::optional<double> &weeklyHours, const QList<RightToWorkStatus> &rightToWorkStatuses,
                   const QList<ShiftPattern> &shiftPatterns, const QList<SponsorshipStatus> &sponsorshipStatuses,
                   const ServiceUserModel *client, const QString &slotId,
                   const QList<TeamLeaderAssignment> &teamLeaderAssignments, const QDate &weekStart,
                   const std::optional<QString> &clientBranchId)
{
    // An id that does not split is passed as valid before an index is built, so a valid result
    // alone does not prove the id well formed.
    if (!SlotKeyParts::split(slotId))
        return ValidationResult::valid();
    // The inputs are filled by position, so their order must follow the fields of Inputs. The
    // index is built for this one call, and checking many workers this way builds it again each
    // time.
    const RotaValidationIndex index(
        RotaValidationIndex::Inputs{adjustmentConstraints, trainings, breakMinutesByPattern, complianceRecords,
                                    contextAssignments, currentAssignments, priorityConfigs, rightToWorkStatuses,
                                    shiftPatterns, sponsorshipStatuses, teamLeaderAssignments, weekStart});
    return index.validate(worker, client, slotId, weeklyHours, clientBranchId);
}

} // namespace RotaRulesEngine
