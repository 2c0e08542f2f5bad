// The records the demo's computed answers are worked out from, beyond last week's timesheets: the
// travel-time check switched on with the minutes between the clients, a week in which one sponsored
// carer visits two clients a day at a rate just above the minimum wage (the travel between them tips it
// under), weekly timesheets and pay records of her last thirteen weeks (paid below her CoS salary), a
// second sponsored carer whose timesheets stop a month ago (a reportable absence of more than ten working
// days), a saved statutory leave record, and a notification raised from an injury note days ago and not
// yet filed (past its deadline).
#include "tools/demo_org/demo_org.h"

#include "app/models/compliance/compliance_evidence.h"
#include "app/models/compliance/statutory_notification_records.h"
#include "app/models/organisation/organisation_settings.h"
#include "app/models/worker_checks/sponsor_event_records.h"
#include "app/services/rota_api/rota_api_leave.h"
#include "app/services/rota_api/rota_api_notifications.h"
#include "app/services/rota_api/rota_api_organisation.h"
#include "app/services/rota_api/rota_api_service.h"
#include "app/services/rota_api/rota_api_workforce.h"
#include "server/rota/rota/rota_shift_store.h"
#include "server/rota/rota_server.h"
#include "server/rota/rota_store.h"
#include "server/rota/timesheets/timesheet_store.h"

#include <QDateTime>
#include <QTime>
#include <QUuid>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;

