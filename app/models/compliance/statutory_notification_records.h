// Statutory notifications and duty-of-candour records as the rota server sends them. The server keeps every
// notification, works out its deadline and its place on the board; these records only read its answers.
// Every instant is held as a UK wall-clock reading, whatever the machine's time zone.
#pragma once

#include "app/services/core/uk_wall_clock.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <nlohmann/json_fwd.hpp>

#include <optional>

namespace notifications {

/// The display form of a key no table knows: "Not recorded" for an empty key, else the pieces between
/// underscores joined by spaces with the first letter upper-cased (only underscores: unchanged).
QString humanise(const QString &key);

/// Label tables: the exact key's text, else humanise(key).
QString statusLabel(const QString &status);
QString authorityLabel(const QString &authority);
QString submissionChannelLabel(const QString &channel);

/// One row of the built-in list of types the raise dialog offers.
struct NotificationTypeOption
{
    QString key;
    QString authority;
    QString label;
};
const QList<NotificationTypeOption> &notificationTypeOptions();

} // namespace notifications

/// One statutory notification. Throws RecordTypeError for a missing "id" or a present optional text that
/// is not a text.
struct RegulatoryNotification
{
    QString id;
    QString authority = QStringLiteral("other");
    QString notificationType;
    QString label;
    std::optional<UkWallClock> eventAt;
    UkWallClock identifiedAt; ///< 1 January 1970 00:00 when absent or unreadable
    std::optional<UkWallClock> deadlineAt;
    std::optional<QString> deadlineBasis;
    bool dueImmediately = false;
    QString status = QStringLiteral("draft");
    std::optional<UkWallClock> submittedAt;
    std::optional<QString> submissionChannel;
    std::optional<QString> externalReference;
    std::optional<QString> decisionReason;
    std::optional<QDate> retainUntil;
    QString filingNotice;
    std::optional<QString> staffId; ///< the staff member it names, mapped back to the document-store id

    /// A filed notification records what an authority was told: nothing that changes it is offered.
    bool isAppendOnly() const { return status == u"submitted" || status == u"acknowledged"; }

    static RegulatoryNotification fromJson(const nlohmann::ordered_json &json);
    bool operator==(const RegulatoryNotification &) const = default;
};

struct NotificationDueEntry
{
    RegulatoryNotification notification;
    std::optional<qint64> daysRemaining;
    QString bucket = QStringLiteral("later");

    static NotificationDueEntry fromJson(const nlohmann::ordered_json &json);
    bool operator==(const NotificationDueEntry &) const = default;
};

struct NotificationDueBoard
{
    QDate asAt{1970, 1, 1};
    QList<NotificationDueEntry> overdue;
    QList<NotificationDueEntry> dueToday;
    QList<NotificationDueEntry> dueThisWeek;
    QList<NotificationDueEntry> later;
    QString filingNotice;
    QString notCqcAccreditedNotice;
    QString complianceDisclaimer;

    bool isEmpty() const { return overdue.isEmpty() && dueToday.isEmpty() && dueThisWeek.isEmpty() && later.isEmpty(); }

    static NotificationDueBoard fromJson(const nlohmann::ordered_json &json);
    bool operator==(const NotificationDueBoard &) const = default;
};

struct NotificationFormField
{
    QString label;
    std::optional<QString> value;
    QString source;

    static NotificationFormField fromJson(const nlohmann::ordered_json &json);
    bool operator==(const NotificationFormField &) const = default;
};

struct PrefilledNotificationForm
{
    QString formName;
    QString channelGuidance;
    QList<NotificationFormField> fields;
    QString filingNotice;

    /// The form as one text for the clipboard, every line ending in "\n"; sources are left out.
    QString asPlainText() const;

    static PrefilledNotificationForm fromJson(const nlohmann::ordered_json &json);
    bool operator==(const PrefilledNotificationForm &) const = default;
};

struct NotificationSuggestion
{
    QString notificationType;
    QString label;
    QString basis;

    static NotificationSuggestion fromJson(const nlohmann::ordered_json &json);
    bool operator==(const NotificationSuggestion &) const = default;
};

struct NotificationSuggestions
{
    QString noteId;
    std::optional<QString> noteType;
    QList<NotificationSuggestion> suggestedTypes;
    std::optional<QString> filingNotice;
    std::optional<QString> notCqcAccreditedNotice;

    static NotificationSuggestions fromJson(const nlohmann::ordered_json &json);
    bool operator==(const NotificationSuggestions &) const = default;
};

/// The body of a new notification: "notification_type", then "payload" only when a description is set,
/// as {"description": the text}. The raise dialog's payload holds nothing else.
struct RegulatoryNotificationDraft
{
    QString notificationType;
    std::optional<QString> description;

    nlohmann::ordered_json toJson() const;
};

/// One regulation 20 step of a candour record; open while it has no completed time.
struct CandourStep
{
    QString key;
    QString label;
    std::optional<UkWallClock> completedAt;

    static CandourStep fromJson(const nlohmann::ordered_json &json);
    bool operator==(const CandourStep &) const = default;
};

struct DutyOfCandourRecord
{
    QString id;
    std::optional<QString> clientId;
    std::optional<QString> sourceNoteId;
    bool notifiableSafetyIncident = false;
    UkWallClock identifiedAt; ///< 1 January 1970 00:00 when absent or unreadable
    std::optional<QString> relevantPerson;
    std::optional<QString> relevantPersonRelationship;
    std::optional<UkWallClock> notifiedAt;
    std::optional<QString> notificationMethod;
    std::optional<UkWallClock> apologyGivenAt;
    std::optional<UkWallClock> accountProvidedAt;
    bool enquiriesOffered = false;
    std::optional<QString> writtenNotificationDocumentId;
    std::optional<UkWallClock> followUpCompletedAt;
    std::optional<QString> notes;
    std::optional<QDate> retainUntil;
    QList<CandourStep> steps;
    QStringList outstandingSteps;
    bool isComplete = false;
    std::optional<QString> regulation20Basis;
    std::optional<QString> candourNotice;
    std::optional<QString> notCqcAccreditedNotice;

    static DutyOfCandourRecord fromJson(const nlohmann::ordered_json &json);
    bool operator==(const DutyOfCandourRecord &) const = default;
};

/// The body of a new candour record: "notifiable_safety_incident" always, the two texts only when set.
struct DutyOfCandourDraft
{
    bool notifiableSafetyIncident = false;
    std::optional<QString> relevantPerson;
    std::optional<QString> relevantPersonRelationship;

    nlohmann::ordered_json toJson() const;
};

struct DutyOfCandourBoard
{
    QDate asAt{1970, 1, 1};
    QList<DutyOfCandourRecord> records;
    std::optional<QString> regulation20Basis;
    QString candourNotice;
    QString notCqcAccreditedNotice;
    QString complianceDisclaimer;

    static DutyOfCandourBoard fromJson(const nlohmann::ordered_json &json);
    bool operator==(const DutyOfCandourBoard &) const = default;
};
