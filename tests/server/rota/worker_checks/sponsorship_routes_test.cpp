// Sponsorships and sponsor events behind the sensitive-records gate, and the workforce data set's
// completeness, exports and files, on the rota server.
#include "tests/server/rota/rota_routes_fixture.h"

#include "app/models/worker_checks/asc_wds_export_records.h"
#include "app/models/worker_checks/sponsor_event_records.h"
#include "app/models/worker_checks/sponsorship_records.h"
#include "server/rota/rota_http.h"
#include "server/rota/worker_checks/sponsorship_routes.h"
#include "server/rota/care/document_routes.h"
#include "server/rota/record_store.h"
#include "server/rota/rota/rota_shift_store.h"
#include "server/rota/timesheets/timesheet_store.h"

#include <nlohmann/json.hpp>

#include <map>
#include <tuple>

namespace {
namespace TAVRIN_UNIT {

using rotatest::Json;
using rotatest::Reply;

// The server's UK today as a date, so that tests can add days to it and compare it with the dates
// in the models.
QDate sponsorshipToday()
{
    return QDate::fromString(backend::rota::rotaTodayUk(), Qt::ISODate);
}

// Works with two admins: the organisation's own token, which lacks sensitive-HR access, and the
// "hr" account, which has it. Tests choose between them to show which side of the gate a route is
// on.
class SponsorshipRoutesTest : public rotatest::RotaRoutesFixture
{
protected:
    // Adds an admin account and then switches on the sensitive-HR flag straight in the store,
    // since being an admin does not bring it. The base set-up must run first because it provides
    // the organisation and the server used here. If no token comes back, the fatal check stops the
    // test body from running with an empty one.
    void SetUp() override
    {
        RotaRoutesFixture::SetUp();
        addAccount(m_org, "hr", "hr-pass-123", true);
        backend::rota::OfficeStaffRow row = *m_rota->store().staffByUsername(m_org.owner.uid, QStringLiteral("hr"));
        row.canViewSensitiveHr = true;
        m_rota->store().updateStaff(row);
        m_hr = sessionToken(m_org.orgCode, "hr", "hr-pass-123");
        ASSERT_FALSE(m_hr.isEmpty());
    }

    Reply hr(const char *verb, const QString &path, const Json &body = Json()) { return api(verb, path, m_hr, body); }

    // Records a running sponsorship with a CoS salary of 2,960,000 pence, £29,600 a year, and
    // returns its id. No weekly hours are given, so a test that compares hours has to supply them
    // itself.
    std::string sponsorship(const std::string &staff)
    {
        const Reply r = hr("POST", QStringLiteral("/admin/sponsorships"),
                           Json{{"route", "health_and_care_worker"},
                                {"cos_number", "C0S123"},
                                {"notes", ""},
                                {"sponsorship_started_on", "2025-04-01"},
                                {"visa_expires_on", "2028-03-31"},
                                {"cos_salary_pence", 2960000},
                                {"staff_id", staff}});
        EXPECT_EQ(r.status, 201) << r.body.toStdString();
        return r.json.value("id", std::string());
    }

