// What the planner and the rota server exchange about a rota around publishing: the notice check and the
// 48-hour average check of one client's rota, the notice preview of proposed assignments, the answer to a
// publish, the cancellation (or shortening or move) of a published shift, and the report that gathers
// every client's checks before a publish. Records read strictly: a required key missing, null or of the
// wrong type fails the whole answer (RecordTypeError / RecordFormatError), never a partly read record.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <nlohmann/json_fwd.hpp>

#include <exception>
#include <optional>

/// One worker's row in a working-time check.
struct WtrCheckStaff
{
    QString fullName;
    double currentAverageWeeklyHours = 0;
    double projectedAverageWeeklyHours = 0;
    double limitHours = 0;
    bool projectedBreach = false;
    bool optedOut = false;

    static WtrCheckStaff fromJson(const nlohmann::ordered_json &json);
};

/// The 48-hour average working-time check of one client's rota over a range.
struct WtrCheckResult
{
    qint64 referencePeriodWeeks = 0;
    qint64 breachCount = 0;
    QList<WtrCheckStaff> staff;
    QString disclaimer;

    static WtrCheckResult fromJson(const nlohmann::ordered_json &json);
};

/// One shift in a notice check.
struct NoticeCheckShift
{
    QDateTime startsAt; ///< local time
    double noticeHours = 0;
    QString band; ///< "red", "amber" or as sent

    bool isRed() const { return band == QLatin1String("red"); }
    static NoticeCheckShift fromJson(const nlohmann::ordered_json &json);
};

/// A published shift that a publish would take off the rota (each becomes an entry of the cancellation
/// register), or one the draft drops that stays because it has started.
struct NoticeCheckDroppedShift
{
    QString staffName;
    QDate date;
    QString shiftName;      ///< the shift pattern's name
    QDateTime startsAt;     ///< local time
    double noticeHours = 0; ///< never below 0; 0 for a shift that stays

    static NoticeCheckDroppedShift fromJson(const nlohmann::ordered_json &json);
};

/// The shift-notice check of one client's rota over a range.
struct NoticeCheckResult
{
    qint64 noticeThresholdHours = 0;
    qint64 breachCount = 0;
    qint64 warningCount = 0;
    QList<NoticeCheckShift> shifts;
    QList<NoticeCheckDroppedShift> takenOff;       ///< the publish cancels these
    QList<NoticeCheckDroppedShift> stayingStarted; ///< dropped from the draft but started, so kept
    QString disclaimer;

    static NoticeCheckResult fromJson(const nlohmann::ordered_json &json);
};

/// One assignment the automatic scheduler proposes, not yet accepted.
struct NoticePreviewProposal
{
    QString slotReference; ///< the rota slot id the proposal stands for; echoed back as "ref"
    QDate date;
    QString shiftPatternId;
    QString employeeId; ///< document-store id

    NoticePreviewProposal(QString slotReferenceIn, QDate dateIn, QString shiftPatternIdIn, QString employeeIdIn)
        : slotReference(std::move(slotReferenceIn))
        , date(dateIn)
        , shiftPatternId(std::move(shiftPatternIdIn))
        , employeeId(std::move(employeeIdIn))
    {
    }
};

/// The preview of one proposal.
struct NoticePreviewShift
{
    QString ref;
    double noticeHours = 0;
    QString band;

    bool isShortNotice() const { return band == QLatin1String("red") || band == QLatin1String("amber"); }
    static NoticePreviewShift fromJson(const nlohmann::ordered_json &json);
};

/// The notice preview for one client's proposals.
struct NoticePreviewResult
{
    qint64 noticeThresholdHours = 0;
    QList<NoticePreviewShift> shifts;
    QString defaultsBasis;

    static NoticePreviewResult fromJson(const nlohmann::ordered_json &json);
};

/// The answer to publishing one client's rota for a range.
struct PublishRotaResult
{
    qint64 evidenceMissingCount = 0;

    static PublishRotaResult fromJson(const nlohmann::ordered_json &json);
};

/// What became of one client's publish in a publish of many clients: its result, or the failure.
struct PublishRotaOutcome
{
    QString clientId;
    QString clientName;
    std::optional<PublishRotaResult> result;
    std::exception_ptr failure;
};

/// A cancellation, shortening or move of a published shift to record.
struct CancelShiftRequest
{
    QString kind; ///< "cancelled", "curtailed" or "moved"
    std::optional<QDateTime> newStart;
    std::optional<QDateTime> newEnd;
    QString reason;

    CancelShiftRequest(QString kindIn, std::optional<QDateTime> newStartIn, std::optional<QDateTime> newEndIn,
                       QString reasonIn)
        : kind(std::move(kindIn))
        , newStart(std::move(newStartIn))
        , newEnd(std::move(newEndIn))
        , reason(std::move(reasonIn))
    {
    }

    /// {"kind", "new_starts_at" and "new_ends_at" when set (UTC, milliseconds, "Z"), "reason" when not empty}.
    nlohmann::ordered_json toJson() const;
};

/// The recorded cancellation as the server stored it.
struct CancelShiftResult
{
    QString kind;
    double noticeHours = 0;

    static CancelShiftResult fromJson(const nlohmann::ordered_json &json);
};

/// The checks of one publish across all clients. Results are keyed by the client's id and shown by its
/// name, so two clients of the same name never hide each other's findings.
class PrePublishCheckReport
{
public:
    template<typename Result>
    struct Entry
    {
        QString clientId;
        QString clientName;
        Result result;
    };

    PrePublishCheckReport() = default;
    PrePublishCheckReport(QList<Entry<NoticeCheckResult>> noticeChecks, QList<Entry<WtrCheckResult>> wtrChecks,
                          QStringList uncheckedClients);

    /// A later result for the same client id replaces the earlier one in its place.
    void addNoticeCheck(const QString &clientId, const QString &clientName, NoticeCheckResult result);
    void addWtrCheck(const QString &clientId, const QString &clientName, WtrCheckResult result);
    void addUncheckedClient(const QString &clientName);
    /// Sorts the unchecked names by character code (done by the planner when every client is in).
    void sortUncheckedClients();

    const QList<Entry<NoticeCheckResult>> &noticeChecks() const { return m_notice; }
    const QList<Entry<WtrCheckResult>> &wtrChecks() const { return m_wtr; }
    const QStringList &uncheckedClients() const { return m_unchecked; }

    qint64 noticeBreachCount() const;
    qint64 noticeWarningCount() const;
    /// The sum of the servers' breach counts (not a count of rows).
    qint64 wtrBreachCount() const;
    /// The published shifts the publish would take off, over all clients.
    qint64 takenOffCount() const;
    /// Whether the planner must ask before publishing: any breach, warning, shift taken off or unchecked
    /// client.
    bool hasAnything() const;
    /// The first non-empty disclaimer of the notice checks, else of the working-time checks, else "".
    QString disclaimer() const;

private:
    QList<Entry<NoticeCheckResult>> m_notice;
    QList<Entry<WtrCheckResult>> m_wtr;
    QStringList m_unchecked;
};
