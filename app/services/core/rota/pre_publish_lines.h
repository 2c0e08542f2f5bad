// The lines of the confirmation shown before a publish when the server's checks report anything: short
// notice per client, the 48-hour average per worker, and the clients that could not be checked.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class PrePublishCheckReport;
struct NoticeCheckResult;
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
/// One line per worker in projected breach, then one per opted-out worker over the limit, in the server's
/// order.
QStringList workingTimeLines(const QString &clientName, const WtrCheckResult &result);
/// The sentence naming the clients that could not be checked.
QString uncheckedText(const QStringList &clientNames);

/// Which sections the confirmation shows.
bool showsNotice(const PrePublishCheckReport &report);
bool showsWorkingTime(const PrePublishCheckReport &report);

} // namespace PrePublishLines
