/*
 * Backs the awake periods page by passing each request on to the process-wide rota-server service,
 * and printing to the PDF report service. The class holds no data, so one shared instance serves
 * every caller. Nothing is checked, cached or caught here: a failed call surfaces in the task the
 * caller awaits.
 */
#include "app/ui/screens/timesheets/sleep_in_source.h"

#include "app/models/attendance/awake_period_records.h"
#include "app/services/reports/pdf_report_service.h"
#include "app/services/rota_api/rota_api_awake_periods.h"

#include <qcoro/qcorotask.h>

SleepInSource &SleepInSource::shared()
{
    // Built on the first call and reused after that; C++ makes this initialisation happen once
    // even with several threads.
    static SleepInSource source;
    return source;
}

QCoro::Task<AwakeSummary> SleepInSource::summary(QString shiftId)
{
    // Returns the service's own task instead of awaiting it, as there is nothing to do afterwards.
    return RotaApiAwakePeriods::instance().getAwakePeriods(std::move(shiftId));
}

QCoro::Task<void> SleepInSource::create(QString shiftId, QString staffId, QDateTime start, QDateTime end,
                                        bool isWorking, std::optional<QString> reason)
{
    // The server's answer carries no value here, so a caller that wants the new totals asks
    // summary() again.
    co_await RotaApiAwakePeriods::instance().createAwakePeriod(std::move(shiftId), std::move(staffId), start, end,
                                                               isWorking, std::move(reason));
}

QCoro::Task<void> SleepInSource::amend(QString shiftId, QString periodId, QDateTime start, QDateTime end,
                                       bool isWorking, std::optional<QString> reason)
{
    co_await RotaApiAwakePeriods::instance().amendAwakePeriod(std::move(shiftId), std::move(periodId), start, end,
                                                              isWorking, std::move(reason));
}

QCoro::Task<void> SleepInSource::remove(QString shiftId, QString periodId)
{
    co_await RotaApiAwakePeriods::instance().deleteAwakePeriod(std::move(shiftId), std::move(periodId));
}

QCoro::Task<void> SleepInSource::printReport(PdfReportRequest request, QString fileName)
{
    return PdfReportService::printReport(std::move(request), std::move(fileName));
}
