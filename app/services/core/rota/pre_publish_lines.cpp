/*
 * Turns the planner's conflicts and the notice and working-time results into the sentences shown
 * before publishing. The functions work from their arguments alone and keep nothing between calls.
 * Those that build lines for a client return an empty list when there is nothing to say, while the
 * yes-or-no functions at the end look across the whole report. The working-time lines and the
 * count behind showsWorkingTime share one test for opted-out staff, so that they agree on who is
 * meant.
 */
#include "app/services/core/rota/pre_publish_lines.h"

#include "app/models/rota/pre_publish_checks.h"
#include "app/services/core/rota/conflict_report.h"
#include "app/services/core/rota/worker_shift_index.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace PrePublishLines {

namespace {

QString shiftCount(qint64 n)
{
    return QString::number(n) + (n == 1 ? u" shift"_s : u" shifts"_s);
}

// "<client> — <worker> would average 51.2 h/week over 17 weeks (now 44.0 h, limit 48" without the close.
QString workingTimeStem(const QString &clientName, const WtrCheckStaff &row, qint64 weeks)
{
    return clientName + u" — "_s + row.fullName + u" would average "_s
           + QString::number(row.projectedAverageWeeklyHours, 'f', 1) + u" h/week over "_s + QString::number(weeks)
           + u" weeks (now "_s + QString::number(row.currentAverageWeeklyHours, 'f', 1) + u" h, limit "_s
           + QString::number(row.limitHours, 'f', 0);
}

} // namespace

PlannerFindings plannerFindings(const QList<SchedulerWarning> &conflicts, const QDate &first, const QDate &last,
                                const std::function<QString(const QString &slotId)> &slotLabel)
{
    PlannerFindings out;
    for (const SchedulerWarning &w : conflicts) {
        // Older slot ids carry a weekday, not a date: they belong to the week shown, so they are kept.
        const std::optional<DatedSlotId> slot = w.slotId.isEmpty() ? std::nullopt : DatedSlotId::parse(w.slotId);
        // Both end days are included. Hours findings have no slot id and so no day, and pass this
        // filter as well.
        if (slot && (slot->day < first || slot->day > last))
            continue;
        // Only a block tied to a slot is spelled out; everything else just raises the count, and
        // slotLabel is not called for it.
        if (w.severity == ValidationSeverity::block && !w.slotId.isEmpty())
            out.blockingLines << slotLabel(w.slotId) + u" — "_s + w.staffName + u": "_s + w.message;
        else
            ++out.warningCount;
    }
    return out;
}

// One block and two warnings give "1 shift breaks the planner's own rules and would be published
// as it is. Besides, 2 warnings (not listed)." Without blocks it would open with "0 shifts break",
// so it suits findings with at least one blocking line.
QString plannerFindingsSummary(const PlannerFindings &findings)
{
    const qsizetype blocks = findings.blockingLines.size();
    QString text = shiftCount(blocks) + (blocks == 1 ? u" breaks"_s : u" break"_s)
                   + u" the planner's own rules and would be published as "_s
                   + (blocks == 1 ? u"it is"_s : u"they are"_s) + u"."_s;
    if (findings.warningCount > 0)
        text += u" Besides, "_s + QString::number(findings.warningCount)
                + (findings.warningCount == 1 ? u" warning"_s : u" warnings"_s) + u" (not listed)."_s;
    return text;
}

// Excluding projected breaches keeps a row from appearing twice in workingTimeLines. An average
// exactly at the limit is not over it.
bool isOptedOutAndOverLimit(const WtrCheckStaff &row)
{
    return !row.projectedBreach && row.optedOut && row.projectedAverageWeeklyHours > row.limitHours;
}

// Counts rows, not people: someone listed under two clients counts twice.
qsizetype wtrOptedOutOverLimitCount(const PrePublishCheckReport &report)
{
    qsizetype n = 0;
    for (const auto &entry : report.wtrChecks())
        n += std::count_if(entry.result.staff.cbegin(), entry.result.staff.cend(), isOptedOutAndOverLimit);
    return n;
}