namespace demoorg {

namespace {

using PayJson = nlohmann::ordered_json;

std::string payDemoDay(const QDate &day)
{
    return day.toString(Qt::ISODate).toStdString();
}

std::string payDemoInstant(const QDate &day, int hour, int minute)
{
    return QDateTime(day, QTime(hour, minute), Qt::UTC).toString(Qt::ISODateWithMs).toStdString();
}

// One approved week of timesheet lines and its pay record at `ratePence` an hour.
void payDemoWeek(backend::rota::TimesheetStore &store, const backend::rota::StaffCaller &caller, const QString &staffId,
                 const QString &name, const QDate &monday, const PayJson &entries, qint64 ratePence)
{
    // Each line as timesheet generation writes one (worked as planned, clocked to the minute), so every
    // reader of approved timesheets reads these weeks as it reads generated ones.
    qint64 minutes = 0;
    PayJson lines = PayJson::array();
    for (const PayJson &entry : entries) {
        const qint64 paid = entry.value("payable_minutes", qint64(0));
        minutes += paid;
        const QDate day =
            QDate::fromString(QString::fromStdString(entry.value("shift_date", std::string())), Qt::ISODate);
        PayJson line = entry;
        line["id"] = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
        if (!line.contains("shift_id"))
            line["shift_id"] = "history-" + staffId.toStdString() + "-" + payDemoDay(day);
        line["staff_id"] = staffId.toStdString();
        line["shift_checkin_id"] = nullptr;
        line["site_name"] = nullptr;
        if (!line.contains("shift_starts_at")) {
            line["shift_starts_at"] = payDemoInstant(day, 9, 0);
            line["shift_ends_at"] = payDemoInstant(day, 9 + int(paid / 60), int(paid % 60));
        }
        line["break_minutes"] = 0;
        line["scheduled_minutes"] = paid;
        line["actual_minutes"] = paid;
        line["computed_payable_minutes"] = paid;
        for (const char *key : {"adjusted_minutes", "adjustment_reason", "adjusted_at", "adjusted_by_office_staff_id",
                                "unavailable_reason"})
            line[key] = nullptr;
        line["variance_minutes"] = 0;
        line["needs_manual_entry"] = false;
        line["shift_type"] = "standard";
        line["allowance_pence"] = 0;
        lines.push_back(std::move(line));
    }
    const PayJson period = store.addPeriod(caller, PayJson{{"staff_id", staffId.toStdString()},
                                                           {"staff_name", name.toStdString()},
                                                           {"period_start", payDemoDay(monday)},
                                                           {"period_end", payDemoDay(monday.addDays(6))},
                                                           {"status", "approved"},
                                                           {"generated_at", payDemoInstant(monday.addDays(7), 8, 0)},
                                                           {"decided_at", payDemoInstant(monday.addDays(7), 10, 0)},
                                                           {"decided_by_office_staff_id", nullptr},
                                                           {"decision_note", nullptr},
                                                           {"payable_minutes", minutes},
                                                           {"scheduled_minutes", minutes},
                                                           {"actual_minutes", minutes},
                                                           {"variance_minutes", 0},
                                                           {"entries_needing_attention", 0},
                                                           {"entries", std::move(lines)},
                                                           {"currency", "GBP"}});
    if (ratePence <= 0)
        return;
    store.addPayRecord(caller, PayJson{{"staff_id", staffId.toStdString()},
                                       {"staff_name", name.toStdString()},
                                       {"timesheet_period_id", period["id"]},
                                       {"period_start", payDemoDay(monday)},
                                       {"period_end", payDemoDay(monday.addDays(6))},
                                       {"currency", "GBP"},
                                       {"payable_minutes", minutes},
                                       {"standard_minutes", minutes},
                                       {"overtime_minutes", 0},
                                       {"hourly_rate_pence", ratePence},
                                       {"rate_source", "staff"},
                                       {"gross_pay_pence", (ratePence * minutes + 30) / 60},
                                       {"allowance_pence", 0},
                                       {"overtime_provisional", false},
                                       {"generated_at", payDemoInstant(monday.addDays(7), 10, 5)},
                                       {"generated_by_office_staff_id", nullptr}});
}

} // namespace

QCoro::Task<void> seedPayHistory(DemoContext &ctx)
{
    if (!ctx.rotaServer || ctx.staff.size() < 30 || ctx.clients.size() < 3) {
        say(u"pay history: too few staff or clients; nothing written"_s);
        co_return;
    }
    RotaApiService &server = RotaApiService::instance();
    co_await server.resolveStaffIds(ctx.staff);
    co_await server.resolveClientIds(ctx.clients);
    const QString roseId = server.brokerClientId(ctx.clients.at(0).id());
    const QString elmId = server.brokerClientId(ctx.clients.at(1).id());
    const QString oakId = server.brokerClientId(ctx.clients.at(2).id());

    // Travel between visits counts as working time: the check on, the minutes between three clients
    // set, a default for the rest.
    RotaApiOrganisation &organisation = RotaApiOrganisation::instance();
    co_await organisation.updateTravelTimeSettings(true, qint64(15));
    co_await organisation.upsertSiteTravelTime(roseId, elmId, 20);
    co_await organisation.upsertSiteTravelTime(elmId, oakId, 12);

    backend::SqlDatabase &db = ctx.rotaServer->store().database();
    backend::rota::TimesheetStore timesheets(db);
    backend::rota::RotaShiftStore shifts(db);
    const backend::rota::StaffCaller office{ctx.orgUid, QString(), true, QString()};
    const QDate thisMonday = ctx.today.addDays(1 - ctx.today.dayOfWeek());

    // The first sponsored carer: thirteen weeks before last week at £12.75 an hour, 37.5 hours a week; in
    // the third week back she visits Rose House in the morning and Elm Court after it, each weekday.
    const EmployeeModel &nadia = ctx.staff.at(11);
    const QString nadiaId = server.brokerStaffId(nadia.id());
    for (int week = 2; week <= 14; ++week) {
        const QDate monday = thisMonday.addDays(-7 * week);
        PayJson entries = PayJson::array();
        for (int d = 0; d < 5; ++d) {
            const QDate day = monday.addDays(d);
            if (week != 3) {
                entries.push_back(PayJson{{"shift_date", payDemoDay(day)}, {"payable_minutes", 450}});
                continue;
            }
            for (const auto &[clientId, from, to] :
                 {std::tuple(roseId, QTime(8, 0), QTime(12, 0)), std::tuple(elmId, QTime(12, 15), QTime(16, 0))}) {
                backend::rota::RotaShift s;
                s.clientId = clientId;
                s.date = day.toString(Qt::ISODate);
                s.shiftPatternId = u"visit"_s;
                s.staffId = nadiaId;
                s.shiftType = u"standard"_s;
                s.startTime = from.toString(u"HH:mm"_s);
                s.endTime = to.toString(u"HH:mm"_s);
                s.startsAt = QString::fromStdString(payDemoInstant(day, from.hour(), from.minute()));
                s.endsAt = QString::fromStdString(payDemoInstant(day, to.hour(), to.minute()));
                s.netMinutes = from.secsTo(to) / 60;
                s.publishedAt = QDateTime(monday.addDays(-10), QTime(9, 0), Qt::UTC).toString(Qt::ISODateWithMs);
                const backend::rota::RotaShift made = shifts.insertPublished(ctx.orgUid, s);
                entries.push_back(PayJson{{"shift_id", made.id.toStdString()},
                                          {"shift_date", payDemoDay(day)},
                                          {"shift_starts_at", made.startsAt.toStdString()},
                                          {"shift_ends_at", made.endsAt.toStdString()},
                                          {"payable_minutes", s.netMinutes}});
            }
        }
        payDemoWeek(timesheets, office, nadiaId, nadia.name(), monday, entries, 1275);
    }

    // The second sponsored carer: weekly timesheets from thirteen weeks back that stop a month ago.
    const EmployeeModel &tomas = ctx.staff.at(17);
    const QString tomasId = server.brokerStaffId(tomas.id());
    for (int week = 5; week <= 14; ++week) {
        const QDate monday = thisMonday.addDays(-7 * week);
        PayJson entries = PayJson::array();
        for (int d = 0; d < 5; ++d)
            entries.push_back(PayJson{{"shift_date", payDemoDay(monday.addDays(d))}, {"payable_minutes", 480}});
        payDemoWeek(timesheets, office, tomasId, tomas.name(), monday, entries, 0);
    }

    // A statutory leave record saved for the previous leave year of one worker.
    co_await RotaApiLeave::instance().createAnnualLeaveRecord(ctx.staff.at(5).id());

    say(u"pay history: travel-time check on with 2 client pairs, 13 weeks of timesheets and pay for "_s + nadia.name()
        + u" (two clients a day in one week), "_s + tomas.name()
        + u"'s timesheets stopping a month ago, one saved leave record"_s);
}

QCoro::Task<void> sayComputedAnswers(DemoContext &ctx)
{
    const QDate thisMonday = ctx.today.addDays(1 - ctx.today.dayOfWeek());
    const TravelTimeNmwReport travel = co_await RotaApiOrganisation::instance().getTravelTimeNmwReport(
        thisMonday.addDays(-7 * 14), thisMonday.addDays(-1));
    const QList<SponsorEventModel> events = co_await RotaApiWorkforce::instance().getSponsorEvents();
    QStringList eventTypes;
    for (const SponsorEventModel &event : events)
        eventTypes << event.eventType;
    eventTypes.removeDuplicates();
    const NotificationDueBoard board = co_await RotaApiNotifications::instance().getNotificationDueBoard();
    say(u"computed answers: %1 of %2 timesheet periods below the minimum wage with travel, %3 sponsor events (%6), "
        u"%4 notification(s) overdue and %5 due later"_s.arg(travel.breaches().size())
            .arg(travel.rows.size())
            .arg(events.size())
            .arg(board.overdue.size())
            .arg(board.dueToday.size() + board.dueThisWeek.size() + board.later.size())
            .arg(eventTypes.join(u", "_s)));
}

} // namespace demoorg
