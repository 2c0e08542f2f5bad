// The rota server's driving licence records: the checks the office made of a worker's licence and the
// office's requests to the driver for a DVLA check code. Read-only values; a wrong check is withdrawn on
// the server and read again.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <optional>

/// Readers throw RecordTypeError naming the key when a required key is missing or null or any value has
/// the wrong JSON type, and RecordFormatError when a date or instant text does not parse. Dates are held
/// as parsed; instants in local time.
struct DrivingLicenceCheck
{
    QString id{};
    QString staffId{}; ///< the server's staff id (not mapped)
    std::optional<QString> staffName{};
    QString checkType{}; ///< "online_check_code", "manual_photocard" or "third_party_service"
    std::optional<QString> checkCode{};
    std::optional<QDate> checkCodeGeneratedOn{};
    QDate checkedOn{};
    QString outcome{}; ///< "verified", "not_verified", "restricted" or "revoked"
    std::optional<QString> licenceNumber{};
    std::optional<QString> entitlementCategories{};
    std::optional<QDate> licenceValidUntil{};
    std::optional<QString> penaltyPoints{}; ///< text on the wire
    std::optional<QString> endorsements{};
    std::optional<QString> notes{};
    QDateTime createdAt{};
    std::optional<QDateTime> withdrawnAt{};
    std::optional<QString> withdrawnReason{};
    std::optional<QString> supersedesId{};
    std::optional<QString> documentId{};
    std::optional<QString> checkedByOfficeStaffId{};
    std::optional<QDate> retainUntil{};
    std::optional<bool> codeExpiredWhenChecked{};

    static DrivingLicenceCheck fromJson(const nlohmann::ordered_json &json);

    bool isWithdrawn() const { return withdrawnAt.has_value(); }
    /// The label of the check type; any other value as it came.
    QString checkTypeLabel() const;
    /// The label of the outcome; any other value as it came.
    QString outcomeLabel() const;
    bool operator==(const DrivingLicenceCheck &) const = default;
};

struct DrivingLicenceCodeRequest
{
    QString id{};
    QString staffId{}; ///< the server's staff id (not mapped)
    std::optional<QString> staffName{};
    QDateTime requestedAt{};
    std::optional<QString> note{};
    QString status{}; ///< only "cancelled" means something here
    std::optional<QString> providedCode{};
    std::optional<QDateTime> providedAt{};
    std::optional<QDate> codeGeneratedOn{};
    std::optional<QDate> codeExpiresOn{};
    std::optional<bool> codeExpired{};
    std::optional<QString> fulfilledByCheckId{};
    /// Whether the server could tell the driver; read leniently (none when absent or not a boolean).
    std::optional<bool> notificationSent{};

    static DrivingLicenceCodeRequest fromJson(const nlohmann::ordered_json &json);

    /// Neither cancelled nor fulfilled by a check.
    bool isOpen() const;
    /// A code came back and the server says, exactly, that it has not lapsed.
    bool hasUsableCode() const;
    bool operator==(const DrivingLicenceCodeRequest &) const = default;
};
