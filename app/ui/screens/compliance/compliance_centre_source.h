// Where the compliance centre reads: the server's dashboard, working-time reports, feature toggles,
// travel-time report, organisation profile (which also refreshes the held profile pack), the records the
// completeness measure reads, the extended-liability summary and the Schedule 3 status. Staff and the id
// bridge come from the organisation directory. Replaceable by tests.
#pragma once

#include "app/base/service_holder.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

namespace QCoro {
template<typename T>
class Task;
}
class ComplianceRecordModel;
struct ComplianceDashboard;
struct DocumentModel;
struct CqcInspectionReport;
struct CqcNarrativeResponse;
struct ExtendedLiabilitySummary;
struct FairWorkAgencyPack;
struct InspectionPack;
struct OrgFeatureToggles;
struct OrganisationModel;
struct RightToWorkCheckModel;
struct Schedule3Status;
struct TravelTimeNmwReport;
struct Wtr48hReport;
struct WtrOptOutEntry;

class ComplianceCentreSource
{
public:
    virtual ~ComplianceCentreSource() = default;

    virtual QCoro::Task<ComplianceDashboard> dashboard() = 0;
    virtual QCoro::Task<Wtr48hReport> wtr48hReport() = 0;
    virtual QCoro::Task<QList<WtrOptOutEntry>> optOutRegister() = 0;
    virtual QCoro::Task<OrgFeatureToggles> featureToggles() = 0;
    virtual QCoro::Task<TravelTimeNmwReport> travelTimeReport(QDate from, QDate to) = 0;
    virtual QCoro::Task<OrganisationModel> organisation() = 0;
    virtual QCoro::Task<QList<ComplianceRecordModel>> complianceRecords() = 0;
    /// The current checks only, staff ids as document-store ids.
    virtual QCoro::Task<QList<RightToWorkCheckModel>> currentRightToWorkChecks() = 0;
    virtual QCoro::Task<QList<DocumentModel>> documents() = 0;
    virtual QCoro::Task<ExtendedLiabilitySummary> extendedLiabilitySummary() = 0;
    virtual QCoro::Task<Schedule3Status> schedule3Status() = 0;

    // --- evidence on request ---
    virtual QCoro::Task<InspectionPack> inspectionPack(QDate from, QDate to) = 0;
    /// Leave, right-to-work and opt-out rows carry document-store ids where the bridge knows them.
    virtual QCoro::Task<FairWorkAgencyPack> fairWorkAgencyPack(QDate from, QDate to) = 0;
    virtual QCoro::Task<CqcInspectionReport> cqcInspectionReport(QDate from, QDate to) = 0;
    virtual QCoro::Task<CqcNarrativeResponse> cqcNarrative(QDate from, QDate to) = 0;
    /// `employeeId` is a document-store id; the server's answer is not needed.
    virtual QCoro::Task<void> setWtrOptOut(QString employeeId, bool optedOut, std::optional<QDate> signedDate,
                                           std::optional<QDate> endDate) = 0;

    static ComplianceCentreSource &instance();
    static ServiceHolder<ComplianceCentreSource> &holder();
};
