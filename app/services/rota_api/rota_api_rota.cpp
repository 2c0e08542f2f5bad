/*
 * Reads, saves, checks and publishes rotas on the rota server. Reading turns flat shift rows into
 * maps keyed by slot id (client, day, pattern, position); saving turns such a map back into rows.
 * The readers share rotaGroupRowsBySlot, so the same rows give the same slot ids and their maps
 * can be joined by slot. Work over many clients runs through boundedFanOut, whose jobs share one
 * state object held by a shared_ptr. Ids are translated through core() on the way, which is why
 * getRotaForAllSites resolves clients and staff before its first read.
 */
#include "app/services/rota_api/rota_api_rota.h"

#include "app/models/employee_model.h"
#include "app/models/record_error.h"
#include "app/models/rota/live_in_agreement.h"
#include "app/models/rota/pre_publish_checks.h"
#include "app/models/service_user_model.h"
#include "app/services/core/rota/slot_id.h"
#include "app/services/rota_api/bounded_fan_out.h"
#include "app/services/rota_api/rota_api_exceptions.h"
#include "app/services/rota_api/rota_api_service.h"
#include "app/services/rota_api/rota_api_sites.h"
#include "app/services/rota_api/rota_api_support.h"
#include "app/services/logger_service.h"

#include <qcoro/qcorotask.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

using Json = nlohmann::ordered_json;

