/*
 * Reads the server's answers to the checks made around publishing a rota, builds the request that
 * cancels or moves a shift, and gathers the check results per client in a report. Each fromJson
 * also demands keys whose values it drops, so an incomplete answer fails even where the missing
 * value would not be used. PrePublishCheckReport keeps notice and working-time results in two
 * separate lists, and its totals are summed from them on every call, so they follow each later
 * addition.
 */
#include "app/models/rota/pre_publish_checks.h"

#include "app/models/organisation/organisation_settings.h"
#include "app/models/wire_json.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace {

// A nested list: read only when it is an array, every element an object; anything else is empty.
template<typename Row>
QList<Row> checksRows(const wire::JsonReader &r, const char *key)
{
    QList<Row> out;
    if (const wire::Json *list = r.find(key); list && list->is_array())
        for (const wire::Json &element : *list)
            out << Row::fromJson(element);
    return out;
}

QString checksDisclaimer(const wire::JsonReader &r)
{
    // The reader's fallback is the standard text from ComplianceSettings, so an answer need not
    // bring its own.
    return r.string("disclaimer", ComplianceSettings::defaultDisclaimer());
}

template<typename Result>
void checksPut(QList<PrePublishCheckReport::Entry<Result>> &entries, const QString &clientId, const QString &clientName,
               Result result)
{
    // A client has at most one entry per list. Adding A, B and then A again leaves A, B in that
    // order, with A's newer name and result, so a repeated check is not counted twice in the
    // totals.
    for (auto &entry : entries) {
        if (entry.clientId == clientId) {
            entry.clientName = clientName;
            entry.result = std::move(result);
            return;
        }
    }
    entries.append({clientId, clientName, std::move(result)});
}

} // namespace

WtrCheckStaff WtrCheckStaff::fromJson(const nlohmann::ordered_json &json)
{
    const wire::JsonReader r(json, "WtrCheckStaff");
    r.requireString("staff_id");
    WtrCheckStaff s;
    s.fullName = r.requireString("full_name");
    s.currentAverageWeeklyHours = r.requireNumber("current_average_weekly_hours");
    s.projectedAverageWeeklyHours = r.requireNumber("projected_average_weekly_hours");
    s.limitHours = r.requireNumber("limit_hours");
    // The breach flag is taken as the server sends it, not worked out from the projected hours and
    // the limit; the opt-out is kept beside it and does not alter it here.
    s.projectedBreach = r.requireBool("projected_breach");
    s.optedOut = r.requireBool("opted_out");
    r.optString("rationale");
    return s;
}

WtrCheckResult WtrCheckResult::fromJson(const nlohmann::ordered_json &json)
{
    const wire::JsonReader r(json, "WtrCheckResult");
    r.requireString("site_id");
    r.requireDate("from_date");
    r.requireDate("to_date");
    WtrCheckResult w;
    w.referencePeriodWeeks = r.requireWhole("reference_period_weeks");
    w.breachCount = r.requireCount("breach_count");
    w.staff = checksRows<WtrCheckStaff>(r, "staff");
    // Caveats of another kind than an object are ignored, and nothing from them reaches the
    // result.
    if (const wire::Json *caveats = r.find("caveats"); caveats && caveats->is_object()) {
        const wire::JsonReader c(*caveats, "WtrCheckResult.caveats");
        c.optString("scheduled_not_actual");
        c.optString("single_employer");
    }
    w.disclaimer = checksDisclaimer(r);
    return w;
}

NoticeCheckShift NoticeCheckShift::fromJson(const nlohmann::ordered_json &json)
{
    const wire::JsonReader r(json, "NoticeCheckShift");
    r.requireString("shift_id");
    r.requireString("staff_id");
    NoticeCheckShift s;
    // Converts the instant to the machine's own time zone: 06:00 UTC becomes 07:00 where local
    // time is one hour ahead. The notice hours come from the server and are not affected.
    s.startsAt = r.requireDateTime("starts_at").toLocalTime();
    s.noticeHours = r.requireNumber("notice_hours");
    s.band = r.requireString("band");
    return s;
}

