// The rows of the printed availability registers (one staff member's month, and everyone's submissions
// for a month) and of the shift swap and profile change request registers.
#pragma once

#include "app/models/availability/availability_records.h"
#include "app/services/core/reports/report_types.h"

#include <QDate>
#include <QHash>

#include <functional>
#include <optional>

class EmployeeModel;
class ShiftPattern;
struct ProfileEditRequestModel;
struct SwapRequestModel;

namespace reportrows {

/// The approved-leave label of a day, or nothing when the person is not on approved leave that day.
using LeaveLabelLookup = std::function<std::optional<QString>(const QDate &day)>;

/// "Date", then every pattern's name in the given order.
ReportRow buildAvailabilityHeaders(const QList<ShiftPattern> &patterns);
/// One row per day in the given order: "Thu 05 Mar", then per pattern the day's leave label when it has
/// one (under every pattern alike), else "Yes" where the map holds true under "yyyy-MM-dd_<pattern id>",
/// else "-".
QList<ReportRow> buildAvailabilityRows(const AvailabilityMonth &availability, const QList<QDate> &days,
                                       const LeaveLabelLookup &leaveOn, const QList<ShiftPattern> &patterns);
/// "Name", "Role", "Submitted", "Available Slots", "Unavailable Slots", one row per employee in the
/// given order; "No", "-", "-" without a summary (looked up by document id) or with an empty month.
QList<ReportRow> buildAvailabilitySummaryRows(const QList<EmployeeModel> &employees,
                                              const QHash<QString, AvailabilityStaffSummary> &summaries);

/// "Shift date", "Shift", "Requested by", "Type", "Offered in exchange", "Status", "Covered by",
/// "Requester note", "Decision note", earliest shift date text first. `names` maps employee ids to display
/// names; an id it does not hold prints as itself, a missing or empty id as "Unassigned".
QList<ReportRow> buildSwapRequestRows(const QList<SwapRequestModel> &requests, const QHash<QString, QString> &names);

/// "Staff", "Requested", "Asked for", "Approved as", "Status", "Decided", "Admin note", newest request
/// first; dates in `dateFormat` (the screen passes "d MMM yyyy") on the local calendar.
QList<ReportRow> buildProfileEditRequestRows(const QList<ProfileEditRequestModel> &requests, const QString &dateFormat);

} // namespace reportrows
