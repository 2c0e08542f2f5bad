// The published shifts a leave request clashes with, as the rota server reports them: before a decision
// (the shift-conflicts query) and as the shifts an approval released. A shift is releasable until it
// starts; the server unassigns releasable shifts when it approves, the others stay on the rota.
#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <optional>

/// One published shift overlapping a leave request. The times keep their instant.
struct LeaveShiftConflict
{
    std::optional<QString> siteName;
    QDateTime startsAt;
    QDateTime endsAt;
    bool releasable = false; ///< absent or null: false

    /// Checks "shift_id", "site_id" (texts), "site_name" (text or null), "starts_at", "ends_at" (ISO 8601),
    /// "state" (text or null) and "releasable" (flag or null), in that order. Throws RecordTypeError for a
    /// key of the wrong kind, RecordFormatError for a time that does not parse.
    static LeaveShiftConflict fromJson(const nlohmann::ordered_json &json);

    bool operator==(const LeaveShiftConflict &) const = default;
};

/// The answer of the shift-conflicts query.
struct LeaveShiftConflicts
{
    QList<LeaveShiftConflict> conflicts; ///< in answer order

    /// Requires "request_id" and "staff_id" (texts) and "start_date" / "end_date" (dates, RecordFormatError
    /// when they do not parse); "conflicts" that is not a list gives none, an element that is not an
    /// object fails the whole answer.
    static LeaveShiftConflicts fromJson(const nlohmann::ordered_json &json);
};
