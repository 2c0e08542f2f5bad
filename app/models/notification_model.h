// An in-app notification written by the organisation's cloud side (read only here).
#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

class DocMap;

enum class NotificationType {
    holidayRequest,
    sickRequest,
    availabilitySubmitted,
    swapRequest,
    profileEditRequest,
    handoverNoteFollowUpDue,
    periodicEntryOverdue,
    taskOverdue,
    credentialExpiryDue,
    rightToWorkFollowUpDue,
    shiftNoShow,
    other,
};

/// The wire value ("holiday_request", ...); none for `other`.
std::optional<QString> notificationTypeWire(NotificationType type);
/// Exact, case-sensitive; any other text or none is `other`.
NotificationType notificationTypeFromWire(const std::optional<QString> &wire);

class NotificationModel
{
public:
    QString id;
    NotificationType type = NotificationType::other;
    QString title;
    QString body;
    bool read = false;
    QDateTime createdAt; ///< local; the time of reading when the document has none
    std::optional<QString> employeeId;
    std::optional<QString> relatedRequestId; ///< the leave or other request the notice is about

    /// Throws RecordTypeError when a present value has the wrong kind ("relatedRequestId" must be text).
    static NotificationModel fromMap(const DocMap &data, const QString &id);
    static NotificationModel fromSnapshot(const DocMap &data, const QString &path);
};