NoticeCheckDroppedShift NoticeCheckDroppedShift::fromJson(const nlohmann::ordered_json &json)
{
    const wire::JsonReader r(json, "NoticeCheckDroppedShift");
    r.requireString("shift_id");
    NoticeCheckDroppedShift s;
    s.staffName = r.string("staff_name");
    s.date = r.requireDate("date");
    s.shiftName = r.string("shift_pattern_name");
    s.startsAt = r.requireDateTime("starts_at").toLocalTime();
    // Notice never goes below zero here: -3.5 becomes 0, the same as the fallback for a missing
    // value.
    s.noticeHours = std::max(r.number("notice_hours", 0), 0.0);
    return s;
}

NoticeCheckResult NoticeCheckResult::fromJson(const nlohmann::ordered_json &json)
{
    const wire::JsonReader r(json, "NoticeCheckResult");
    r.requireString("site_id");
    r.requireDate("from_date");
    r.requireDate("to_date");
    r.requireDateTime("checked_at");
    NoticeCheckResult n;
    n.noticeThresholdHours = r.requireWhole("notice_threshold_hours");
    r.optNumber("notice_amber_threshold_hours");
    n.breachCount = r.requireCount("breach_count");
    n.warningCount = r.requireCount("warning_count");
    n.shifts = checksRows<NoticeCheckShift>(r, "shifts");
    // Both lists use the same row type, but the report's takenOffCount() and hasAnything() look at
    // this one alone; shifts in stayingStarted do not make a report worth showing by themselves.
    n.takenOff = checksRows<NoticeCheckDroppedShift>(r, "taken_off");
    n.stayingStarted = checksRows<NoticeCheckDroppedShift>(r, "staying_started");
    n.disclaimer = checksDisclaimer(r);
    return n;
}

NoticePreviewShift NoticePreviewShift::fromJson(const nlohmann::ordered_json &json)
{
    const wire::JsonReader r(json, "NoticePreviewShift");
    NoticePreviewShift s;
    // The ref is the one identifier kept from a row, so it is what ties a preview row back to its
    // shift.
    s.ref = r.requireString("ref");
    r.requireString("staff_id");
    r.requireDateTime("starts_at");
    s.noticeHours = r.requireNumber("notice_hours");
    s.band = r.requireString("band");
    return s;
}

NoticePreviewResult NoticePreviewResult::fromJson(const nlohmann::ordered_json &json)
{
    const wire::JsonReader r(json, "NoticePreviewResult");
    r.requireDateTime("checked_at");
    NoticePreviewResult p;
    p.noticeThresholdHours = r.requireWhole("notice_threshold_hours");
    // Both totals must be numbers but are not kept; a caller that needs them has to count the rows
    // by band.
    r.requireNumber("breach_count");
    r.requireNumber("warning_count");
    p.shifts = checksRows<NoticePreviewShift>(r, "shifts");
    p.defaultsBasis = r.string("defaults_basis", QString());
    r.optString("disclaimer");
    return p;
}

PublishRotaResult PublishRotaResult::fromJson(const nlohmann::ordered_json &json)
{
    const wire::JsonReader r(json, "PublishRotaResult");
    r.requireNumber("published_count");
    r.optBool("evidence_complete");
    PublishRotaResult p;
    // An answer without this key reads as no evidence missing.
    p.evidenceMissingCount = r.count("evidence_missing_count", 0);
    return p;
}

nlohmann::ordered_json CancelShiftRequest::toJson() const
{
    // Optional keys are left out altogether instead of being sent as null, and an empty reason
    // counts as none. A request with just a kind gives an object with that single key.
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["kind"] = kind.toStdString();
    if (newStart)
        out["new_starts_at"] = wire::formatInstant(*newStart).toStdString();
    if (newEnd)
        out["new_ends_at"] = wire::formatInstant(*newEnd).toStdString();
    if (!reason.isEmpty())
        out["reason"] = reason.toStdString();
    return out;
}

