/*
 * Reads the awake periods, pay state and totals of one shift from loosely checked JSON. The small
 * helpers answer none or false for a member that is absent or of the wrong kind, and the three
 * fromJson methods turn that into a default or into no record. A summary collects its periods
 * through AwakePeriod::fromJson and drops those that give no record. A date-time text that does
 * not parse is the exception: it throws through all of these levels.
 */
#include "app/models/attendance/awake_period_records.h"

#include "app/models/record_error.h"
#include "app/models/wire_json.h"

#include <nlohmann/json.hpp>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// The pointer leads into the given object and is good only while that object lives unchanged. A
// JSON null comes back as a pointer to null, not as nullptr, so callers still check the kind.
const nlohmann::ordered_json *awakeMember(const nlohmann::ordered_json &object, const char *key)
{
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

std::optional<QString> awakeText(const nlohmann::ordered_json &object, const char *key)
{
    const auto *v = awakeMember(object, key);
    if (!v || !v->is_string())
        return std::nullopt;
    return QString::fromStdString(v->get<std::string>());
}

bool awakeIsTrue(const nlohmann::ordered_json &object, const char *key)
{
    const auto *v = awakeMember(object, key);
    return v && v->is_boolean() && v->get<bool>();
}

// A number cut toward zero; none when absent or not a number.
std::optional<qint64> awakeWhole(const nlohmann::ordered_json &object, const char *key)
{
    const auto *v = awakeMember(object, key);
    if (!v || !v->is_number())
        return std::nullopt;
    // Integers skip the route through double, which would lose exact values above 2^53.
    if (v->is_number_integer())
        return v->get<qint64>();
    const double d = v->get<double>();
    // Converting a double outside the range of qint64 is undefined, so the limit sits just under
    // 2^63, about 9.22e18. Within it 7.9 gives 7 and -7.9 gives -7.
    if (!std::isfinite(d) || std::fabs(d) >= 9.2e18)
        return std::nullopt;
    return qint64(std::trunc(d));
}

QDateTime awakeDateTime(const QString &text, const char *key)
{
    const auto dt = wire::parseIsoDateTime(text);
    if (!dt)
        throw RecordFormatError(QString::fromUtf8(key),
                                QString::fromUtf8(key) + u": not an ISO 8601 date-time: "_s + text);
    return dt->toLocalTime();
}

} // namespace

std::optional<AwakePeriod> AwakePeriod::fromJson(const nlohmann::ordered_json &value)
{
    if (!value.is_object())
        return std::nullopt;
    const auto id = awakeText(value, "id");
    const auto started = awakeText(value, "started_at");
    // A start that is absent or not a text costs only this period, whereas a start text that does
    // not parse throws below.
    if (!id || !started)
        return std::nullopt;
    AwakePeriod p;
    p.id = *id;
    p.startedAt = awakeDateTime(*started, "started_at");
    if (const auto ended = awakeText(value, "ended_at"))
        p.endedAt = awakeDateTime(*ended, "ended_at");
    const auto *working = awakeMember(value, "is_working");
    // Only an explicit false marks the period as not working; absent, null or the text "false" all
    // count as working.
    p.isWorking = !(working && working->is_boolean() && !working->get<bool>());
    p.reason = awakeText(value, "reason").value_or(QString());
    p.source = awakeText(value, "source").value_or(u"carer"_s);
    return p;
}

std::optional<AwakePayState> AwakePayState::fromJson(const nlohmann::ordered_json &value)
{
    if (!value.is_object())
        return std::nullopt;
    AwakePayState s;
    s.isSettled = awakeIsTrue(value, "is_settled");
    s.differsFromRecord = awakeIsTrue(value, "differs_from_record");
    s.paidMinutes = awakeWhole(value, "paid_minutes");
    return s;
}

std::optional<AwakeSummary> AwakeSummary::fromJson(const nlohmann::ordered_json &value)
{
    // The shift id is only required as a sign of a real summary; its value is not kept.
    if (!value.is_object() || !awakeText(value, "shift_id"))
        return std::nullopt;
    AwakeSummary s;
    if (const auto *periods = awakeMember(value, "periods"); periods && periods->is_array())
        for (const auto &element : *periods)
            if (auto period = AwakePeriod::fromJson(element))
                s.periods.append(std::move(*period));
    // The totals are the server's own and are not recounted from the list, so they can differ from
    // it: of three elements with one lacking an id, two periods are kept while the totals stay as
    // sent.
    s.awakeMinutes = awakeWhole(value, "awake_minutes").value_or(0);
    s.openPeriods = awakeWhole(value, "open_periods").value_or(0);
    s.excludedNonWorking = awakeWhole(value, "excluded_non_working").value_or(0);
    s.isComplete = awakeIsTrue(value, "is_complete");
    // A null or other non-object here gives none, the same as a missing key.
    if (const auto *pay = awakeMember(value, "pay"))
        s.pay = AwakePayState::fromJson(*pay);
    return s;
}
