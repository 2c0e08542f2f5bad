// The demo organisation's rota side: training and credentials (one certificate expired), one agreed
// workplace adjustment with its rota constraint, a sleep-in pattern, the rule priorities, last week's
// and this week's rotas published, this week's working copy edited since and next week begun as a
// draft. Assignments come from a plain round-robin over each branch's staff, so the rules engine finds
// real warnings in them (and one young worker on a waking night, which it blocks).
#include "tools/demo_org/demo_org.h"

#include "app/models/worker_checks/adjustment_models.h"
#include "app/models/compliance/compliance_record_model.h"
#include "app/models/priority_config.h"
#include "app/base/app_clock.h"
#include "app/models/rota/pre_publish_checks.h"
#include "app/models/shift_pattern.h"
#include "app/models/compliance/training_model.h"
#include "app/models/worker_checks/right_to_work_records.h"
#include "app/models/worker_checks/workplace_adjustment_records.h"
#include "app/services/firestore_service/firestore_service.h"
#include "app/services/rota_api/rota_api_liability.h"
#include "app/services/rota_api/rota_api_rota.h"
#include "app/services/rota_api/rota_api_service.h"
#include "app/services/rota_api/rota_api_sites.h"
#include "app/services/rota_api/rota_api_training.h"
#include "app/services/rota_api/rota_api_worker_checks.h"
#include "app/services/core/rota/slot_id.h"
#include "server/rota/worker_checks/adjustment_routes.h"
#include "tools/demo_org/demo_org_data.h"

#include <QDate>
#include <QHash>
#include <QSet>
#include <QTimeZone>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;

