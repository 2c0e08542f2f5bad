#include "app/ui/screens/leave/leave_records.h"

#include "app/ui/screens/leave/leave_texts.h"

#include <QHash>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {
QString moneyOrDash(const std::optional<qint64> &pence, const QString &currency)
{
    return pence ? leaveui::money(*pence, currency) : u"—"_s;
}
QString spaced(QString code)
{
    return code.replace(u'_', u' ');
}
} // namespace

QString HolidayPayCalculation::holidayPayLabel() const
{
    return moneyOrDash(holidayPayPence, currency);
}

QString HolidayPayCalculation::averagedLabel() const
{
    return moneyOrDash(averagedHolidayPayPence, currency);
}

QString HolidayPayCalculation::contractedLabel() const
{
    return moneyOrDash(contractedHolidayPayPence, currency);
}

QString HolidayPayCalculation::referenceSummary() const
{
    const QString used = QString::number(referenceWeeksUsed);
    switch (status) {
    case HolidayPayStatus::noData:
        return u"No approved, paid weeks in the last 104 weeks, so an average cannot be calculated. The law asks for a "
               "figure that fairly represents a week's pay — that is a decision for you, not a number this can "
               "produce."_s;
    case HolidayPayStatus::partial: {
        QString text = u"Averaged over "_s + used + u" paid week(s), not the "_s + QString::number(referenceWeeksTarget)
                       + u" the reference period asks for."_s;
        if (referenceWeeksUnknown > 0)
            text += u" "_s + QString::number(referenceWeeksUnknown)
                    + u" week(s) had no approved timesheet, so they could not be counted either way."_s;
        return text;
    }
    case HolidayPayStatus::complete: {
        QString text = u"Averaged over "_s + used + u" paid week(s)."_s;
        if (referenceWeeksZeroPay > 0)
            text += u" "_s + QString::number(referenceWeeksZeroPay)
                    + u" unpaid week(s) were skipped and earlier weeks counted instead, as the law requires."_s;
        if (referenceWeeksUnknown > 0)
            text += u" "_s + QString::number(referenceWeeksUnknown)
                    + u" week(s) had no approved timesheet and were not counted."_s;
        return text;
    }
    }
    return {};
}

QList<HolidayPayCalculation> orderHolidayPayChain(const QList<HolidayPayCalculation> &calculations)
{
    QList<HolidayPayCalculation> out = calculations;
    std::stable_sort(out.begin(), out.end(), [](const HolidayPayCalculation &a, const HolidayPayCalculation &b) {
        if (a.generatedAt && b.generatedAt && *a.generatedAt != *b.generatedAt)
            return *a.generatedAt > *b.generatedAt;
        if (a.generatedAt.has_value() != b.generatedAt.has_value())
            return a.generatedAt.has_value();
        return a.id.value_or(QString()) < b.id.value_or(QString());
    });
    return out;
}

std::optional<HolidayPayCalculation> operativeHolidayPay(const QList<HolidayPayCalculation> &calculations)
{
    for (const HolidayPayCalculation &c : orderHolidayPayChain(calculations))
        if (!c.voidedAt)
            return c;
    return std::nullopt;
}

QList<std::pair<QString, RequestHolidayPay>> groupHolidayPayByRequest(const QList<HolidayPayCalculation> &calculations)
{
    QList<std::pair<QString, RequestHolidayPay>> out;
    QHash<QString, qsizetype> at;
    for (const HolidayPayCalculation &c : orderHolidayPayChain(calculations)) {
        if (!at.contains(c.timeOffRequestId)) {
            at.insert(c.timeOffRequestId, out.size());
            out.append({c.timeOffRequestId, RequestHolidayPay{}});
        }
        RequestHolidayPay &entry = out[at.value(c.timeOffRequestId)].second;
        if (c.voidedAt)
            ++entry.withdrawnCount;
        else if (!entry.operative)
            entry.operative = c;
    }
    return out;
}

QList<LeaveRecordCoverageItem> AnnualLeaveRecordModel::gaps() const
{
    QList<LeaveRecordCoverageItem> out;
    for (const LeaveRecordCoverageItem &item : coverage)
        if (!item.evidenced)
            out.append(item);
    return out;
}

bool AnnualLeaveRecordModel::hasEvidenceGap() const
{
    return unevidencedWeeks > 0 || !totalHolidayPayPence || !fullyEvidenced;
}

QString leavePayMethodLabel(const QString &code)
{
    if (code == u"brazel_52_week")
        return u"52-week average (Brazel)"_s;
    if (code == u"rolled_up_16a")
        return u"Rolled-up holiday pay (reg 16A)"_s;
    if (code == u"normal_pay")
        return u"Normal pay"_s;
    return spaced(code);
}

QString leaveAccrualMethodLabel(const QString &code)
{
    if (code == u"fixed")
        return u"Fixed entitlement"_s;
    if (code == u"percent_12_07")
        return u"12.07% of hours worked (reg 15B)"_s;
    return spaced(code);
}

QString workerLeaveTypeLabel(const std::optional<QString> &code)
{
    if (!code || code->isEmpty())
        return u"Not recorded"_s;
    if (*code == u"regular")
        return u"Fixed entitlement"_s;
    if (*code == u"irregular_hours")
        return u"Irregular hours"_s;
    if (*code == u"part_year")
        return u"Part-year"_s;
    return spaced(*code);
}

LeaveYearWindow leaveYearContaining(const QDateTime &date, int startMonth)
{
    const QDate d = date.toLocalTime().date();
    QDate start(d.year(), startMonth, 1);
    if (d < start)
        start = QDate(d.year() - 1, startMonth, 1);
    return {start, QDate(start.year() + 1, startMonth, 1).addDays(-1)};
}

LeaveYearWindow previousCompletedLeaveYear(const QDateTime &date, int startMonth)
{
    const LeaveYearWindow current = leaveYearContaining(date, startMonth);
    return leaveYearContaining(QDateTime(current.start.addDays(-1), QTime(12, 0)), startMonth);
}
