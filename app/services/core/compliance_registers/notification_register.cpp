/*
 * Turns the server's deadline board and notification list into headings, button sets, notices and
 * a print line. Statuses and bucket names arrive as plain text and are matched exactly, with a
 * fallback for names not listed here. Notices go from the server's text to the next source that
 * has one. Times cross between the UK wall clock and UTC here: deadlines are converted before they
 * are compared, and picked days before they are returned.
 */
#include "app/services/core/compliance_registers/notification_register.h"

#include "app/models/compliance/statutory_notification_records.h"
#include "app/services/core/reports/report_format.h"
#include "app/services/core/uk_wall_clock.h"

using namespace Qt::StringLiterals;

namespace notificationregister {

QList<Bucket> buckets(const NotificationDueBoard &board)
{
    // The code below fills this list by position, so moving or inserting a heading means changing
    // those indexes as well.
    QList<Bucket> out{{u"immediate"_s, u"Without delay — add the date it happened"_s, {}},
                      {u"overdue"_s, u"Overdue"_s, {}},
                      {u"today"_s, u"Due today"_s, {}},
                      {u"week"_s, u"Due this week"_s, {}},
                      {u"later"_s, u"Later"_s, {}},
                      {u"none"_s, u"No stated deadline"_s, {}}};
    // An overdue entry with any other bucket name stays under Overdue, just as a later one stays
    // under Later, so an unexpected name still leaves the entry on the board.
    for (const NotificationDueEntry &e : board.overdue)
        out[e.bucket == u"immediate_no_event_date" ? 0 : 1].entries << e;
    out[2].entries = board.dueToday;
    out[3].entries = board.dueThisWeek;
    for (const NotificationDueEntry &e : board.later)
        out[e.bucket == u"no_deadline" ? 5 : 4].entries << e;
    return out;
}

QString daysLabel(qint64 d)
{
    if (d == 0)
        return u"Deadline today"_s;
    // The sign only chooses the wording: -3 is counted as 3 and reads "3 days past the deadline".
    const qint64 n = d < 0 ? -d : d;
    const QString count = QString::number(n) + (n == 1 ? u" day"_s : u" days"_s);
    return count + (d < 0 ? u" past the deadline"_s : u" left"_s);
}

QList<Action> actionsFor(const QString &status)
{
    // A draft gets all actions but the acknowledgement. Once submitted, only the form and the
    // acknowledgement remain, and once acknowledged only the form. Any other status, such as
    // "due", gets the form, the filing and the decision not to report.
    QList<Action> out{Action::prepareForm};
    if (status == u"draft")
        out << Action::markReportable;
    const bool appendOnly = status == u"submitted" || status == u"acknowledged";
    if (!appendOnly)
        out << Action::recordFiling << Action::notReportable;
    if (status == u"submitted")
        out << Action::acknowledged;
    return out;
}

QString actionLabel(Action action)
{
    switch (action) {
    case Action::prepareForm:
        return u"Prepare form"_s;
    case Action::markReportable:
        return u"Mark reportable"_s;
    case Action::recordFiling:
        return u"Record filing"_s;
    case Action::notReportable:
        return u"Not reportable"_s;
    case Action::acknowledged:
        // Leaves the switch for the return after it, so a text is returned on each path.
        break;
    }
    return u"Authority acknowledged"_s;
}

bool isSettled(const QString &status)
{
    return status != u"draft" && status != u"due";
}

QString firstNonEmpty(std::initializer_list<std::optional<QString>> texts)
{
    for (const std::optional<QString> &t : texts)
        if (t && !t->isEmpty())
            return *t;
    return QString();
}

QString filingNotice(const std::optional<NotificationDueBoard> &board,
                     const QList<RegulatoryNotification> &notifications)
{
    if (board && !board->filingNotice.isEmpty())
        return board->filingNotice;
    for (const RegulatoryNotification &n : notifications)
        if (!n.filingNotice.isEmpty())
            return n.filingNotice;
    return u"Tavrin does not submit notifications to any authority. It prepares, pre-fills, deadline-tracks and "
           u"retains the record of a notification that a registered manager makes themselves through the "
           u"authority's own portal, form, email or telephone line."_s;
}

QString accreditationNotice(const std::optional<NotificationDueBoard> &due,
                            const std::optional<DutyOfCandourBoard> &candour)
{
    // An absent board is passed as an unset text, so its fields are not touched and the other
    // board can supply the notice.
    return firstNonEmpty({due ? std::optional(due->notCqcAccreditedNotice) : std::nullopt,
                          candour ? std::optional(candour->notCqcAccreditedNotice) : std::nullopt});
}

QString disclaimer(const std::optional<NotificationDueBoard> &due, const std::optional<DutyOfCandourBoard> &candour)
{
    return firstNonEmpty({due ? std::optional(due->complianceDisclaimer) : std::nullopt,
                          candour ? std::optional(candour->complianceDisclaimer) : std::nullopt});
}

bool isPastDeadlineAndNotFiled(const RegulatoryNotification &n, const QDateTime &nowUtc)
{
    if (!n.deadlineAt || !n.deadlineAt->isValid() || n.submittedAt || n.status == u"not_reportable")
        return false;
    // The deadline is read as UK wall-clock time, so it must become UTC before the comparison:
    // 10:00 on a July day is 09:00 UTC. A deadline exactly at nowUtc is not yet past.
    return ukWallClockToUtc(*n.deadlineAt) < nowUtc;
}

QString printSummary(const QList<RegulatoryNotification> &notifications, qsizetype candourRecords,
                     const QDateTime &nowUtc)
{
    QStringList parts{reportfmt::plural(notifications.size(), u"notification"_s, u"notifications"_s)};
    qsizetype past = 0;
    for (const RegulatoryNotification &n : notifications)
        past += isPastDeadlineAndNotFiled(n, nowUtc) ? 1 : 0;
    if (past > 0)
        parts << QString::number(past) + u" past deadline and not filed"_s;
    if (candourRecords > 0)
        parts << reportfmt::plural(candourRecords, u"duty-of-candour record"_s, u"duty-of-candour records"_s);
    return parts.join(u" · "_s);
}

DaySpan pickableDays(const QDateTime &nowUtc)
{
    const QDate ukToday = ukWallClockOf(nowUtc).date();
    // On any UK day in 2025 the first pickable day is 1 January 2023.
    return {QDate(ukToday.year() - 2, 1, 1), ukToday};
}

QDateTime pickedDayInstant(const QDate &ukDay, const QDateTime &nowUtc)
{
    // Today needs its own case because noon may still lie ahead: at 09:00 a fixed 12:00 would
    // record something that has not happened yet. For earlier days noon is 12:00 UTC in winter and
    // 11:00 UTC in summer, the same calendar date either way.
    if (ukDay == ukWallClockOf(nowUtc).date())
        return nowUtc.toUTC();
    return ukWallClockToUtc(UkWallClock::at(ukDay, QTime(12, 0)));
}

} // namespace notificationregister