namespace demoorg {

namespace {

QDateTime rotaDemoDay(const QDate &day)
{
    return QDateTime(day, QTime(0, 0), QTimeZone::utc());
}

QDate rotaDemoMonday(const QDate &day)
{
    return day.addDays(1 - day.dayOfWeek());
}

/// Staff still employed on `day`.
bool rotaDemoEmployedOn(const EmployeeModel &e, const QDate &day)
{
    return !e.serviceEndDate() || e.serviceEndDate()->date() >= day;
}

/// The branch (index into demoSites) a client is looked after from.
int rotaDemoBranchOf(const ServiceUserModel &client)
{
    for (int i = 0; i < demoSites().size(); ++i)
        if (client.location() == demoSites().at(i).name)
            return i;
    return 0; // the outreach clients are supported from the first branch
}

int rotaDemoBranchOf(const EmployeeModel &e)
{
    for (int i = 0; i < demoSites().size(); ++i)
        if (e.placeOfService() == demoSites().at(i).name)
            return i;
    return 0;
}

bool rotaDemoIsNight(const ShiftPattern &p)
{
    return p.startTime() >= u"20:00"_s;
}

/// Fills the slots of the days from `monday` on, staff taken in turn from the client's branch: nobody
/// twice on one day, nobody on a day shift after a night, nobody in `noNights` on a night, at most as
/// many shifts a week as their contract allows. `youngNight` puts the seventeen-year-old on one waking
/// night all the same (the engine refuses it).
RotaApiRota::Assignments rotaDemoWeek(const QList<ServiceUserModel> &clients, const QList<ShiftPattern> &patterns,
                                      const QList<EmployeeModel> &staff, const QSet<QString> &noNights,
                                      const QDate &monday, int days, const EmployeeModel *youngNight)
{
    QHash<QString, ShiftPattern> byId;
    for (const ShiftPattern &p : patterns)
        byId.insert(p.id(), p);
    QList<QList<const EmployeeModel *>> pools(demoSites().size());
    for (const EmployeeModel &e : staff)
        pools[rotaDemoBranchOf(e)] << &e;
    QList<int> next(demoSites().size(), 0);
    QHash<QString, int> weekCount;
    QSet<QString> nightBefore;
    RotaApiRota::Assignments out;
    bool youngPlaced = youngNight == nullptr;
    for (int d = 0; d < days; ++d) {
        const QDate day = monday.addDays(d);
        QSet<QString> today;
        QSet<QString> nights;
        for (const ServiceUserModel &client : clients) {
            const QList<const EmployeeModel *> &pool = pools.at(rotaDemoBranchOf(client));
            for (auto it = client.shiftStaffingRequirements().cbegin(); it != client.shiftStaffingRequirements().cend();
                 ++it) {
                const auto pattern = byId.constFind(it.key());
                if (pattern == byId.cend())
                    continue;
                const bool night = rotaDemoIsNight(*pattern);
                for (int position = 0; position < it.value(); ++position) {
                    const QString slot = RotaSlotId::build(client.id(), day, it.key(), position);
                    if (!youngPlaced && night && d == 2) {
                        out.insert(slot, *youngNight);
                        today << youngNight->id();
                        youngPlaced = true;
                        continue;
                    }
                    for (int tries = 0; tries < pool.size(); ++tries) {
                        const EmployeeModel *e = pool.at(next[rotaDemoBranchOf(client)]++ % pool.size());
                        const int cap = e->contractHours() < 30 ? 4 : 5;
                        if (today.contains(e->id()) || weekCount.value(e->id()) >= cap
                            || (nightBefore.contains(e->id()) && !night) || !rotaDemoEmployedOn(*e, day)
                            || (night && noNights.contains(e->id())))
                            continue;
                        out.insert(slot, *e);
                        today << e->id();
                        if (night)
                            nights << e->id();
                        ++weekCount[e->id()];
                        break;
                    }
                }
            }
        }
        nightBefore = nights;
    }
    return out;
}

QHash<QString, int> rotaDemoBreaks(const QList<ShiftPattern> &patterns)
{
    QHash<QString, int> breaks;
    for (const ShiftPattern &p : patterns)
        breaks.insert(p.id(), rotaDemoIsNight(p) ? 0 : 30);
    return breaks;
}

/// Gives the worker of the first waking night on `day` an Early that same day too: seven hours of rest
/// between them, which the planner refuses as it does the same gap across midnight. Their own Early, if
/// any, stays theirs; the one taken over was somebody else's. The worker's id, or none when the day has
/// no waking night or no Early of another worker.
std::optional<QString> rotaDemoSameDayEarlyAndNight(RotaApiRota::Assignments &week, const QString &earlyId,
                                                    const QString &nightId, const QDate &day)
{
    if (earlyId.isEmpty() || nightId.isEmpty())
        return std::nullopt;
    const auto on = [&](const QString &slot, const QString &patternId) {
        const std::optional<RotaSlotId> id = RotaSlotId::tryParse(slot);
        return id && id->shiftPatternId == patternId && id->day() == day;
    };
    std::optional<EmployeeModel> nightWorker;
    for (const auto &[slot, employee] : week)
        if (employee && on(slot, nightId)) {
            nightWorker = employee;
            break;
        }
    if (!nightWorker)
        return std::nullopt;
    for (const auto &[slot, employee] : week)
        if (on(slot, earlyId) && (!employee || employee->id() != nightWorker->id())) {
            week.insert(slot, *nightWorker); // replaces the slot's value; the iteration ends here
            return nightWorker->id();
        }
    return std::nullopt;
}

/// The part of `all` that belongs to `client`.
RotaApiRota::Assignments rotaDemoOf(const RotaApiRota::Assignments &all, const QString &clientId)
{
    RotaApiRota::Assignments out;
    for (const auto &[slot, employee] : all)
        if (slot.startsWith(clientId + u'_'))
            out.insert(slot, employee);
    return out;
}

} // namespace

QCoro::Task<void> seedAdjustments(DemoContext &ctx)
{
    // A support worker on medication that makes nights unsafe: agreed, with a hard no-nights constraint.
    if (!ctx.rotaServer || ctx.staff.size() < 10) {
        say(u"workplace adjustments: no rota server in this run; skipped"_s);
        co_return;
    }
    RotaApiService &rota = RotaApiService::instance();
    const EmployeeModel &worker = ctx.staff.at(9);
    const nlohmann::ordered_json request = backend::rota::recordWorkplaceAdjustment(
        *ctx.rotaServer, ctx.orgUid,
        {{"staff_id", rota.brokerStaffId(worker.id()).toStdString()},
         {"requested_on", QDate::currentDate().addDays(-40).toString(Qt::ISODate).toStdString()},
         {"requested_by", "staff"},
         {"summary", "No night shifts"},
         {"detail", "New medication causes drowsiness late at night; GP letter on file."}});
    const QString adjustmentId = QString::fromStdString(request.value("id", std::string()));
    co_await RotaApiLiability::instance().decideWorkplaceAdjustment(adjustmentId, u"agreed"_s,
                                                                    u"Agreed at the return-to-work meeting."_s);
    AdjustmentConstraintDraft draft;
    draft.adjustmentId = adjustmentId;
    draft.constraintType = AdjustmentConstraintType::noNightShifts.toString();
    draft.effectiveFrom = QDate::currentDate().addDays(-35);
    draft.isHardBlock = true;
    co_await RotaApiLiability::instance().createAdjustmentConstraint(draft);
    say(u"workplace adjustments: one agreed, no night shifts for "_s + worker.id());
}

QCoro::Task<void> seedTraining(DemoContext &ctx)
{
    const QDate today = QDate::currentDate();
    QStringList everyone;
    for (const EmployeeModel &e : std::as_const(ctx.staff))
        if (rotaDemoEmployedOn(e, today))
            everyone << e.id();
    RotaApiTraining &training = RotaApiTraining::instance();
    struct Course
    {
        QString name;
        int fromDays;
        int lengthDays;
        QString location;
        int everyNth; ///< 1: everyone; n: every n-th member of staff
    };
    const QList<Course> courses = {
        {u"Moving and Handling"_s, -75, 1, u"Ribble Court training room"_s, 1},
        {u"Safeguarding Adults Level 2"_s, -30, 2, u"Online"_s, 1},
        {u"Medication Administration"_s, 12, 1, u"Pendle View"_s, 3},
        {u"First Aid at Work"_s, 26, 3, u"St John Ambulance, Preston"_s, 5},
    };
    for (const Course &c : courses) {
        QStringList who;
        for (qsizetype n = 0; n < everyone.size(); ++n)
            if (n % c.everyNth == 0)
                who << everyone.at(n);
        TrainingModel::Fields f;
        f.name = c.name;
        f.date = rotaDemoDay(today.addDays(c.fromDays));
        if (c.lengthDays > 1)
            f.endDate = rotaDemoDay(today.addDays(c.fromDays + c.lengthDays - 1));
        f.location = c.location;
        f.assignedStaffIds = who;
        co_await training.createTraining(TrainingModel(f));
    }
    // A DBS check for everyone; first-aid certificates for some, one of them out of date.
    int records = 0;
    for (qsizetype n = 0; n < everyone.size(); ++n) {
        ComplianceRecordModel::Fields dbs;
        dbs.staffId = everyone.at(n);
        dbs.type = ComplianceRecordType::dbs();
        dbs.name = u"Enhanced DBS"_s;
        dbs.referenceNumber = u"0016"_s + QString::number(48213907 + n * 7919);
        dbs.issueDate = rotaDemoDay(today.addDays(-200 - int(n) * 9));
        dbs.expiryDate = rotaDemoDay(today.addDays(900 - int(n) * 9));
        co_await training.createComplianceRecord(ComplianceRecordModel(dbs));
        ++records;
        if (n % 6 != 1)
            continue;
        ComplianceRecordModel::Fields aid;
        aid.staffId = everyone.at(n);
        aid.type = ComplianceRecordType::training();
        aid.name = u"Emergency First Aid at Work"_s;
        aid.issueDate = rotaDemoDay(today.addYears(-3).addDays(n == 1 ? -12 : 40 + int(n)));
        aid.expiryDate = rotaDemoDay(today.addDays(n == 1 ? -12 : 40 + int(n)));
        co_await training.createComplianceRecord(ComplianceRecordModel(aid));
        ++records;
    }
    // Right to work: a passport check for almost everyone, an eVisa running out next month for one
    // worker, and two newer starters whose check is not recorded yet (the rota blocks them).
    RotaApiWorkerChecks &checks = RotaApiWorkerChecks::instance();
    int rightToWork = 0;
    for (qsizetype n = 0; n < everyone.size(); ++n) {
        if (n == 17 || n == 41)
            continue;
        RightToWorkCheckDraft draft;
        draft.checkType = u"manual_document"_s;
        draft.outcome = u"pass"_s;
        draft.checkedOn = today.addDays(-60 - int(n) * 7);
        if (n == 23) {
            draft.permissionType = u"time_limited"_s;
            draft.documentType = u"evisa"_s;
            draft.permissionExpiresOn = today.addDays(34);
        } else {
            draft.permissionType = u"unlimited"_s;
            draft.documentType = u"uk_passport"_s;
        }
        draft.notes = u"Original seen and copied at interview."_s;
        co_await checks.recordRightToWorkCheck(draft, everyone.at(n));
        ++rightToWork;
    }
    say(u"training: "_s + QString::number(courses.size()) + u" courses, "_s + QString::number(records)
        + u" credentials (one first-aid certificate expired), "_s + QString::number(rightToWork)
        + u" right-to-work checks (two starters without one)"_s);
}

QCoro::Task<void> seedRota(DemoContext &ctx)
{
    RotaApiSites &sites = RotaApiSites::instance();
    RotaApiRota &rota = RotaApiRota::instance();
    RotaApiService &api = RotaApiService::instance();
    FirestoreService &store = FirestoreService::instance();

    // 1. A sleep-in pattern beside the early, late and waking night.
    QList<ShiftPattern> patterns = co_await sites.getShiftPatterns();
    const auto named = [&](const QString &name) {
        for (const ShiftPattern &p : std::as_const(patterns))
            if (p.name().compare(name, Qt::CaseInsensitive) == 0)
                return p.id();
        return QString();
    };
    if (named(u"Sleep-in"_s).isEmpty())
        patterns << co_await sites.createShiftPattern(
            ShiftPattern({QString(), u"Sleep-in"_s, u"22:00"_s, u"07:00"_s, 0xFFE8F5E9, u"sleep_in"_s}));
    const QString wakingNight = named(u"Waking Night"_s);
    const QString sleepIn = named(u"Sleep-in"_s);
    const QString early = named(u"Early"_s);

    // 2. Nights for the supported-living clients: a waking night in the night-shift group, a sleep-in
    //    in the specialist one.
    for (const ServiceUserModel &client : std::as_const(ctx.clients)) {
        const QString night = client.group() == u"Night Shift"_s  ? wakingNight
                              : client.group() == u"Specialist"_s ? sleepIn
                                                                  : QString();
        if (night.isEmpty())
            continue;
        DocMap staffing;
        for (auto it = client.shiftStaffingRequirements().cbegin(); it != client.shiftStaffingRequirements().cend();
             ++it)
            staffing.set(it.key(), DocValue(it.value()));
        staffing.set(night, DocValue(1));
        DocMap fields;
        fields.set(u"shift_staffing_requirements"_s, DocValue(staffing));
        co_await store.updateServiceUserFields(client.id(), fields);
    }
    ctx.clients = co_await store.fetchServiceUsers();

    // 3. The rule priorities: the first read writes the catalogue in its default order.
    co_await store.fetchPriorityConfigs();

    // 4. Last week and this week published, this week's copy edited since, next week begun.
    const QDate thisMonday = rotaDemoMonday(QDate::currentDate());
    const QDate lastMonday = thisMonday.addDays(-7);
    const QHash<QString, int> breaks = rotaDemoBreaks(patterns);
    const EmployeeModel *young = ctx.staff.size() > 29 ? &ctx.staff.at(29) : nullptr;
    QSet<QString> noNights;
    for (const int n : {9, 29}) // the adjustment's worker and the seventeen-year-old
        if (n < ctx.staff.size())
            noNights << ctx.staff.at(n).id();
    int published = 0;
    std::optional<QString> doubled;
    for (const QDate &monday : {lastMonday, thisMonday}) {
        RotaApiRota::Assignments week =
            rotaDemoWeek(ctx.clients, patterns, ctx.staff, noNights, monday, 7, monday == thisMonday ? young : nullptr);
        // This week's Tuesday: somebody on an Early and that night's waking night, which the planner refuses.
        if (monday == thisMonday)
            doubled = rotaDemoSameDayEarlyAndNight(week, early, wakingNight, monday.addDays(1));
        for (const ServiceUserModel &client : std::as_const(ctx.clients)) {
            const QString siteId = api.brokerClientId(client.id());
            co_await rota.saveRota(client.id(), siteId, monday, monday.addDays(6), rotaDemoOf(week, client.id()),
                                   breaks);
            // Published a fortnight ahead, as a provider publishes: the shifts' offers are recorded then, so the
            // notice they gave reads as it would have (not as offers made after the shifts were worked).
            const QDateTime publishedAt(monday.addDays(-14), QTime(10, 0));
            ScopedAppClock clock(publishedAt);
            co_await rota.publishRota(siteId, monday, monday.addDays(6));
        }
        published += int(week.size());
    }
    // The working copy of this week: the first client's Thursday and Friday emptied, waiting for Auto-Fill.
    RotaApiRota::Assignments again = rotaDemoWeek(ctx.clients, patterns, ctx.staff, noNights, thisMonday, 7, young);
    rotaDemoSameDayEarlyAndNight(again, early, wakingNight, thisMonday.addDays(1));
    if (!ctx.clients.isEmpty()) {
        const ServiceUserModel &first = ctx.clients.first();
        RotaApiRota::Assignments edited;
        for (const auto &[slot, employee] : rotaDemoOf(again, first.id())) {
            const std::optional<RotaSlotId> id = RotaSlotId::tryParse(slot);
            const std::optional<QDate> day = id ? id->day() : std::nullopt;
            if (!day || day->dayOfWeek() < 4 || day->dayOfWeek() > 5)
                edited.insert(slot, employee);
        }
        co_await rota.saveRota(first.id(), api.brokerClientId(first.id()), thisMonday, thisMonday.addDays(6), edited,
                               breaks);
    }
    // Next week: Monday to Wednesday drafted.
    const QDate nextMonday = thisMonday.addDays(7);
    const RotaApiRota::Assignments next =
        rotaDemoWeek(ctx.clients, patterns, ctx.staff, noNights, nextMonday, 3, nullptr);
    for (const ServiceUserModel &client : std::as_const(ctx.clients))
        co_await rota.saveRota(client.id(), api.brokerClientId(client.id()), nextMonday, nextMonday.addDays(6),
                               rotaDemoOf(next, client.id()), breaks);
    say(u"rota: patterns with a sleep-in, rule priorities, "_s + QString::number(published)
        + u" shifts published over last week and this week, this week's copy edited, next week drafted"_s
        + (doubled ? u"; an Early and a waking night on this Tuesday for "_s + *doubled : QString()));
}

} // namespace demoorg
