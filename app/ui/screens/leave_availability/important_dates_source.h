// Where the important dates screens read and write: the important dates of the rota server and the print
// preview; replaceable by tests. Staff, clients and the id bridge come from `OrgDirectory`.
#pragma once

#include "app/base/service_holder.h"

#include <QDate>
#include <QList>
#include <QString>

namespace QCoro {
template<typename T>
class Task;
}
class ImportantDateModel;
struct OrgImportantDate;
struct PdfReportRequest;

class ImportantDatesSource
{
public:
    virtual ~ImportantDatesSource() = default;

    virtual QCoro::Task<QList<ImportantDateModel>> getImportantDates(QString siteId) = 0;
    virtual QCoro::Task<ImportantDateModel> createImportantDate(QString siteId, ImportantDateModel date) = 0;
    virtual QCoro::Task<ImportantDateModel> updateImportantDate(QString siteId, ImportantDateModel date) = 0;
    virtual QCoro::Task<void> deleteImportantDate(QString siteId, QString dateId) = 0;
    virtual QCoro::Task<QList<OrgImportantDate>> getOrgImportantDates(QDate from, QDate to) = 0;

    /// Lays the report out off the window's thread and opens the print preview.
    virtual QCoro::Task<void> printReport(PdfReportRequest request, QString fileName) = 0;

    /// The process-wide source: the shared services unless a test installed another.
    static ImportantDatesSource &instance();
    static ServiceHolder<ImportantDatesSource> &holder();
};
