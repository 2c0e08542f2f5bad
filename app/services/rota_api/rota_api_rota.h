// Each client's rota on the rota server: read by range and turned into maps by rota slot id (who is
// assigned, the saved times, the server's shift ids), saved as the client's working copy, published, and
// checked before a publish (short notice, the 48-hour average, a notice preview of unsaved proposals);
// also the live-in agreements whose agreed daily minutes the planner counts. Clients are addressed by
// their document-store id in slot ids and by their server id in paths; staff cross through the identity
// bridge (resolve the current staff and clients first).
#pragma once

#include "app/services/rota_api/rota_api_subsystem.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

class EmployeeModel;
class ServiceUserModel;
struct LiveInAgreement;
struct NoticeCheckResult;
struct NoticePreviewProposal;
struct NoticePreviewResult;
class PrePublishCheckReport;
struct PublishRotaOutcome;
struct PublishRotaResult;
struct WtrCheckResult;
namespace QCoro {
template<typename T>
class Task;
}

/// The start and end time texts ("HH:mm") saved with a shift.
struct RotaSlotTimes
{
    QString startTime;
    QString endTime;
    bool operator==(const RotaSlotTimes &) const = default;
};

/// A map by rota slot id that keeps the order in which keys were first inserted; inserting a key again
/// replaces its value in place.
template<typename T>
class RotaSlotMap
{
public:
    void insert(const QString &slotId, T value)
    {
        const auto it = m_index.constFind(slotId);
        if (it != m_index.cend()) {
            m_entries[*it].second = std::move(value);
            return;
        }
        m_index.insert(slotId, m_entries.size());
        m_entries.append({slotId, std::move(value)});
    }
    bool contains(const QString &slotId) const { return m_index.contains(slotId); }
    /// The value under `slotId`, or nullptr.
    const T *find(const QString &slotId) const
    {
        const auto it = m_index.constFind(slotId);
        return it == m_index.cend() ? nullptr : &m_entries[*it].second;
    }
    qsizetype size() const { return m_entries.size(); }
    bool isEmpty() const { return m_entries.isEmpty(); }
    QStringList keys() const
    {
        QStringList out;
        for (const auto &e : m_entries)
            out << e.first;
        return out;
    }
    const QList<QPair<QString, T>> &entries() const { return m_entries; }
    auto begin() const { return m_entries.cbegin(); }
    auto end() const { return m_entries.cend(); }

private:
    QList<QPair<QString, T>> m_entries;
    QHash<QString, qsizetype> m_index;
};

class RotaApiRota final : public RotaApiSubsystem
{
public:
    using RotaApiSubsystem::RotaApiSubsystem;
    static RotaApiRota &instance();

    /// Requests a fan-out over many clients keeps in flight at once: no more than the transport opens
    /// connections to one host, so none waits in a queue while its time limit runs.
    static constexpr int maxRequestsInFlight = 6;

    using Assignments = RotaSlotMap<std::optional<EmployeeModel>>;

    /// The filled slots of one client's rota (copy when `draft`), each mapped to the employee of `staff`
    /// the row's staff member stands for; rows of staff not in `staff` are left out.
    QCoro::Task<RotaSlotMap<EmployeeModel>> getRota(QString clientId, QString siteId, QDate from, QDate to,
                                                    QList<EmployeeModel> staff, bool draft);
    /// One read of a client's rota: the filled slots as getRota gives them, with the "shift_type" saved on
    /// each of those rows (rows without one are absent).
    struct RotaRead
    {
        RotaSlotMap<EmployeeModel> assignments;
        RotaSlotMap<QString> shiftTypes;
        RotaSlotMap<QString> shiftIds; ///< the server's shift id of every slot a row stands in, open ones too
    };
    QCoro::Task<RotaRead> getRotaWithShiftTypes(QString clientId, QString siteId, QDate from, QDate to,
                                                QList<EmployeeModel> staff, bool draft);
    /// The published rotas of every client in one map, in client order (ids resolved first).
    QCoro::Task<RotaSlotMap<EmployeeModel>> getRotaForAllSites(QList<ServiceUserModel> clients, QDate from,
                                                               QList<EmployeeModel> staff, QDate to);
    QCoro::Task<RotaSlotMap<RotaSlotTimes>> getRotaSlotTimes(QString clientId, QString siteId, QDate from, QDate to,
                                                             bool draft);
    QCoro::Task<RotaSlotMap<QString>> getRotaShiftIds(QString clientId, QString siteId, QDate from, QDate to);

