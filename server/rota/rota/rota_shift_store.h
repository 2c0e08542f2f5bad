// The rota shifts of the rota server: per client a working copy (the planner's saved draft) and the
// published rota, both in one table told apart by the `draft` flag. A copy shift that stands for a
// published one names it in `publishedId`, so what happens to a published shift after publication
// (cancelled, moved, given to someone else) happens to its copy in the same transaction and no later
// publish brings the old state back. Beside the shifts: the offer ledger (one entry per shift offered to
// its worker, with the notice it gave) and the cancellation register (cancellations, curtailments and
// moves of offered shifts, including those a publish drops).
//
// Times: `date` is the shift's UK calendar day, `startTime`/`endTime` its "HH:mm" from the pattern,
// `startsAt`/`endsAt` its UTC instants on the UK wall clock ("yyyy-MM-ddTHH:mm:ss.zzzZ", so text order is
// time order), `netMinutes` its countable working minutes (span less unpaid break, by shift type).
// Every statement binds its values; every write is one transaction (joining the caller's, if any).
#pragma once

#include "server/core/sql_database.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace backend::rota {

class RotaServer;
struct RecordKind;

/// One rota shift, draft or published.
struct RotaShift
{
    QString id;
    QString clientId; ///< the client's server id (the rota's "site" in the routes)
    QString date;     ///< "yyyy-MM-dd"
    QString shiftPatternId;
    QString staffId; ///< server staff id
    std::optional<QString> role;
    std::optional<QString> notes;
    qint64 breakMinutes = 0;
    QString shiftType; ///< the saved type: the slot's override, else the pattern's own
    QString startTime; ///< "HH:mm"
    QString endTime;
    QString startsAt; ///< UTC instant text
    QString endsAt;
    qint64 netMinutes = 0;
    bool draft = true;
    QString state = QStringLiteral("scheduled"); ///< "scheduled" or "cancelled"
    std::optional<QString> publishedAt;          ///< when first published; copies carry their published shift's
    std::optional<QString> publishedId;          ///< copies: the published shift they stand for
    QString updatedAt;
};

/// Which shifts a read gives.
enum class ShiftSet {
    Draft,                  ///< the working copy
    Published,              ///< the published rota, live shifts only
    PublishedWithCancelled, ///< the published rota including cancelled shifts
};

/// One entry of the offer ledger.
struct OfferLedgerRow
{
    QString id; ///< minted by addOffer when empty
    QString shiftId;
    QString staffId;
    QString clientId;
    QString outcome = QStringLiteral("offered");
    double noticeHours = 0;
    bool metThreshold = false;
    QString channel = QStringLiteral("not_delivered"); ///< nothing leaves this machine
    bool delivered = false;
    QString payloadHash; ///< SHA-256 of the offer's payload, hex
    QString recordedAt;
};

/// One entry of the cancellation register.
struct CancellationRow
{
    QString id; ///< minted by addCancellation when empty
    QString shiftId;
    QString staffId;
    QString clientId;
    QString kind; ///< "cancelled", "curtailed", "moved"
    double noticeHours = 0;
    qint64 originalMinutes = 0;
    std::optional<qint64> revisedMinutes;
    std::optional<QString> reason;
    QString recordedAt;
    std::optional<QString> recordedBy; ///< a name typed or the signed-in member's display name
    std::optional<QString> recordedByOfficeStaffId;
};

class RotaShiftStore
{
public:
    explicit RotaShiftStore(SqlDatabase &db) : m_db(db) {}

    /// The tables' kinds (migrated per table), and their registration with a server.
    static const RecordKind &shiftKind();
    static const RecordKind &offerLedgerKind();
    static const RecordKind &cancellationKind();
    static void registerKinds(RotaServer &server);

