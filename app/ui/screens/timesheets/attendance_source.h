// What the attendance screen asks of the rota server and the printer, behind an interface a test can
// script: the check-ins of a range, the shifts nobody checked into, and the print preview.
#pragma once

#include <QDate>
#include <QList>
#include <QString>

namespace QCoro {
template<typename T>
class Task;
}
struct MissedCheckinRecord;
struct PdfReportRequest;
struct ShiftCheckinRecord;

class AttendanceSource
{
public:
    virtual ~AttendanceSource() = default;

    /// The process-wide source over the shared rota-server service.
    static AttendanceSource &shared();

    virtual QCoro::Task<QList<ShiftCheckinRecord>> checkins(QDate from, QDate to);
    virtual QCoro::Task<QList<MissedCheckinRecord>> missed(QDate from, QDate to);
    /// Lays the report out off the window's thread and opens the print preview.
    virtual QCoro::Task<void> printReport(PdfReportRequest request, QString fileName);
};
