/*
 * Answers questions about one leave record and turns its stored codes into words. The label
 * functions share one fallback: an unknown code is shown with its underscores as spaces, so
 * "some_new_code" reads "some new code".
 */
#include "app/ui/screens/leave/leave_records.h"

using namespace Qt::StringLiterals;

namespace {
QString spaced(QString code)
{
    return code.replace(u'_', u' ');
}
} // namespace

std::optional<double> AnnualLeaveRecordModel::sourceCount(const QString &key) const
{
    // A linear search that keeps the stored order; with a repeated key the first entry wins.
    for (const auto &[name, count] : sourceSummary)
        if (name == key)
            return count;
    return std::nullopt;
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
    // Any one of the three is enough. A record marked fully evidenced still has a gap when its
    // holiday pay total is missing, while a total of 0 pence counts as present.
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
