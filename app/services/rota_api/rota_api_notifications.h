// The rota server's statutory notifications and duty-of-candour records. Nothing is filed with any
// authority from here: the server records what a person says they filed. Notifications come back with a
// non-null "staff_id" mapped to the document-store id (an unknown id stays); candour records carry none.
#pragma once

#include "app/services/rota_api/rota_api_subsystem.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

struct DutyOfCandourBoard;
struct DutyOfCandourDraft;
struct DutyOfCandourRecord;
struct NotificationDueBoard;
struct NotificationSuggestions;
struct PrefilledNotificationForm;
struct RegulatoryNotification;
struct RegulatoryNotificationDraft;

/// The steps of a candour record to record in one update; only those given are sent.
struct CandourStepUpdate
{
    std::optional<QDateTime> notifiedAt{};
    std::optional<QDateTime> apologyGivenAt{};
    std::optional<QDateTime> accountProvidedAt{};
    std::optional<QDateTime> followUpCompletedAt{};
    std::optional<bool> enquiriesOffered{};
};

class RotaApiNotifications final : public RotaApiSubsystem
{
public:
    using RotaApiSubsystem::RotaApiSubsystem;
    static RotaApiNotifications &instance();

    // --- statutory notifications ---
    QCoro::Task<QList<RegulatoryNotification>> getRegulatoryNotifications();
    QCoro::Task<NotificationDueBoard> getNotificationDueBoard();
    QCoro::Task<PrefilledNotificationForm> getNotificationForm(QString notificationId);
    /// The reference goes trimmed in the query, and only when something is left.
    QCoro::Task<RegulatoryNotification> recordNotificationAcknowledgement(QString externalReference,
                                                                          QString notificationId);
    QCoro::Task<RegulatoryNotification> markNotificationNotReportable(QString decisionReason, QString notificationId);
    /// Records that a person filed it; the reference goes trimmed, and only when something is left.
    QCoro::Task<RegulatoryNotification> recordNotificationSubmission(QString externalReference, QString notificationId,
                                                                     QString submissionChannel, QDateTime submittedAt);
    /// Marks the notification due.
    QCoro::Task<RegulatoryNotification> updateRegulatoryNotification(QString notificationId);
    QCoro::Task<RegulatoryNotification> createRegulatoryNotification(RegulatoryNotificationDraft draft);
    QCoro::Task<RegulatoryNotification> createNotificationFromNote(QString noteId, RegulatoryNotificationDraft draft);
    QCoro::Task<NotificationSuggestions> getNotificationSuggestionsForNote(QString noteId);

    // --- duty of candour ---
    QCoro::Task<QList<DutyOfCandourRecord>> getDutyOfCandourRecords();
    QCoro::Task<DutyOfCandourBoard> getOutstandingDutyOfCandour();
    QCoro::Task<DutyOfCandourRecord> createDutyOfCandourRecord(DutyOfCandourDraft draft);
    QCoro::Task<DutyOfCandourRecord> updateDutyOfCandourRecord(QString recordId, CandourStepUpdate steps);

private:
    RegulatoryNotification notificationBack(const Json &answer) const;
};
