/*
 * Works out what the planner shows and acts on around an Auto-Fill run, from warnings, slot ids
 * and proposals. The functions share no state and are linked by the slot id: the list from
 * blockingSlotIds has the form that notStartedSlotIds and daysFromSlotIds take, and the preview
 * functions read the client from the keys of the proposals. Lists keep the order of their input.
 * An id that cannot be read is passed over or kept, depending on the function, and raises no
 * error.
 */
#include "app/services/core/rota/auto_fill_review.h"

#include "app/models/employee_model.h"
#include "app/models/service_user_model.h"
#include "app/services/core/rota/auto_scheduler.h"
#include "app/models/shift_pattern.h"
#include "app/services/core/rota/shift_length.h"
#include "app/services/core/rota/slot_id.h"
#include "app/services/core/uk_wall_clock.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QTime>

#include <cmath>

using namespace Qt::StringLiterals;

namespace AutoFillReview {

QStringList blockingSlotIds(const QList<SchedulerWarning> &warnings)
{
    QStringList out;
    QSet<QString> seen;
    for (const SchedulerWarning &w : warnings) {
        // Only a blocking warning marks its id as seen, so a milder warning that comes first for
        // the same slot does not hide a later block.
        if (w.slotId.isEmpty() || w.severity != ValidationSeverity::block || seen.contains(w.slotId))
            continue;
        seen.insert(w.slotId);
        out << w.slotId;
    }
    return out;
}

QStringList notStartedSlotIds(const QStringList &slotIds, const QList<ShiftPattern> &patterns, const QDateTime &nowUtc)
{
    QHash<QString, QTime> starts;
    // A pattern whose start time cannot be read gets no entry, so its slots count as not started
    // and stay in the result. A start of 450 minutes becomes 07:30.
    for (const ShiftPattern &p : patterns)
        if (const auto minutes = RotaRulesEngine::patternTimeMinutes(p.startTime()))
            starts.insert(p.id(), QTime(*minutes / 60, *minutes % 60));
    QStringList out;
    for (const QString &id : slotIds) {
        const auto slot = RotaSlotId::tryParse(id);
        const std::optional<QDate> day = slot ? slot->day() : std::nullopt;
        const auto start = slot ? starts.constFind(slot->shiftPatternId) : starts.cend();
        // Both sides are compared in UTC, so summer time counts: a 07:30 start on 1 July is 06:30
        // UTC. A shift starting exactly at nowUtc has started and is dropped.
        if (day && start != starts.cend() && ukWallClockToUtc(UkWallClock::at(*day, *start)) <= nowUtc)
            continue;
        out << id;
    }
    return out;
}

QList<QDate> daysFromSlotIds(const QStringList &slotIds)
{
    QList<QDate> out;
    QSet<QDate> seen;
    for (const QString &id : slotIds) {
        const QStringList parts = id.split(u'_');
        if (parts.size() < 2)
            continue;
        const QDate day = QDate::fromString(parts[1], u"yyyy-MM-dd"_s);
        // A weekday key parses to an invalid date, so this test skips it along with repeated days.
        if (!day.isValid() || seen.contains(day))
            continue;
        seen.insert(day);
        out << day;
    }
    return out;
}

QString legalRulesRefusal(bool rightToWorkFailed, bool adjustmentsFailed, bool sponsorshipFailed)
{
    QStringList missing;
    if (rightToWorkFailed)
        missing << u"right to work"_s;
    if (adjustmentsFailed)
        missing << u"agreed reasonable adjustments"_s;
    if (sponsorshipFailed)
        missing << u"sponsored-worker visa status"_s;
    return u"Auto-Fill cannot run: "_s + missing.join(u" and "_s)
           + u" could not be loaded, and both are checks this app never skips. Try again once the connection is "
             u"back."_s;
}

QString liveRegenerateChoiceText(qsizetype conflictedDays)
{
    if (conflictedDays > 0)
        return u"This range is already published to the LIVE rota and has "_s + QString::number(conflictedDays)
               + u" conflicted day(s) — e.g. approved leave now clashing with an assigned shift.\n\n"
                 u"'Only conflicted days' re-solves just those days and saves them straight to LIVE, leaving every "
                 u"other day untouched. 'Regenerate all days' CLEARS the whole range and solves it again from "
                 u"scratch, so people may move; it works in a Draft first."_s;
    return u"This range is already published to the LIVE rota and currently has no conflicted days.\n\n"
           u"'Regenerate all days' CLEARS this range and solves it again from scratch, so people may move. It works "
           u"in a Draft first — the LIVE rota only changes when you publish."_s;
}

PreviewFigures previewFigures(const ScheduleResult &result, const QList<ServiceUserModel> &clients)
{
    QHash<QString, const ServiceUserModel *> byId;
    // The table points into `clients`, which must stay unchanged while it is used. If two clients
    // share an id, the later one wins.
    for (const ServiceUserModel &c : clients)
        byId.insert(c.id(), &c);
    PreviewFigures f;
    f.filled = result.proposals.size();
    f.unfilled = result.warnings.size();
    qsizetype regular = 0;
    for (auto it = result.proposals.cbegin(); it != result.proposals.cend(); ++it) {
        const ServiceUserModel *client = byId.value(it.key().section(u'_', 0, 0));
        // A proposal for an unknown client still counts in `filled`, so it lowers the percentage.
        if (client && client->assignedStaffIds().contains(it.value().id()))
            ++regular;
    }
    // Without proposals the share stays 0 and nothing is divided by zero. One regular out of 8
    // gives 12.5, shown as 13.
    if (f.filled > 0)
        f.regularPercent = int(std::round(100.0 * double(regular) / double(f.filled)));
    return f;
}

QMap<QString, QList<NoticePreviewProposal>> noticePreviewGroups(const QMap<QString, EmployeeModel> &proposals)
{
    QMap<QString, QList<NoticePreviewProposal>> groups;
    for (auto it = proposals.cbegin(); it != proposals.cend(); ++it) {
        const std::optional<RotaSlotId> slot = RotaSlotId::tryParse(it.key());
        if (!slot)
            continue;
        const std::optional<QDate> day = slot->day();
        if (!day)
            continue;
        // The group is created with its first proposal, so no client has an empty list. Proposals
        // arrive in key order, which sorts each group by slot id.
        groups[slot->clientId].append(NoticePreviewProposal(it.key(), *day, slot->shiftPatternId, it.value().id()));
    }
    return groups;
}

} // namespace AutoFillReview
