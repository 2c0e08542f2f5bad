// The evidence the rota server assembles for a period: the inspection evidence pack (register rows,
// assessments, travel-time rows, statutory notifications and candour records) and the regulator-aligned
// inspection report with its four sections. Read-only values built by their fromJson.
//
// Readers throw RecordTypeError naming the key for a required key that is missing or of another kind, a
// list element that is not an object, or a map entry that is not a number; RecordFormatError for a
// required date-time that does not parse. UK wall-clock times never fail: an unreadable one is absent.
#pragma once

#include "app/models/compliance/evidence_register_records.h"
#include "app/models/compliance/compliance_evidence.h"
#include "app/services/core/uk_wall_clock.h"

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <optional>

using CountList = QList<QPair<QString, qint64>>; ///< counts by key, in the server's order

struct InspectionNotificationRow
{
    QString id;
    QString notificationType;
    QString status;
    UkWallClock identifiedAt; ///< 1970-01-01 00:00 when missing or unreadable
    std::optional<QString> authority;
    std::optional<UkWallClock> eventAt;
    std::optional<UkWallClock> deadlineAt;
    std::optional<UkWallClock> submittedAt;
    std::optional<QString> reference;
    std::optional<QString> decisionReason;

    static InspectionNotificationRow fromJson(const nlohmann::ordered_json &json);
    bool operator==(const InspectionNotificationRow &) const = default;
};

struct InspectionCandourRow
{
    QString id;
    bool notifiableSafetyIncident = false; ///< only a JSON true is true
    std::optional<QString> relevantPerson;
    std::optional<QString> relevantPersonRelationship;
    std::optional<QString> notificationMethod;
    std::optional<UkWallClock> notifiedAt;
    std::optional<UkWallClock> apologyGivenAt;
    std::optional<UkWallClock> accountProvidedAt;
    std::optional<UkWallClock> followUpCompletedAt;
    std::optional<UkWallClock> createdAt;

    static InspectionCandourRow fromJson(const nlohmann::ordered_json &json);
    bool operator==(const InspectionCandourRow &) const = default;
};

struct InspectionPack
{
    QDateTime fromDate;
    QDateTime toDate;
    QList<OfferLedgerEntry> offerLedger;
    QList<CancellationRegisterEntry> cancellationRegister;
    QList<GuaranteedHoursAssessment> guaranteedHoursAssessments;
    QString disclaimer;
    QList<TravelTimeNmwRow> travelTimeNmw;
    std::optional<QString> travelTimeNmwRateBasis;
    QList<InspectionNotificationRow> regulatoryNotifications;
    QList<InspectionCandourRow> dutyOfCandourRecords;

    static InspectionPack fromJson(const nlohmann::ordered_json &json);
    /// All six lists are empty (the rate basis and the disclaimer do not count).
    bool isEmpty() const;
};

struct CqcComplianceRecordStatusRow
{
    QString id;
    QString staffId; ///< server staff id
    std::optional<QString> staffName;
    QString type;
    QString name;
    std::optional<QDateTime> expiryDate;
    QString status;

    static CqcComplianceRecordStatusRow fromJson(const nlohmann::ordered_json &json);
    bool operator==(const CqcComplianceRecordStatusRow &) const = default;
};

struct CqcComplianceRecordsSection
{
    QDateTime asOf;
    QList<CqcComplianceRecordStatusRow> records;
    CountList countsByStatus;
    CountList countsByType;

    static CqcComplianceRecordsSection fromJson(const nlohmann::ordered_json &json);
};

struct CqcStaffingCoverageSection
{
    QString regulation;
    qint64 totalShiftOffers = 0;
    qint64 timesheetPeriodsCount = 0;
    std::optional<double> scheduledHours;
    std::optional<double> payableHours;
    qint64 entriesNeedingAttention = 0;
    std::optional<double> coverageRate;

    static CqcStaffingCoverageSection fromJson(const nlohmann::ordered_json &json);
};

struct CqcNoticeAndCancellationSection
{
    QString regulation;
    qint64 totalShiftOffers = 0;
    qint64 metNoticeThresholdCount = 0;
    qint64 noticeBreachCount = 0;
    std::optional<double> noticeComplianceRate;
    CountList cancellationCounts;
    qint64 totalCancellations = 0;

    static CqcNoticeAndCancellationSection fromJson(const nlohmann::ordered_json &json);
};

struct CqcHandoverNotesSection
{
    QString regulation;
    CountList countsByType;
    qint64 total = 0;

    static CqcHandoverNotesSection fromJson(const nlohmann::ordered_json &json);
};

struct CqcInspectionReport
{
    QString organisationId;
    QDateTime fromDate;
    QDateTime toDate;
    QDateTime generatedAt;
    QString notCqcAccreditedNotice;
    QString disclaimer;
    CqcComplianceRecordsSection complianceRecords;
    CqcStaffingCoverageSection staffingCoverage;
    CqcNoticeAndCancellationSection noticeAndCancellations;
    CqcHandoverNotesSection handoverNotes;

    static CqcInspectionReport fromJson(const nlohmann::ordered_json &json);
    /// The notice a report carries when the server sends none.
    static const QString &defaultNotCqcAccreditedNotice();
};
