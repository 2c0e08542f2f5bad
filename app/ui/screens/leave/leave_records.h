// The leave records the leave screens show: shift conflicts, holiday-pay calculations and leave years
// from the shared leave models, and the statutory annual-leave record, which stands in here until the
// shared model lands (the screens include only this header, so switching is one line here).
#pragma once

#include "app/models/leave/holiday_pay_calculation.h"
#include "app/models/leave/leave_shift_conflict.h"
#include "app/services/core/leave/leave_year.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QPair>

#include <optional>
#include <utility>

struct LeaveRecordCoverageItem
{
    QString regulation;
    QString description;
    bool evidenced = false;
    std::optional<QString> reason;
};

struct AnnualLeaveRecordModel
{
    std::optional<QString> id;
    QString staffId;
    std::optional<QString> staffName;
    QDate leaveYearStart;
    QDate leaveYearEnd;
    QString workerLeaveType;
    std::optional<double> entitlementTotalHours;
    QString accrualMethod;
    double accruedHours = 0;
    double carriedOverHours = 0;
    double takenHours = 0;
    double remainingHours = 0;
    QString payMethod;
    std::optional<qint64> totalHolidayPayPence;
    std::optional<qint64> terminationPaymentPence;
    std::optional<QDate> terminationDate;
    qint64 unevidencedWeeks = 0;
    QList<QPair<QString, double>> sourceSummary; ///< the counts of "source_summary", in order
    std::optional<QString> supersedesId;
    std::optional<QDateTime> voidedAt;
    std::optional<QDateTime> computedAt;
    std::optional<QDate> retainUntil;
    QList<LeaveRecordCoverageItem> coverage;
    bool fullyEvidenced = false;

    /// The count of "source_summary" under `key`, none when absent.
    std::optional<double> sourceCount(const QString &key) const;
    QList<LeaveRecordCoverageItem> gaps() const;
    bool hasEvidenceGap() const;
};

QString leavePayMethodLabel(const QString &code);
QString leaveAccrualMethodLabel(const QString &code);
QString workerLeaveTypeLabel(const std::optional<QString> &code);
