// The rota server's document vault: the documents of an owner (a staff file, a right-to-work check),
// uploading a file with its document type and retention rule, disposal once a retention period has run,
// erasure on request, legal holds on one document or the whole organisation, the retention schedule and
// the log of destroyed care records. Owner types and ids go as the caller gives them (server ids).
#pragma once

#include "app/services/rota_api/rota_api_subsystem.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

struct CareRecordDisposalReport;
struct DocumentModel;
struct RetentionSchedule;
namespace QCoro {
template<typename T>
class Task;
}

/// Whether the organisation's documents are under legal hold, and why.
struct OrgLegalHold
{
    bool legalHold = false;
    std::optional<QString> reason;

    bool operator==(const OrgLegalHold &) const = default;
};

class RotaApiDocuments final : public RotaApiSubsystem
{
public:
    using RotaApiSubsystem::RotaApiSubsystem;
    static RotaApiDocuments &instance();

    /// The reason every disposal carries.
    static constexpr const char *disposalReason = "Retention period expired";

    /// Every document of the organisation, or an owner's when given.
    QCoro::Task<QList<DocumentModel>> getDocuments(std::optional<QString> ownerType = std::nullopt,
                                                   std::optional<QString> ownerId = std::nullopt);
    /// A malformed content type fails before anything is sent.
    QCoro::Task<DocumentModel> uploadDocument(QString docType, QByteArray bytes, QString fileName, QString contentType,
                                              QString ownerId, QString ownerType, QString retentionRule);
    QCoro::Task<void> disposeDocument(QString documentId);
    QCoro::Task<void> eraseDocument(QString documentId, QString reason);
    /// Placing a hold sends a reason; lifting one sends "reason": null.
    QCoro::Task<DocumentModel> setDocumentLegalHold(QString documentId, bool on, std::optional<QString> reason);
    QCoro::Task<OrgLegalHold> getOrgLegalHold();
    QCoro::Task<OrgLegalHold> setOrgLegalHold(bool on, std::optional<QString> reason);
    QCoro::Task<RetentionSchedule> getRetentionSchedule();
    QCoro::Task<CareRecordDisposalReport> getCareRecordDisposals();
};

/// The pair read from a hold answer: "legal_hold" false when absent or null; a "legal_hold" that is not
/// true/false or a "reason" that is not a text throws RecordTypeError.
OrgLegalHold readOrgLegalHold(const nlohmann::ordered_json &answer);