    /// Saves the client's assignments on the days from..to as its working copy. Refuses with
    /// RotaApiException 400 before sending for a break outside 0..1440 minutes or the built-in patterns.
    QCoro::Task<void> saveRota(QString clientId, QString siteId, QDate from, QDate to, Assignments assignments,
                               QHash<QString, int> breakMinutesByPattern, RotaSlotMap<QString> shiftTypeOverrides = {});
    /// One save per day, one after another; the first failure ends it (earlier days stay saved). The
    /// overrides travel with every day, so saved days keep their shift types.
    QCoro::Task<void> saveRotaDaysViaApi(QString clientId, QString siteId, QList<QDate> days, Assignments assignments,
                                         QHash<QString, int> breakMinutesByPattern,
                                         RotaSlotMap<QString> shiftTypeOverrides = {});
    QCoro::Task<PublishRotaResult> publishRota(QString siteId, QDate from, QDate to);
    QCoro::Task<WtrCheckResult> getWtrCheck(QString siteId, QDate from, QDate to);
    QCoro::Task<NoticeCheckResult> getNoticeCheck(QString siteId, QDate from, QDate to);
    QCoro::Task<NoticePreviewResult> previewNoticePeriods(QString siteId, QList<NoticePreviewProposal> proposals);

    // --- fan-outs over many clients (ids resolved first), capped at maxRequestsInFlight requests ---
    /// Both checks of every client's rota for from..to, gathered for the confirmation before a publish: a
    /// client whose checks fail (or that has no server id) is listed unchecked and logged ("Pre-publish
    /// check failed for <client id>"), and never stops the others. Unchecked names come sorted.
    QCoro::Task<PrePublishCheckReport> prePublishChecks(QList<ServiceUserModel> clients, QDate from, QDate to);
    /// Publishes every client's rota for from..to; one outcome per client, in client order.
    QCoro::Task<QList<PublishRotaOutcome>> publishRotas(QList<ServiceUserModel> clients, QDate from, QDate to);
    /// Agreed live-in minutes by the worker id the agreements were made under.
    QCoro::Task<QHash<QString, qint64>> getLiveInDailyMinutes(QDate day);

    /// The draft items of a save (exposed for the tests and callers that preview a save).
    Json buildDraftItems(const QString &clientId, const QDate &from, const QDate &to, const Assignments &assignments,
                         const QHash<QString, int> &breakMinutesByPattern,
                         const RotaSlotMap<QString> &shiftTypeOverrides) const;
    /// True when an item's pattern is one of the built-in "am"/"pm" pair.
    static bool hasSyntheticShiftPatternIds(const Json &draftItems);

    // --- live-in agreements (addressed by the document-store employee id) ---
    QCoro::Task<QList<LiveInAgreement>> getLiveInAgreements(QString staffId);
    QCoro::Task<LiveInAgreement> createLiveInAgreement(QString staffId, qint64 agreedDailyMinutes, QDate agreedOn,
                                                       QDate effectiveFrom, std::optional<QDate> effectiveTo,
                                                       std::optional<QString> notes);
    /// Ends an agreement on `effectiveTo`.
    QCoro::Task<LiveInAgreement> amendLiveInAgreement(QString agreementId, QDate effectiveTo);
};
