// Per-shift allowances of each shift type, with their dated history, and the server's taxonomy of how
// each shift type counts for working time and night work.
#pragma once

#include "app/base/app_clock.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <nlohmann/json_fwd.hpp>

#include <optional>

/// One dated row of an allowance's history. Money in whole pence.
struct ShiftTypeAllowanceHistoryEntry
{
    QDateTime effectiveFrom; ///< the epoch (as local time) when not sent or not a date
    qint64 allowancePence = 0;
    bool isCurrent = false;

    static ShiftTypeAllowanceHistoryEntry fromJson(const nlohmann::ordered_json &json);
};

/// One shift type's flat allowance per shift. Readers throw RecordTypeError naming the key for a
/// required key that is missing or a value of the wrong type.
struct ShiftTypeAllowance
{
    QString shiftType;
    QString label; ///< the shift type key when the server sends none
    QString description;
    std::optional<qint64> allowancePence; ///< none: not configured (which is not 0)
    bool allowanceExpected = false;
    std::optional<QDateTime> effectiveFrom;
    QList<ShiftTypeAllowanceHistoryEntry> history; ///< in the server's order

    static ShiftTypeAllowance fromJson(const nlohmann::ordered_json &json);

    /// The first history entry, in the server's order, that is not flagged current and takes effect after
    /// `now`; none when there is no such entry.
    std::optional<ShiftTypeAllowanceHistoryEntry> scheduledChange(const QDateTime &now = AppClock::nowUtc()) const;
};

/// How one shift type of the server's taxonomy counts for working time, rest and night work.
struct ShiftTypeBehaviourRow
{
    QString key;
    QString label;
    bool wtrCountsWholeSpan = true;
    std::optional<QString> wtrCountsFrom; ///< the kind of recorded minutes that count; none: none count
    bool nightWork = false;
    bool interruptsRest = true;
    QStringList requirements; ///< what must be recorded before such a shift can be priced
    QString basis;            ///< the legal basis, shown as a note

    static ShiftTypeBehaviourRow fromJson(const nlohmann::ordered_json &json);
};
