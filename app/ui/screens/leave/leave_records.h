// The leave records the leave screens show: holiday-pay calculations with their chain, and statutory
// annual-leave records with the leave-year helpers. Stands in until the shared leave models land; the
// screens include only this header, so switching to the shared models is one line here.
#pragma once

#include "app/models/leave/leave_shift_conflict.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>
#include <utility>

enum class HolidayPayMethod { averaged52Week, contracted };
enum class HolidayPayStatus { complete, partial, noData };

class HolidayPayCalculation
{
public:
    std::optional<QString> id;
    QString timeOffRequestId;
    qint64 referenceWeeksTarget = 0;
    qint64 referenceWeeksUsed = 0;
    qint64 referenceWeeksZeroPay = 0;
    qint64 referenceWeeksUnknown = 0;
    HolidayPayStatus status = HolidayPayStatus::noData;
    std::optional<qint64> averagedHolidayPayPence;
    std::optional<qint64> contractedHolidayPayPence;
    HolidayPayMethod method = HolidayPayMethod::averaged52Week;
    QString methodSource;
    QString employmentType;
    std::optional<qint64> holidayPayPence;
    QString currency = QStringLiteral("GBP");
    std::optional<QDateTime> generatedAt;
    std::optional<QDateTime> voidedAt;
    std::optional<QString> supersedesId;

    QString holidayPayLabel() const;
    QString averagedLabel() const;
    QString contractedLabel() const;
    bool methodIsOnlyASuggestion() const { return methodSource == u"derived"; }
    QString referenceSummary() const;
};

struct RequestHolidayPay
{
    std::optional<HolidayPayCalculation> operative;
    int withdrawnCount = 0;
};

/// Newest generated first; undated after dated; then by id.
QList<HolidayPayCalculation> orderHolidayPayChain(const QList<HolidayPayCalculation> &calculations);
/// The newest live calculation, or none.
std::optional<HolidayPayCalculation> operativeHolidayPay(const QList<HolidayPayCalculation> &calculations);
/// One entry per request, in first-met chain order.
QList<std::pair<QString, RequestHolidayPay>> groupHolidayPayByRequest(const QList<HolidayPayCalculation> &calculations);

struct LeaveRecordCoverageItem
{
    QString regulation;
    QString description;
    bool evidenced = false;
    std::optional<QString> reason;
};

class AnnualLeaveRecordModel
{
public:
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
    QVariantMap sourceSummary;
    std::optional<QString> supersedesId;
    std::optional<QDateTime> voidedAt;
    std::optional<QDateTime> computedAt;
    std::optional<QDate> retainUntil;
    QList<LeaveRecordCoverageItem> coverage;
    bool fullyEvidenced = false;

    QList<LeaveRecordCoverageItem> gaps() const;
    bool hasEvidenceGap() const;
};

QString leavePayMethodLabel(const QString &code);
QString leaveAccrualMethodLabel(const QString &code);
QString workerLeaveTypeLabel(const std::optional<QString> &code);

struct LeaveYearWindow
{
    QDate start;
    QDate end;
    bool operator==(const LeaveYearWindow &) const = default;
};
inline const QDate kReg16BInForceOn{2026, 4, 6};
LeaveYearWindow leaveYearContaining(const QDateTime &date, int startMonth);
LeaveYearWindow previousCompletedLeaveYear(const QDateTime &date, int startMonth);
