// Where the sites screen reads and writes: the sites of the rota-server client and the organisation
// document for the printed header, replaceable by tests.
#pragma once

#include "app/base/service_holder.h"

#include <QList>
#include <QString>

#include <optional>

class OrganizationModel;
class SiteModel;
struct PdfReportRequest;
struct SiteChange;
namespace QCoro {
template<typename T>
class Task;
}

class SitesSource
{
public:
    virtual ~SitesSource() = default;

    virtual QCoro::Task<QList<SiteModel>> getSites() = 0;
    virtual QCoro::Task<SiteModel> createSite(QString name, QString address, QString timeZone, double latitude,
                                              double longitude, std::optional<int> radius,
                                              std::optional<QString> sector) = 0;
    virtual QCoro::Task<SiteModel> updateSite(QString siteId, SiteChange change) = 0;
    virtual QCoro::Task<void> deleteSite(QString siteId) = 0;
    /// Lays the report out off the window's thread and opens the print preview.
    virtual QCoro::Task<void> printReport(PdfReportRequest request, QString fileName) = 0;

    static SitesSource &instance();
    static ServiceHolder<SitesSource> &holder();
};
