// The tables of time and attendance: timesheet periods (one staff member's shifts over one range, the
// shift lines kept whole inside the period), pay records (the priced form of an approved period, with the
// minutes paid per shift) and the staff app's check-ins (one row per shift: in and out, each an instant
// and an optional position). Plain storage through the record store, always inside one organisation.
#pragma once

#include "server/core/sql_database.h"
#include "server/rota/rota_http.h"
#include "server/rota/timesheets/checkin_verdicts.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>
#include <vector>

namespace backend::rota {

class RotaServer;
struct RecordField;
struct RecordKind;
struct StaffCaller;

/// Where a check-in or check-out was made, when the phone gave a position.
struct CheckinPosition
{
    double latitude = 0;
    double longitude = 0;
};

/// One shift's check-in row as generation reads it: instants are UTC texts, empty when not recorded.
struct ShiftCheckin
{
    QString id;
    QString checkedInAt;
    QString checkedOutAt;
};

/// A published shift as the check-in lists show it, with the names of its worker and its client (empty when
/// it names nobody or somebody the organisation no longer has).
struct CheckinShift
{
    QString id;
    QString staffId;
    QString staffName;
    QString clientId;
    QString clientName;
    QString startsAt;
    QString endsAt;
};

/// A check-in row of the list with its shift: the row's id, then the stored values of the columns the list
/// asked for, in its order (written as their fields' types by writeStoredRecordField).
struct CheckinListRow
{
    QString id;
    CheckinShift shift;
    std::vector<QVariant> values;
};

class TimesheetStore
{
public:
    explicit TimesheetStore(SqlDatabase &db) : m_db(db) {}

    static const RecordKind &periodKind();
    static const RecordKind &payRecordKind();
    static const RecordKind &checkinKind();
    static void registerKinds(RotaServer &server);

    // --- timesheet periods ---
    /// The organisation's periods that share a day with from..to ("yyyy-MM-dd", both included), oldest
    /// start first; only `staffId`'s when it is given; only those of `status` when it is given.
    RotaJson periodsOverlapping(const QString &orgUid, const QString &fromDate, const QString &toDate,
                                const std::optional<QString> &staffId = std::nullopt,
                                const std::optional<QString> &status = std::nullopt);
    std::optional<RotaJson> period(const QString &orgUid, const QString &periodId);
    /// Writes a new period (its "id" minted); gives it as stored.
    RotaJson addPeriod(const StaffCaller &caller, const RotaJson &period);
    /// Rewrites every stored key of an existing period.
    void setPeriod(const QString &orgUid, const QString &periodId, const RotaJson &period);

    // --- pay records ---
    /// Pay records whose period shares a day with from..to, oldest start first.
    RotaJson payRecordsOverlapping(const QString &orgUid, const QString &fromDate, const QString &toDate);
    std::optional<RotaJson> payRecord(const QString &orgUid, const QString &payRecordId);
    /// The pay record made from a period, if any.
    std::optional<RotaJson> payRecordForPeriod(const QString &orgUid, const QString &periodId);
    RotaJson addPayRecord(const StaffCaller &caller, const RotaJson &record);
    bool removePayRecord(const QString &orgUid, const QString &payRecordId);
    /// The minutes a pay record paid for a shift, with whether one paid it at all (none: no record).
    std::optional<std::optional<qint64>> paidMinutesForShift(const QString &orgUid, const QString &shiftId);

    // --- check-ins ---
    /// Records the staff app checking the shift's worker in to (or out of) a published shift at `at`, with
    /// the phone's position when it gave one; a later check-in or check-out replaces the earlier one. A
    /// check-out without a check-in keeps the check-in empty. Gives the shift's row, or none when the shift
    /// is not a published one of the organisation.
    /// The verdicts are fixed here under `rules`: inside the area or not, how far, how early or late, and
    /// the hours worked once both checks are in. Throws RotaRefusal (422) for a check outside the area
    /// while the area is enforced.
    std::optional<RotaJson> recordCheckin(const QString &orgUid, const QString &shiftId, bool checkIn,
                                          const QDateTime &at, const std::optional<CheckinPosition> &position,
                                          const CheckinRules &rules = {});
    /// The area checks of the client's shifts are measured against: the client's own position and radius,
    /// else its site's position with its radius (or the default); none without either.
    std::optional<CheckinArea> checkinArea(const QString &orgUid, const QString &clientId);
    /// The whole check-in rows of the shifts on the UK days from..to.
    RotaJson checkinRows(const QString &orgUid, const QString &fromDate, const QString &toDate);
    /// The check-in rows of the shifts on the UK days from..to, by shift id.
    QHash<QString, ShiftCheckin> checkinsByShift(const QString &orgUid, const QString &fromDate, const QString &toDate);
    /// The check-in rows of the UK days from..to whose shift is a published one (cancelled or not) on those
    /// days, by the shift's start, then in checkinRows' order; rows, shifts and names read in one query and
    /// handed to `each` one by one as they are read (the same row object each time), with the values of the
    /// check-in's `columns` (fields of checkinKind()).
    void checkinsWithShifts(const QString &orgUid, const QString &fromDate, const QString &toDate,
                            const std::vector<const RecordField *> &columns,
                            const std::function<void(const CheckinListRow &)> &each);
    /// The live published shifts on the UK days from..to that name a worker, by start, then worker and id.
    std::vector<CheckinShift> assignedPublishedShifts(const QString &orgUid, const QString &fromDate,
                                                      const QString &toDate);

private:
    SqlDatabase &m_db;
};

} // namespace backend::rota