namespace {

const char *rotaTypeName(const Json &value)
{
    return value.type_name();
}

// A row's text member: none when missing or null, a type error when it is something else.
std::optional<QString> rotaRowText(const Json &row, const char *key)
{
    const auto it = row.find(key);
    if (it == row.end() || it->is_null())
        return std::nullopt;
    if (!it->is_string())
        throw RecordTypeError(QString::fromLatin1(key),
                              u"Rota row: \""_s + QString::fromLatin1(key) + u"\" must be a text."_s);
    return QString::fromStdString(it->get<std::string>());
}

// Checks the type only and returns nothing: a missing key, a null and a number pass, while a text
// such as "30" raises the error.
void rotaRowNumberOrNull(const Json &row, const char *key)
{
    const auto it = row.find(key);
    if (it != row.end() && !it->is_null() && !it->is_number())
        throw RecordTypeError(QString::fromLatin1(key),
                              u"Rota row: \""_s + QString::fromLatin1(key) + u"\" must be a number."_s);
}

// Most recently published first; never published last; equal stamps (both none included) compare equal.
int rotaPublishedAtDescending(const std::optional<QString> &a, const std::optional<QString> &b)
{
    if (a == b)
        return 0;
    if (!a)
        return 1;
    if (!b)
        return -1;
    // The operands are swapped to get descending order: with a "2024-05-02" and b "2024-05-01",
    // compare(b, a) is negative, so the result is -1 and a comes first. This is text order, which
    // follows time only while the stamps share one format.
    return QString::compare(*b, *a, Qt::CaseSensitive) < 0 ? -1 : 1;
}

// One row waiting to be sorted, with its two sort keys read out beforehand. The row pointer refers
// into the JSON array being grouped, so that array must outlive the grouping and stay unchanged.
struct RotaGroupedRow
{
    const Json *row;
    QString id;
    std::optional<QString> publishedAt;
};

// Calls `consumer(slotId, row)` once per kept row: rows grouped by day and pattern in first-seen order, each
// group ordered newest published first (then by id), positions 0, 1, 2 ... as slot suffixes.
template<typename Consumer>
void rotaGroupRowsBySlot(const Json &rows, const QString &clientId, Consumer &&consumer)
{
    // A QHash has no dependable iteration order, so this list keeps the first-seen order of the
    // groups. groupParts keeps date and pattern apart, so the joined key never has to be split
    // again.
    QList<QString> order;
    QHash<QString, QList<RotaGroupedRow>> groups;
    QHash<QString, QPair<QString, QString>> groupParts;
    for (const Json &row : rows) {
        if (!row.is_object())
            throw RecordTypeError(QString(), u"Rota row must be an object."_s);
        // A row with nobody on it (released by leave) still holds its position: it is an open shift.
        const auto pattern = rotaRowText(row, "shift_pattern_id");
        // Without a pattern no slot id can be formed, so the row is left out of all the maps built
        // from it.
        if (!pattern)
            continue;
        // Dropped before grouping, so a cancelled row holds no position: of three rows in one slot
        // group with one cancelled, the other two get positions 0 and 1. A state that is missing
        // or not a text counts as not cancelled.
        const auto state = row.find("state");
        if (state != row.end() && state->is_string() && state->get<std::string>() == "cancelled")
            continue;
        const QString date = rotaRowText(row, "date").value_or(QString());
        const QString key = date + u'|' + *pattern;
        if (!groups.contains(key)) {
            order << key;
            groupParts.insert(key, {date, *pattern});
        }
        groups[key].append({&row, rotaRowText(row, "id").value_or(QString()), rotaRowText(row, "published_at")});
    }
    for (const QString &key : std::as_const(order)) {
        QList<RotaGroupedRow> group = groups.value(key);
        std::stable_sort(group.begin(), group.end(), [](const RotaGroupedRow &a, const RotaGroupedRow &b) {
            const int byStamp = rotaPublishedAtDescending(a.publishedAt, b.publishedAt);
            if (byStamp != 0)
                return byStamp < 0;
            // The id breaks ties, so the positions do not depend on the order in which the server
            // lists rows with equal stamps.
            return QString::compare(a.id, b.id, Qt::CaseSensitive) < 0;
        });
        const auto &[date, pattern] = groupParts.value(key);
        for (qsizetype i = 0; i < group.size(); ++i) {
            // Position 0 has no suffix. For client c1, two rows of pattern p1 on 2024-05-01 become
            // c1_2024-05-01_p1 and c1_2024-05-01_p1_1. If the first row has no staff, a reader of
            // assignments returns only the second, still with its _1.
            QString slotId = clientId + u'_' + date + u'_' + pattern;
            if (i > 0)
                slotId += u'_' + QString::number(i);
            consumer(slotId, *group[i].row);
        }
    }
}

// Returns the same object it was given, so the caller has to keep the answer in a variable for as
// long as it walks the rows.
const Json &rotaArray(const Json &answer)
{
    if (!answer.is_array())
        throw RotaApiStateError(u"Expected a JSON array in the broker's \"rota\" response, got: "_s
                                + QString::fromLatin1(rotaTypeName(answer)));
    return answer;
}

// The suffix, such as "/publish", goes between the site id and the query. Without a draft argument
// the parameter is left out altogether, which is not the same request as draft=false: the readers
// always send it, while saving, publishing and the checks do not.
QString rotaPath(const QString &siteId, const QDate &from, const QDate &to, const QString &suffix = {},
                 std::optional<bool> draft = std::nullopt)
{
    rotaapi::QueryParams query = {{u"from_date"_s, rotaapi::formatDate(from)}, {u"to_date"_s, rotaapi::formatDate(to)}};
    if (draft)
        query.append({u"draft"_s, *draft ? u"true"_s : u"false"_s});
    return u"/admin/rota/"_s + rotaapi::pathSegment(siteId) + suffix + rotaapi::queryString(query);
}

// {key: value}, built outside the coroutines (GCC 12 mis-compiles brace-built JSON in a coroutine body).
Json rotaWrap(const char *key, Json value)
{
    Json body = Json::object();
    body[key] = std::move(value);
    return body;
}

QString rotaDailyMinutesPath(const QDate &day)
{
    return u"/admin/live-in-agreements/daily-minutes"_s + rotaapi::queryString({{u"on"_s, rotaapi::formatDate(day)}});
}

QString rotaNoPatternsMessage()
{
    return u"This organisation has no shift patterns configured yet, so the rota cannot be saved. Add at least one "
           u"shift (for example AM and PM) in Settings > Configure Shifts, then rebuild and save the rota."_s;
}

} // namespace

