// The organisation settings records of the rota server: the profile change, the optional features, the
// compliance thresholds with their partial change, the travel-time settings and the travel minutes
// between two sites.
#pragma once

#include <QDate>
#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <utility>
#include <vector>

/// The body of a profile change. `careRegulator` tells "not given" (outer none: key left out) from a
/// clearing null (inner none).
struct OrganisationProfileUpdate
{
    QString name;
    std::optional<QString> sector;
    std::optional<bool> sectorChangeConfirmed;
    std::optional<bool> holidayUnitChangeAcknowledged;
    std::optional<std::optional<QString>> careRegulator;
    QString currency = QStringLiteral("GBP");
    QString holidayUnit = QStringLiteral("days");
    QDate leaveYearStart;
    std::optional<double> minBookableLeaveHours;
    bool holidayCarryOver = false;
    std::optional<double> holidayCarryOverCap;
    std::optional<qint64> defaultHourlyRatePence;
    std::optional<double> defaultOvertimeThresholdHours;
    std::optional<double> defaultOvertimeMultiplier;
    std::optional<qint64> defaultOvertimeRatePence;
    std::optional<QString> cqcProviderId;
    std::optional<QString> contactEmail;
    std::optional<QString> contactPhone;
    std::optional<QString> address;
    std::optional<QString> logoUrl;
    std::optional<bool> swapsRequireAdminApproval;

    nlohmann::ordered_json toJson() const;
};

/// The organisation's optional features: fifteen switches and minute values.
struct OrgFeatureToggles
{
    bool checkinEnabled = true;
    bool checkinEnforceGeofence = false;
    bool geofenceCheckinEnabled = false;
    bool timesheetsEnabled = false;
    bool payRecordsEnabled = false;
    bool dualHolidayPayEnabled = false;
    bool aiNotesSummaryEnabled = false;
    bool checkinToleranceEnabled = false;
    qint64 checkinEarlyToleranceMinutes = 0;
    qint64 checkinLateToleranceMinutes = 0;
    bool handoverEnabled = false;
    bool notesWindowEnforced = true;
    bool credentialExpiryBlocksRota = false;
    bool noShowAlertsEnabled = false;
    qint64 noShowThresholdMinutes = 30;

    /// Throws RecordTypeError naming the key when a required key is missing or null, or any value has
    /// the wrong type (the two tolerances must be JSON integers).
    static OrgFeatureToggles fromJson(const nlohmann::ordered_json &json);
    /// All fifteen keys in their order.
    nlohmann::ordered_json toJson() const;

    bool operator==(const OrgFeatureToggles &) const = default;
};

/// The organisation's compliance thresholds as the server answers them.
struct ComplianceSettings
{
    static const QString &defaultDisclaimer();

    QString organisationId;
    qint64 noticeThresholdHours = 0;
    std::optional<qint64> noticeAmberThresholdHours; ///< none: the amber warning is off
    qint64 ghReferencePeriodWeeks = 0;
    double ghLowHoursThreshold = 0;
    qint64 wtrReferencePeriodWeeks = 0;
    QString defaultsBasis;
    QString disclaimer;

    /// Throws RecordTypeError when a required key is missing or any key has the wrong type.
    static ComplianceSettings fromJson(const nlohmann::ordered_json &json);

    bool operator==(const ComplianceSettings &) const = default;
};

/// A change of the thresholds holding only the keys that changed, in the order they were first set.
class ComplianceSettingsPatch
{
public:
    ComplianceSettingsPatch() = default;

    void setNoticeThresholdHours(qint64 hours);
    void setAmberThresholdHours(std::optional<qint64> hours);
    void setGhReferencePeriodWeeks(qint64 weeks);
    void setGhLowHoursThreshold(double hours);
    void setWtrReferencePeriodWeeks(qint64 weeks);

    /// The keys whose new value differs from `current`, in the order notice, amber, guaranteed-hours
    /// weeks, low hours, working-time weeks.
    static ComplianceSettingsPatch diff(const ComplianceSettings &current, qint64 noticeHours,
                                        std::optional<qint64> amberHours, qint64 ghWeeks, double lowHours,
                                        qint64 wtrWeeks);

    bool isEmpty() const { return m_entries.empty(); }
    /// The keys in their order: the low-hours level as a real, the others as whole numbers or null.
    nlohmann::ordered_json toJson() const;

private:
    void put(const char *key, std::optional<double> value);

    std::vector<std::pair<const char *, std::optional<double>>> m_entries;
};

struct TravelTimeSettings
{
    bool travelTimeNmwCheckEnabled = false;
    std::optional<qint64> defaultTravelTimeMinutes;

    /// Throws RecordTypeError when the flag is missing or a value has the wrong type ("disclaimer" must
    /// be a text or null; it is not kept).
    static TravelTimeSettings fromJson(const nlohmann::ordered_json &json);

    bool operator==(const TravelTimeSettings &) const = default;
};

/// The travel minutes between two sites of the organisation.
struct SiteTravelTime
{
    QString id;
    QString siteAId;
    QString siteBId;
    qint64 travelMinutes = 0;

    static SiteTravelTime fromJson(const nlohmann::ordered_json &json);

    bool operator==(const SiteTravelTime &) const = default;
};
