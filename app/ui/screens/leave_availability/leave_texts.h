// The texts and small reckonings the leave screens share: leave-type labels, the organisation's holiday
// unit, numbers without a needless decimal part, inclusive day counts, the bookable-hours step, the paid
// amount typed in a field, the daily cover of a request and its warning, the released-shifts message and
// the leave report's file name. Qt Core only, so they are tested without widgets.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

class EmployeeModel;
class OrganizationModel;

namespace leaveui {

/// "Sick", "Unpaid", "Family / parental", "Other"; "Holiday" for every other value.
QString leaveTypeLabel(const QString &leaveType);
/// "hours" when the organisation counts in hours (exactly "hours"); "days" otherwise and while not loaded.
QString holidayUnit(const std::optional<OrganizationModel> &organization);
/// The organisation's minimum bookable hours; 4 while not loaded.
double minBookableHours(const std::optional<OrganizationModel> &organization);
/// 3 for a whole number, else the shortest decimal text (2.5, 0.1).
QString trimNum(double value);
/// Calendar days from `start` to `end`, both included.
qint64 inclusiveRangeDayCount(const QDate &start, const QDate &end);
/// True when `step` is not above zero, or amount / step lies within (not at) 0.001 of a whole number.
bool isMultipleOf(double amount, double step);
/// The field's trimmed text as a finite number; none for empty text, letters, "nan" or "inf".
std::optional<double> parsePaidAmount(const QString &text);
/// Whether the paid amount follows a change of dates: annual leave in days whose field still holds
/// exactly the text the dialog filled in itself.
bool shouldAutoRefreshPaidAmount(const QString &current, bool isAnnual, const std::optional<QString> &autoFilled,
                                 const QString &unit);

/// One calendar day of a request: how many counted staff are off and how many are counted.
struct DayCoverageWarning
{
    QDate day;
    int off = 0;
    int counted = 0;
    bool operator==(const DayCoverageWarning &) const = default;
};
/// One entry per calendar day of [start, end]: the requester (when counted) and every counted staff member
/// with a `holidays` date on that day are off. Staff whose contract blocks scheduling are not counted.
QList<DayCoverageWarning> computeCoverageWarnings(const QList<EmployeeModel> &staff, const QDate &start,
                                                  const QDate &end, const QString &requesterId);
/// Thin: somebody counted, and either at least 30 % off or fewer than two left at work.
bool isThinDay(const DayCoverageWarning &day);
/// The thin days, most staff off first (equal numbers keep their date order).
QList<DayCoverageWarning> thinDays(const QList<DayCoverageWarning> &days);
/// "Coverage may be thin: 3 of 10 staff off on 5 Mar; … (+2 more days). You can still approve."
QString coverageWarningText(const QList<DayCoverageWarning> &thin);
/// The warning of a paid amount above what is left of the holiday balance: "This is more than the holiday
/// balance: 0 days left, 2 days paid, which leaves -2 days. You can still approve." (or "save").
QString overBalanceWarning(double left, double paid, const QString &unit, bool isAmendment);

/// "Request approved." without released shifts; otherwise "Request approved — 2 shifts released and now
/// needing cover: " and the shifts' lines joined with "; ", in the given order.
QString approvalMessage(const QStringList &releasedShifts);
/// "Leave_" + the name (white space runs as "_", other characters unsafe in a file name dropped) + "_" +
/// yyyyMMdd + ".pdf".
QString leaveReportFileName(const QString &name, const QDate &today);
/// "1 new", "3 new".
QString requestBadge(int count);

} // namespace leaveui
