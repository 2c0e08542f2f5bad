// The compliance centre's summaries as the rota server computes them: the dashboard with its retention
// rows, the 48-hour working-time report with one row per worker, the register of 48-hour opt-outs, and
// the Schedule 3 staff-file status. Read-only values built by their fromJson; nothing is sent back.
//
// Readers throw RecordTypeError naming the key for a required key that is missing or of another kind (and
// for a present optional value of another kind), RecordFormatError for a date text that does not parse
// where the record is strict. The Schedule 3 records are lenient: most keys have defaults and malformed
// list elements are skipped.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <nlohmann/json_fwd.hpp>

#include <optional>

/// One evidence table the server retains.
struct RetentionStatusRow
{
    QString table;
    qint64 rowCount = 0;
    std::optional<QDateTime> earliestRecordAt; ///< as parsed, not turned to local time

    static RetentionStatusRow fromJson(const nlohmann::ordered_json &json);
    bool operator==(const RetentionStatusRow &) const = default;
};

struct ComplianceDashboard
{
    QDateTime asOf;                                       ///< as parsed, not turned to local time
    std::optional<double> noticeComplianceRateLast30Days; ///< percent; none without offers in the window
    qint64 wtrBreachCountToday = 0;
    qint64 guaranteedHoursQualifyingCount = 0;
    QList<QPair<QString, qint64>> cancellationCountsLast30Days; ///< in the server's order
    QList<RetentionStatusRow> retentionStatus;
    QString disclaimer;
    QString scheduledHoursCaveat;
    QString singleEmployerCaveat;

    static ComplianceDashboard fromJson(const nlohmann::ordered_json &json);
    qint64 totalCancellationsLast30Days() const;
};

struct WtrStaffAssessment
{
    QString fullName;
    double averageWeeklyHours = 0;
    double limitHours = 0;
    bool breach = false;
    bool optedOut = false;
    QString rationale;
    qint64 unmeasuredShifts = 0;

    static WtrStaffAssessment fromJson(const nlohmann::ordered_json &json);
    bool operator==(const WtrStaffAssessment &) const = default;
};

struct Wtr48hReport
{
    qint64 referencePeriodWeeks = 0;
    std::optional<QDate> periodStart; ///< none for a text that is not a date
    std::optional<QDate> periodEnd;
    QList<WtrStaffAssessment> staff;

    static Wtr48hReport fromJson(const nlohmann::ordered_json &json);
};

/// One row of the opt-out register, and the answer of setting an opt-out. The staff id is the server's.
struct WtrOptOutEntry
{
    QString staffId;
    QString fullName;
    bool wtrOptOut = false; ///< true while the opt-out stands
    std::optional<QDate> wtrOptOutDate;
    std::optional<QDate> wtrOptOutEndDate;

    static WtrOptOutEntry fromJson(const nlohmann::ordered_json &json);
    bool operator==(const WtrOptOutEntry &) const = default;
};

struct Schedule3ItemStatus
{
    QString key;
    QString label;

    static Schedule3ItemStatus fromJson(const nlohmann::ordered_json &json);
    bool operator==(const Schedule3ItemStatus &) const = default;
};

struct StaffSchedule3
{
    QString fullName;
    QList<Schedule3ItemStatus> items;
    QStringList missingItems;
    bool isComplete = false;

    static StaffSchedule3 fromJson(const nlohmann::ordered_json &json);
    bool operator==(const StaffSchedule3 &) const = default;
};

struct Schedule3Status
{
    bool applies = true;
    std::optional<QString> regulatorName;
    std::optional<QString> nation;
    std::optional<QString> reason;
    QDateTime asAt; ///< the current local time when absent or not a date
    qint64 staffCount = 0;
    qint64 completeCount = 0;
    QList<QPair<QString, qint64>> gapsByItem; ///< in the server's order
    QList<StaffSchedule3> staff;
    QString schedule3Basis;
    QString limitsNotice;
    QString complianceDisclaimer;
    QString notCqcAccreditedNotice;

    static Schedule3Status fromJson(const nlohmann::ordered_json &json);
};
