// The rota server's answers about travel time and the regulator: the travel-time minimum wage report
// with its rows and the staff without a date of birth, the regulator registration with its locations,
// and the narrative of a report period.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <optional>

/// One timesheet period of one worker checked against the minimum wage with travel counted.
struct TravelTimeNmwRow
{
    QString timesheetPeriodId;
    QString staffId;
    QString staffName;
    bool staffHasDateOfBirth = false;
    QDate periodStart;
    QDate periodEnd;
    qint64 payableMinutes = 0;
    qint64 travelMinutes = 0;
    qint64 totalMinutes = 0;
    std::optional<qint64> grossPayPence;
    std::optional<qint64> nmwRatePencePerHour;
    std::optional<double> averageHourlyRatePence;
    std::optional<qint64> requiredPayPence;
    std::optional<qint64> shortfallPence;
    std::optional<bool> underNmw;

    /// Strict: a required key missing or of the wrong type (12.0 in an integer) throws.
    static TravelTimeNmwRow fromJson(const nlohmann::ordered_json &json);
    bool operator==(const TravelTimeNmwRow &) const = default;
};

/// A worker without a date of birth.
struct MissingDobStaff
{
    QString fullName;

    static MissingDobStaff fromJson(const nlohmann::ordered_json &json);
    bool operator==(const MissingDobStaff &) const = default;
};

struct TravelTimeNmwReport
{
    QDate fromDate;
    QDate toDate;
    QList<TravelTimeNmwRow> rows;
    QList<MissingDobStaff> staffMissingDateOfBirth;
    QString rateBasis;

    /// Strict; "rows" and "staff_missing_date_of_birth" that are not lists read as empty, but an element
    /// that is not an object fails the whole report.
    static TravelTimeNmwReport fromJson(const nlohmann::ordered_json &json);
    /// The rows paid below the minimum wage, in order.
    QList<TravelTimeNmwRow> breaches() const;
};

/// Pence as pounds: "£10.50", "-£2.50"; none gives an em dash.
QString formatPence(std::optional<qint64> pence);

enum class CqcRegistrationStatus { available, notConfigured, stale, unavailable };

struct CqcLocationSummary
{
    std::optional<QString> name;
    std::optional<QString> postalCode;
    std::optional<QString> registrationStatus;
    std::optional<QString> overallRating;
    std::optional<QString> latestReportDate;

    static CqcLocationSummary fromJson(const nlohmann::ordered_json &json);
    bool operator==(const CqcLocationSummary &) const = default;
};

/// The organisation's entry in the care regulator's register, as the server holds it.
struct CqcRegistration
{
    CqcRegistrationStatus status = CqcRegistrationStatus::unavailable;
    std::optional<QString> message;
    std::optional<QString> providerName;
    std::optional<QString> registrationStatus;
    std::optional<QString> registrationDate;
    QList<CqcLocationSummary> locations;
    std::optional<QDateTime> fetchedAt; ///< UTC
    QString cqcSourceNotice;
    QString notCqcAccreditedNotice;
    std::optional<QString> regulatorScopeNotice;

    /// Never fails on "status"; a wrong type elsewhere (or "locations" neither list nor null) throws.
    static CqcRegistration fromJson(const nlohmann::ordered_json &json);
};

struct CqcNarrativeResponse
{
    QString narrative;
    QDateTime generatedAt; ///< local time

    static CqcNarrativeResponse fromJson(const nlohmann::ordered_json &json);
};