    // --- reads ---
    /// Any shift of the organisation (draft or published, any state); none when it is not the organisation's.
    std::optional<RotaShift> shift(const QString &orgUid, const QString &shiftId);
    /// A published shift of the organisation (any state); none for a copy or another organisation's id.
    std::optional<RotaShift> publishedShift(const QString &orgUid, const QString &shiftId);
    /// The copy shift that stands for a published one, if any.
    std::optional<RotaShift> copyOf(const QString &orgUid, const QString &publishedShiftId);
    /// A client's shifts on the days from..to ("yyyy-MM-dd", both included), by date, start and id.
    QList<RotaShift> clientShifts(const QString &orgUid, const QString &clientId, const QString &fromDate,
                                  const QString &toDate, ShiftSet set);
    /// A staff member's shifts over all clients on the days from..to, by start and id.
    QList<RotaShift> staffShifts(const QString &orgUid, const QString &staffId, const QString &fromDate,
                                 const QString &toDate, ShiftSet set);
    /// Every client's shifts on the days from..to, by staff, start and id.
    QList<RotaShift> shiftsInRange(const QString &orgUid, const QString &fromDate, const QString &toDate, ShiftSet set);
    /// The client of each of `shiftIds` in the set, by shift id (reports that only need where a shift was);
    /// ids not found are left out.
    QHash<QString, QString> clientsOfShifts(const QString &orgUid, const QStringList &shiftIds, ShiftSet set);
    /// The net minutes of every client's shifts on the days from..to, added up.
    qint64 netMinutesInRange(const QString &orgUid, const QString &fromDate, const QString &toDate, ShiftSet set);

    /// Counts of shifts (draft or published, any state) that refer to a staff member, a client or a pattern,
    /// for deletes that must not leave shifts pointing nowhere.
    qint64 shiftCountForStaff(const QString &orgUid, const QString &staffId);
    qint64 shiftCountForClient(const QString &orgUid, const QString &clientId);
    qint64 shiftCountForPattern(const QString &orgUid, const QString &patternId);

    // --- writes ---
    /// Replaces the client's copy on the days from..to with `shifts` (ids, `draft` and `publishedId` are
    /// the store's): a new shift equal in day, pattern and staff to a copy shift it replaces keeps that
    /// shift's id and link to its published shift. Gives the copy as stored.
    QList<RotaShift> replaceCopy(const QString &orgUid, const QString &clientId, const QString &fromDate,
                                 const QString &toDate, const QList<RotaShift> &shifts, const QString &now);

    /// Writes a published shift (minting its id when empty) and a copy that stands for it. Gives the
    /// published shift as stored.
    RotaShift insertPublished(const QString &orgUid, RotaShift shift);
    /// Publishes a copy shift as a new published shift (fresh id, `publishedAt`) and links the copy to it.
    /// Gives the published shift as stored.
    RotaShift publishCopy(const QString &orgUid, const RotaShift &copy, const QString &publishedAt);
    /// Rewrites the stored fields of an existing shift (matched by id within the organisation).
    void updateShift(const QString &orgUid, const RotaShift &shift);
    /// Marks a published shift cancelled and drops its copy; false when it is not a published shift of
    /// the organisation.
    bool cancelPublished(const QString &orgUid, const QString &shiftId, const QString &now);
    /// Gives a published shift new times (its copy too); false when it is not a published shift.
    bool retimePublished(const QString &orgUid, const QString &shiftId, const QString &startsAt, const QString &endsAt,
                         const QString &startTime, const QString &endTime, qint64 netMinutes, const QString &now);
    /// Gives a published shift (and its copy) to another staff member; false when it is not a published shift.
    bool reassignPublished(const QString &orgUid, const QString &shiftId, const QString &staffId, const QString &now);

    // --- the offer ledger and the cancellation register ---
    OfferLedgerRow addOffer(const QString &orgUid, OfferLedgerRow row);
    /// Whether the ledger holds an entry for the shift.
    bool hasOffer(const QString &orgUid, const QString &shiftId);
    /// Entries recorded on the UK days from..to, oldest first.
    QList<OfferLedgerRow> offers(const QString &orgUid, const QString &fromDate, const QString &toDate);
    CancellationRow addCancellation(const QString &orgUid, CancellationRow row);
    /// Entries recorded on the UK days from..to, oldest first.
    QList<CancellationRow> cancellations(const QString &orgUid, const QString &fromDate, const QString &toDate);

private:
    QList<RotaShift> readShifts(const QString &where, const QVariantList &values, const QString &order);
    qint64 count(const QString &sql, const QVariantList &values);

    SqlDatabase &m_db;
};

/// The UTC instant texts bounding the UK days from..to: [start of from, start of the day after to).
QPair<QString, QString> ukDayBounds(const QString &fromDate, const QString &toDate);

} // namespace backend::rota
