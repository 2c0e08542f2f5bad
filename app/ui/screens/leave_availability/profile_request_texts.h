// The words of the profile requests queue, free of widgets: status labels, the one-line summary of a
// request, the photo part of it, and the message of an amendment that empties a box.
#pragma once

#include <QString>
#include <QStringList>

struct ProfileEditRequestModel;

namespace profilerequests {

/// The filter chips, in order: {status, label}.
struct StatusChip
{
    const char16_t *status;
    const char16_t *label;
};
inline constexpr StatusChip statusChips[] = {
    {u"pending", u"Pending"}, {u"approved", u"Approved"}, {u"rejected", u"Rejected"}, {u"amended", u"Amended"}};

/// "Pending", "Approved", "Rejected", "Amended"; any other status as its own text.
QString statusLabel(const QString &status);

/// None (empty) without a submitted photo; "photo" while pending or when the photo was kept; else
/// "photo (declined)".
QString photoChangeLabel(const ProfileEditRequestModel &request);

/// "Changed: …" or "No fields changed", "Submitted <date>", the decision and its date, "Saved as …" of an
/// amended request and "Note: …", joined with " · ". Dates as "d MMM yyyy" in local time.
QString summaryFor(const ProfileEditRequestModel &request);

/// The labels ("Full name", "Email", "Phone", "Address", in that order) of requested fields whose box is
/// blank after trimming. `texts` holds the four boxes in that order.
QStringList emptiedFieldLabels(const ProfileEditRequestModel &request, const QStringList &texts);
/// "A", "A and B", "A, B and C".
QString joinLabels(const QStringList &labels);
/// The amend dialog's message for emptied boxes; empty when there are none.
QString emptiedFieldMessage(const QStringList &labels);

/// "n request(s) · status: s", and the warning that more pages were not loaded.
QString reportSubtitle(qsizetype count, const QString &status, bool morePages);

} // namespace profilerequests