CancelShiftResult CancelShiftResult::fromJson(const nlohmann::ordered_json &json)
{
    const wire::JsonReader r(json, "CancelShiftResult");
    r.requireString("id");
    r.requireString("shift_id");
    r.requireString("staff_id");
    CancelShiftResult c;
    c.kind = r.requireString("kind");
    c.noticeHours = r.requireNumber("notice_hours");
    r.requireNumber("original_minutes");
    r.optNumber("revised_minutes");
    r.optString("reason");
    r.requireDateTime("recorded_at");
    r.optString("recorded_by");
    return c;
}

PrePublishCheckReport::PrePublishCheckReport(QList<Entry<NoticeCheckResult>> noticeChecks,
                                             QList<Entry<WtrCheckResult>> wtrChecks, QStringList uncheckedClients)
{
    // Goes through the add methods instead of taking the lists over, so a client given twice ends
    // up with one entry holding the later result. The results are moved out of the by-value
    // parameters, which leaves the caller's own lists intact.
    for (auto &e : noticeChecks)
        addNoticeCheck(e.clientId, e.clientName, std::move(e.result));
    for (auto &e : wtrChecks)
        addWtrCheck(e.clientId, e.clientName, std::move(e.result));
    // Taken as given: repeated names stay and the order is not changed until
    // sortUncheckedClients() is called.
    m_unchecked = std::move(uncheckedClients);
}

void PrePublishCheckReport::addNoticeCheck(const QString &clientId, const QString &clientName, NoticeCheckResult result)
{
    checksPut(m_notice, clientId, clientName, std::move(result));
}

void PrePublishCheckReport::addWtrCheck(const QString &clientId, const QString &clientName, WtrCheckResult result)
{
    checksPut(m_wtr, clientId, clientName, std::move(result));
}

void PrePublishCheckReport::addUncheckedClient(const QString &clientName)
{
    // Goes at the end with no check for duplicates, so a sorted list needs sorting again
    // afterwards.
    m_unchecked.append(clientName);
}

void PrePublishCheckReport::sortUncheckedClients()
{
    // Compares by character code, not by the rules of a language, so capitals come before small
    // letters: "Zebra" sorts ahead of "apple".
    std::sort(m_unchecked.begin(), m_unchecked.end(),
              [](const QString &a, const QString &b) { return QString::compare(a, b, Qt::CaseSensitive) < 0; });
}

qint64 PrePublishCheckReport::noticeBreachCount() const
{
    // Adds up the server's own count for each client; the bands of the single shifts are not
    // looked at.
    qint64 sum = 0;
    for (const auto &e : m_notice)
        sum += e.result.breachCount;
    return sum;
}

qint64 PrePublishCheckReport::noticeWarningCount() const
{
    qint64 sum = 0;
    for (const auto &e : m_notice)
        sum += e.result.warningCount;
    return sum;
}

qint64 PrePublishCheckReport::wtrBreachCount() const
{
    qint64 sum = 0;
    for (const auto &e : m_wtr)
        sum += e.result.breachCount;
    return sum;
}

qint64 PrePublishCheckReport::takenOffCount() const
{
    qint64 sum = 0;
    // Counted from the rows that were read, unlike the breach and warning totals, which trust the
    // number in the answer.
    for (const auto &e : m_notice)
        sum += e.result.takenOff.size();
    return sum;
}

bool PrePublishCheckReport::hasAnything() const
{
    // An unchecked client is enough by itself, because the four totals say nothing about a client
    // whose check did not get into the lists.
    return noticeBreachCount() > 0 || noticeWarningCount() > 0 || wtrBreachCount() > 0 || takenOffCount() > 0
           || !m_unchecked.isEmpty();
}

QString PrePublishCheckReport::disclaimer() const
{
    // One text stands for the whole report: the first that is not empty, with notice checks
    // searched before working-time checks, each in the order the clients were added. A report with
    // no results gives an empty text.
    for (const auto &e : m_notice)
        if (!e.result.disclaimer.isEmpty())
            return e.result.disclaimer;
    for (const auto &e : m_wtr)
        if (!e.result.disclaimer.isEmpty())
            return e.result.disclaimer;
    return QString();
}
