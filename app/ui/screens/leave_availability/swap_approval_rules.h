// The decisions and words of the swap approval queue, free of widgets: when an offer can be approved
// now, the decision an approval sends, how offers group into cards, and how a shift is labelled.
#pragma once

#include "app/models/staff_request_models.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

/// What an approval sends: always "approve" here, with the coverer (a document-store employee id) when
/// the office chose someone other than the offer's colleague.
struct SwapDecision
{
    QString decision = QStringLiteral("approve");
    std::optional<QString> coverer = {};

    bool operator==(const SwapDecision &) const = default;
};

namespace swapapproval {

/// The colleague the request's type names: the direct partner, or whoever took the give-away.
std::optional<QString> colleagueOf(const SwapRequestModel &request);

/// True once a colleague accepted, or when nobody has been asked (the office then names a coverer).
bool canApproveNow(const SwapRequestModel &request);
/// None when the request has no colleague (a coverer must be chosen); otherwise "approve" alone.
std::optional<SwapDecision> approveDecisionFor(const SwapRequestModel &request);
/// "approve" alone when `coverer` is the offer's colleague, otherwise "approve" with that coverer.
SwapDecision amendDecisionFor(const SwapRequestModel &request, const QString &coverer);
/// Pending and accepted requests may be rejected.
bool canReject(const SwapRequestModel &request);

/// Cards: requests sharing a group id, or else a requester and a shift slot; cards in the order of their
/// first request, accepted offers first inside a card, the others in the server's order.
QList<QList<SwapRequestModel>> groupedSwaps(const QList<SwapRequestModel> &requests);

/// Names of the lookups a slot label reads.
struct SlotNames
{
    QHash<QString, QString> patterns; ///< shift-pattern name by pattern id
    QHash<QString, QString> clients;  ///< client name by client id
};

/// "start–end" when both are given and not empty; else empty.
QString timeRange(const std::optional<QString> &start, const std::optional<QString> &end);
/// The date ("EEE, dd MMM yyyy" when it is one, else as written), the pattern and site names when given,
/// else the pattern and client the slot id names (those found in the lookups), and the time range,
/// joined with " · ".
QString slotLabel(const QString &date, const QString &slotId, const std::optional<QString> &patternName,
                  const std::optional<QString> &siteName, const std::optional<QString> &start,
                  const std::optional<QString> &end, const SlotNames &names);
/// The label of the requester's shift, and of the offered one.
QString shiftLabel(const SwapRequestModel &request, const SlotNames &names);
QString offeredShiftLabel(const SwapRequestModel &request, const SlotNames &names);

/// "Unassigned" for no id; the staff name; the id itself when the name is not known.
QString nameFor(const std::optional<QString> &employeeId, const QHash<QString, QString> &staffNames);

/// "Pending", "Accepted", "Approved", "Rejected", "Cancelled", "Unknown".
QString statusText(SwapStatus status);
/// "n request(s)", then " · k still awaiting a decision" when k > 0 are pending.
QString swapReportSubtitle(const QList<SwapRequestModel> &requests);

} // namespace swapapproval
