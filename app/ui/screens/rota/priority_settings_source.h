// Where the priority settings screen reads and writes: the stored rule configs and the organisation in
// the document store, the feature toggles on the rota server and the report printer, behind one seam
// that tests replace with a scripted source.
#pragma once

#include "app/base/service_holder.h"

#include <QList>
#include <QString>

namespace QCoro {
template<typename T>
class Task;
}
class OrganizationModel;
class PriorityConfig;
struct OrgFeatureToggles;
struct PdfReportRequest;

class PrioritySettingsSource
{
public:
    virtual ~PrioritySettingsSource() = default;

    virtual QCoro::Task<QList<PriorityConfig>> fetchPriorityConfigs() = 0;
    /// Stores each config with its place in the list as "level".
    virtual QCoro::Task<void> saveRuleOrder(QList<PriorityConfig> configs) = 0;
    virtual QCoro::Task<OrgFeatureToggles> getOrgFeatureToggles() = 0;
    virtual QCoro::Task<OrgFeatureToggles> updateOrgFeatureToggles(OrgFeatureToggles toggles) = 0;
    /// Lays the report out off the window's thread and opens the print preview.
    virtual QCoro::Task<void> printReport(PdfReportRequest request, QString fileName) = 0;

    static PrioritySettingsSource &instance();
    static ServiceHolder<PrioritySettingsSource> &holder();
};
