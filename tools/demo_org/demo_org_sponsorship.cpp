// The demo organisation's visa sponsorship: three sponsored care workers (one whose permission runs out
// within 90 days, one whose sponsorship has ended), a salary change recorded as reported, and an
// office-staff account without sensitive HR access, to see the sponsorship register refuse it. The open
// events (the absence of the carer whose timesheets stop, the early end) are detected from the records when
// the events are read.
#include "tools/demo_org/demo_org.h"

#include "app/models/worker_checks/sponsor_event_records.h"
#include "app/models/worker_checks/sponsorship_records.h"
#include "app/models/office_staff_model.h"
#include "app/services/rota_api/rota_api_office_staff.h"
#include "app/services/rota_api/rota_api_workforce.h"
#include "server/rota/worker_checks/sponsorship_routes.h"

#include <QDate>
#include <QtGlobal>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;

namespace demoorg {

namespace {

std::string sponsorshipDemoDay(const QDate &day)
{
    return day.toString(Qt::ISODate).toStdString();
}

} // namespace

QCoro::Task<void> seedSponsorship(DemoContext &ctx)
{
    if (ctx.staff.size() < 30)
        co_return;
    const QDate today = ctx.today;
    RotaApiWorkforce &workforce = RotaApiWorkforce::instance();
    struct Sponsored
    {
        int staff;
        const char *route;
        const char *cos;
        const char *title;
        const char *soc;
        qint64 salaryPence;
        double hours;
        QDate assigned, started, visaStart, visaEnd;
        std::optional<QDate> ended;
        const char *notes;
    };
    const Sponsored sponsored[] = {
        {11, "health_and_care_worker", "C2G7R41QX", "Senior care worker", "6136", 2'960'000, 37.5,
         today.addYears(-2).addDays(-40), today.addYears(-2), today.addYears(-2).addDays(-7),
         today.addYears(1).addDays(150), std::nullopt, "CoS salary checked against the May pay run."},
        {17, "health_and_care_worker", "C2H9K02LM", "Care worker", "6135", 2'370'000, 40.0,
         today.addYears(-3).addDays(-20), today.addYears(-3), today.addYears(-3).addDays(-3), today.addDays(54),
         std::nullopt, "Extension application being prepared with the worker."},
        {23, "skilled_worker", "C1F3M88TT", "Nurse", "2231", 3'870'000, 37.5, today.addYears(-4),
         today.addYears(-4).addDays(30), today.addYears(-4).addDays(20), today.addYears(1).addDays(20),
         today.addDays(-75), "Moved to another sponsor; reported through the SMS."},
    };
    QStringList ids;
    for (const Sponsored &s : sponsored) {
        SponsorshipDraft draft;
        draft.set(u"route"_s, QString::fromLatin1(s.route));
        draft.set(u"cos_number"_s, QString::fromLatin1(s.cos));
        draft.set(u"notes"_s, QString::fromLatin1(s.notes));
        draft.setDate(u"sponsorship_started_on"_s, s.started);
        draft.setDate(u"visa_expires_on"_s, s.visaEnd);
        draft.set(u"cos_salary_pence"_s, s.salaryPence);
        draft.set(u"cos_hours_per_week"_s, s.hours);
        draft.setDate(u"cos_assigned_on"_s, s.assigned);
        draft.set(u"cos_job_title"_s, QString::fromLatin1(s.title));
        draft.set(u"cos_soc_code"_s, QString::fromLatin1(s.soc));
        draft.setDate(u"visa_start_on"_s, s.visaStart);
        draft.set(u"work_hours_restriction"_s, 48.0);
        draft.setDate(u"compliance_officer_approved_on"_s, s.started.addDays(-2));
        draft.set(u"compliance_officer_name"_s, u"Grace Whitfield"_s);
        if (s.ended)
            draft.setDate(u"sponsorship_ended_on"_s, *s.ended);
        const SponsorshipModel made = co_await workforce.createSponsorship(draft, ctx.staff.at(s.staff).id());
        ids << made.id;
    }

    if (ctx.rotaServer) {
        const nlohmann::ordered_json salary =
            backend::rota::recordSponsorEvent(*ctx.rotaServer, ctx.orgUid, ids.at(0),
                                              {{"event_type", "salary_change"},
                                               {"detected_on", sponsorshipDemoDay(today.addDays(-30))},
                                               {"report_due_by", sponsorshipDemoDay(today.addDays(-16))},
                                               {"summary", "Pay rose to £31,200 a year from the April pay award."}});
        co_await workforce.markSponsorEventReported(QString::fromStdString(salary.value("id", std::string())),
                                                    u"SMS-2611-0042"_s);
    }

    // The account signs in with the organisation password the demo was filled with: nothing built in.
    OfficeStaffFields rota;
    rota.username = u"rota.coordinator"_s;
    rota.password = qEnvironmentVariable("TAVRIN_ORG_PASSWORD");
    rota.role = u"Rota coordinator"_s;
    rota.canViewSensitiveHr = false;
    bool made = true;
    try {
        co_await RotaApiOfficeStaff::instance().createOfficeStaff(rota);
    } catch (const std::exception &e) {
        // The register's pictures and the rest of the demo do not need the account: say so and go on.
        say(u"sponsorship: the office account without sensitive HR access was not made: "_s
            + QString::fromUtf8(e.what()));
        made = false;
    }
    if (!made)
        co_return;
    say(u"sponsorship: three sponsored workers (one permission ending within 90 days, one sponsorship ended), "
        u"a reported salary change; office account "
        u"\"rota.coordinator\" without sensitive HR access"_s);
}

} // namespace demoorg
