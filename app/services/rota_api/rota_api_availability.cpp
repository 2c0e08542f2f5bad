/*
 * Reads and changes staff availability on the rota server and merges months of it into employee
 * records. The plain calls await a single request through client(), pass the answer through
 * asJsonObject and build a record or a list of months from it. withBrokerAvailability builds on
 * getOrgAvailability: it starts one read per month, gathers the answers in a shared block of
 * slots, regroups them by employee and copies each employee with the result.
 */
#include "app/services/rota_api/rota_api_availability.h"

#include "app/models/employee_model.h"
#include "app/services/rota_api/rota_api_client.h"
#include "app/services/rota_api/rota_api_exceptions.h"
#include "app/services/rota_api/rota_api_service.h"
#include "app/services/rota_api/rota_api_support.h"

#include <qcoro/qcorotask.h>

#include <nlohmann/json.hpp>

#include <QHash>

#include <exception>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

RotaApiAvailability &RotaApiAvailability::instance()
{
    // Built on the first call without a core, then shared by all later callers.
    static RotaApiAvailability api;
    return api;
}

namespace {

QString staffAvailabilityPath(const QString &staffId)
{
    return u"/admin/staff/"_s + rotaapi::pathSegment(staffId) + u"/availability"_s;
}

QStringList availabilityLockedMonthsOf(const nlohmann::ordered_json &answer)
{
    return availabilitywire::readLockedMonths(rotaapi::asJsonObject(answer, u"availability locks"_s));
}

} // namespace

QCoro::Task<OrgAvailability> RotaApiAvailability::getOrgAvailability(std::optional<QString> monthKey)
{
    const QString path = monthKey ? u"/admin/availability?month_key="_s + *monthKey : u"/admin/availability"_s;
    const Json answer = co_await client().get(path);
    co_return OrgAvailability::fromJson(rotaapi::asJsonObject(answer, u"org availability"_s));
}

QCoro::Task<StaffAvailability> RotaApiAvailability::getStaffAvailability(QString staffId)
{
    const Json answer = co_await client().get(staffAvailabilityPath(staffId));
    co_return StaffAvailability::fromJson(rotaapi::asJsonObject(answer, u"staff availability"_s));
}

QCoro::Task<StaffAvailability> RotaApiAvailability::patchStaffAvailability(QString staffId, AvailabilityGrid months)
{
    Json body = Json::object();
    // `out` refers to the object inside `body`, so the loop fills it in place. Add no further key
    // to `body` while `out` is in use: an ordered_json object keeps its members in a vector, and
    // growing it can leave the reference dangling.
    Json &out = body["months"] = Json::object();
    for (auto month = months.cbegin(); month != months.cend(); ++month) {
        Json cells = Json::object();
        for (auto cell = month->cbegin(); cell != month->cend(); ++cell)
            cells[cell.key().toStdString()] = cell.value();
        // A month without cells still goes out, as an empty object, so the server sees it named.
        out[month.key().toStdString()] = std::move(cells);
    }
    const Json answer = co_await client().patch(staffAvailabilityPath(staffId), body);
    co_return StaffAvailability::fromJson(rotaapi::asJsonObject(answer, u"staff availability"_s));
}

QCoro::Task<bool> RotaApiAvailability::setStaffAvailabilityLock(QString staffId, QString monthKey,
                                                                std::optional<bool> locked)
{
    Json body = Json::object();
    // None is sent as an explicit null rather than by leaving the key out; that is how a lock is
    // cleared.
    body["locked"] = locked ? Json(*locked) : Json();
    const Json answer =
        co_await client().put(staffAvailabilityPath(staffId) + u"/lock/"_s + rotaapi::pathSegment(monthKey), body);
    const Json &object = rotaapi::asJsonObject(answer, u"staff availability lock"_s);
    const auto it = object.find("locked");
    // A missing, null or non-boolean "locked" reads as false, so false can mean unlocked or no
    // lock of the member's own.
    co_return it != object.end() && it->is_boolean() && it->get<bool>();
}

QCoro::Task<QStringList> RotaApiAvailability::getAvailabilityLocks()
{
    const Json answer = co_await client().get(u"/admin/availability/locks"_s);
    co_return availabilityLockedMonthsOf(answer);
}

QCoro::Task<QStringList> RotaApiAvailability::setGlobalAvailabilityLock(QString monthKey, bool locked)
{
    Json body = Json::object();
    body["locked"] = locked;
    const Json answer = co_await client().put(u"/admin/availability/locks/"_s + rotaapi::pathSegment(monthKey), body);
    co_return availabilityLockedMonthsOf(answer);
}

namespace {

// What the parallel month reads share. Each reader holds it by shared_ptr, so it lives as long as
// the last of them.
struct AvailabilityMonthReads
{
    // One slot per requested month, in the order of the keys and not of arrival.
    QList<OrgAvailability> answers;
    std::exception_ptr failure;
};

QCoro::Task<void> availabilityReadMonth(RotaApiAvailability &api, std::shared_ptr<AvailabilityMonthReads> reads,
                                        qsizetype slot, QString monthKey)
{
    // Failures are stored and not thrown, so awaiting one reader cannot cut short the wait for the
    // others.
    try {
        reads->answers[slot] = co_await api.getOrgAvailability(monthKey);
    } catch (...) {
        if (!reads->failure)
            reads->failure = std::current_exception();
    }
}

// Every month at once; the first failure is raised once all have ended.
QCoro::Task<QList<OrgAvailability>> availabilityReadMonths(RotaApiAvailability &api, QStringList monthKeys)
{
    auto reads = std::make_shared<AvailabilityMonthReads>();
    // Sized before any reader starts, since each writes straight to its own index.
    reads->answers.resize(monthKeys.size());
    std::vector<QCoro::Task<void>> running;
    running.reserve(size_t(monthKeys.size()));
    // A QCoro task runs as soon as it is called, so this loop sends all the requests; the loop
    // after it only waits for them to end.
    for (qsizetype i = 0; i < monthKeys.size(); ++i)
        running.push_back(availabilityReadMonth(api, reads, i, monthKeys[i]));
    for (auto &task : running)
        co_await task;
    if (reads->failure)
        std::rethrow_exception(reads->failure);
    co_return reads->answers;
}

} // namespace

QCoro::Task<QList<EmployeeModel>> RotaApiAvailability::withBrokerAvailability(QList<EmployeeModel> staff,
                                                                              QStringList monthKeys)
{
    if (staff.isEmpty() || monthKeys.isEmpty())
        co_return staff;
    // Keys such as A, B, A become A, B and cost two requests, not three.
    monthKeys.removeDuplicates();
    const QList<OrgAvailability> answers = co_await availabilityReadMonths(*this, monthKeys);

    // Regroups month by staff into employee by month. The server's staff ids are mapped to
    // employee ids first, because the staff records are looked up by those below.
    QHash<QString, AvailabilityGrid> byEmployee;
    for (const OrgAvailability &answer : answers) {
        // Without its month key an answer cannot be filed under any month.
        if (!answer.monthKey)
            continue;
        for (const AvailabilityStaffSummary &summary : answer.staff)
            byEmployee[core().firestoreEmployeeId(summary.staffId)].insert(*answer.monthKey,
                                                                           summary.month.value_or(AvailabilityMonth{}));
    }
    QList<EmployeeModel> out;
    out.reserve(staff.size());
    for (const EmployeeModel &employee : staff)
        out.append(employee.copyWith({.availability = byEmployee.value(employee.id())}));
    co_return out;
}
