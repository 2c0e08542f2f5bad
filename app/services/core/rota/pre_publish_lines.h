// The lines of the confirmation shown before a publish when the server's checks report anything: short
// notice per client, the 48-hour average per worker, and the clients that could not be checked.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class PrePublishCheckReport;
class QDate;
struct NoticeCheckResult;
struct SchedulerWarning;
struct WtrCheckResult;
struct WtrCheckStaff;

namespace PrePublishLines {

struct Line
{
    QString text;
    bool small = false; ///< a detail line, indented under its client's line
    bool operator==(const Line &) const = default;
};

/// Not a projected breach, opted out, and projected average strictly above the limit.
bool isOptedOutAndOverLimit(const WtrCheckStaff &row);
/// The rows of every working-time result for which isOptedOutAndOverLimit holds.
qsizetype wtrOptedOutOverLimitCount(const PrePublishCheckReport &report);

/// The breach line, up to two of the red shifts with the least notice (and "and N more"), and the amber
/// warning line of one client; none when it has neither breaches nor warnings.
QList<Line> noticeLines(const QString &clientName, const NoticeCheckResult &result);
/// The published shifts a publish takes off for one client: a counted line, then one indented line per
/// shift naming worker, day, shift and notice; then a line for each dropped shift that stays because it
/// has started. None when there are neither.
QList<Line> takenOffLines(const QString &clientName, const NoticeCheckResult &result);
/// One line per worker in projected breach, then one per opted-out worker over the limit, in the server's
/// order.
QStringList workingTimeLines(const QString &clientName, const WtrCheckResult &result);
/// The sentence naming the clients that could not be checked.
QString uncheckedText(const QStringList &clientNames);

/// The planner's own findings on the shifts about to go live: every blocking one as a line naming the
/// client, day, shift, person and reason; the warnings only counted.
struct PlannerFindings
{
    QStringList blockingLines;
    qsizetype warningCount = 0;
    bool operator==(const PlannerFindings &) const = default;
};
/// The findings of a conflict report on slots dated first..last (findings without a slot, the weekly
/// hours, count as warnings); `slotLabel` names a slot as "<client> · <day> · <shift>".
PlannerFindings plannerFindings(const QList<SchedulerWarning> &conflicts, const QDate &first, const QDate &last,
                                const std::function<QString(const QString &slotId)> &slotLabel);
/// "2 shifts break the planner's own rules and would be published as they are." with the warnings counted
/// apart.
QString plannerFindingsSummary(const PlannerFindings &findings);

/// Which sections the confirmation shows.
bool showsNotice(const PrePublishCheckReport &report);
bool showsWorkingTime(const PrePublishCheckReport &report);
bool showsTakenOff(const PrePublishCheckReport &report);

} // namespace PrePublishLines
