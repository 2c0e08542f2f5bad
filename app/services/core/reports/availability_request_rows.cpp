/*
 * Turns availability, shift swap and profile edit records into rows of display text. The request
 * builders sort a copy of their input, while days, patterns and employees keep the caller's order.
 * Cells carry no titles, so their position has to agree with the column headings; the availability
 * grid alone has its headings built here. Small helpers settle what a missing value prints as.
 */
#include "app/services/core/reports/availability_request_rows.h"

#include "app/models/employee_model.h"
#include "app/models/shift_pattern.h"
#include "app/models/staff_request_models.h"
#include "app/services/core/reports/report_format.h"

#include <QLocale>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace reportrows {

// Pass the same patterns in the same order to buildAvailabilityRows, since cells and headings are
// matched by position alone.
ReportRow buildAvailabilityHeaders(const QList<ShiftPattern> &patterns)
{
    ReportRow headers{u"Date"_s};
    for (const ShiftPattern &p : patterns)
        headers << p.name();
    return headers;
}

QList<ReportRow> buildAvailabilityRows(const AvailabilityMonth &availability, const QList<QDate> &days,
                                       const LeaveLabelLookup &leaveOn, const QList<ShiftPattern> &patterns)
{
    QList<ReportRow> rows;
    rows.reserve(days.size());
    for (const QDate &day : days) {
        // Calling an empty std::function throws, so leaveOn is tested first; without a lookup, no
        // day counts as leave. One lookup serves the day's whole row.
        const std::optional<QString> leave = leaveOn ? leaveOn(day) : std::nullopt;
        // For 5 March 2026 and pattern id "p1" the full key is "2026-03-05_p1". A key spelled
        // differently finds nothing and prints "-", exactly as a stored false does.
        const QString dayKey = day.toString(u"yyyy-MM-dd"_s) + u"_"_s;
        ReportRow row{reportfmt::dayAndDate(day)};
        for (const ShiftPattern &p : patterns) {
            if (leave)
                row << *leave;
            else
                row << (availability.value(dayKey + p.id(), false) ? u"Yes"_s : u"-"_s);
        }
        rows << row;
    }
    return rows;
}

QList<ReportRow> buildAvailabilitySummaryRows(const QList<EmployeeModel> &employees,
                                              const QHash<QString, AvailabilityStaffSummary> &summaries)
{
    QList<ReportRow> rows;
    rows.reserve(employees.size());
    for (const EmployeeModel &e : employees) {
        const auto found = summaries.constFind(e.id());
        // No summary, a summary without a month and an empty month all end as an empty map, so one
        // test below covers the three. The comparison with cend() comes first because the end
        // iterator must not be dereferenced.
        const AvailabilityMonth month = found != summaries.cend() && found->month ? *found->month : AvailabilityMonth();
        if (month.isEmpty()) {
            rows << ReportRow{e.name(), e.role(), u"No"_s, u"-"_s, u"-"_s};
            continue;
        }
        // The iterators yield the map's values, so this counts the true entries. With 10 entries
        // of which 7 are true the cells read "7" and "3"; a slot with no entry is in neither
        // figure.
        const auto available = std::count(month.cbegin(), month.cend(), true);
        rows << ReportRow{e.name(), e.role(), u"Yes"_s, QString::number(available),
                          QString::number(month.size() - available)};
    }
    return rows;
}

