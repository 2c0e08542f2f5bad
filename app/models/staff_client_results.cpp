/*
 * Reads the server's answers to bulk deletes, connect instructions, link codes and the WhatsApp
 * delivery log. Each fromJson wraps its object in a JsonReader carrying the record's name, and one
 * bad required field in a nested row fails the whole answer. The counts are taken from the server
 * and not worked out from the rows, so the two can differ. Where counts are added up here, the sum
 * saturates instead of overflowing.
 */
#include "app/models/staff_client_results.h"

#include "app/models/record_error.h"
#include "app/models/wire_json.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

using Json = nlohmann::ordered_json;

namespace {

/// Reads each object of the list under `key` (absent or null: none); a non-object element fails.
template<typename Read>
void staffResultsEachObject(const wire::JsonReader &r, const char *key, Read read)
{
    if (const Json *list = r.optArray(key))
        for (const Json &element : *list)
            read(element);
}

} // namespace

// One reader serves two answers: the kind picks "staff_id" and "full_name" or "site_id" and
// "name". It must match the request that was sent, since the id is required and the other kind's
// key would be missing.
BulkDeleteResult BulkDeleteResult::fromJson(const Json &json, Kind kind)
{
    const wire::JsonReader r(json, "BulkDeleteResult");
    BulkDeleteResult out;
    staffResultsEachObject(r, "results", [&](const Json &element) {
        const wire::JsonReader item(element, "BulkDeleteResultItem");
        BulkDeleteResultItem i;
        i.id = item.requireString(kind == Kind::Staff ? "staff_id" : "site_id");
        i.name = item.optString(kind == Kind::Staff ? "full_name" : "name");
        i.status = item.requireString("status");
        i.error = item.optString("error");
        out.results << i;
    });
    // An absent count reads as 0 even when rows were sent.
    out.deletedCount = r.count("deleted_count", 0);
    out.blockedCount = r.count("blocked_count", 0);
    out.notFoundCount = r.count("not_found_count", 0);
    return out;
}

// Gives copies in the order of the results, so they stay valid after this object is gone.
QList<BulkDeleteResultItem> BulkDeleteResult::goneFromBroker() const
{
    QList<BulkDeleteResultItem> out;
    for (const auto &item : results)
        if (item.isGoneFromBroker())
            out << item;
    return out;
}

ConnectInstructionsResult ConnectInstructionsResult::fromJson(const Json &json)
{
    const wire::JsonReader r(json, "ConnectInstructionsResult");
    // Required for the answer to be accepted, though the value is not kept. The braces below then
    // fill the members in the order they are declared.
    r.requireString("staff_id");
    return {r.requireString("sent_to"), r.requireString("link_code")};
}

ConnectInstructionsResultItem ConnectInstructionsResultItem::fromJson(const Json &json)
{
    const wire::JsonReader r(json, "ConnectInstructionsResultItem");
    ConnectInstructionsResultItem i;
    i.staffId = r.requireString("staff_id");
    i.status = r.requireString("status");
    i.fullName = r.optString("full_name");
    i.error = r.optString("error");
    // Read for its type only; the value is not kept.
    r.optString("email");
    return i;
}

BulkConnectInstructionsResult BulkConnectInstructionsResult::fromJson(const Json &json)
{
    const wire::JsonReader r(json, "BulkConnectInstructionsResult");
    BulkConnectInstructionsResult out;
    staffResultsEachObject(r, "results",
                           [&](const Json &e) { out.results << ConnectInstructionsResultItem::fromJson(e); });
    out.sentCount = r.count("sent_count", 0);
    out.skippedCount = r.count("skipped_count", 0);
    out.notFoundCount = r.count("not_found_count", 0);
    out.failedCount = r.count("failed_count", 0);
    out.alreadyLinkedCount = r.count("already_linked_count", 0);
    return out;
}

