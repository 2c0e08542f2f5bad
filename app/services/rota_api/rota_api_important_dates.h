// The rota server's important dates: each client's dated events (a day or a range, a type, a description,
// a staffing requirement and the staff nominated), read and written per client under the client's server
// id, and the organisation-wide list over a range of days. Staff ids cross the identity bridge both ways:
// out through brokerStaffId (an unresolved employee stops the call before anything is sent), back through
// firestoreEmployeeId. A server id the bridge cannot translate reaches the date as it came and is sent
// back as it came, so such a date can still be saved.
#pragma once

#include "app/models/important_date_model.h"
#include "app/services/rota_api/rota_api_subsystem.h"

#include <QDate>
#include <QList>
#include <QSet>
#include <QString>

class ServiceUserModel;
namespace QCoro {
template<typename T>
class Task;
}

/// One date of the organisation-wide list: the server site id of its client, and the date.
struct OrgImportantDate
{
    QString siteId;
    ImportantDateModel date;
};

class RotaApiImportantDates final : public RotaApiSubsystem
{
public:
    using RotaApiSubsystem::RotaApiSubsystem;
    static RotaApiImportantDates &instance();

    QCoro::Task<QList<ImportantDateModel>> getImportantDates(QString siteId);
    QCoro::Task<ImportantDateModel> createImportantDate(QString siteId, ImportantDateModel date);
    QCoro::Task<ImportantDateModel> updateImportantDate(QString siteId, ImportantDateModel date);
    QCoro::Task<void> deleteImportantDate(QString siteId, QString dateId);
    /// Every date or range of the organisation touching from..to (inclusive days).
    QCoro::Task<QList<OrgImportantDate>> getOrgImportantDates(QDate from, QDate to);
    /// The clients with their important dates replaced by the organisation's dates over from..to (an
    /// empty list for a client without any); no request for an empty list.
    QCoro::Task<QList<ServiceUserModel>> withBrokerImportantDates(QList<ServiceUserModel> clients, QDate from,
                                                                  QDate to);

    /// The body of a create or change: all six keys, in their order ("end_date" null for a single day).
    Json importantDateBody(const ImportantDateModel &date) const;
    ImportantDateModel importantDateFromJson(const Json &answer);

private:
    /// Server staff ids that came back without a document-store id of their own.
    QSet<QString> m_untranslatedStaffIds;
};
