// The evidence registers the rota server keeps, as the application receives them: guaranteed-hours
// assessments and the offers recorded after them, the register of cancelled, shortened and moved shifts,
// the ledger of shift offers with the notice each gave, and the notice summary of a period. Read-only:
// nothing here is sent back.
//
// Every reader throws RecordTypeError naming the key for a required key that is missing, null or of
// another kind (and for an optional key of another kind), RecordFormatError for a time text that does
// not parse; one bad row fails the whole report. Instants are held in the machine's local time, dates
// as the calendar day sent.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <optional>

/// The disclaimer every register carries when the server sends none (or null).
const QString &evidenceRegisterDefaultDisclaimer();

struct GuaranteedHoursAssessment
{
    QString id;
    QString staffId; ///< server staff id
    QDate periodStart;
    QDate periodEnd;
    qint64 referenceWeeks = 0;
    double avgWeeklyHours = 0;
    std::optional<double> contractedHours;
    double lowHoursThreshold = 0;
    bool qualifies = false;
    QString rationale;
    QDateTime assessedAt;
    std::optional<double> suggestedWeeklyHours;

    static GuaranteedHoursAssessment fromJson(const nlohmann::ordered_json &json);
    bool operator==(const GuaranteedHoursAssessment &) const = default;
};

/// Every recorded assessment, not limited to a period.
struct GuaranteedHoursReport
{
    QList<GuaranteedHoursAssessment> rows;
    QString disclaimer;

    static GuaranteedHoursReport fromJson(const nlohmann::ordered_json &json);
};

/// One event of a guaranteed-hours offer's append-only history.
struct GuaranteedHoursOffer
{
    QString id;
    QString staffId;
    std::optional<QString> staffName;
    std::optional<QString> assessmentId;
    QString event; ///< "offered", "accepted", "declined", "withdrawn", "expired", or as sent
    std::optional<double> offeredWeeklyHours;
    std::optional<QDateTime> effectiveOn;
    std::optional<QString> recordedByOfficeStaffId;
    std::optional<QString> recordedByName;
    QDateTime recordedAt;
    std::optional<QString> note;

    static GuaranteedHoursOffer fromJson(const nlohmann::ordered_json &json);
    bool operator==(const GuaranteedHoursOffer &) const = default;
};

/// One cancellation, curtailment or move of a shift that had been offered.
struct CancellationRegisterEntry
{
    QString id;
    QString shiftId;
    QString staffId;
    QString kind; ///< "cancelled", "curtailed", "moved", or as sent
    double noticeHours = 0;
    qint64 originalMinutes = 0;
    std::optional<qint64> revisedMinutes;
    std::optional<QString> reason;
    QDateTime recordedAt;

    static CancellationRegisterEntry fromJson(const nlohmann::ordered_json &json);
    bool operator==(const CancellationRegisterEntry &) const = default;
};

struct CancellationRegisterReport
{
    QList<CancellationRegisterEntry> rows;
    QDate fromDate;
    QDate toDate;
    QString disclaimer;

    static CancellationRegisterReport fromJson(const nlohmann::ordered_json &json);
};

/// One shift offer as recorded for a staff member, with the notice it gave.
struct OfferLedgerEntry
{
    QString id;
    QString shiftId;
    QString staffId;
    QString outcome;
    double noticeHours = 0;
    bool metThreshold = false;
    QString channel;
    QString payloadHash;
    QDateTime recordedAt;

    static OfferLedgerEntry fromJson(const nlohmann::ordered_json &json);
    bool operator==(const OfferLedgerEntry &) const = default;
};

struct OfferLedgerReport
{
    QList<OfferLedgerEntry> rows;
    QDate fromDate;
    QDate toDate;
    QString disclaimer;

    static OfferLedgerReport fromJson(const nlohmann::ordered_json &json);
};

/// The notice figures of the shift offers of one period.
struct NoticeSummary
{
    qint64 totalOffers = 0;
    qint64 metThresholdCount = 0;
    qint64 breachCount = 0;
    std::optional<double> noticeComplianceRate; ///< percent; none when the period has no offers
    qint64 deliveredCount = 0;
    qint64 notDeliveredCount = 0;
    QDate fromDate;
    QDate toDate;
    QString disclaimer;

    static NoticeSummary fromJson(const nlohmann::ordered_json &json);
};
