// What the planner sends about published shifts and reads back: the offer of a published shift to other
// staff, and the cancellation, shortening or move of one with the change the server recorded.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <nlohmann/json_fwd.hpp>

#include <optional>

/// Offers one published shift to other staff.
struct CreateOpenShiftOfferRequest
{
    QString shiftId; ///< server shift id
    QString note; ///< empty when none was written
    QStringList offeredToStaffIds; ///< server staff ids, in order

    /// {"shift_id", "note", "offered_to_staff_ids"} in that order.
    nlohmann::ordered_json toJson() const;
};

/// Cancels, shortens ("curtailed") or moves a published shift.
struct CancelShiftRequest
{
    QString kind; ///< "cancelled", "curtailed" or "moved"
    std::optional<QDateTime> newStart;
    std::optional<QDateTime> newEnd;
    QString reason;

    /// "kind", then "new_starts_at" / "new_ends_at" as UTC texts when set, then "reason" when not empty.
    nlohmann::ordered_json toJson() const;
};

/// The change as the server recorded it.
struct CancelShiftResult
{
    QString kind;
    double noticeHours = 0; ///< negative when the change came after the shift had started

    /// Throws RecordTypeError for a required key missing or of the wrong type (or an optional one of the
    /// wrong type), RecordFormatError for a "recorded_at" that does not parse.
    static CancelShiftResult fromJson(const nlohmann::ordered_json &json);
};
