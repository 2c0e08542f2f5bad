/*
 * Turns swap requests into decisions, cards and text, without keeping any state. The decision
 * functions all rest on colleagueOf(), which settles who would take the shift; whether that person
 * exists decides if an approval can go out alone or needs a named coverer. The labels are built in
 * slotLabel() from whatever the request carries, with the slot id and the name lookups as a
 * fallback.
 */
#include "app/ui/screens/leave_availability/swap_approval_rules.h"

#include "app/services/core/date_text.h"
#include "app/services/core/rota/slot_id.h"

#include <QDate>
#include <QLocale>
#include <QStringList>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace swapapproval {

std::optional<QString> colleagueOf(const SwapRequestModel &request)
{
    // The type alone picks the field: a direct swap never looks at who accepted it, and the other
    // types never look at the direct partner.
    const std::optional<QString> &id =
        request.type == SwapType::direct ? request.directPartnerEmployeeId : request.acceptedByEmployeeId;
    // An empty id counts as no colleague, so callers test only whether there is a value.
    if (!id || id->isEmpty())
        return std::nullopt;
    return id;
}

bool canApproveNow(const SwapRequestModel &request)
{
    // A pending request with a colleague gives false, as that person has yet to answer. Without a
    // colleague the result is true whatever the status.
    return request.status == SwapStatus::peerAccepted || !colleagueOf(request);
}

std::optional<SwapDecision> approveDecisionFor(const SwapRequestModel &request)
{
    if (!colleagueOf(request))
        return std::nullopt;
    return SwapDecision{};
}

SwapDecision amendDecisionFor(const SwapRequestModel &request, const QString &coverer)
{
    // An absent colleague never equals a given id, so a request without one always sends the
    // coverer along.
    if (colleagueOf(request) == coverer)
        return SwapDecision{};
    return SwapDecision{u"approve"_s, coverer};
}

bool canReject(const SwapRequestModel &request)
{
    return request.status == SwapStatus::pending || request.status == SwapStatus::peerAccepted;
}

QList<QList<SwapRequestModel>> groupedSwaps(const QList<SwapRequestModel> &requests)
{
    QList<QList<SwapRequestModel>> groups;
    // Maps a key to a position in `groups`, not to a pointer, because appending may move the inner
    // lists.
    QHash<QString, qsizetype> byKey;
    for (const SwapRequestModel &r : requests) {
        // Group ids and requester keys live apart, so an id never meets a requester key by chance.
        const QString key = r.swapGroupId ? QString(u"g:"_s + *r.swapGroupId)
                                          : QString(u"r:"_s + r.requesterEmployeeId + u"_"_s + r.shiftSlotId);
        const auto found = byKey.constFind(key);
        if (found == byKey.cend()) {
            byKey.insert(key, groups.size());
            groups.append({r});
        } else {
            groups[*found].append(r);
        }
    }
    // The partition is stable, so order survives on both sides: pending A, accepted B, pending C,
    // accepted D becomes B, D, A, C. The first entry of a group may thus differ from the first one
    // received.
    for (QList<SwapRequestModel> &group : groups)
        std::stable_partition(group.begin(), group.end(),
                              [](const SwapRequestModel &r) { return r.status == SwapStatus::peerAccepted; });
    return groups;
}

QString timeRange(const std::optional<QString> &start, const std::optional<QString> &end)
{
    if (!start || !end || start->isEmpty() || end->isEmpty())
        return {};
    return *start + u"–"_s + *end;
}

QString slotLabel(const QString &date, const QString &slotId, const std::optional<QString> &patternName,
                  const std::optional<QString> &siteName, const std::optional<QString> &start,
                  const std::optional<QString> &end, const SlotNames &names)
{
    QStringList parts;
    const QDate day = QDate::fromString(date, Qt::ISODate);
    // Only a ten-character ISO date such as "2030-01-15" is reformatted; longer text, such as a
    // date with a time, is shown as it came.
    parts << (date.size() == 10 && day.isValid() ? DateText::format(day, DateText::WeekdayCommaDay) : date);
    const bool hasPattern = patternName && !patternName->isEmpty();
    const bool hasSite = siteName && !siteName->isEmpty();
    if (hasPattern)
        parts << *patternName;
    if (hasSite)
        parts << *siteName;
    // The slot id is consulted only when both names are missing, so names sent with the request
    // are never mixed with looked-up ones.
    if (!hasPattern && !hasSite && !slotId.isEmpty()) {
        const std::optional<RotaSlotId> slot = RotaSlotId::tryParse(slotId);
        // If the id does not parse, the text before its first underscore is tried as the client
        // id: "c1_x_y" gives "c1". An id not in the lookup adds nothing.
        const QString clientId = slot ? slot->clientId : slotId.section(u'_', 0, 0);
        if (slot && names.patterns.contains(slot->shiftPatternId))
            parts << names.patterns.value(slot->shiftPatternId);
        if (names.clients.contains(clientId))
            parts << names.clients.value(clientId);
    }
    if (const QString times = timeRange(start, end); !times.isEmpty())
        parts << times;
    // A missing date was added as an empty part above; without this the label would begin with a
    // separator.
    parts.removeAll(QString());
    return parts.join(u" · "_s);
}

QString shiftLabel(const SwapRequestModel &request, const SlotNames &names)
{
    return slotLabel(request.shiftDate, request.shiftSlotId, request.shiftPatternName, request.shiftSiteName,
                     request.shiftStartTime, request.shiftEndTime, names);
}

QString offeredShiftLabel(const SwapRequestModel &request, const SlotNames &names)
{
    const SwapShiftRef &o = request.offeredShift;
    return slotLabel(o.date.value_or(QString()), o.slotId.value_or(QString()), o.shiftPatternName, o.siteName,
                     o.startTime, o.endTime, names);
}

QString nameFor(const std::optional<QString> &employeeId, const QHash<QString, QString> &staffNames)
{
    if (!employeeId || employeeId->isEmpty())
        return u"Unassigned"_s;
    return staffNames.value(*employeeId, *employeeId);
}

QString statusText(SwapStatus status)
{
    // There is no default branch; unknown, and any value outside the list, reaches the final
    // return.
    switch (status) {
    case SwapStatus::pending:
        return u"Pending"_s;
    case SwapStatus::peerAccepted:
        return u"Accepted"_s;
    case SwapStatus::approved:
        return u"Approved"_s;
    case SwapStatus::rejected:
        return u"Rejected"_s;
    case SwapStatus::cancelled:
        return u"Cancelled"_s;
    case SwapStatus::unknown:
        break;
    }
    return u"Unknown"_s;
}

QString swapReportSubtitle(const QList<SwapRequestModel> &requests)
{
    // The total covers all requests given, the second figure just the pending ones: three requests
    // with one pending give "3 requests · 1 still awaiting a decision".
    const qsizetype pending = std::count_if(requests.begin(), requests.end(),
                                            [](const SwapRequestModel &r) { return r.status == SwapStatus::pending; });
    QString out = QString::number(requests.size()) + (requests.size() == 1 ? u" request"_s : u" requests"_s);
    if (pending > 0)
        out += u" · "_s + QString::number(pending) + u" still awaiting a decision"_s;
    return out;
}

} // namespace swapapproval