    // Session token of the "hr" account, filled in by SetUp for each test.
    QString m_hr;
};

// Tries the listed routes with two callers who must both be refused, for different reasons, and
// then checks that the records are unchanged.
TEST_F(SponsorshipRoutesTest, EverySponsorshipRouteNeedsSensitiveHrAccess)
{
    const std::string staff = resolveStaff(m_org, "e1");
    const std::string id = sponsorship(staff);
    // The event is recorded through the server's function, so the dismiss and reported paths below
    // point at something real and a 403 cannot be mistaken for a missing record.
    const std::string event = backend::rota::recordSponsorEvent(
        *m_rota, m_org.owner.uid, QString::fromStdString(id),
        Json{{"event_type", "salary_change"}, {"detected_on", "2026-12-01"}, {"report_due_by", "2026-12-11"}})["id"];
    addAccount(m_org, "clerk", "clerk-pass-1", false);
    const QString clerk = sessionToken(m_org.orgCode, "clerk", "clerk-pass-1");
    const QString one = QStringLiteral("/admin/sponsorships/") + seg(id);
    const QString ev = QStringLiteral("/admin/sponsor-events/") + seg(event);
    // The list is written out by hand: a new route behind the gate has to be added here to be
    // covered.
    const std::vector<std::pair<const char *, QString>> routes = {
        {"GET", QStringLiteral("/admin/sponsorships")},
        {"POST", QStringLiteral("/admin/sponsorships")},
        {"GET", QStringLiteral("/admin/sponsorships/mock-audit")},
        {"PATCH", one},
        {"GET", one + QStringLiteral("/salary-evidence")},
        {"GET", one + QStringLiteral("/appendix-d")},
        {"GET", QStringLiteral("/admin/sponsor-events")},
        {"POST", ev + QStringLiteral("/dismiss")},
        {"POST", ev + QStringLiteral("/reported")},
    };
    for (const auto &[verb, path] : routes) {
        // The body holds just a reason, which is no valid sponsorship, yet the answer is 403 and
        // not 422: access is settled before the body is judged. An admin without the flag is told
        // which permission is lacking.
        const Reply admin = api(verb, path, m_org.token, Json{{"reason", "x"}});
        EXPECT_EQ(admin.status, 403) << verb << " " << path.toStdString();
        EXPECT_NE(admin.json.value("detail", std::string()).find("SENSITIVE_HR_NOT_PERMITTED"), std::string::npos);
        // Someone who is no admin is stopped by the earlier, general admin check and gets its
        // message, so nothing is said about the sensitive permission.
        const Reply staffer = api(verb, path, clerk, Json{{"reason", "x"}});
        EXPECT_EQ(staffer.status, 403) << verb << " " << path.toStdString();
        EXPECT_EQ(staffer.json.value("detail", std::string()), "Only an admin can do this.");
    }
    // Nothing changed behind the refusals.
    EXPECT_EQ(hr("GET", QStringLiteral("/admin/sponsor-events")).json[0]["status"], "detected");
    EXPECT_EQ(hr("GET", QStringLiteral("/admin/sponsorships")).json.size(), 1u);
}

// The planner needs to know when a worker's permission or sponsorship ends, so this route is open
// to office staff who may not see the sponsorship itself.
TEST_F(SponsorshipRoutesTest, ThePlannersStatusesAreReadByEveryOfficeStaffMemberWithoutTheRecordsDetail)
{
    const std::string staff = resolveStaff(m_org, "e1");
    sponsorship(staff);
    addAccount(m_org, "clerk", "clerk-pass-1", false);
    const QString clerk = sessionToken(m_org.orgCode, "clerk", "clerk-pass-1");
    // Neither caller has sensitive-HR access: one is no admin, the other is an admin without the
    // flag.
    for (const QString &token : {clerk, m_org.token}) {
        const Reply r = api("GET", QStringLiteral("/admin/sponsorship-statuses"), token);
        ASSERT_EQ(r.status, 200) << r.body.toStdString();
        ASSERT_EQ(r.json.size(), 1u);
        // The whole object is compared, not single fields, so one more key in the reply makes this
        // fail. That is what keeps salary or notes from slipping in unnoticed.
        EXPECT_EQ(r.json[0],
                  (Json{{"staff_id", staff}, {"visa_expires_on", "2028-03-31"}, {"sponsorship_ended_on", nullptr}}))
            << "the facts that block a rota day and nothing else (no salary, CoS or notes)";
    }
    // The records stay behind sensitive-HR access.
    EXPECT_EQ(api("GET", QStringLiteral("/admin/sponsorships"), clerk).status, 403);
}

// Follows one sponsorship through refusal, correction, salary evidence, Appendix D, the self-check
// and the closing of an event. Later parts rely on earlier ones: the correction clears the salary,
// and the pay record and right-to-work check feed the reports.
TEST_F(SponsorshipRoutesTest, ASponsorshipIsCorrectedAndChecked)
{
    const std::string staff = resolveStaff(m_org, "e1", "Ana Cruz");
    // First the route is the wrong value. It is then replaced by a valid one and the worker by an
    // unknown id, so each refusal has its own cause.
    Json wrong{
        {"route", "graduate"},        {"cos_number", "C1"}, {"notes", ""}, {"sponsorship_started_on", "2025-04-01"},
        {"visa_expires_on", nullptr}, {"staff_id", staff}};
    EXPECT_EQ(hr("POST", QStringLiteral("/admin/sponsorships"), wrong).status, 422);
    wrong["route"] = "skilled_worker";
    wrong["staff_id"] = "nobody";
    EXPECT_EQ(hr("POST", QStringLiteral("/admin/sponsorships"), wrong).status, 422);

    const std::string id = sponsorship(staff);
    const QString one = QStringLiteral("/admin/sponsorships/") + seg(id);
    const Json listed = hr("GET", QStringLiteral("/admin/sponsorships")).json;
    const SponsorshipModel model = SponsorshipModel::fromJson(listed[0]);
    // The name was not sent with the sponsorship; the server adds it from the staff record.
    EXPECT_EQ(model.staffName, QStringLiteral("Ana Cruz"));
    EXPECT_EQ(model.organisationId, m_org.owner.uid);

    // A null salary in a correction clears the stored one, as the check on the model below shows;
    // it does not mean "leave as it is".
    const Json correction{{"route", "skilled_worker"},      {"cos_number", "C0S124"},
                          {"notes", "Corrected"},           {"cos_salary_pence", nullptr},
                          {"cos_hours_per_week", 37.5},     {"sponsorship_started_on", "2025-04-02"},
                          {"visa_expires_on", "2028-04-01"}};
    const Reply corrected = hr("PATCH", one, correction);
    ASSERT_EQ(corrected.status, 200) << corrected.body.toStdString();
    const SponsorshipModel after = SponsorshipModel::fromJson(corrected.json);
    EXPECT_EQ(after.cosNumber, QStringLiteral("C0S124"));
    EXPECT_FALSE(after.cosSalaryPence.has_value());
    EXPECT_EQ(after.cosHoursPerWeek, 37.5);
    // A sponsorship cannot be moved to another worker, not even by naming the same one: the key
    // itself is refused, with 400 and not the 422 given for bad values.
    EXPECT_EQ(hr("PATCH", one, Json{{"staff_id", staff}}).status, 400);

    // No salary on the CoS: nothing to reconcile, though her pay record is still shown brought to a year.
    const backend::rota::StaffCaller payer{m_org.owner.uid, QString(), true, QString()};
    // One week of 2,400 minutes, 40 hours at £12.50, which makes the 50,000 pence gross. The
    // period counts both its end dates, so it is 7 days long, the divisor used below.
    backend::rota::TimesheetStore(m_rota->store().database())
        .addPayRecord(payer, Json{{"staff_id", staff},
                                  {"period_start", "2025-06-02"},
                                  {"period_end", "2025-06-08"},
                                  {"currency", "GBP"},
                                  {"payable_minutes", 2400},
                                  {"standard_minutes", 2400},
                                  {"overtime_minutes", 0},
                                  {"hourly_rate_pence", 1250},
                                  {"gross_pay_pence", 50000},
                                  {"allowance_pence", 3000}});
    // With no CoS salary there is nothing to fall below, so the period's flag is false. A caller
    // must look at whether the report is reconcilable before reading that flag as good news.
    const SalaryEvidenceReport salary =
        SalaryEvidenceReport::fromJson(hr("GET", one + QStringLiteral("/salary-evidence")).json);
    EXPECT_FALSE(salary.reconcilable);
    ASSERT_TRUE(salary.periods.has_value());
    ASSERT_EQ(salary.periods->size(), 1);
    // The exact value is 2,607,142.86, rounded to the nearest penny. Counting the 3,000 pence
    // allowance would have given 2,763,571.
    EXPECT_EQ(salary.periods->at(0).annualisedPence, 2607143); // 50,000 x 365 / 7, allowances left out
    EXPECT_FALSE(salary.periods->at(0).belowCosSalary);
    EXPECT_FALSE(salary.periods->at(0).hoursBelowCosHours); // 40 hours a week against 37.5

    // Appendix D: the right-to-work check is missing until one is recorded, documents and pay are unknown.
    const auto appendix = [&] {
        return AppendixDReport::fromJson(hr("GET", one + QStringLiteral("/appendix-d")).json);
    };
    const AppendixDReport before = appendix();
    // The items are reached by position throughout this test: 0 is the right-to-work check, 4 the
    // pay records and 5 the first of the two document items. The list of sources below pins that
    // order.
    EXPECT_EQ(before.items->at(0).status, QStringLiteral("missing"));
    // Each item says in words where it was looked for ("looked in right-to-work checks"), never a table.
    QStringList sources;
    for (const AppendixDItemModel &item : *before.items)
        sources << item.source;
    EXPECT_EQ(sources,
              (QStringList{QStringLiteral("right-to-work checks"), QStringLiteral("sponsorship record"),
                           QStringLiteral("sponsorship record"), QStringLiteral("sponsorship record"),
                           QStringLiteral("pay records"), QStringLiteral("documents"), QStringLiteral("documents")}));
    EXPECT_EQ(before.unknown, 1); // contact details; no document is filed, so that item is missing
    // An ordinary admin records the check: right-to-work checks are not behind the sensitive-HR
    // gate.
    const Reply check = api("POST", QStringLiteral("/admin/right-to-work"), m_org.token,
                            Json{{"staff_id", staff},
                                 {"check_type", "manual_document"},
                                 {"outcome", "pass"},
                                 {"permission_type", "time_limited"},
                                 {"checked_on", "2025-03-20"},
                                 {"document_type", "brp"},
                                 {"permission_expires_on", "2028-04-01"}});
    ASSERT_EQ(check.status, 201);
    // The copy of the permit filed under the check in the document vault.
    const backend::rota::StaffCaller caller{m_org.owner.uid, QStringLiteral("seeder"), true, QStringLiteral("Admin")};
    // The document belongs to the check, not to the worker, through its owner type and id. The
    // report therefore has to go from worker to check to document to find it, and item 5 turns to
    // satisfied.
    backend::rota::RecordStore(m_rota->store().database(), backend::rota::documentKind())
        .create(caller, Json{{"owner_type", "right_to_work_check"},
                             {"owner_id", check.json["id"]},
                             {"doc_type", "brp"},
                             {"retention_rule", "rtw_check"}});
    const AppendixDReport afterCheck = appendix();
    EXPECT_EQ(afterCheck.items->at(0).status, QStringLiteral("satisfied"));
    EXPECT_EQ(afterCheck.items->at(5).status, QStringLiteral("satisfied"));
    EXPECT_EQ(afterCheck.items->at(4).status, QStringLiteral("satisfied")); // her pay record
    // An item has exactly one of the three statuses, so the tallies must add up to the number of
    // items, seven here.
    EXPECT_EQ(afterCheck.satisfied + afterCheck.missing + afterCheck.unknown, afterCheck.items->size());

    // The self-check names what is missing and counts open and overdue events.
    backend::rota::recordSponsorEvent(
        *m_rota, m_org.owner.uid, QString::fromStdString(id),
        Json{{"event_type", "salary_change"},
             {"detected_on", sponsorshipToday().addDays(-20).toString(Qt::ISODate).toStdString()},
             {"report_due_by", sponsorshipToday().addDays(-1).toString(Qt::ISODate).toStdString()}});
    // Due in ten days, so it is open but not overdue. Its id is kept because this is the event
    // that gets reported below.
    const std::string open = backend::rota::recordSponsorEvent(
        *m_rota, m_org.owner.uid, QString::fromStdString(id),
        Json{{"event_type", "role_change"},
             {"detected_on", sponsorshipToday().toString(Qt::ISODate).toStdString()},
             {"report_due_by", sponsorshipToday().addDays(10).toString(Qt::ISODate).toStdString()}})["id"];
    const SponsorSelfCheckReport report =
        SponsorSelfCheckReport::fromJson(hr("GET", QStringLiteral("/admin/sponsorships/mock-audit")).json);
    ASSERT_TRUE(report.workers.has_value());
    ASSERT_EQ(report.workers->size(), 1);
    const SponsorSelfCheckWorker &row = report.workers->at(0);
    // Both events are open and one of them is past its date, so an overdue event stays in the open
    // count as well.
    EXPECT_EQ(row.openEvents, 2);
    EXPECT_EQ(row.overdueEvents, 1);
    // The sponsorship has a CoS number, but nothing sent in this test gives the date it was
    // assigned, and the item is still listed as missing.
    EXPECT_TRUE(row.appendixDMissing.contains(QStringLiteral("CoS number and date assigned")))
        << row.appendixDMissing.join(u'|').toStdString();
    EXPECT_EQ(report.workersWithGaps, 1);

    // An event is reported or dismissed once.
    const QString ev = QStringLiteral("/admin/sponsor-events/") + seg(open);
    // A reason made of blanks is no reason. The refusal leaves the event open, so reporting it
    // next still succeeds.
    EXPECT_EQ(hr("POST", ev + QStringLiteral("/dismiss"), Json{{"reason", " "}}).status, 422);
    const Reply reported = hr("POST", ev + QStringLiteral("/reported"), Json{{"sms_reference", "SMS-1"}});
    ASSERT_EQ(reported.status, 200);
    const SponsorEventModel event = SponsorEventModel::fromJson(reported.json);
    EXPECT_EQ(event.status, QStringLiteral("reported"));
    EXPECT_EQ(event.smsReference, QStringLiteral("SMS-1"));
    // No date was sent with the report, so the server fills in today.
    EXPECT_EQ(event.reportedOn, sponsorshipToday());
    // Reporting closes the event for good: dismissing it and reporting it again both conflict.
    EXPECT_EQ(hr("POST", ev + QStringLiteral("/dismiss"), Json{{"reason", "Not reportable"}}).status, 409);
    EXPECT_EQ(hr("POST", ev + QStringLiteral("/reported"), Json::object()).status, 409);
}

// Reading the events records what the workers' records show, once each: more than 10 consecutive
// working days without attendance (10 are not enough, and a worker with nothing recorded shows nothing),
// a sponsorship ended before its permission, and a new hourly rate; with report-by dates in working days.
TEST_F(SponsorshipRoutesTest, SponsorEventsAreDetectedFromTheRecordsOnceEach)
{
    // Timesheets, pay and shifts are written straight to the stores, because this test is about
    // what the server reads out of them.
    backend::SqlDatabase &db = m_rota->store().database();
    const backend::rota::StaffCaller caller{m_org.owner.uid, QString(), true, QString()};
    backend::rota::TimesheetStore timesheets(db);
    // Creates a sponsorship with 37.5 weekly hours and, where one is given, an end date. The hours
    // are there for the salary comparison at the end of the test.
    const auto sponsor = [&](const std::string &staff, Json ended) {
        Json body{{"route", "health_and_care_worker"},
                  {"cos_number", "C0S9"},
                  {"notes", ""},
                  {"sponsorship_started_on", "2026-03-02"},
                  {"visa_expires_on", "2028-03-31"},
                  {"cos_salary_pence", 2960000},
                  {"cos_hours_per_week", 37.5},
                  {"staff_id", staff}};
        // A running sponsorship leaves the key out altogether.
        if (!ended.is_null())
            body["sponsorship_ended_on"] = ended;
        const Reply r = hr("POST", QStringLiteral("/admin/sponsorships"), body);
        EXPECT_EQ(r.status, 201) << r.body.toStdString();
        return r.json.value("id", std::string());
    };
    // Timesheet hours on every day from 1 April to 30 June but the gap (both ends included).
    const auto attend = [&](const std::string &staff, const char *gapFrom, const char *gapTo) {
        const QDate from = QDate::fromString(QString::fromLatin1(gapFrom), Qt::ISODate);
        const QDate to = QDate::fromString(QString::fromLatin1(gapTo), Qt::ISODate);
        Json entries = Json::array();
        // Weekends get 450 minutes too, so the gap is the one stretch without hours and cannot be
        // lengthened by days the loop forgot. For Eva, 15 of the 91 days are left out, which
        // leaves 76 entries.
        for (QDate d(2026, 4, 1); d <= QDate(2026, 6, 30); d = d.addDays(1))
            if (d < from || d > to)
                entries.push_back(
                    Json{{"shift_date", d.toString(Qt::ISODate).toStdString()}, {"payable_minutes", 450}});
        timesheets.addPeriod(caller, Json{{"staff_id", staff},
                                          {"period_start", "2026-04-01"},
                                          {"period_end", "2026-06-30"},
                                          {"status", "approved"},
                                          {"entries", entries}});
    };
    // Five workers, one for each outcome: Eva is absent long enough, Tom one day too few, Sil has
    // no records, Ola's sponsorship ends early and Sal's rate changes. Tom and Sil must produce no
    // event.
    const std::string eva = resolveStaff(m_org, "e1", "Eva Eleven");
    const std::string tom = resolveStaff(m_org, "e2", "Tom Ten");
    const std::string sil = resolveStaff(m_org, "e3", "Sil Silent");
    const std::string ola = resolveStaff(m_org, "e4", "Ola Leaver");
    const std::string sal = resolveStaff(m_org, "e5", "Sal Change");
    // This id and Sal's are kept for the checks at the end; the others are not needed again.
    const std::string evaSponsorship = sponsor(eva, nullptr);
    sponsor(tom, nullptr);
    sponsor(sil, nullptr);
    // Her permission runs to 31 March 2028, so this end comes well before it, which is the early
    // termination expected below.
    sponsor(ola, "2026-06-20");
    const std::string salSponsorship = sponsor(sal, nullptr);
    attend(eva, "2026-06-01", "2026-06-15"); // Monday to the Monday after next: 11 working days
    attend(tom, "2026-06-01", "2026-06-12"); // Monday to the Friday after: 10 working days
    // Eva was rostered on one of the days she missed.
    backend::rota::RotaShift missed;
    missed.clientId = QStringLiteral("client");
    missed.date = QStringLiteral("2026-06-02");
    missed.shiftPatternId = QStringLiteral("pattern");
    missed.staffId = QString::fromStdString(eva);
    missed.shiftType = QStringLiteral("standard");
    missed.startTime = QStringLiteral("08:00");
    missed.endTime = QStringLiteral("16:00");
    // The instants are in UTC while the times above are UK local time: in June 08:00 in the UK is
    // 07:00 UTC.
    missed.startsAt = QStringLiteral("2026-06-02T07:00:00.000Z");
    missed.endsAt = QStringLiteral("2026-06-02T15:00:00.000Z");
    missed.publishedAt = QStringLiteral("2026-05-01T00:00:00.000Z");
    backend::rota::RotaShiftStore(db).insertPublished(m_org.owner.uid, missed);
    // Two weeks back to back with the same hours at £12.00 and then £13.00, so the rate is what
    // differs. The gross follows from it: 1,200 x 2,250 / 60 is 45,000 pence, and the second week
    // comes to 48,750.
    for (const auto &[start, end, rate] : std::vector<std::tuple<const char *, const char *, qint64>>{
             {"2026-05-04", "2026-05-10", 1200}, {"2026-05-11", "2026-05-17", 1300}})
        timesheets.addPayRecord(caller, Json{{"staff_id", sal},
                                             {"period_start", start},
                                             {"period_end", end},
                                             {"currency", "GBP"},
                                             {"payable_minutes", 2250},
                                             {"standard_minutes", 2250},
                                             {"overtime_minutes", 0},
                                             {"hourly_rate_pence", rate},
                                             {"gross_pay_pence", rate * 2250 / 60},
                                             {"allowance_pence", 0}});

    // What one detected event must show, looked up by the worker's name.
    struct Expected
    {
        std::string type, windowStart, windowEnd, due;
        // Negative once the report-by date has passed. The figures below hold while the server's
        // today is Wednesday 1 July 2026: from 26 June, the working days 29 June, 30 June and 1
        // July make -3, while 2 and 3 July are the 2 days Ola's event has left.
        qint64 workingDaysLeft;
        std::string summary; // read by people: days and rates as they write them
    };
    // Eva's tenth missed working day is Friday 12 June, and ten working days on from that is 26
    // June, although her window runs to the 15th. Ola's count starts after Saturday 20 June: five
    // days in each of the next two weeks, ending on Friday 3 July.
    const std::map<std::string, Expected> expected = {
        {"Eva Eleven",
         {"unauthorised_absence_10_days", "2026-06-01", "2026-06-15", "2026-06-26", -3,
          "No check-in, timesheet hours or approved leave on 11 consecutive working days from 1 Jun 2026 to 15 Jun "
          "2026."}},
        {"Ola Leaver",
         {"early_termination", "2026-06-20", "2026-06-20", "2026-07-03", 2,
          "The sponsorship ended on 20 Jun 2026, before the permission's end on 31 Mar 2028."}},
        // Ten working days after 11 May, the Spring bank holiday skipped.
        {"Sal Change",
         {"salary_change", "2026-05-11", "2026-05-17", "2026-05-26", -26,
          "The hourly rate changed from £12.00 to £13.00 from the pay period starting 11 May 2026."}},
    };
    for (int reading = 0; reading < 2; ++reading) { // a second reading records nothing again
        const Reply listed = hr("GET", QStringLiteral("/admin/sponsor-events"));
        ASSERT_EQ(listed.status, 200) << listed.body.toStdString();
        // The size check is what proves that Tom and Sil got no event, and on the second reading
        // that nothing was recorded twice. It is fatal because the loop below would otherwise go
        // on with the wrong rows.
        ASSERT_EQ(listed.json.size(), expected.size()) << listed.body.toStdString();
        for (const Json &row : listed.json) {
            const SponsorEventModel event = SponsorEventModel::fromJson(row);
            // Matching by name keeps the test free of the order in which the events are listed.
            const auto it = expected.find(row["staff_name"].get<std::string>());
            ASSERT_NE(it, expected.end()) << row.dump();
            const Expected &e = it->second;
            EXPECT_EQ(event.eventType.toStdString(), e.type);
            EXPECT_EQ(event.eventWindowStart->toString(Qt::ISODate).toStdString(), e.windowStart) << e.type;
            EXPECT_EQ(event.eventWindowEnd->toString(Qt::ISODate).toStdString(), e.windowEnd) << e.type;
            EXPECT_EQ(event.reportDueBy.toString(Qt::ISODate).toStdString(), e.due) << e.type;
            EXPECT_EQ(event.workingDaysRemaining, e.workingDaysLeft) << e.type;
            EXPECT_EQ(row["status"], "detected");
            // Compared word for word, as people read this text: changing the date format or the
            // way rates are written breaks it.
            EXPECT_EQ(row["summary"].get<std::string>(), e.summary);
            // These evidence keys are checked for the absence alone. The count is 11, the whole
            // run, and not the 10 in the event type's name.
            if (e.type == "unauthorised_absence_10_days") {
                EXPECT_EQ(row["sponsorship_id"], evaSponsorship);
                EXPECT_EQ(row["evidence"]["rests_on_roster_evidence"], true);
                EXPECT_EQ(row["evidence"]["absent_working_days"], 11);
            }
        }
    }
    // The self-check counts those of the sponsorships still running; Sal's pay falls below the CoS salary
    // in both weeks.
    const Json check = hr("GET", QStringLiteral("/admin/sponsorships/mock-audit")).json;
    // Eva and Sal have one open event each. Ola's event exists, as the list above shows, but her
    // sponsorship has ended, so it adds nothing here.
    qint64 open = 0;
    for (const Json &w : check["workers"])
        open += w["open_events"].get<qint64>();
    EXPECT_EQ(open, 2);
    const SalaryEvidenceReport salary = SalaryEvidenceReport::fromJson(
        hr("GET", QStringLiteral("/admin/sponsorships/") + seg(salSponsorship) + QStringLiteral("/salary-evidence"))
            .json);
    EXPECT_TRUE(salary.reconcilable);
    // The CoS salary is 2,960,000 pence. The first week comes to 2,346,429 a year and the second,
    // 48,750 x 365 / 7, to 2,541,964, so the rise does not lift her above it.
    EXPECT_EQ(salary.periodsBelowCosSalary, 2);
    ASSERT_EQ(salary.periods->size(), 2);
    EXPECT_EQ(salary.periods->at(0).annualisedPence, 2346429); // 45,000 x 365 / 7
    // Working exactly the CoS hours does not count as below them.
    EXPECT_FALSE(salary.periods->at(0).hoursBelowCosHours);    // 37.5 hours a week
}

// Checks three things about the workforce data set: which fields count as missing, that an export
// keeps the data of the moment it was made, and how awkward names are written to the file.
TEST_F(SponsorshipRoutesTest, WorkforceDataSetExportKeepsItsSnapshot)
{
    // The names are chosen for the file: a comma and quotes force quoting, and a leading equals
    // sign would be read as a formula by a spreadsheet.
    const std::string ann = resolveStaff(m_org, "e1", "Ann, \"the\" Lee");
    const std::string bob = resolveStaff(m_org, "e2", "=Bob");
    // Fills three fields of different kinds, a code, a false and a year, so Bob's missing fields
    // drop from 15 to 12 below.
    ASSERT_EQ(api("PATCH", QStringLiteral("/admin/staff/") + seg(bob), m_org.token,
                  Json{{"main_job_role_code", "7"}, {"health_and_care_visa", false}, {"year_of_entry", 2019}})
                  .status,
              200);
    const Json completeness = api("GET", QStringLiteral("/admin/asc-wds/completeness"), m_org.token).json;
    const AscWdsCompleteness c = AscWdsCompleteness::fromJson(completeness);
    EXPECT_EQ(c.workerCount, 2);
    EXPECT_EQ(c.completeCount, 0);
    ASSERT_EQ(c.workers.size(), 2);
    EXPECT_EQ(c.workers[0].missingFields.first(), QStringLiteral("main_job_role_code"));
    EXPECT_EQ(c.workers[0].missingFields.size(), 15);
    EXPECT_EQ(c.workers[1].missingFields.size(), 12);
    EXPECT_FALSE(c.workers[1].missingFields.contains(QStringLiteral("health_and_care_visa"))); // false is an answer

    const AscWdsReference reference =
        AscWdsReference::fromJson(api("GET", QStringLiteral("/admin/asc-wds/reference"), m_org.token).json);
    // The reference still carries a label for the specification, so being empty does not take that
    // label into account.
    EXPECT_TRUE(reference.isEmpty());
    EXPECT_FALSE(reference.specLabel.isEmpty());

    // The establishment id is the first column of the workplace file, and one made of blanks is
    // refused.
    EXPECT_EQ(api("POST", QStringLiteral("/admin/asc-wds/export"), m_org.token,
                  Json{{"local_est_id", " "}, {"status", "UPDATE"}})
                  .status,
              422);
    const Reply made = api("POST", QStringLiteral("/admin/asc-wds/export"), m_org.token,
                           Json{{"local_est_id", "W123"}, {"status", "UPDATE"}, {"period_label", "Q4"}});
    ASSERT_EQ(made.status, 201) << made.body.toStdString();
    const AscWdsExport exported = AscWdsExport::fromJson(made.json);
    EXPECT_EQ(exported.rowCount, 2);
    EXPECT_TRUE(exported.validationWarnings.first().contains(QStringLiteral("not the ASC-WDS bulk-upload layout")));
    // The fields a worker lacks are named as the card labels them, not by their stored keys.
    ASSERT_EQ(exported.validationWarnings.size(), 3);
    // Warnings carry the name as it is stored. The guard against formulas applies to the file,
    // where the same name gets an apostrophe in front.
    const QStringList bobs = exported.validationWarnings.filter(QStringLiteral("=Bob: "));
    ASSERT_EQ(bobs.size(), 1);
    EXPECT_TRUE(bobs[0].startsWith(
        QStringLiteral("=Bob: Care workforce pathway category, Year started in adult social care, Recruited from,")))
        << bobs[0].toStdString();
    EXPECT_TRUE(bobs[0].endsWith(QStringLiteral(", Disability status missing (exported blank).")));
    EXPECT_TRUE(exported.validationWarnings.filter(QStringLiteral("_code")).isEmpty());
    // The rows kept with the export are left out of the reply; the files are the way to read them.
    EXPECT_FALSE(made.json.contains("staff_rows"));

    // A later change does not alter the files of the export already made.
    ASSERT_EQ(
        api("PATCH", QStringLiteral("/admin/staff/") + seg(ann), m_org.token, Json{{"ethnicity_code", "31"}}).status,
        200);
    const QString files =
        QStringLiteral("/admin/asc-wds/exports/") + seg(exported.id.toStdString()) + QStringLiteral("/download?file=");
    const Reply staffFile = api("GET", files + QStringLiteral("staff"), m_org.token);
    ASSERT_EQ(staffFile.status, 200);
    // Lines end in carriage return and newline. Splitting on the newline leaves the carriage
    // return on each line, which the check on Bob's line relies on to find the end of the row.
    const QList<QByteArray> lines = staffFile.body.split('\n');
    EXPECT_TRUE(lines[0].startsWith("staff_id,full_name,main_job_role_code,cwp_category,"));
    // The field is wrapped in quotes because of its comma, and each quote inside it is doubled.
    EXPECT_TRUE(lines[1].contains(",\"Ann, \"\"the\"\" Lee\","));
    // The code 31 was set after the export was made, so finding it here would mean the file had
    // been built from the live staff record.
    EXPECT_FALSE(lines[1].contains(",31,"));
    // The apostrophe makes a spreadsheet take the name as text.
    EXPECT_TRUE(lines[2].contains(",'=Bob,7,"));
    // False is written out, while the last column, which has no value, leaves a comma right before
    // the line's end.
    EXPECT_TRUE(lines[2].contains(",2019,false,\r")) << lines[2].toStdString();
    const Reply workplace = api("GET", files + QStringLiteral("workplace"), m_org.token);
    // The 2 after the period label is the number of workers in the export.
    EXPECT_TRUE(workplace.body.split('\n')[1].startsWith("W123,UPDATE,Q4,2,"));
    EXPECT_EQ(api("GET", files + QStringLiteral("other"), m_org.token).status, 400);
    const Json history = api("GET", QStringLiteral("/admin/asc-wds/exports"), m_org.token).json;
    ASSERT_EQ(history.size(), 1u);
    // The history entry must equal the reply given at creation in what the model compares, so the
    // later change to Ann must not show up here either.
    EXPECT_EQ(AscWdsExport::fromJson(history[0]), exported);
}

} // namespace TAVRIN_UNIT
} // namespace
