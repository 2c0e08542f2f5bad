#include "app/models/worker_checks/worker_check_dates.h"

#include "app/models/wire_json.h"

namespace workerchecks {

std::optional<QDate> calendarDateOf(const QString &text)
{
    if (text.trimmed().size() == 10)
        return wire::parseIsoDate(text.trimmed());
    const std::optional<QDateTime> parsed = dateTimeAsSent(text);
    if (!parsed)
        return std::nullopt;
    return parsed->date();
}

std::optional<QDateTime> dateTimeAsSent(const QString &text)
{
    std::optional<QDateTime> parsed = wire::parseIsoDateTime(text);
    if (parsed && parsed->timeSpec() != Qt::LocalTime)
        parsed = parsed->toUTC();
    return parsed;
}

} // namespace workerchecks
