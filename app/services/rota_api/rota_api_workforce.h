// The rota server's workforce data set (ASC-WDS) exports and visa sponsorship registers. The code lists
// are fetched once per organisation and kept until it signs out (a failed fetch keeps nothing).
// Sponsorship staff ids cross the identity bridge: out through brokerStaffId (an unresolved id stops
// the call before anything is sent), back through firestoreEmployeeId (an unknown id stays).
#pragma once

#include "app/services/rota_api/rota_api_subsystem.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class QObject;
class SponsorshipDraft;
struct AppendixDReport;
struct AscWdsCompleteness;
struct AscWdsExport;
struct AscWdsReference;
struct SalaryEvidenceReport;
struct SponsorEventModel;
struct SponsorSelfCheckReport;
struct SponsorshipModel;
enum class AscWdsExportFile;

class RotaApiWorkforce final : public RotaApiSubsystem
{
public:
    explicit RotaApiWorkforce(RotaApiService *core = nullptr);
    ~RotaApiWorkforce();
    static RotaApiWorkforce &instance();

    // --- workforce data set ---
    QCoro::Task<QList<AscWdsExport>> getAscWdsExports();
    QCoro::Task<AscWdsCompleteness> getAscWdsCompleteness();
    /// The period label goes trimmed, and only when something is left.
    QCoro::Task<AscWdsExport> createAscWdsExport(QString localEstablishmentId, QString periodLabel, QString status);
    QCoro::Task<QByteArray> downloadAscWdsExport(QString exportId, AscWdsExportFile file);
    /// The code lists: the kept copy when there is one, else fetched and kept.
    QCoro::Task<AscWdsReference> ascWdsReference();

    // --- sponsorship (document-store employee ids) ---
    QCoro::Task<QList<SponsorshipModel>> getSponsorships();
    /// What blocks each sponsored worker from a rota day, readable by every office-staff member: models that
    /// carry only the worker, the visa expiry and the sponsorship end.
    QCoro::Task<QList<SponsorshipModel>> getSponsorshipStatuses();
    QCoro::Task<SponsorshipModel> createSponsorship(SponsorshipDraft draft, QString employeeId);
    QCoro::Task<SponsorshipModel> updateSponsorship(SponsorshipDraft draft, QString sponsorshipId);
    QCoro::Task<SalaryEvidenceReport> getSponsorshipSalaryEvidence(QString sponsorshipId);
    QCoro::Task<AppendixDReport> getSponsorshipAppendixD(QString sponsorshipId);
    QCoro::Task<SponsorSelfCheckReport> getSponsorSelfCheck();
    QCoro::Task<QList<SponsorEventModel>> getSponsorEvents();
    QCoro::Task<SponsorEventModel> dismissSponsorEvent(QString eventId, QString reason);
    /// {"sms_reference": reference} when given, else the empty object.
    QCoro::Task<SponsorEventModel> markSponsorEventReported(QString eventId, std::optional<QString> smsReference);

private:
    SponsorshipModel sponsorshipBack(const Json &answer) const;
    SponsorEventModel eventBack(const Json &answer) const;

    std::unique_ptr<AscWdsReference> m_reference; ///< reset when the organisation signs out
    std::unique_ptr<QObject> m_signOutWatch;
};