// The fan-outs over many clients (boundedFanOut): a read that fails ends the read of them all, so no
// further client's read starts; the checks and publishes catch their own failures per client.
namespace rota_fan_out {

using Job = FanOutJob;

// Inputs and outputs of one read over many clients. ids and results are parallel lists, so index i
// means the same client in both.
struct Reads
{
    QList<std::pair<QString, QString>> ids; ///< (document-store id, server id) per client
    QDate from;
    QDate to;
    QList<EmployeeModel> staff;
    QList<RotaSlotMap<EmployeeModel>> results;
};

// The returned lambda is itself a coroutine, and its captures live in the lambda object, not in
// the coroutine frame. The Job must therefore stay alive until the tasks it started have finished.
Job readJob(RotaApiRota &api, std::shared_ptr<Reads> reads)
{
    return [&api, reads](qsizetype i) -> QCoro::Task<void> {
        // Each job assigns only its own element, so results stay in client order whichever read
        // ends first. The false asks for the rota with draft=false.
        reads->results[i] = co_await api.getRota(reads->ids[i].first, reads->ids[i].second, reads->from, reads->to,
                                                 reads->staff, false);
    };
}

struct Checks
{
    QList<ServiceUserModel> clients;
    QDate from;
    QDate to;
    PrePublishCheckReport report;
};

// Runs both checks for one client and adds to the report only when both succeed. A client thus has
// both results in it or is listed as unchecked, never half checked. Failures are logged and not
// passed on.
QCoro::Task<void> checkClient(RotaApiRota &api, RotaApiService &core, std::shared_ptr<Checks> checks, qsizetype i)
{
    const ServiceUserModel &c = checks->clients[i];
    std::exception_ptr failure;
    try {
        const QString siteId = core.brokerClientId(c.id());
        // Both checks of the client at once.
        auto notice = api.getNoticeCheck(siteId, checks->from, checks->to);
        auto wtr = api.getWtrCheck(siteId, checks->from, checks->to);
        std::optional<NoticeCheckResult> n;
        std::optional<WtrCheckResult> w;
        try {
            // Each task is awaited in its own try block, so a failed notice check does not leave
            // the other one unawaited. When both fail, the first exception is the one kept for the
            // log.
            n = co_await notice;
        } catch (...) {
            failure = std::current_exception();
        }
        try {
            w = co_await wtr;
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
        if (!failure) {
            checks->report.addNoticeCheck(c.id(), c.name(), std::move(*n));
            checks->report.addWtrCheck(c.id(), c.name(), std::move(*w));
            co_return;
        }
    } catch (...) {
        // Reached by errors outside the two awaits, such as a failing id lookup or a failure while
        // adding to the report.
        failure = std::current_exception();
    }
    checks->report.addUncheckedClient(c.name());
    LoggerService::error(u"Pre-publish check failed for "_s + c.id(), failure);
}

Job checkJob(RotaApiRota &api, RotaApiService &core, std::shared_ptr<Checks> checks)
{
    return [&api, &core, checks](qsizetype i) { return checkClient(api, core, checks, i); };
}

struct Publishes
{
    QList<ServiceUserModel> clients;
    QDate from;
    QDate to;
    QList<PublishRotaOutcome> outcomes;
};

// Turns an exception into data: afterwards the outcome holds either a result or the failure. The
// id lookup is inside the try block too, so a client whose lookup throws gets a failed outcome
// like the rest.
QCoro::Task<void> publishClient(RotaApiRota &api, RotaApiService &core, std::shared_ptr<Publishes> publishes,
                                qsizetype i)
{
    // This reference is held across the await, so the outcomes list must not grow or shrink while
    // jobs are running.
    PublishRotaOutcome &outcome = publishes->outcomes[i];
    try {
        outcome.result =
            co_await api.publishRota(core.brokerClientId(outcome.clientId), publishes->from, publishes->to);
    } catch (...) {
        outcome.failure = std::current_exception();
    }
}

Job publishJob(RotaApiRota &api, RotaApiService &core, std::shared_ptr<Publishes> publishes)
{
    return [&api, &core, publishes](qsizetype i) { return publishClient(api, core, publishes, i); };
}

} // namespace rota_fan_out

RotaApiRota &RotaApiRota::instance()
{
    static RotaApiRota api;
    return api;
}

// Maps each slot to the employee working it. Rows without staff, and rows whose employee is not in
// the given list, are left out, but they have already taken their position, so the suffixes of the
// other slots do not shift.
QCoro::Task<RotaSlotMap<EmployeeModel>> RotaApiRota::getRota(QString clientId, QString siteId, QDate from, QDate to,
                                                             QList<EmployeeModel> staff, bool draft)
{
    const Json answer = co_await client().get(rotaPath(siteId, from, to, {}, draft));
    const Json &rows = rotaArray(answer);
    RotaSlotMap<EmployeeModel> out;
    rotaGroupRowsBySlot(rows, clientId, [&](const QString &slotId, const Json &row) {
        const auto serverStaff = rotaRowText(row, "staff_id");
        if (!serverStaff)
            return;
        // Rows carry the server's staff id while the employee list uses document-store ids, so the
        // id is translated before the search.
        const QString employeeId = core().firestoreEmployeeId(*serverStaff);
        const auto found =
            std::find_if(staff.cbegin(), staff.cend(), [&](const EmployeeModel &e) { return e.id() == employeeId; });
        if (found != staff.cend())
            out.insert(slotId, *found);
    });
    co_return out;
}

// Fills three maps from one request, so they describe the same state of the rota. They need not
// have the same keys: shift ids cover open shifts and unknown staff as well, while shift types
// exist only for slots that have an assignment.
QCoro::Task<RotaApiRota::RotaRead> RotaApiRota::getRotaWithShiftTypes(QString clientId, QString siteId, QDate from,
                                                                      QDate to, QList<EmployeeModel> staff, bool draft)
{
    const Json answer = co_await client().get(rotaPath(siteId, from, to, {}, draft));
    const Json &rows = rotaArray(answer);
    RotaRead out;
    rotaGroupRowsBySlot(rows, clientId, [&](const QString &slotId, const Json &row) {
        // Recorded before the staff tests below, because an open shift has an id too. A row
        // without an id is simply skipped here, whereas getRotaShiftIds raises an error.
        if (const auto id = rotaRowText(row, "id"))
            out.shiftIds.insert(slotId, *id);
        const auto serverStaff = rotaRowText(row, "staff_id");
        if (!serverStaff)
            return;
        const QString employeeId = core().firestoreEmployeeId(*serverStaff);
        const auto found =
            std::find_if(staff.cbegin(), staff.cend(), [&](const EmployeeModel &e) { return e.id() == employeeId; });
        if (found == staff.cend())
            return;
        out.assignments.insert(slotId, *found);
        if (const auto type = rotaRowText(row, "shift_type"))
            out.shiftTypes.insert(slotId, *type);
    });
    co_return out;
}

// Resolves the ids, reads the clients side by side within the request limit, then merges the maps.
// One failed read fails the whole call, so a caller never gets a rota with a client silently
// missing. Note the parameter order: the staff list stands between the two dates.
QCoro::Task<RotaSlotMap<EmployeeModel>> RotaApiRota::getRotaForAllSites(QList<ServiceUserModel> clients, QDate from,
                                                                        QList<EmployeeModel> staff, QDate to)
{
    if (clients.isEmpty())
        co_return RotaSlotMap<EmployeeModel>{};
    {
        // Both resolutions start at once (tasks run eagerly to their first wait), then both are awaited.
        auto clientIds = core().resolveClientIds(clients);
        auto staffIds = core().resolveStaffIds(staff);
        std::exception_ptr failure;
        try {
            co_await clientIds;
        } catch (...) {
            failure = std::current_exception();
        }
        try {
            co_await staffIds;
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
        // Rethrown only after both tasks have been awaited; with two failures the one from the
        // client ids wins.
        if (failure)
            std::rethrow_exception(failure);
    }

    auto reads = std::make_shared<rota_fan_out::Reads>();
    for (const ServiceUserModel &c : std::as_const(clients))
        reads->ids.append({c.id(), core().brokerClientId(c.id())});
    reads->from = from;
    reads->to = to;
    reads->staff = staff;
    // Sized before the jobs start, because job i assigns to results[i] and does not append.
    reads->results.resize(clients.size());
    co_await boundedFanOut(clients.size(), maxRequestsInFlight, rota_fan_out::readJob(*this, reads),
                           FanOutStop::onFirstFailure);
    // Slot ids begin with the client id, which keeps the slots of different clients apart in the
    // merged map.
    RotaSlotMap<EmployeeModel> merged;
    for (const auto &part : std::as_const(reads->results))
        for (const auto &[slotId, employee] : part)
            merged.insert(slotId, employee);
    co_return merged;
}

// More lenient than the other readers: an answer that is not a list gives an empty map instead of
// an error. A slot appears only when its row has both a start and an end time. The break is
// checked for its type but not returned.
QCoro::Task<RotaSlotMap<RotaSlotTimes>> RotaApiRota::getRotaSlotTimes(QString clientId, QString siteId, QDate from,
                                                                      QDate to, bool draft)
{
    const Json answer = co_await client().get(rotaPath(siteId, from, to, {}, draft));
    RotaSlotMap<RotaSlotTimes> out;
    if (!answer.is_array())
        co_return out;
    rotaGroupRowsBySlot(answer, clientId, [&](const QString &slotId, const Json &row) {
        const auto start = rotaRowText(row, "start_time");
        const auto end = rotaRowText(row, "end_time");
        rotaRowNumberOrNull(row, "break_minutes");
        if (start && end)
            out.insert(slotId, RotaSlotTimes{*start, *end});
    });
    co_return out;
}

// Includes open shifts, since staff is not looked at. Every kept row must have an id; one without
// ends the read with an error, so no slot is lost unnoticed.
QCoro::Task<RotaSlotMap<QString>> RotaApiRota::getRotaShiftIds(QString clientId, QString siteId, QDate from, QDate to)
{
    const Json answer = co_await client().get(rotaPath(siteId, from, to, {}, false));
    const Json &rows = rotaArray(answer);
    RotaSlotMap<QString> out;
    rotaGroupRowsBySlot(rows, clientId, [&](const QString &slotId, const Json &row) {
        const auto id = rotaRowText(row, "id");
        if (!id)
            throw RecordTypeError(u"id"_s, u"Rota row: \"id\" must be a text."_s);
        out.insert(slotId, *id);
    });
    co_return out;
}

// Builds the shift rows for one client and an inclusive date range out of a slot map that may
// cover more. Empty slots, ids that do not parse, other clients' slots and days outside the range
// are skipped silently. A bad date or break raises an error, so nothing is built from a damaged
// map.
RotaApiRota::Json RotaApiRota::buildDraftItems(const QString &clientId, const QDate &from, const QDate &to,
                                               const Assignments &assignments,
                                               const QHash<QString, int> &breakMinutesByPattern,
                                               const RotaSlotMap<QString> &shiftTypeOverrides) const
{
    Json items = Json::array();
    for (const auto &[slotId, employee] : assignments) {
        if (!employee)
            continue;
        const auto parsed = RotaSlotId::tryParse(slotId);
        if (!parsed || parsed->clientId != clientId)
            continue;
        const QDate day = QDate::fromString(parsed->date, u"yyyy-MM-dd"_s);
        // Checked before the range, because an invalid date cannot be placed inside or outside it;
        // skipping it would drop a shift without notice.
        if (!day.isValid())
            throw RecordFormatError(u"date"_s, u"Not a valid date in rota slot id: \""_s + slotId + u'"');
        if (day < from || day > to)
            continue;
        // A pattern that is not in the table gets a break of 0. Both ends are allowed: 0 and 1440
        // minutes (24 hours) pass, while -1 and 1441 raise the error here, before any request.
        const int breakMinutes = breakMinutesByPattern.value(parsed->shiftPatternId, 0);
        if (breakMinutes < 0 || breakMinutes > 1440)
            throw RotaApiException(400, breakMinutesRangeError(breakMinutes));
        Json item = Json::object();
        item["date"] = parsed->date.toStdString();
        item["shift_pattern_id"] = parsed->shiftPatternId.toStdString();
        item["staff_id"] = core().brokerStaffId(employee->id()).toStdString();
        item["role"] = nullptr;
        item["notes"] = nullptr;
        item["break_minutes"] = breakMinutes;
        // The key is present only for slots with an override, whereas role and notes are always
        // sent as null.
        if (const QString *type = shiftTypeOverrides.find(slotId))
            item["shift_type"] = type->toStdString();
        items.push_back(std::move(item));
    }
    return items;
}

// Looks for the literal pattern ids "am" and "pm". The comparison is exact, so "AM" does not
// count, and one such item is enough.
bool RotaApiRota::hasSyntheticShiftPatternIds(const Json &draftItems)
{
    for (const Json &item : draftItems) {
        const auto it = item.find("shift_pattern_id");
        if (it != item.end() && it->is_string() && (it->get<std::string>() == "am" || it->get<std::string>() == "pm"))
            return true;
    }
    return false;
}

// Builds and checks the whole body first, so a refused rota sends no request at all. The PUT
// covers the full range even when no slot qualifies; the body is then an empty "shifts" list.
QCoro::Task<void> RotaApiRota::saveRota(QString clientId, QString siteId, QDate from, QDate to, Assignments assignments,
                                        QHash<QString, int> breakMinutesByPattern,
                                        RotaSlotMap<QString> shiftTypeOverrides)
{
    const Json items = buildDraftItems(clientId, from, to, assignments, breakMinutesByPattern, shiftTypeOverrides);
    if (hasSyntheticShiftPatternIds(items))
        throw RotaApiException(400, rotaNoPatternsMessage());
    co_await client().put(rotaPath(siteId, from, to), rotaWrap("shifts", items));
}

// Saves one day at a time, each as its own request over a range of one day. The full assignments
// can be passed each time, because buildDraftItems keeps only the slots of that day. There is no
// rollback: if the third day fails, the first two stay saved and the later ones are not sent.
QCoro::Task<void> RotaApiRota::saveRotaDaysViaApi(QString clientId, QString siteId, QList<QDate> days,
                                                  Assignments assignments, QHash<QString, int> breakMinutesByPattern,
                                                  RotaSlotMap<QString> shiftTypeOverrides)
{
    for (const QDate &day : std::as_const(days))
        co_await saveRota(clientId, siteId, day, day, assignments, breakMinutesByPattern, shiftTypeOverrides);
}

QCoro::Task<PublishRotaResult> RotaApiRota::publishRota(QString siteId, QDate from, QDate to)
{
    const Json answer = co_await client().post(rotaPath(siteId, from, to, u"/publish"_s));
    co_return PublishRotaResult::fromJson(rotaapi::asJsonObject(answer, u"publish rota"_s));
}

QCoro::Task<WtrCheckResult> RotaApiRota::getWtrCheck(QString siteId, QDate from, QDate to)
{
    const Json answer = co_await client().get(rotaPath(siteId, from, to, u"/wtr-check"_s));
    co_return WtrCheckResult::fromJson(rotaapi::asJsonObject(answer, u"WTR check"_s));
}

QCoro::Task<NoticeCheckResult> RotaApiRota::getNoticeCheck(QString siteId, QDate from, QDate to)
{
    const Json answer = co_await client().get(rotaPath(siteId, from, to, u"/notice-check"_s));
    co_return NoticeCheckResult::fromJson(rotaapi::asJsonObject(answer, u"notice check"_s));
}

// Sends the proposals without saving them as a rota. The slot reference goes along as "ref", and
// staff ids are translated to the server's first, as in buildDraftItems.
QCoro::Task<NoticePreviewResult> RotaApiRota::previewNoticePeriods(QString siteId,
                                                                   QList<NoticePreviewProposal> proposals)
{
    Json shifts = Json::array();
    for (const NoticePreviewProposal &p : std::as_const(proposals)) {
        Json item = Json::object();
        item["ref"] = p.slotReference.toStdString();
        item["date"] = rotaapi::formatDate(p.date).toStdString();
        item["shift_pattern_id"] = p.shiftPatternId.toStdString();
        item["staff_id"] = core().brokerStaffId(p.employeeId).toStdString();
        shifts.push_back(std::move(item));
    }
    const Json answer = co_await client().post(u"/admin/rota/"_s + rotaapi::pathSegment(siteId) + u"/notice-preview"_s,
                                               rotaWrap("shifts", shifts));
    co_return NoticePreviewResult::fromJson(rotaapi::asJsonObject(answer, u"notice preview"_s));
}

// Checks all clients even when some fail; those end up in the report's unchecked list. An empty
// client list gives a report with no entries.
QCoro::Task<PrePublishCheckReport> RotaApiRota::prePublishChecks(QList<ServiceUserModel> clients, QDate from, QDate to)
{
    auto checks = std::make_shared<rota_fan_out::Checks>();
    checks->clients = clients;
    checks->from = from;
    checks->to = to;
    // Two requests per client.
    co_await boundedFanOut(clients.size(), std::max(1, maxRequestsInFlight / 2),
                           rota_fan_out::checkJob(*this, core(), checks), FanOutStop::never);
    // Clients can finish in any order, so the names are sorted once after the last job.
    checks->report.sortUncheckedClients();
    co_return checks->report;
}

// Publishes the clients independently: a failure neither stops the others nor undoes those already
// published. Callers must look at each outcome, since this call does not throw for a client that
// failed.
QCoro::Task<QList<PublishRotaOutcome>> RotaApiRota::publishRotas(QList<ServiceUserModel> clients, QDate from, QDate to)
{
    auto publishes = std::make_shared<rota_fan_out::Publishes>();
    publishes->from = from;
    publishes->to = to;
    // One outcome per client is created up front, so job i can fill outcomes[i] and the list
    // returned follows the order of the clients passed in.
    for (const ServiceUserModel &c : std::as_const(clients))
        publishes->outcomes.append(PublishRotaOutcome{c.id(), c.name(), std::nullopt, nullptr});
    co_await boundedFanOut(clients.size(), maxRequestsInFlight, rota_fan_out::publishJob(*this, core(), publishes),
                           FanOutStop::never);
    co_return publishes->outcomes;
}

// Returns the agreed minutes under the keys the server uses. A missing or malformed table gives an
// empty map, and entries that are not numbers are skipped.
QCoro::Task<QHash<QString, qint64>> RotaApiRota::getLiveInDailyMinutes(QDate day)
{
    const Json answer = co_await client().get(rotaDailyMinutesPath(day));
    const Json &object = rotaapi::asJsonObject(answer, u"live-in daily minutes"_s);
    QHash<QString, qint64> out;
    const auto agreed = object.find("agreed_daily_minutes");
    if (agreed == object.end() || !agreed->is_object())
        co_return out;
    // Fractions are cut off, not rounded: 480.9 becomes 480.
    for (auto it = agreed->begin(); it != agreed->end(); ++it)
        if (it->is_number())
            out.insert(QString::fromStdString(it.key()), static_cast<qint64>(std::trunc(it->get<double>())));
    co_return out;
}

// Elements that are not objects are skipped, so the list can be shorter than the one the server
// sent.
QCoro::Task<QList<LiveInAgreement>> RotaApiRota::getLiveInAgreements(QString staffId)
{
    const Json answer =
        co_await client().get(u"/admin/staff/"_s + rotaapi::pathSegment(staffId) + u"/live-in-agreements"_s);
    QList<LiveInAgreement> out;
    for (const Json &element : rotaapi::asJsonArray(answer, u"live-in agreements"_s))
        if (element.is_object())
            out << LiveInAgreement::fromJson(element);
    co_return out;
}

QCoro::Task<LiveInAgreement> RotaApiRota::createLiveInAgreement(QString staffId, qint64 agreedDailyMinutes,
                                                                QDate agreedOn, QDate effectiveFrom,
                                                                std::optional<QDate> effectiveTo,
                                                                std::optional<QString> notes)
{
    Json body = Json::object();
    body["staff_id"] = staffId.toStdString();
    body["agreed_daily_minutes"] = agreedDailyMinutes;
    body["agreed_on"] = rotaapi::formatDate(agreedOn).toStdString();
    body["effective_from"] = rotaapi::formatDate(effectiveFrom).toStdString();
    // An absent end date or note is sent as an explicit null, so both keys are always in the body.
    // The Json wrappers give the two branches of the conditional one type.
    body["effective_to"] = effectiveTo ? Json(rotaapi::formatDate(*effectiveTo).toStdString()) : Json(nullptr);
    body["notes"] = notes ? Json(notes->toStdString()) : Json(nullptr);
    const Json answer =
        co_await client().post(u"/admin/staff/"_s + rotaapi::pathSegment(staffId) + u"/live-in-agreements"_s, body);
    co_return LiveInAgreement::fromJson(rotaapi::asJsonObject(answer, u"create live-in agreement"_s));
}

// Only the end date can be changed this way; the minutes and the start date are not part of the
// body.
QCoro::Task<LiveInAgreement> RotaApiRota::amendLiveInAgreement(QString agreementId, QDate effectiveTo)
{
    const Json answer =
        co_await client().patch(u"/admin/live-in-agreements/"_s + rotaapi::pathSegment(agreementId),
                                rotaWrap("effective_to", rotaapi::formatDate(effectiveTo).toStdString()));
    co_return LiveInAgreement::fromJson(rotaapi::asJsonObject(answer, u"amend live-in agreement"_s));
}
