// The organisation's profile as the rota server keeps it (name, sector, currency, leave and pay
// defaults, its own words and the sector profile pack). Not the document store's OrganizationModel.
#pragma once

#include <QDate>
#include <QJsonObject>
#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <optional>

/// One organisation profile read from the server. Equality and the hash leave out the organisation's
/// worker and handover words and the profile pack (the hash also the care regulator), so a change of
/// only those does not count as a change of the profile.
struct OrganisationModel
{
    QString id;
    QString name;
    QString orgCode;
    std::optional<QString> sector;
    QString currency;
    QString holidayUnit;
    QDate leaveYearStart;
    std::optional<double> minBookableLeaveHours;
    bool holidayCarryOver = false;
    std::optional<double> holidayCarryOverCap;
    std::optional<qint64> defaultHourlyRatePence;
    std::optional<double> defaultOvertimeThresholdHours;
    std::optional<double> defaultOvertimeMultiplier;
    std::optional<qint64> defaultOvertimeRatePence;
    bool swapsRequireAdminApproval = false;
    std::optional<QString> cqcProviderId;
    QString childEntityLabel = QStringLiteral("Clients");
    QString childEntityLabelSingular = QStringLiteral("Client");
    std::optional<QString> workerLabel;
    std::optional<QString> workerLabelPlural;
    std::optional<QString> handoverLabel;
    std::optional<QJsonObject> profilePack;
    std::optional<QString> careRegulator;

    /// Throws RecordTypeError naming the key when a required key is missing or a value has the wrong
    /// type, RecordFormatError when "leave_year_start" is not an ISO 8601 date.
    static OrganisationModel fromJson(const nlohmann::ordered_json &json);

    bool operator==(const OrganisationModel &other) const;
    bool operator!=(const OrganisationModel &other) const { return !(*this == other); }
};

size_t qHash(const OrganisationModel &organisation, size_t seed = 0) noexcept;
