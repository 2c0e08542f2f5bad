// The rest of the workplace adjustments register and a workforce data set export: a request past the
// response target, an agreed one with its review due today and two rota constraints, a declined one, a
// few workers' Skills for Care answers, and one generated export with its warnings.
#include "tools/demo_org/demo_org.h"

#include "app/models/worker_checks/adjustment_models.h"
#include "app/models/worker_checks/asc_wds_export_records.h"
#include "app/models/worker_checks/asc_wds_record.h"
#include "app/models/worker_checks/workplace_adjustment_records.h"
#include "app/services/firestore_service/firestore_service.h"
#include "app/services/rota_api/rota_api_liability.h"
#include "app/services/rota_api/rota_api_service.h"
#include "app/services/rota_api/rota_api_staff_clients.h"
#include "app/services/rota_api/rota_api_workforce.h"
#include "server/rota/worker_checks/adjustment_routes.h"
#include "tools/demo_org/demo_org_data.h"

#include <QDate>

#include <nlohmann/json.hpp>

#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;

namespace demoorg {

namespace {

// Writes the request straight into the rota server through the backend function, not through the
// client API, and hands back the new record's id so the caller can decide on it or attach
// constraints. It dereferences ctx.rotaServer without a check, so the caller must have ruled out
// null. The request date counts back from ctx.today: daysAgo 45 means 45 days before it.
QString recordDemoAdjustment(DemoContext &ctx, const EmployeeModel &worker, int daysAgo, const char *by,
                             const char *summary, const char *detail, std::optional<QDate> reviewDue = std::nullopt)
{
    // Each inner pair starts with a string, so the JSON library builds an object here, not an
    // array of arrays. The worker's own id is first turned into the server's staff id.
    nlohmann::ordered_json request{{"staff_id", RotaApiService::instance().brokerStaffId(worker.id()).toStdString()},
                                   {"requested_on", ctx.today.addDays(-daysAgo).toString(Qt::ISODate).toStdString()},
                                   {"requested_by", by},
                                   {"summary", summary},
                                   {"detail", detail}};
    // Without a review date the key is left out altogether; it is not sent as null or as an empty
    // string.
    if (reviewDue)
        request["review_due_on"] = reviewDue->toString(Qt::ISODate).toStdString();
    const nlohmann::ordered_json stored =
        backend::rota::recordWorkplaceAdjustment(*ctx.rotaServer, ctx.orgUid, request);
    // A reply that has no id gives an empty string, which callers would pass on as the adjustment
    // id.
    return QString::fromStdString(stored.value("id", std::string()));
}

} // namespace

// Leaves one request undecided, then takes one through agreement with constraints and another
// through refusal, using the id each recording returns. The coroutine holds ctx by reference, so
// ctx must outlive the task.
QCoro::Task<void> seedAdjustmentRegister(DemoContext &ctx)
{
    // The fixed positions below go up to 13, so sixteen staff keep every at() call in range. The
    // null check covers the dereference in recordDemoAdjustment.
    if (!ctx.rotaServer || ctx.staff.size() < 16) {
        say(u"adjustment register: no rota server in this run; skipped"_s);
        co_return;
    }
    RotaApiLiability &liability = RotaApiLiability::instance();

    // Waiting well past the organisation's response target.
    recordDemoAdjustment(ctx, ctx.staff.at(11), 45, "staff", "Later start on weekdays for school drop-off",
                         "Single parent; childcare starts at 08:30.");

    // Agreed, review due today, with a weekly hours limit and the sites the worker may be sent to.
    const QString agreed = recordDemoAdjustment(ctx, ctx.staff.at(12), 200, "occupational_health",
                                                "Shorter weeks and one site close to home",
                                                "Back condition; OH report recommends limited travel.", ctx.today);
    co_await liability.decideWorkplaceAdjustment(agreed, u"agreed"_s, u"Agreed after the OH review."_s);
    AdjustmentConstraintDraft hours;
    hours.adjustmentId = agreed;
    hours.constraintType = AdjustmentConstraintType::maxWeeklyHours.toString();
    hours.numericValue = 37.5;
    // Ten days after the request, which was recorded 200 days back, so the limit starts after it
    // was asked for.
    hours.effectiveFrom = ctx.today.addDays(-190);
    co_await liability.createAdjustmentConstraint(hours);
    AdjustmentConstraintDraft breaks;
    breaks.adjustmentId = agreed;
    breaks.constraintType = AdjustmentConstraintType::breakFrequencyMinutes.toString();
    // numericValue takes its unit from the constraint type: 37.5 above is hours a week, 120 here
    // is minutes.
    breaks.numericValue = 120;
    breaks.effectiveFrom = ctx.today.addDays(-190);
    // Set on this draft alone; the hours draft keeps the default of its type.
    breaks.isHardBlock = false;
    co_await liability.createAdjustmentConstraint(breaks);

    // Declined with a written reason.
    const QString declined = recordDemoAdjustment(ctx, ctx.staff.at(13), 20, "manager",
                                                  "Permanent weekend-only pattern", "Caring for a relative.");
    co_await liability.decideWorkplaceAdjustment(
        declined, u"declined"_s, u"Weekend cover is already full; offered alternate weekends instead."_s);

    // A few workers' Skills for Care answers, then an export the office can download.
    for (int i = 0; i < 4; ++i) {
        // This reference into ctx.staff is used after a co_await, so the list must not change
        // while the loop is suspended.
        const EmployeeModel &worker = ctx.staff.at(i);
        // The answers vary by position: the start years run from 2015 to 2018, and only the fourth
        // worker (i == 3) answers no on citizenship.
        AscWdsRecord record = AscWdsRecord()
                                  .withField(u"cwp_category"_s, DocValue(u"care_or_support_worker"_s))
                                  .withField(u"care_certificate_status"_s, DocValue(u"completed"_s))
                                  .withField(u"british_citizenship"_s, DocValue(i == 3 ? u"no"_s : u"yes"_s))
                                  .withField(u"recruited_inside_uk"_s, DocValue(true))
                                  .withField(u"started_in_sector_year"_s, DocValue(2015 + i));
        EmployeeModel::Changes changes;
        changes.ascWds = record;
        // The change goes into a copy. ctx.staff is not updated, so a later step reading it won't
        // see these answers.
        const EmployeeModel updated = worker.copyWith(changes);
        // The same updated worker is saved twice, to the rota server and through the Firestore
        // service, so that both hold the answers.
        co_await RotaApiStaffClients::instance().updateStaffEmploymentDetails(updated);
        co_await FirestoreService::instance().updateEmployee(updated.id(), updated);
    }
    // Requested after the loop, when the awaited saves for the four workers have finished.
    co_await RotaApiWorkforce::instance().createAscWdsExport(u"1-000123456"_s, u"Quarter to date"_s, u"UPDATE"_s);
    say(u"adjustment register: past target, agreed with a review due today and two constraints, declined; one "
        u"ASC-WDS export"_s);
}

} // namespace demoorg
