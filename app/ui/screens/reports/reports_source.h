// What the Reports screen reads and hands out beyond the staff, clients and organisation of OrgDirectory:
// the organisation document as it changes, the shift patterns, every client's published rota, the approved
// timesheets, the adjustment breaches, the printer and the CSV share step, behind one seam that tests
// replace with a scripted source.
#pragma once

#include "app/base/service_holder.h"
#include "app/services/core/reports/csv_text.h"
#include "app/services/core/rota/worker_shift_index.h"

#include <QDate>
#include <QList>
#include <QString>

namespace QCoro {
template<typename T>
class Task;
}
class EmployeeModel;
class OrganizationModel;
class QObject;
class ServiceUserModel;
class ShiftPattern;
struct AdjustmentBreach;
struct PdfReportRequest;
struct TimesheetPeriod;
template<typename T>
class LiveValue;

class ReportsSource
{
public:
    virtual ~ReportsSource() = default;

    /// The organisation document, live, a child of `owner`.
    virtual LiveValue<OrganizationModel> *liveOrganization(QObject *owner) = 0;
    /// The server's patterns, or the built-in ones when it has none.
    virtual QCoro::Task<QList<ShiftPattern>> shiftPatterns() = 0;
    /// The published rota of every client over from..to, in one map by slot id.
    virtual QCoro::Task<RotaAssignments> rotaForAllSites(QList<ServiceUserModel> clients, QDate from,
                                                         QList<EmployeeModel> staff, QDate to) = 0;
    /// The approved timesheets sharing a day with from..to.
    virtual QCoro::Task<QList<TimesheetPeriod>> approvedTimesheets(QDate from, QDate to) = 0;
    /// Whether the last list of timesheets was cut short by the server.
    virtual bool timesheetsTruncated() const = 0;
    /// The held breaches detected on the UK days from..to.
    virtual QCoro::Task<QList<AdjustmentBreach>> adjustmentBreaches(QDate from, QDate to) = 0;
    /// Lays the report out off the window's thread and opens the print preview.
    virtual QCoro::Task<void> printReport(PdfReportRequest request, QString fileName) = 0;
    /// Writes the CSV file and shares it; false, touching nothing, for no rows.
    virtual QCoro::Task<bool> exportCsv(QString fileName, CsvRow headings, QList<CsvRow> rows) = 0;

    static ReportsSource &instance();
    static ServiceHolder<ReportsSource> &holder();
};
