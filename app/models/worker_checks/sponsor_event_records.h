// The rota server's reportable sponsor events and its sponsor self-check: read-only values, read with
// the sponsorship readers (dates keep their calendar date, the disclaimer falls back to the built-in one).
#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <nlohmann/json_fwd.hpp>

#include <optional>

/// One reportable event of a sponsored worker. Readers throw RecordTypeError naming the key on a missing
/// required key or a value of the wrong type, and when "detected_on" or "report_due_by" is unreadable.
struct SponsorEventModel
{
    QString id{};
    QString organisationId{};
    QString sponsorshipId{};
    std::optional<QString> staffId{}; ///< the document-store employee id once the server client has mapped it
    std::optional<QString> staffName{};
    QString eventType{};
    QDate detectedOn{};
    std::optional<QDate> eventWindowStart{};
    std::optional<QDate> eventWindowEnd{};
    QDate reportDueBy{};
    std::optional<qint64> workingDaysRemaining{};
    QString status{}; ///< "detected", "reported" or "dismissed"
    std::optional<QDate> reportedOn{};
    std::optional<QString> smsReference{};
    std::optional<QString> dismissedReason{};
    QString summary{};
    QString evidenceJson = QStringLiteral("{}"); ///< the facts the detection rests on, as JSON object text
    QString disclaimer{};

    static SponsorEventModel fromJson(const nlohmann::ordered_json &json);

    SponsorEventModel withStaffId(const std::optional<QString> &newStaffId) const;
    bool operator==(const SponsorEventModel &) const = default;
};

/// The label of an event type; any other value unchanged.
QString sponsorEventTypeLabel(const QString &eventType);

/// One checked sponsorship of the self-check.
struct SponsorSelfCheckWorker
{
    QString sponsorshipId{};
    QString staffId{};
    std::optional<QString> staffName{};
    QString cosNumber{};
    std::optional<QDate> visaExpiresOn{};
    QStringList appendixDMissing{};
    qint64 openEvents = 0;
    qint64 overdueEvents = 0;

    static SponsorSelfCheckWorker fromJson(const nlohmann::ordered_json &json);
    bool operator==(const SponsorSelfCheckWorker &) const = default;
};

/// The organisation's own check of its sponsored workers' files; not an audit.
struct SponsorSelfCheckReport
{
    QDate asOf{};
    std::optional<QList<SponsorSelfCheckWorker>> workers{}; ///< none when the answer had no list
    qint64 sponsorshipsChecked = 0;
    qint64 workersWithGaps = 0;
    QString disclaimer{};

    static SponsorSelfCheckReport fromJson(const nlohmann::ordered_json &json);

    SponsorSelfCheckReport withWorkers(QList<SponsorSelfCheckWorker> rows) const;
    bool operator==(const SponsorSelfCheckReport &) const = default;
};
