// A published shift that a leave request covers, as the rota server reports it: in the conflicts of a
// request before it is decided, and among the shifts an approval releases.
#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <optional>

struct LeaveShiftConflict
{
    std::optional<QString> siteName;
    QDateTime startsAt; ///< the instant the server gave; shown in the machine's local time
    QDateTime endsAt;
    bool releasable = false; ///< approving the request releases the shift

    /// Checks "shift_id", "site_id" (texts), "site_name" (text or null), "starts_at" and "ends_at" (ISO 8601
    /// texts), "state" (text or null) and "releasable" (flag; absent or null is false), in that order. A
    /// key of the wrong kind throws RecordTypeError, an unreadable time RecordFormatError.
    static LeaveShiftConflict fromJson(const nlohmann::ordered_json &json);

    bool operator==(const LeaveShiftConflict &) const = default;
};

/// The "conflicts" array of an answer, element by element; a "conflicts" that is missing or not an array
/// gives none. One element that is not an object, or does not read, fails the whole answer.
QList<LeaveShiftConflict> leaveShiftConflictsFromJson(const nlohmann::ordered_json &answer);
