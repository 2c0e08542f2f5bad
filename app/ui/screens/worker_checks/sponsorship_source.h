// What the sponsorship register asks of the rota server and the printer, behind an interface a test can
// script: the sponsorships and their two reports, the reportable events, the self-check, the writes, and
// the printed register. Staff and the id bridge come from OrgDirectory, not from here.
#pragma once

#include <QList>
#include <QString>

#include <exception>
#include <optional>

namespace QCoro {
template<typename T>
class Task;
}
class SponsorshipDraft;
struct AppendixDReport;
struct PdfReportRequest;
struct SalaryEvidenceReport;
struct SponsorEventModel;
struct SponsorSelfCheckReport;
struct SponsorshipModel;

class SponsorshipSource
{
public:
    virtual ~SponsorshipSource() = default;

    /// The process-wide source over the shared rota-server service and the report printer.
    static SponsorshipSource &shared();

    virtual QCoro::Task<QList<SponsorshipModel>> sponsorships();
    virtual QCoro::Task<QList<SponsorEventModel>> events();
    /// `employeeId` is the document-store id; it crosses the id bridge before anything is sent.
    virtual QCoro::Task<void> createSponsorship(SponsorshipDraft draft, QString employeeId);
    virtual QCoro::Task<void> updateSponsorship(SponsorshipDraft draft, QString sponsorshipId);
    virtual QCoro::Task<AppendixDReport> appendixD(QString sponsorshipId);
    virtual QCoro::Task<SalaryEvidenceReport> salaryEvidence(QString sponsorshipId);
    virtual QCoro::Task<SponsorSelfCheckReport> selfCheck();
    virtual QCoro::Task<void> markReported(QString eventId, std::optional<QString> smsReference);
    virtual QCoro::Task<void> dismiss(QString eventId, QString reason);
    virtual QCoro::Task<void> printReport(PdfReportRequest request, QString fileName);
};
