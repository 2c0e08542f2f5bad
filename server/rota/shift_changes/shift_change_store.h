// The records of what happens to published shifts after publication, kept per organisation as record
// kinds (each migrates its own table): open-shift offers to other staff, staff swap and give-away
// requests (made by the staff app; tests make them with addSwap), guaranteed-hours assessments and the
// append-only events of the offers after them, and the awake periods of sleep-in and on-call shifts.
// Records go out in their wire shape ({"id", then the fields}). Nothing is sent to anyone from here.
#pragma once

#include "server/core/sql_database.h"
#include "server/rota/rota_http.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace backend::rota {

class RotaServer;
struct RecordKind;
struct StaffCaller;

/// A swap or give-away request as the staff app makes it.
struct SwapSeed
{
    QString requesterStaffId;
    std::optional<QString> targetStaffId;       ///< the colleague asked (direct) or who accepted (give-away)
    QString type = QStringLiteral("give_away"); ///< "give_away" or "direct"
    QString status = QStringLiteral("pending"); ///< "pending", "peer_accepted", ...
    QString shiftId;                            ///< the requester's published shift
    std::optional<QString> offeredShiftId;      ///< direct swaps: the colleague's shift in return
    QString note;
    std::optional<QString> swapGroupId;
    std::optional<QString> expiresAt; ///< UTC instant text
};

class ShiftChangeStore
{
public:
    explicit ShiftChangeStore(SqlDatabase &db) : m_db(db) {}

    static const RecordKind &openShiftOfferKind();
    static const RecordKind &swapKind();
    static const RecordKind &assessmentKind();
    static const RecordKind &hoursOfferKind();
    static const RecordKind &awakePeriodKind();
    static void registerKinds(RotaServer &server);

    // --- open-shift offers ---
    RotaJson addOffer(const StaffCaller &caller, const RotaJson &body);
    std::optional<RotaJson> offer(const QString &orgUid, const QString &offerId);
    /// Newest first; `statuses` empty: every status.
    RotaJson offers(const QString &orgUid, const QStringList &statuses, const std::optional<QString> &shiftId);
    void setOffer(const QString &orgUid, const QString &offerId, const RotaJson &values);

    // --- swaps ---
    RotaJson addSwap(const QString &orgUid, const SwapSeed &seed);
    std::optional<RotaJson> swap(const QString &orgUid, const QString &swapId);
    /// Oldest first.
    RotaJson swaps(const QString &orgUid, const QStringList &statuses,
                   const std::optional<QString> &groupId = std::nullopt);
    void setSwap(const QString &orgUid, const QString &swapId, const RotaJson &values);

    // --- guaranteed hours ---
    RotaJson addAssessment(const StaffCaller &caller, const RotaJson &body);
    std::optional<RotaJson> assessment(const QString &orgUid, const QString &assessmentId);
    /// Newest first.
    RotaJson assessments(const QString &orgUid, const std::optional<QString> &staffId = std::nullopt);
    RotaJson addHoursOffer(const StaffCaller &caller, const RotaJson &body);
    /// Newest first.
    RotaJson hoursOffers(const QString &orgUid);

    // --- awake periods ---
    /// The shift's periods by start.
    RotaJson awakePeriods(const QString &orgUid, const QString &shiftId);
    std::optional<RotaJson> awakePeriod(const QString &orgUid, const QString &shiftId, const QString &periodId);
    RotaJson addAwakePeriod(const StaffCaller &caller, const QString &shiftId, const RotaJson &body);
    void setAwakePeriod(const QString &orgUid, const QString &periodId, const RotaJson &values);
    bool removeAwakePeriod(const QString &orgUid, const QString &shiftId, const QString &periodId);

private:
    SqlDatabase &m_db;
};

} // namespace backend::rota
