// The rota server's compliance registers and reports, and its data-protection documents. The server
// computes every figure; this class fetches them and hands the records on. Only the Fair Work Agency pack
// maps staff ids back (its annual-leave, right-to-work and opt-out rows); the opt-out register and the
// answer of setting an opt-out keep the server's staff ids, which the compliance centre maps itself.
#pragma once

#include "app/services/rota_api/rota_api_subsystem.h"

#include <QDate>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

struct ComplianceDashboard;
struct CqcInspectionReport;
struct DpiaFacts;
struct FairWorkAgencyPack;
struct InspectionPack;
struct PolicyDocument;
struct PolicyDraft;
struct Schedule3Status;
struct Wtr48hReport;
struct WtrOptOutEntry;

class RotaApiCompliance final : public RotaApiSubsystem
{
public:
    using RotaApiSubsystem::RotaApiSubsystem;
    static RotaApiCompliance &instance();

    // --- registers and reports ---
    QCoro::Task<ComplianceDashboard> getComplianceDashboard();
    QCoro::Task<Schedule3Status> getSchedule3Status();
    QCoro::Task<CqcInspectionReport> getCqcInspectionReport(QDate from, QDate to);
    QCoro::Task<InspectionPack> getInspectionPack(QDate from, QDate to);
    QCoro::Task<FairWorkAgencyPack> getFairWorkAgencyPack(QDate from, QDate to);

    // --- working time ---
    QCoro::Task<Wtr48hReport> getWtr48hReport();
    QCoro::Task<QList<WtrOptOutEntry>> getWtrOptOutRegister();
    /// `employeeId` is the document-store id (an unresolved one stops before any request); the dates go
    /// only when given.
    QCoro::Task<WtrOptOutEntry> setWtrOptOut(QString employeeId, bool optedOut, std::optional<QDate> signedDate = {},
                                             std::optional<QDate> endDate = {});

    // --- data protection (admins) ---
    QCoro::Task<PolicyDraft> getPolicyDraft();
    QCoro::Task<QList<PolicyDocument>> getPolicyHistory();
    /// The role goes trimmed, or null when nothing is left; the name and the text go unchanged.
    QCoro::Task<PolicyDocument> adoptPolicyDocument(QString adoptedByName, QString adoptedByRole, QString content);
    QCoro::Task<DpiaFacts> getDpiaFacts();

private:
    FairWorkAgencyPack bridgedPack(FairWorkAgencyPack pack) const;
};
