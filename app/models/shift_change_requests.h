// The offer of one published shift to other staff, as the planner sends it. (The cancellation request and
// its result are with the rota's pre-publish records, app/models/rota/pre_publish_checks.h.)
#pragma once

#include <QString>
#include <QStringList>

#include <nlohmann/json_fwd.hpp>

/// Offers one published shift to other staff.
struct CreateOpenShiftOfferRequest
{
    QString shiftId;               ///< server shift id
    QString note;                  ///< empty when none was written
    QStringList offeredToStaffIds; ///< server staff ids, in order

    /// {"shift_id", "note", "offered_to_staff_ids"} in that order.
    nlohmann::ordered_json toJson() const;
};
