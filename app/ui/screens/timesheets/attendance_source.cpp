/*
 * Forwards each request of the attendance screen to the shared rota-server service or to the PDF
 * report service, and hands the service's own task straight back without awaiting it here.
 */
#include "app/ui/screens/timesheets/attendance_source.h"

#include "app/models/attendance/checkin_records.h"
#include "app/services/reports/pdf_report_service.h"
#include "app/services/rota_api/rota_api_timesheets.h"

#include <qcoro/qcorotask.h>

AttendanceSource &AttendanceSource::shared()
{
    static AttendanceSource source;
    return source;
}

QCoro::Task<QList<ShiftCheckinRecord>> AttendanceSource::checkins(QDate from, QDate to)
{
    return RotaApiTimesheets::instance().getShiftCheckins(from, to);
}

QCoro::Task<QList<MissedCheckinRecord>> AttendanceSource::missed(QDate from, QDate to)
{
    return RotaApiTimesheets::instance().getMissedCheckins(from, to);
}

QCoro::Task<void> AttendanceSource::printReport(PdfReportRequest request, QString fileName)
{
    // Both arguments were taken by value, so this call may give them up.
    return PdfReportService::printReport(std::move(request), std::move(fileName));
}
