// Result records of the staff and client server operations: bulk deletes, phone-app connect
// instructions, link codes, the resolve warnings of clients and the WhatsApp delivery log.
#pragma once

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <utility>

/// What the server did not accept of a client it resolved.
struct ClientResolveWarning
{
    QString siteId;
    QStringList warnings;

    bool operator==(const ClientResolveWarning &) const = default;
};

/// One record of a bulk delete: "deleted", "blocked" (with `error`) or "not_found".
struct BulkDeleteResultItem
{
    QString id;
    std::optional<QString> name;
    QString status;
    std::optional<QString> error;

    bool isDeleted() const { return status == QLatin1String("deleted"); }
    bool isBlocked() const { return status == QLatin1String("blocked"); }
    bool isNotFound() const { return status == QLatin1String("not_found"); }
    /// Gone from the server: the document store may delete the record now.
    bool isGoneFromBroker() const { return isDeleted() || isNotFound(); }

    bool operator==(const BulkDeleteResultItem &) const = default;
};

struct BulkDeleteResult
{
    enum class Kind { Staff, Clients }; ///< staff items read "staff_id"/"full_name", clients "site_id"/"name"

    QList<BulkDeleteResultItem> results;
    qint64 deletedCount = 0;
    qint64 blockedCount = 0;
    qint64 notFoundCount = 0;

    static BulkDeleteResult fromJson(const nlohmann::ordered_json &json, Kind kind);
    QList<BulkDeleteResultItem> goneFromBroker() const;
};

struct ConnectInstructionsResult
{
    QString sentTo;
    QString linkCode;

    static ConnectInstructionsResult fromJson(const nlohmann::ordered_json &json);
};

struct ConnectInstructionsResultItem
{
    QString staffId;
    QString status;
    std::optional<QString> fullName;
    std::optional<QString> error;

    static ConnectInstructionsResultItem fromJson(const nlohmann::ordered_json &json);
    bool operator==(const ConnectInstructionsResultItem &) const = default;
};

struct BulkConnectInstructionsResult
{
    QList<ConnectInstructionsResultItem> results;
    qint64 sentCount = 0;
    qint64 skippedCount = 0;
    qint64 notFoundCount = 0;
    qint64 failedCount = 0;
    qint64 alreadyLinkedCount = 0;

    static BulkConnectInstructionsResult fromJson(const nlohmann::ordered_json &json);
    /// Appends `other`'s items and adds its counts (a sum beyond 64 bits stays at the limit).
    void add(const BulkConnectInstructionsResult &other);
};

/// A phone-app link code and its expiry (local time), if the server gave one.
struct LinkCode
{
    QString code;
    std::optional<QDateTime> expiresAt;

    static LinkCode fromJson(const nlohmann::ordered_json &json);
};

struct WhatsAppDeliveryEntry
{
    QString staffId; ///< server staff id
    QString staffName;
    QString eventType;
    QString outcome;
    std::optional<QString> detail;
    QDateTime createdAt; ///< local time

    static WhatsAppDeliveryEntry fromJson(const nlohmann::ordered_json &json);
};

struct WhatsAppDeliveryLog
{
    qint64 windowDays = 0;
    /// outcome -> count, in the order the server lists them
    QList<std::pair<QString, qint64>> totals;
    QList<WhatsAppDeliveryEntry> entries;

    static WhatsAppDeliveryLog fromJson(const nlohmann::ordered_json &json);

    /// The count of one outcome; 0 when the server did not list it.
    qint64 total(QStringView outcome) const;
    qint64 skippedNoContext() const { return total(u"skipped_no_context"); }
    qint64 notConfigured() const { return total(u"not_configured"); }
    /// Every total but "skipped_no_context" (a sum beyond 64 bits stays at the limit).
    qint64 attempted() const;
    /// Every attempt failed because messaging was never set up.
    bool neverConfigured() const { return attempted() > 0 && attempted() == notConfigured(); }
};
