/*
 * Small stateless functions turn leave data into the words and numbers shown to the user, and keep
 * no state between calls apart from two compiled patterns. The cover warning is a chain:
 * computeCoverageWarnings counts staff off per day, thinDays filters and ranks those days through
 * isThinDay, and coverageWarningText words the result. The paid-amount helpers work on the text of
 * a field, and trimNum supplies the number format for the balance warning.
 */
#include "app/ui/screens/leave_availability/leave_texts.h"

#include "app/models/employee_model.h"
#include "app/models/organization_model.h"
#include "app/services/core/date_text.h"
#include "app/services/core/rota/assignment_validation.h"
#include "app/services/core/rota/shift_length.h"

#include <QLocale>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace leaveui {

QString leaveTypeLabel(const QString &leaveType)
{
    if (leaveType == u"sick")
        return u"Sick"_s;
    if (leaveType == u"unpaid")
        return u"Unpaid"_s;
    if (leaveType == u"family")
        return u"Family / parental"_s;
    if (leaveType == u"other")
        return u"Other"_s;
    return u"Holiday"_s;
}

QString holidayUnit(const std::optional<OrganizationModel> &organization)
{
    return organization && organization->holidayUnit() == u"hours" ? u"hours"_s : u"days"_s;
}

double minBookableHours(const std::optional<OrganizationModel> &organization)
{
    return organization ? organization->minBookableHours() : 4.0;
}

QString trimNum(double value)
{
    // The 1e15 bound keeps the cast within qint64 and whole numbers exact in a double. So 3.0
    // gives "3", while 2.5 goes on to the shortest form that reads back as the same value.
    if (std::isfinite(value) && value == std::trunc(value) && std::abs(value) < 1e15)
        return QString::number(static_cast<qint64>(value));
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

qint64 inclusiveRangeDayCount(const QDate &start, const QDate &end)
{
    // Plus one because both ends count: 3 March to 5 March is 2 days apart but 3 days of leave.
    return RotaRulesEngine::calendarDaysBetween(start, end) + 1;
}

bool isMultipleOf(double amount, double step)
{
    // Written as a negation so that a NaN step is let through as well as zero and negative ones,
    // and the division below never sees them.
    if (!(step > 0))
        return true;
    const double quotient = amount / step;
    // The tolerance absorbs binary rounding: 0.3 / 0.1 comes out just under 3 and still passes,
    // while 6 / 4 = 1.5 is 0.5 away and fails.
    return std::abs(quotient - std::round(quotient)) < 0.001;
}

std::optional<double> parsePaidAmount(const QString &text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

bool shouldAutoRefreshPaidAmount(const QString &current, bool isAnnual, const std::optional<QString> &autoFilled,
                                 const QString &unit)
{
    // Compares text, not value: once "3" has been retyped as "3.0" the field counts as the user's
    // own and is no longer overwritten.
    return isAnnual && unit == u"days" && autoFilled && current == *autoFilled;
}

QList<DayCoverageWarning> computeCoverageWarnings(const QList<EmployeeModel> &staff, const QDate &start,
                                                  const QDate &end, const QString &requesterId)
{
    QSet<QString> counted;
    QHash<QString, QSet<QDate>> offDays;
    for (const EmployeeModel &e : staff) {
        if (RotaRulesEngine::contractStatusBlocksScheduling(e.contractStatus()))
            continue;
        counted.insert(e.id());
        // Creates the entry even for somebody without holidays. The loop below finds the requester
        // by key, so a missing entry would leave them out of the count.
        QSet<QDate> &days = offDays[e.id()];
        for (const QDateTime &h : e.holidays())
            days.insert(h.date());
    }
    QList<DayCoverageWarning> out;
    // An invalid start stays invalid under addDays and sorts before a valid end, so the loop below
    // would never finish.
    if (!start.isValid() || !end.isValid())
        return out;
    for (QDate day = start; day <= end; day = day.addDays(1)) {
        int off = 0;
        for (auto it = offDays.cbegin(); it != offDays.cend(); ++it)
            if (it.key() == requesterId || it.value().contains(day))
                ++off;
        out.append({day, off, static_cast<int>(counted.size())});
    }
    return out;
}

bool isThinDay(const DayCoverageWarning &day)
{
    // With 10 counted, 3 off is thin (3 >= 3.0) and 2 off is not. With a single person counted
    // each day is thin, even with nobody off, as fewer than two remain.
    return day.counted > 0 && (day.off >= 0.3 * day.counted || day.counted - day.off < 2);
}

QList<DayCoverageWarning> thinDays(const QList<DayCoverageWarning> &days)
{
    QList<DayCoverageWarning> thin;
    for (const DayCoverageWarning &d : days)
        if (isThinDay(d))
            thin.append(d);
    std::stable_sort(thin.begin(), thin.end(),
                     [](const DayCoverageWarning &a, const DayCoverageWarning &b) { return a.off > b.off; });
    return thin;
}

namespace {
QString dayMonth(const QDate &day)
{
    return DateText::format(day, DateText::DayMonth, DateText::British);
}
} // namespace

QString overBalanceWarning(double left, double paid, const QString &unit, bool isAmendment)
{
    return u"This is more than the holiday balance: "_s + trimNum(left) + u" "_s + unit + u" left, "_s + trimNum(paid)
           + u" "_s + unit + u" paid, which leaves "_s + trimNum(left - paid) + u" "_s + unit + u". You can still "_s
           + (isAmendment ? u"save."_s : u"approve."_s);
}

QString coverageWarningText(const QList<DayCoverageWarning> &thin)
{
    QStringList parts;
    for (qsizetype i = 0; i < std::min<qsizetype>(3, thin.size()); ++i)
        parts << QString::number(thin[i].off) + u" of "_s + QString::number(thin[i].counted) + u" staff off on "_s
                     + dayMonth(thin[i].day);
    QString text = u"Coverage may be thin: "_s + parts.join(u"; "_s);
    if (thin.size() > 3) {
        const qsizetype more = thin.size() - 3;
        text += u" (+"_s + QString::number(more) + u" more day"_s + (more == 1 ? QString() : u"s"_s) + u")"_s;
    }
    return text + u". You can still approve."_s;
}

QString approvalMessage(const QStringList &releasedShifts)
{
    if (releasedShifts.isEmpty())
        return u"Request approved."_s;
    const qsizetype n = releasedShifts.size();
    return u"Request approved — "_s + QString::number(n) + u" shift"_s + (n == 1 ? QString() : u"s"_s)
           + u" released and now needing cover: "_s + releasedShifts.join(u"; "_s);
}

QString leaveReportFileName(const QString &name, const QDate &today)
{
    static const QRegularExpression spaces(u"\\s+"_s);
    static const QRegularExpression unsafe(u"[\\\\/:*?\"<>|\\x00-\\x1f.]"_s);
    QString safe = name;
    // Spaces go first: tabs and line breaks are also control characters, and the next step would
    // drop them and run the words together.
    safe.replace(spaces, u"_"_s);
    safe.remove(unsafe);
    return u"Leave_"_s + safe + u"_"_s + DateText::format(today, DateText::CompactDay) + u".pdf"_s;
}

QString requestBadge(int count)
{
    return QString::number(count) + u" new"_s;
}

} // namespace leaveui