namespace {

/// Counts from the server are summed saturating: a sum beyond 64 bits stays at the largest count.
qint64 saturatingSum(qint64 a, qint64 b)
{
    qint64 sum = 0;
    // The builtin returns true when the sum does not fit. That needs both numbers to have the same
    // sign, so the sign of b tells which end was passed: the largest count plus 1 stays the
    // largest count.
    if (__builtin_add_overflow(a, b, &sum))
        return b > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
    return sum;
}

} // namespace

// Folds another answer into this one, so that several can be shown as a single result. Rows are
// appended without looking for duplicates: a staff member present in both appears twice and is
// counted twice.
void BulkConnectInstructionsResult::add(const BulkConnectInstructionsResult &other)
{
    results << other.results;
    sentCount = saturatingSum(sentCount, other.sentCount);
    skippedCount = saturatingSum(skippedCount, other.skippedCount);
    notFoundCount = saturatingSum(notFoundCount, other.notFoundCount);
    failedCount = saturatingSum(failedCount, other.failedCount);
    alreadyLinkedCount = saturatingSum(alreadyLinkedCount, other.alreadyLinkedCount);
}

LinkCode LinkCode::fromJson(const Json &json)
{
    const wire::JsonReader r(json, "LinkCode");
    LinkCode code;
    code.code = r.requireString("link_code");
    // Without an expiry the member keeps its default value.
    if (const auto expires = r.optDateTime("expires_at"))
        code.expiresAt = expires->toLocalTime();
    return code;
}

WhatsAppDeliveryEntry WhatsAppDeliveryEntry::fromJson(const Json &json)
{
    const wire::JsonReader r(json, "WhatsAppDeliveryEntry");
    // These two must be present as text, or the entry fails, but neither is kept.
    r.requireString("id");
    r.requireString("template_name");
    WhatsAppDeliveryEntry e;
    e.staffId = r.requireString("staff_id");
    e.staffName = r.requireString("staff_name");
    e.eventType = r.requireString("event_type");
    e.outcome = r.requireString("outcome");
    e.detail = r.optString("detail");
    e.createdAt = r.requireDateTime("created_at").toLocalTime();
    return e;
}

WhatsAppDeliveryLog WhatsAppDeliveryLog::fromJson(const Json &json)
{
    const wire::JsonReader r(json, "WhatsAppDeliveryLog");
    WhatsAppDeliveryLog log;
    log.windowDays = r.requireInt("window_days");
    const Json &totals = r.requireObject("totals");
    for (auto it = totals.begin(); it != totals.end(); ++it) {
        // Checked first so that the error names the outcome and says that it is a total.
        if (!it.value().is_number())
            throw RecordTypeError(QString::fromStdString(it.key()),
                                  QStringLiteral("WhatsAppDeliveryLog: a total must be a number"));
        const QString outcome = QString::fromStdString(it.key());
        // The reader looks values up by key, so it is built on the totals object and not on the
        // single value.
        const qint64 count = wire::JsonReader(totals, "WhatsAppDeliveryLog.totals").requireWhole(it.key().c_str());
        // An outcome already listed has its count replaced in place. Each outcome thus appears
        // once, which total() relies on when it returns the first match, and the server's order is
        // kept.
        const auto known = std::find_if(log.totals.begin(), log.totals.end(),
                                        [&](const auto &entry) { return entry.first == outcome; });
        if (known != log.totals.end())
            known->second = count;
        else
            log.totals.append({outcome, count});
    }
    for (const Json &e : r.requireArray("entries"))
        log.entries << WhatsAppDeliveryEntry::fromJson(e);
    return log;
}

// An outcome that is not listed gives 0, the same as one listed with 0.
qint64 WhatsAppDeliveryLog::total(QStringView outcome) const
{
    for (const auto &[name, count] : totals)
        if (name == outcome)
            return count;
    return 0;
}

// Adds up the outcomes except "skipped_no_context", where no attempt is counted. Two other
// outcomes of 5 and 2 beside 3 skipped ones give 7. An outcome name that is new to the planner
// counts as attempted.
qint64 WhatsAppDeliveryLog::attempted() const
{
    qint64 sum = 0;
    for (const auto &[name, count] : totals)
        if (name != u"skipped_no_context")
            sum = saturatingSum(sum, count);
    return sum;
}
