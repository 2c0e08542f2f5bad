// Where the important dates screens read and write: the clients and staff of the document store, the
// identity bridge and the important dates of the rota server, and the print preview; replaceable by tests.
#pragma once

#include "app/base/service_holder.h"

#include <QDate>
#include <QList>
#include <QString>

namespace QCoro {
template<typename T>
class Task;
}
template<typename T>
class LiveValue;
class EmployeeModel;
class ImportantDateModel;
class OrganizationModel;
class QObject;
class ServiceUserModel;
struct OrgImportantDate;
struct PdfReportRequest;

class ImportantDatesSource
{
public:
    virtual ~ImportantDatesSource() = default;

    /// Every client, live; a child of `owner`. Throws when no organisation is signed in.
    virtual LiveValue<QList<ServiceUserModel>> *liveClients(QObject *owner) = 0;
    /// Every staff member, live (the staff picker's list); a child of `owner`.
    virtual LiveValue<QList<EmployeeModel>> *liveEmployees(QObject *owner) = 0;

    /// The server id of a resolved client; throws when it was never resolved.
    virtual QString brokerClientId(const QString &clientId) = 0;
    /// The document-store id of a server site id; the site id itself when unknown.
    virtual QString firestoreClientId(const QString &siteId) = 0;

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