namespace {

/// The site, the pattern and "start-end", those given and not blank, joined with " · "; "-" for none.
QString swapShiftLabel(const std::optional<QString> &site, const std::optional<QString> &pattern,
                       const std::optional<QString> &start, const std::optional<QString> &end)
{
    // Site "Oak House", pattern "Early" and times "07:00" and "15:00" give "Oak House · Early ·
    // 07:00-15:00".
    QStringList parts;
    if (site && !site->trimmed().isEmpty())
        parts << site->trimmed();
    if (pattern && !pattern->trimmed().isEmpty())
        parts << pattern->trimmed();
    // A range needs both ends; a start without an end is left out rather than printed half open.
    if (start && end && !start->trimmed().isEmpty() && !end->trimmed().isEmpty())
        parts << *start + u"-"_s + *end;
    return parts.isEmpty() ? u"-"_s : parts.join(u" · "_s);
}

QString swapName(const std::optional<QString> &id, const QHash<QString, QString> &names)
{
    if (!id || id->isEmpty())
        return u"Unassigned"_s;
    return names.value(*id, *id);
}

QString swapStatusName(SwapStatus status)
{
    // The names are run-together words because the caller passes them through humaniseEnum.
    // `unknown` leaves the switch for the shared return, which also answers a value outside the
    // enumeration; having no default label lets the compiler warn about a status that is not
    // handled.
    switch (status) {
    case SwapStatus::pending:
        return u"Pending"_s;
    case SwapStatus::peerAccepted:
        return u"PeerAccepted"_s;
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

} // namespace

QList<ReportRow> buildSwapRequestRows(const QList<SwapRequestModel> &requests, const QHash<QString, QString> &names)
{
    QList<SwapRequestModel> sorted = requests;
    // The dates compare in their stored form, and the stable sort keeps requests for the same date
    // in the order they came in.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const SwapRequestModel &a, const SwapRequestModel &b) { return a.shiftDate < b.shiftDate; });
    QList<ReportRow> rows;
    rows.reserve(sorted.size());
    for (const SwapRequestModel &r : sorted) {
        const SwapShiftRef &o = r.offeredShift;
        // The date alone decides whether something was offered: without it, any site, pattern or
        // times are ignored. A date with none of those details prints the date followed by "-".
        const QString offered =
            o.date ? *o.date + u" "_s + swapShiftLabel(o.siteName, o.shiftPatternName, o.startTime, o.endTime)
                   : u"Nothing — given away"_s;
        QString status = reportfmt::humaniseEnum(swapStatusName(r.status));
        if (r.cancelReason)
            status += u" ("_s + reportfmt::humaniseEnum(*r.cancelReason) + u")"_s;
        // An acceptance is looked at for give-aways only, so a direct swap has no taker and shows
        // "-" until it is approved with a covering employee.
        const std::optional<QString> taker =
            r.type == SwapType::giveAway ? r.acceptedByEmployeeId : std::optional<QString>();
        QString covered = u"-"_s;
        // The approved cover is tested first, so a give-away loses the warning text once it is
        // approved and a covering employee is recorded.
        if (r.status == SwapStatus::approved && r.coveringEmployeeId)
            covered = swapName(r.coveringEmployeeId, names);
        else if (taker)
            covered = swapName(taker, names) + u" (accepted, NOT yet approved)"_s;
        rows << ReportRow{r.shiftDate,
                          swapShiftLabel(r.shiftSiteName, r.shiftPatternName, r.shiftStartTime, r.shiftEndTime),
                          swapName(r.requesterEmployeeId, names),
                          // The type reads as words, as the status beside it does, not as its stored code.
                          r.type == SwapType::direct ? u"Direct swap"_s : u"Give-away"_s, offered, status, covered,
                          reportfmt::orDash(r.note), reportfmt::orDash(r.responseNote)};
    }
    return rows;
}

namespace {

/// "Name: …", "Email: …", "Phone: …", "Address: …" (those present and not blank, trimmed), then "Photo",
/// one per line; "-" when there is nothing.
QString profileChangeText(const std::optional<QString> &name, const std::optional<QString> &email,
                          const std::optional<QString> &phone, const std::optional<QString> &address, bool photo)
{
    QStringList lines;
    // The array order is the printed order. It holds pointers to avoid copying the texts, so in
    // the loop `*value` is the optional and `(*value)->` reaches its text.
    const std::pair<const char16_t *, const std::optional<QString> *> fields[] = {
        {u"Name: ", &name}, {u"Email: ", &email}, {u"Phone: ", &phone}, {u"Address: ", &address}};
    for (const auto &[label, value] : fields)
        if (*value && !(*value)->trimmed().isEmpty())
            lines << QString::fromUtf16(label) + (*value)->trimmed();
    if (photo)
        lines << u"Photo"_s;
    return lines.isEmpty() ? u"-"_s : lines.join(u'\n');
}

} // namespace

QList<ReportRow> buildProfileEditRequestRows(const QList<ProfileEditRequestModel> &requests, const QString &dateFormat)
{
    QList<ProfileEditRequestModel> sorted = requests;
    // The greater-than comparison puts the newest first; requests created at the same moment keep
    // their incoming order.
    std::stable_sort(
        sorted.begin(), sorted.end(),
        [](const ProfileEditRequestModel &a, const ProfileEditRequestModel &b) { return a.createdAt > b.createdAt; });
    // A fixed UK English locale keeps month names the same on every machine: "d MMM yyyy" gives "5
    // Mar 2026" whatever the system language.
    const QLocale english(QLocale::English, QLocale::UnitedKingdom);
    const auto date = [&](const QDateTime &at) { return english.toString(reportfmt::localDate(at), dateFormat); };
    QList<ReportRow> rows;
    rows.reserve(sorted.size());
    // The requested and the final values go through the same helper, so the two cells list their
    // fields in the same order and can be compared line by line.
    for (const ProfileEditRequestModel &r : sorted)
        rows << ReportRow{
            reportfmt::orDash(r.staffFullName),
            date(r.createdAt),
            profileChangeText(r.requestedFullName, r.requestedEmail, r.requestedPhone, r.requestedAddress,
                              r.photoWasSubmitted),
            profileChangeText(r.finalFullName, r.finalEmail, r.finalPhone, r.finalAddress, r.hasFinalPhoto),
            reportfmt::humaniseEnum(r.status),
            r.decidedAt ? date(*r.decidedAt) : u"-"_s,
            reportfmt::orDash(r.adminNote)};
    return rows;
}

} // namespace reportrows
