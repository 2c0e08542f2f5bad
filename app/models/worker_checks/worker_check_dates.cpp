/*
 * Turns date texts into calendar dates through calendarDateOf(), on which optDate(), requireDate()
 * and lenientDate() all rest; these three differ in how they treat a member that gives no date.
 */
#include "app/models/worker_checks/worker_check_dates.h"

#include "app/models/record_error.h"
#include "app/models/wire_json.h"

#include <nlohmann/json.hpp>

using namespace Qt::StringLiterals;

namespace workerchecks {

std::optional<QDate> calendarDateOf(const QString &text)
{
    // Ten characters after trimming, as in "2024-03-06", are read as a date alone, so no zone can
    // shift the day; other lengths go through dateTimeAsSent().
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

std::optional<QDate> optDate(const wire::JsonReader &reader, const char *key)
{
    const std::optional<QString> text = reader.optString(key);
    if (!text)
        return std::nullopt;
    const std::optional<QDate> date = calendarDateOf(*text);
    if (!date)
        throw RecordFormatError(QString::fromUtf8(key), QString::fromUtf8(key) + u": not an ISO 8601 date: "_s + *text);
    return date;
}

QDate requireDate(const wire::JsonReader &reader, const char *key)
{
    // requireString() throws for a missing or null member, so optDate() below either returns a
    // date or throws, and the dereference has a value.
    reader.requireString(key);
    return *optDate(reader, key);
}

std::optional<QDate> lenientDate(const wire::JsonReader &reader, const char *key)
{
    const wire::Json *value = reader.find(key);
    if (!value || !value->is_string())
        return std::nullopt;
    return calendarDateOf(QString::fromStdString(value->get_ref<const std::string &>()).trimmed());
}

} // namespace workerchecks
