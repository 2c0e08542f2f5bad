// A holiday pay calculation of one leave request, as the rota server works it out and keeps it. A
// calculation is never edited: it is withdrawn (`voidedAt`) or corrected by a new one naming it in
// `supersedesId`, so the calculations of one request form a chain whose newest live member is the
// figure the organisation pays (the operative one).
#pragma once

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <optional>

enum class HolidayPayMethod { averaged52Week, contracted };
enum class HolidayPayStatus { complete, partial, noData };

/// "averaged_52_week" or "contracted", as the server takes it.
QString holidayPayMethodWire(HolidayPayMethod method);
/// "52-week average" or "Contracted hours".
QString holidayPayMethodLabel(HolidayPayMethod method);
/// "HolidayPayMethod.averaged52Week", ...
QString holidayPayMethodName(HolidayPayMethod method);
QString holidayPayStatusName(HolidayPayStatus status);

struct HolidayPayCalculation
{
    std::optional<QString> id;
    QString timeOffRequestId;
    int referenceWeeksTarget = 0;
    int referenceWeeksUsed = 0;
    int referenceWeeksZeroPay = 0;
    int referenceWeeksUnknown = 0;
    HolidayPayStatus status = HolidayPayStatus::noData;
    std::optional<qint64> averagedHolidayPayPence;
    std::optional<qint64> contractedHolidayPayPence;
    HolidayPayMethod method = HolidayPayMethod::averaged52Week;
    QString methodSource;
    QString employmentType;
    std::optional<qint64> holidayPayPence;
    QString currency;
    std::optional<QDateTime> generatedAt; ///< local time
    std::optional<QDateTime> voidedAt;    ///< local time; set: withdrawn
    std::optional<QString> supersedesId;

    /// Reads every key of the server's record in order; throws RecordTypeError for a required key that is
    /// missing or null or any value of the wrong kind, RecordFormatError for a date or instant that does
    /// not parse. Unknown status and method texts read as noData and averaged52Week.
    static HolidayPayCalculation fromJson(const nlohmann::ordered_json &json);

    QString holidayPayLabel() const;
    QString averagedLabel() const;
    QString contractedLabel() const;
    bool methodIsOnlyASuggestion() const { return methodSource == QLatin1String("derived"); }
    /// One sentence on how the figure was reached.
    QString referenceSummary() const;
};

/// The calculations of one leave request: the operative one (none when all are withdrawn) and the
/// number withdrawn.
struct RequestHolidayPay
{
    std::optional<HolidayPayCalculation> operative;
    int withdrawnCount = 0;
};

/// Newest generated first; undated after dated; then by id (a missing id as the empty text).
QList<HolidayPayCalculation> orderHolidayPayChain(const QList<HolidayPayCalculation> &calculations);
/// The newest calculation that is not withdrawn.
std::optional<HolidayPayCalculation> operativeHolidayPay(const QList<HolidayPayCalculation> &calculations);
/// Leave request id to its summary, requests in the order first met in chain order.
QList<QPair<QString, RequestHolidayPay>> groupHolidayPayByRequest(const QList<HolidayPayCalculation> &calculations);
