// When a recurring task falls due: a template's anchor date stepped by its frequency, the runs of the
// schedules an edit left behind, and the next due date an edit keeps where it was.
#pragma once

#include "server/rota/rota_http.h"

#include <QDate>

#include <optional>
#include <vector>

namespace backend::rota {

/// The due dates of a task template from `from` to `to` (both included): the anchor stepped by the
/// frequency (months and years counted from the anchor, so the 31st falls on each month's last day).
std::vector<QDate> taskDueDates(const RotaJson &taskTemplate, const QDate &from, const QDate &to);
/// The first due date on or after `day`; none past the year 9999.
std::optional<QDate> taskNextDue(const RotaJson &taskTemplate, const QDate &day);
/// After an edit of a template's schedule on `today`: the server fields that keep its next due date
/// where it was ({"schedule_from", "past_schedules"}), or an empty object when it has none.
RotaJson taskRescheduled(const RotaJson &before, const QDate &today);
/// Whether two templates step the same way (anchor, frequency and custom interval alike).
bool taskSameSchedule(const RotaJson &a, const RotaJson &b);

} // namespace backend::rota