QList<Line> noticeLines(const QString &clientName, const NoticeCheckResult &result)
{
    QList<Line> lines;
    if (result.breachCount < 1 && result.warningCount < 1)
        return lines;
    if (result.breachCount > 0) {
        lines << Line{clientName + u" — "_s + shiftCount(result.breachCount) + u" below your "_s
                      + QString::number(result.noticeThresholdHours) + u"-hour notice threshold."_s};
        QList<NoticeCheckShift> red;
        std::copy_if(result.shifts.cbegin(), result.shifts.cend(), std::back_inserter(red),
                     [](const NoticeCheckShift &s) { return s.isRed(); });
        // Shortest notice first; shifts with equal notice keep the order of the result.
        std::stable_sort(red.begin(), red.end(), [](const NoticeCheckShift &a, const NoticeCheckShift &b) {
            return a.noticeHours < b.noticeHours;
        });
        // Two shifts are named and the rest counted: five red ones give two lines and "and 3
        // more".
        for (qsizetype i = 0; i < std::min<qsizetype>(2, red.size()); ++i)
            lines << Line{red[i].startsAt.toLocalTime().toString(u"ddd dd MMM, HH:mm"_s) + u" — "_s
                              + QString::number(red[i].noticeHours, 'f', 1) + u" h notice"_s,
                          true};
        if (red.size() > 2)
            lines << Line{u"and "_s + QString::number(red.size() - 2) + u" more"_s, true};
    }
    if (result.warningCount > 0)
        lines << Line{clientName + u" — "_s + shiftCount(result.warningCount) + u" in your amber warning band."_s};
    return lines;
}

QList<Line> takenOffLines(const QString &clientName, const NoticeCheckResult &result)
{
    QList<Line> lines;
    // An empty worker name becomes "Unnamed worker", and a shift without a name is told by its
    // start time.
    const auto shiftText = [](const NoticeCheckDroppedShift &s) -> QString {
        const QString worker = s.staffName.isEmpty() ? u"Unnamed worker"_s : s.staffName;
        const QString shift = s.shiftName.isEmpty() ? s.startsAt.toString(u"HH:mm"_s) : s.shiftName;
        return worker + u" · "_s + s.date.toString(u"ddd dd MMM"_s) + u" · "_s + shift;
    };
    if (!result.takenOff.isEmpty()) {
        const qsizetype n = result.takenOff.size();
        lines << Line{clientName + u" — "_s + shiftCount(n) + u" taken off the rota; "_s
                      + (n == 1 ? u"it is"_s : u"each is"_s)
                      + u" entered in the cancellation register with the notice given."_s};
        for (const NoticeCheckDroppedShift &s : result.takenOff)
            lines << Line{shiftText(s) + u" — "_s + QString::number(s.noticeHours, 'f', 1) + u" h notice"_s, true};
    }
    // These have no heading line above them, so each names the client itself.
    for (const NoticeCheckDroppedShift &s : result.stayingStarted)
        lines << Line{clientName + u" — "_s + shiftText(s) + u" has started, so it stays on the rota."_s};
    return lines;
}

QStringList workingTimeLines(const QString &clientName, const WtrCheckResult &result)
{
    QStringList lines;
    // Two passes over the same rows, so that all breaches come before the opted-out staff.
    for (const WtrCheckStaff &row : result.staff)
        if (row.projectedBreach)
            lines << workingTimeStem(clientName, row, result.referencePeriodWeeks) + u" h)."_s;
    for (const WtrCheckStaff &row : result.staff)
        if (isOptedOutAndOverLimit(row))
            lines << workingTimeStem(clientName, row, result.referencePeriodWeeks)
                         + u" h) — opted out, so this is not a breach, but it is still yours to monitor."_s;
    return lines;
}

QString uncheckedText(const QStringList &clientNames)
{
    return u"These sites could not be checked, so nothing is known either way about them: "_s
           + clientNames.join(u", "_s) + u'.';
}

bool showsNotice(const PrePublishCheckReport &report)
{
    return report.noticeBreachCount() > 0 || report.noticeWarningCount() > 0;
}

// Either list is enough, just as takenOffLines writes lines for either.
bool showsTakenOff(const PrePublishCheckReport &report)
{
    for (const auto &entry : report.noticeChecks())
        if (!entry.result.takenOff.isEmpty() || !entry.result.stayingStarted.isEmpty())
            return true;
    return false;
}

// Opted-out staff over the limit are enough without any breach, because workingTimeLines lists
// them too.
bool showsWorkingTime(const PrePublishCheckReport &report)
{
    return report.wtrBreachCount() > 0 || wtrOptedOutOverLimitCount(report) > 0;
}

} // namespace PrePublishLines
