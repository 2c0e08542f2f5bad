// Checklists and recurring tasks on the rota server: templates and their refusals, samples copied,
// assignments checked against the organisation, occurrences stepped across the October clock change
// and auto-submitted, reopening (submitted records only) with its log, and the note type catalogue.
#include "tests/server/rota/rota_routes_fixture.h"

#include "app/models/care_notes/care_note_records.h"
#include "app/models/care_notes/sample_checklist_model.h"
#include "app/models/care_notes/task_checklist_models.h"
#include "server/rota/rota_server.h"
#include "server/rota/care/task_routes.h"
#include "server/rota/care/task_schedule.h"

#include <nlohmann/json.hpp>

namespace {
namespace TAVRIN_UNIT {

using rotatest::Json;
using rotatest::Reply;

// Runs the task and checklist routes through api() with an organisation's token, then reads each
// reply both as raw JSON and through the app's own models, so a reply the app could not read shows
// up here too. Two tests also put a completion straight into m_rota with taskRecordCompletion
// before they go on over HTTP. The TaskOccurrences tests need no server: they hand plain JSON and
// explicit dates to the schedule functions, which keeps the calendar and clock cases exact. Within
// a route test the order of the steps matters, since later counts and logs depend on what earlier
// requests stored or were refused.
class TaskRoutesTest : public rotatest::RotaRoutesFixture
{
protected:
    // Creates a recurring task and hands back the stored template, whose id later requests use.
    // The status is checked with EXPECT because gtest's ASSERT macros can only return from void
    // functions, so after a refusal the caller carries on with the error body.
    Json makeTask(const Json &body)
    {
        const Reply r = api("POST", QStringLiteral("/admin/tasks/templates"), m_org.token, body);
        EXPECT_EQ(r.status, 201) << r.body.toStdString();
        return r.json;
    }
};

TEST_F(TaskRoutesTest, TemplatesRefuseWhatTheyCannotHold)
{
    struct Case
    {
        // Each body is meant to fail on one field alone, and key is the name of that field.
        Json body;
        const char *key;
    };
    // A custom frequency needs an interval, and zero is refused just like a missing one. The last
    // row fails on an element, the number 1 where a text is expected, and the error still names
    // items as a whole. Several rows send an empty items list, yet their first error names the
    // other field.
    const Case cases[] = {
        {Json{{"name", " "}, {"items", Json::array()}, {"frequency", "daily"}, {"anchor_date", "2025-01-01"}}, "name"},
        {Json{{"name", "A"}, {"items", Json::array()}, {"frequency", "fortnightly"}, {"anchor_date", "2025-01-01"}},
         "frequency"},
        {Json{{"name", "A"}, {"items", Json::array()}, {"frequency", "custom"}, {"anchor_date", "2025-01-01"}},
         "custom_interval_days"},
        {Json{{"name", "A"},
              {"items", Json::array()},
              {"frequency", "custom"},
              {"anchor_date", "2025-01-01"},
              {"custom_interval_days", 0}},
         "custom_interval_days"},
        {Json{{"name", "A"}, {"items", Json::array({1})}, {"frequency", "daily"}, {"anchor_date", "2025-01-01"}},
         "items"},
    };
    for (const Case &c : cases) {
        const Reply r = api("POST", QStringLiteral("/admin/tasks/templates"), m_org.token, c.body);
        EXPECT_EQ(r.status, 422) << c.body.dump();
        // The field name is the second element of loc in the first error. Checking it as well as
        // the status shows that the request was refused for the intended reason and not for some
        // other fault in the body.
        EXPECT_EQ(r.json["detail"][0]["loc"][1], c.key) << r.body.toStdString();
    }
    // The accepted counterpart of the custom rows: with an interval of 10 the same shape gets 201,
    // so the refusals above come from the values and not from the route or the token.
    const Json task = makeTask(Json{{"name", "Fire check"},
                                    {"items", Json::array({"Extinguishers"})},
                                    {"frequency", "custom"},
                                    {"anchor_date", "2025-01-01"},
                                    {"custom_interval_days", 10}});
    const TaskTemplateModel model = TaskTemplateModel::fromJson(task);
    EXPECT_EQ(model.customIntervalDays, 10);
    EXPECT_EQ(api("POST", QStringLiteral("/admin/checklists/templates"), m_org.token, Json{{"name", ""}}).status, 422);
}

TEST_F(TaskRoutesTest, SamplesCopyAndAssignmentsNameOurOwnTargets)
{
    const Reply samples = api("GET", QStringLiteral("/admin/checklists/samples"), m_org.token);
    // An assertion rather than an expectation, because samples.json[0] is read further down.
    ASSERT_EQ(samples.json.size(), 6u);
    QStringList sectors;
    for (const Json &s : samples.json)
        sectors << SampleChecklistModel::fromJson(s).sector();
    for (const char *sector : {"care", "hospitality", "security", "cleaning"})
        EXPECT_TRUE(sectors.contains(QString::fromLatin1(sector)));
    const Reply copy = api("POST", QStringLiteral("/admin/checklists/templates/from-sample"), m_org.token,
                           Json{{"sample_key", samples.json[0]["key"]}});
    ASSERT_EQ(copy.status, 201);
    // The copy remembers which sample it came from, so the key sent in the request has to come
    // back on the new template.
    EXPECT_EQ(ChecklistTemplateModel::fromJson(copy.json).sourceSampleKey,
              QString::fromStdString(samples.json[0]["key"]));
    // An unknown sample key counts as a bad value in the body, so it gets 422 and not 404.
    EXPECT_EQ(api("POST", QStringLiteral("/admin/checklists/templates/from-sample"), m_org.token,
                  Json{{"sample_key", "nope"}})
                  .status,
              422);

    // The second organisation supplies ids that exist but belong to somebody else. A made-up id
    // would only prove that unknown targets are refused, not that the lookup is limited to the
    // caller's organisation.
    rotatest::OrgSession other = makeRotaOrg(QStringLiteral("other@example.org"));
    const std::string ourClient = resolveClient(m_org, "c1");
    const std::string theirClient = resolveClient(other, "c9");
    const std::string id = copy.json["id"];
    // Creates the same shift pattern for whichever organisation is passed and returns its id. A
    // JSON object without an id gives an empty string, so a refused creation does not throw here.
    const auto pattern = [&](const rotatest::OrgSession &org) {
        return api("POST", QStringLiteral("/admin/shift-patterns"), org.token,
                   Json{{"name", "Early"},
                        {"start_time", "07:00"},
                        {"end_time", "15:00"},
                        {"color_value", 4292932337},
                        {"shift_type", "standard"}})
            .json.value("id", std::string());
    };
    const std::string ourPattern = pattern(m_org), theirPattern = pattern(other);
    struct Case
    {
        Json body;
        int status;
    };
    // An assignment needs a checklist that exists and a target, here a client or a shift pattern,
    // owned by the calling organisation. Both kinds of target are tried with a foreign id and with
    // our own, and for patterns also with a plain word that is no id. Just the two rows with our
    // own targets expect 201.
    const Case cases[] = {
        {Json{{"checklist_template_id", id}}, 422},
        {Json{{"checklist_template_id", "missing"}, {"site_id", ourClient}}, 422},
        {Json{{"checklist_template_id", id}, {"site_id", theirClient}}, 422},
        {Json{{"checklist_template_id", id}, {"site_id", ourClient}}, 201},
        {Json{{"checklist_template_id", id}, {"shift_pattern_id", "am"}}, 422},
        {Json{{"checklist_template_id", id}, {"shift_pattern_id", theirPattern}}, 422},
        {Json{{"checklist_template_id", id}, {"shift_pattern_id", ourPattern}}, 201},
    };
    for (const Case &c : cases)
        EXPECT_EQ(api("POST", QStringLiteral("/admin/checklists/assignments"), m_org.token, c.body).status, c.status)
            << c.body.dump();
    // Two matches the two 201 rows, so the refused requests left nothing behind.
    EXPECT_EQ(api("GET", QStringLiteral("/admin/checklists/assignments"), m_org.token).json.size(), 2u);
    // A deleted checklist takes its assignments.
    EXPECT_EQ(api("DELETE", QStringLiteral("/admin/checklists/templates/") + seg(id), m_org.token).status, 204);
    EXPECT_EQ(api("GET", QStringLiteral("/admin/checklists/assignments"), m_org.token).json.size(), 0u);
}

TEST(TaskOccurrences, DueDatesStepFromTheAnchor)
{
    struct Case
    {
        const char *frequency;
        // Zero stands for no interval and is sent as null below.
        int custom;
        const char *anchor;
        // Both ends of the window count: the custom row is due on its last day, 31 January, and
        // the monthly row on 30 April.
        const char *from;
        const char *to;
        std::vector<const char *> due;
    };
    // Steps are counted from the anchor, not from the previous due date. From 31 January the
    // monthly row gives 28 February and then 31 March; stepping from the shortened February date
    // would have stuck at 28. The yearly row likewise falls back to 28 February and returns to the
    // 29th in 2028. The weekly row skips 19 October, which lies before its window, and crosses the
    // clock change without losing a day. Nothing is due before the anchor: the quarterly window
    // opens two weeks early and still starts on 15 January, and the daily window closes the day
    // before its anchor and gives an empty list.
    const Case cases[] = {
        {"weekly", 0, "2025-10-12", "2025-10-20", "2025-11-03", {"2025-10-26", "2025-11-02"}},
        {"monthly", 0, "2025-01-31", "2025-02-01", "2025-04-30", {"2025-02-28", "2025-03-31", "2025-04-30"}},
        {"quarterly",
         0,
         "2025-01-15",
         "2025-01-01",
         "2025-12-31",
         {"2025-01-15", "2025-04-15", "2025-07-15", "2025-10-15"}},
        {"yearly",
         0,
         "2024-02-29",
         "2025-01-01",
         "2028-12-31",
         {"2025-02-28", "2026-02-28", "2027-02-28", "2028-02-29"}},
        {"custom", 10, "2025-01-01", "2025-01-05", "2025-01-31", {"2025-01-11", "2025-01-21", "2025-01-31"}},
        {"daily", 0, "2025-03-01", "2025-02-01", "2025-02-28", {}},
    };
    for (const Case &c : cases) {
        Json t{{"frequency", c.frequency},
               {"anchor_date", c.anchor},
               {"custom_interval_days", c.custom ? Json(c.custom) : Json()}};
        std::vector<std::string> got;
        for (const QDate &d :
             backend::rota::taskDueDates(t, QDate::fromString(QString::fromLatin1(c.from), Qt::ISODate),
                                         QDate::fromString(QString::fromLatin1(c.to), Qt::ISODate)))
            got.push_back(d.toString(Qt::ISODate).toStdString());
        EXPECT_EQ(got, std::vector<std::string>(c.due.begin(), c.due.end())) << c.frequency;
    }
}

TEST(TaskOccurrences, StatusesAndAutoSubmissionOnTheUkClock)
{
    // Due Saturday 25 October 2025; the UK day ends at 23:00 UTC (summer time), so it closes at 01:00 UTC.
    const Json templates = Json::array({Json{{"id", "t1"},
                                             {"name", "Check"},
                                             {"items", Json::array({"a", "b"})},
                                             {"frequency", "daily"},
                                             {"anchor_date", "2025-10-25"}}});
    // One template at two sites, so each due day yields two occurrences.
    const Json assignments = Json::array(
        {Json{{"task_template_id", "t1"}, {"site_id", "c1"}}, Json{{"task_template_id", "t1"}, {"site_id", "c2"}}});
    // An occurrence id is built from template, date and site, joined by tildes. Only the second
    // site has a stored state, with both items ticked but no sign-off; the first site has none,
    // and its occurrences must still appear.
    const Json states = Json::array({Json{{"occurrence_id", "t1~2025-10-25~c2"},
                                          {"ticks", Json::array({true, true})},
                                          {"submitted_at", nullptr},
                                          {"auto_submitted", false}}});
    const QHash<QString, QString> sites{{QStringLiteral("c1"), QStringLiteral("Rose House")}};
    const QDate day(2025, 10, 25);
    // Only the clock differs between calls. The window covers 25 and 26 October, so index 0 and 1
    // are the Sunday for c1 and c2, and index 2 and 3 the Saturday.
    const auto at = [&](const char *utc) {
        return backend::rota::taskOccurrences(templates, assignments, states, sites, day, day.addDays(1),
                                              QDateTime::fromString(QString::fromLatin1(utc), Qt::ISODate));
    };
    // One second before Saturday's record closes.
    const Json before = at("2025-10-26T00:59:59Z");
    ASSERT_EQ(before.size(), 4u);                               // two days × two clients, newest first
    EXPECT_EQ(before[0]["due_at"], "2025-10-25T23:00:00.000Z"); // midnight is still summer time
    // An occurrence is due from UK midnight at the start of its day, which in summer time is 23:00
    // UTC on the day before.
    EXPECT_EQ(before[2]["due_at"], "2025-10-24T23:00:00.000Z");
    EXPECT_EQ(before[2]["site_name"], "Rose House");
    // Overdue and closed are separate stages: Saturday has ended in the UK, but the record can
    // still be filled in until 01:00 UTC, so submitted_at stays null. The c2 record beside it is
    // completed because all its ticks are set, even without a sign-off.
    EXPECT_EQ(before[2]["status"], "overdue");
    EXPECT_EQ(before[3]["status"], "completed");
    EXPECT_TRUE(before[2]["submitted_at"].is_null());
    // The closing moment itself already counts as closed, and it is the time given as
    // submitted_at.
    const Json after = at("2025-10-26T01:00:00Z");
    EXPECT_EQ(after[2]["submitted_at"], "2025-10-26T01:00:00.000Z");
    EXPECT_TRUE(after[2]["auto_submitted"].get<bool>());
    EXPECT_TRUE(after[0]["submitted_at"].is_null()); // Sunday's day ends at GMT midnight: closes 02:00 UTC Monday
    // Sunday lasts 25 hours, from 23:00 UTC on the 25th to 00:00 UTC on the 27th. The same two
    // hours of grace then lead to 02:00, an hour later by UTC than Saturday's closing.
    const Json monday = at("2025-10-27T02:00:00Z");
    EXPECT_EQ(monday[0]["submitted_at"], "2025-10-27T02:00:00.000Z");
    // The result is dropped; the call is here to run an auto-submitted occurrence through the
    // app's parser.
    TaskOccurrenceModel::fromJson(after[2]);
}

TEST_F(TaskRoutesTest, ReopenOnlyASubmittedOccurrenceAndLogIt)
{
    const Json task = makeTask(Json{{"name", "Fridge temperatures"},
                                    {"items", Json::array({"Read", "Record"})},
                                    {"frequency", "daily"},
                                    {"anchor_date", rotatest::fixedDay(-3).toStdString()}});
    // A daily task over these seven dates gives up to seven occurrences. The check below asks for
    // at least five, enough to have a closed one at one end and an open one at the other.
    const QString range = QStringLiteral("?from_date=%1&to_date=%2").arg(rotatest::fixedDay(-3), rotatest::fixedDay(3));
    const Reply list = api("GET", QStringLiteral("/admin/tasks/occurrences") + range, m_org.token);
    ASSERT_EQ(list.status, 200);
    ASSERT_GE(list.json.size(), 5u);
    // The list runs newest first, so back() is the earliest date and front() the latest.
    const Json oldest = list.json.back(); // three days ago: auto-submitted
    ASSERT_TRUE(oldest["auto_submitted"].get<bool>());
    const Json newest = list.json.front(); // ahead: open
    const QString reopen = QStringLiteral("/admin/tasks/occurrences/%1/reopen");
    // The refusals come before the successful reopening, because afterwards the oldest record is
    // no longer submitted. An open record is a conflict, 409, while a reason of spaces alone is a
    // bad value, 422.
    EXPECT_EQ(api("POST", reopen.arg(seg(newest["id"])), m_org.token, Json{{"reason", "typo"}}).status, 409);
    EXPECT_EQ(api("POST", reopen.arg(seg(oldest["id"])), m_org.token, Json{{"reason", "  "}}).status, 422);
    // The spaces around the reason are deliberate: the log entry below must hold it trimmed.
    const Reply done = api("POST", reopen.arg(seg(oldest["id"])), m_org.token, Json{{"reason", " Missed a reading "}});
    ASSERT_EQ(done.status, 200) << done.body.toStdString();
    RecordReopenResult::fromJson(done.json);
    const Reply again = api("GET", QStringLiteral("/admin/tasks/occurrences") + range, m_org.token);
    // The closing time of this record is long past, yet it reads as open. A reopening therefore
    // has to outweigh the automatic submission, which would otherwise close the record again on
    // the next read.
    EXPECT_TRUE(again.json.back()["submitted_at"].is_null());
    const Reply log = api("GET",
                          QStringLiteral("/admin/record-reopens?limit=100&record_type=task_occurrence&record_id=")
                              + seg(oldest["id"]),
                          m_org.token);
    // One entry for this record: the attempt with the blank reason was not logged.
    ASSERT_EQ(log.json.size(), 1u);
    const RecordReopenEntry entry = RecordReopenEntry::fromJson(log.json[0]);
    EXPECT_EQ(entry.reason, QStringLiteral("Missed a reading"));
    EXPECT_FALSE(entry.previousSubmittedByName.has_value()); // it had been auto-submitted
    // An automatic submission has a time but no person, so the time is kept in the log while the
    // name is absent.
    EXPECT_TRUE(entry.previousSubmittedAt.has_value());
    EXPECT_EQ(entry.reopenedByName, QStringLiteral("admin"));
    // Deleting the task takes its occurrence states with it.
    EXPECT_EQ(api("DELETE", QStringLiteral("/admin/tasks/templates/") + seg(task["id"]), m_org.token).status, 204);
    EXPECT_EQ(api("GET", QStringLiteral("/admin/tasks/occurrences") + range, m_org.token).json.size(), 0u);
}

TEST_F(TaskRoutesTest, ReopenAChecklistCompletionClearsItsSignOff)
{
    const Json copy = api("POST", QStringLiteral("/admin/checklists/templates/from-sample"), m_org.token,
                          Json{{"sample_key", "security_patrol"}})
                          .json;
    // Completions are recorded here by calling the server function directly, so the test builds
    // the caller itself instead of relying on a token.
    backend::rota::StaffCaller caller{m_org.owner.uid, QStringLiteral("x"), true, QStringLiteral("Manager")};
    const QDateTime start = rotatest::fixedNow().addDays(-1);
    // The single item is ticked and the record is signed off at the end of the shift. Its
    // ticked_at is null, which does not stop the completion from counting as complete.
    const QString id = backend::rota::taskRecordCompletion(
        *m_rota, caller,
        Json{{"shift_id", "sh1"},
             {"staff_id", "st1"},
             {"checklist_template_id", copy["id"]},
             {"checklist_name", "Site patrol"},
             {"shift_starts_at", start.toString(Qt::ISODate).toStdString()},
             {"shift_ends_at", start.addSecs(8 * 3600).toString(Qt::ISODate).toStdString()},
             {"items", Json::array({Json{{"text", "Doors"}, {"ticked", true}, {"ticked_at", nullptr}}})},
             {"submitted_at", start.addSecs(8 * 3600).toString(Qt::ISODate).toStdString()},
             {"submitted_by_name", "Ann Lee"}});
    // A day on either side of the shift's start, so the result does not hang on the hour at which
    // the shift begins.
    const QString range =
        QStringLiteral("?from_date=%1&to_date=%2")
            .arg(start.date().addDays(-1).toString(Qt::ISODate), start.date().addDays(1).toString(Qt::ISODate));
    const Reply list = api("GET", QStringLiteral("/admin/checklists/completions") + range, m_org.token);
    ASSERT_EQ(list.json.size(), 1u) << list.body.toStdString();
    EXPECT_TRUE(ChecklistCompletionModel::fromJson(list.json[0]).complete);
    // The same range with the filter on must come back empty, since the one record in it is
    // complete.
    EXPECT_EQ(api("GET",
                  QStringLiteral("/admin/checklists/completions") + range + QStringLiteral("&incomplete_only=true"),
                  m_org.token)
                  .json.size(),
              0u);
    const Reply done = api("POST", QStringLiteral("/admin/checklists/completions/%1/reopen").arg(seg(id.toStdString())),
                           m_org.token, Json{{"reason", "Wrong shift"}});
    ASSERT_EQ(done.status, 200) << done.body.toStdString();
    const Reply log =
        api("GET",
            QStringLiteral("/admin/record-reopens?record_type=checklist_completion&record_id=") + seg(id.toStdString()),
            m_org.token);
    ASSERT_EQ(log.json.size(), 1u);
    // A person signed this record off, so the log keeps the name, unlike the auto-submitted task
    // occurrence above.
    EXPECT_EQ(log.json[0]["previous_submitted_by_name"], "Ann Lee");
}

TEST(TaskOccurrences, AScheduleEditKeepsTheNextDueDateAndThePastDates)
{
    // Weekly from Monday 6 January 2025, edited on Wednesday 15 January to every 3 days: the occurrence
    // due Monday 20 January stays, the dates before it keep the weekly step, the new step runs from it.
    const Json before{
        {"id", "t1"}, {"frequency", "weekly"}, {"anchor_date", "2025-01-06"}, {"custom_interval_days", nullptr}};
    // Takes the template as it was before the edit and returns the fields to store with it. On the
    // weekly step 6, 13, 20 January the first date not before the 15th is the 20th, which becomes
    // schedule_from.
    const Json moved = backend::rota::taskRescheduled(before, QDate(2025, 1, 15));
    ASSERT_EQ(moved["schedule_from"], "2025-01-20");
    // The edited template is put together by hand: first the new values, then the two fields from
    // taskRescheduled. Without those, the dates would be worked out from the new anchor and step
    // alone.
    Json after = before;
    after["frequency"] = "custom";
    after["custom_interval_days"] = 3;
    after["anchor_date"] = "2025-01-16"; // a new first date does not move the occurrence already due
    after["schedule_from"] = moved["schedule_from"];
    after["past_schedules"] = moved["past_schedules"];
    std::vector<std::string> dates;
    for (const QDate &d : backend::rota::taskDueDates(after, QDate(2025, 1, 1), QDate(2025, 1, 27)))
        dates.push_back(d.toString(Qt::ISODate).toStdString());
    // The stored past run gives 6 and 13 January, then the three-day step runs from the 20th to
    // the 23rd and 26th. The new anchor, 16 January, does not appear, and the 29th lies beyond the
    // window.
    EXPECT_EQ(dates, std::vector<std::string>({"2025-01-06", "2025-01-13", "2025-01-20", "2025-01-23", "2025-01-26"}));
    EXPECT_EQ(backend::rota::taskNextDue(after, QDate(2025, 1, 15)), QDate(2025, 1, 20));

    // A second edit stacks another run; a template with no next date gets nothing to store.
    const Json twice = backend::rota::taskRescheduled(after, QDate(2025, 1, 21));
    // The current run is 20, 23, 26 January, so seen from the 21st the next date is the 23rd. The
    // weekly run and the first three-day run are now both past, hence two entries.
    EXPECT_EQ(twice["schedule_from"], "2025-01-23");
    EXPECT_EQ(twice["past_schedules"].size(), 2u);
    // A week after 30 December 9999 falls in the year 10000, so there is no next date to keep and
    // the result is empty.
    Json ended = before;
    ended["anchor_date"] = "9999-12-30";
    EXPECT_TRUE(backend::rota::taskRescheduled(ended, QDate(9999, 12, 31)).empty());
}

TEST(TaskOccurrences, ChangedItemsClearTheirTicksOnOpenRecordsOnly)
{
    const Json oldItems = Json::array({"Read the fridge", "Record it", "Sign"});
    // Compared with the old list, the second text is changed, a fourth is added, and the first and
    // third stay where they were.
    const Json newItems = Json::array({"Read the fridge", "Record the reading", "Sign", "Report"});
    const QDateTime now = QDateTime::fromString(QStringLiteral("2025-03-10T12:00:00Z"), Qt::ISODate);
    const Json ticks = Json::array({true, true, true});

    // Due today: open, so only the unchanged positions keep their ticks and it is no longer complete.
    const Json open{{"occurrence_id", "t1~2025-03-10~"}, {"ticks", ticks}, {"completed_at", "2025-03-10T09:00:00Z"}};
    const Json reticked = backend::rota::taskRetickedState(open, oldItems, newItems, now);
    // Ticks go by position: 0 and 2 have the same text and keep theirs, 1 has a new text and is
    // cleared, 3 is new and starts unticked. With unticked items in the list the old completed_at
    // can no longer stand.
    EXPECT_EQ(reticked["ticks"], Json::array({true, false, true, false}));
    EXPECT_TRUE(reticked["completed_at"].is_null());
    // Signed off, or past its closing time: it keeps the texts it was ticked against.
    struct Closed
    {
        const char *name;
        Json state;
    };
    // The first record is due the same day as the open one and differs in being signed off. The
    // second has no sign-off, but its day, 8 March, ended at midnight UTC and closed at 02:00 on
    // the 9th, well before the clock used here.
    const Closed closed[] = {
        {"signed off",
         Json{{"occurrence_id", "t1~2025-03-10~"}, {"ticks", ticks}, {"submitted_at", "2025-03-10T10:00:00Z"}}},
        {"auto-submitted", Json{{"occurrence_id", "t1~2025-03-08~"}, {"ticks", ticks}}},
    };
    // The result holds the old texts and nothing else. The ticks are left alone, and the stored
    // texts let them still be read against the right questions after the template has changed.
    for (const Closed &c : closed)
        EXPECT_EQ(backend::rota::taskRetickedState(c.state, oldItems, newItems, now), Json({{"item_texts", oldItems}}))
            << c.name;
    // Null means there is nothing to store, as the items are the same.
    EXPECT_TRUE(backend::rota::taskRetickedState(open, oldItems, oldItems, now).is_null());

    // A completion carries its texts inside its items, and its shift ends eight hours after the
    // clock used here, so it is still open.
    Json completion{{"shift_ends_at", "2025-03-10T20:00:00Z"},
                    {"items", Json::array({Json{{"text", "Read the fridge"}, {"ticked", true}, {"ticked_at", "x"}},
                                           Json{{"text", "Record it"}, {"ticked", true}, {"ticked_at", "y"}}})}};
    const Json items = backend::rota::taskRetickedCompletion(completion, oldItems, newItems, now)["items"];
    // The list is rebuilt to the length of the new template: two recorded items become four.
    ASSERT_EQ(items.size(), 4u);
    // An unchanged item keeps its time as well as its tick; a changed one is replaced by a fresh
    // item with neither.
    EXPECT_EQ(items[0]["ticked_at"], "x");
    EXPECT_EQ(items[1], Json({{"text", "Record the reading"}, {"ticked", false}, {"ticked_at", nullptr}}));
    // Once signed off, the completion gets null instead of item_texts, because its own items
    // already hold the texts it was ticked against.
    completion["submitted_at"] = "2025-03-10T20:00:00Z";
    EXPECT_TRUE(backend::rota::taskRetickedCompletion(completion, oldItems, newItems, now).is_null());
}

TEST_F(TaskRoutesTest, APatchKeepsTheNextDueDateAndResetsChangedItems)
{
    // Far enough ahead that its first date is the next one, whatever day the test runs.
    const Json task = makeTask(Json{{"name", "Fire drill"},
                                    {"items", Json::array({"Sound the alarm", "Count everyone"})},
                                    {"frequency", "quarterly"},
                                    {"anchor_date", "2090-01-01"}});
    ASSERT_EQ(task["next_due_at"], "2090-01-01T00:00:00.000Z");
    // The edit changes both the step and the first date, the same situation as in the schedule
    // test above but through the route. The quarterly date of 1 January stays next, although the
    // new anchor is 15 February.
    const Reply patched = api("PATCH", QStringLiteral("/admin/tasks/templates/") + seg(task["id"]), m_org.token,
                              Json{{"frequency", "monthly"}, {"anchor_date", "2090-02-15"}});
    ASSERT_EQ(patched.status, 200) << patched.body.toStdString();
    EXPECT_EQ(patched.json["next_due_at"], "2090-01-01T00:00:00.000Z");
    EXPECT_EQ(patched.json["anchor_date"], "2090-02-15");
    // The stored history of earlier schedules is internal and must not leak into the reply.
    EXPECT_FALSE(patched.json.contains("past_schedules"));
    const Reply listed = api("GET", QStringLiteral("/admin/tasks/templates"), m_org.token);
    // Read again from the list, to show that the kept date was stored and is not just part of the
    // PATCH reply.
    EXPECT_EQ(listed.json[0]["next_due_at"], "2090-01-01T00:00:00.000Z");

    const Json checklist = api("POST", QStringLiteral("/admin/checklists/templates"), m_org.token,
                               Json{{"name", "Night round"}, {"items", Json::array({"Doors", "Windows"})}})
                               .json;
    backend::rota::StaffCaller caller{m_org.owner.uid, QStringLiteral("x"), true, QStringLiteral("Manager")};
    // No submitted_at and a shift that ends in 2090, so this completion is open when the checklist
    // is edited, and the edit has to reach it.
    const QString id = backend::rota::taskRecordCompletion(
        *m_rota, caller,
        Json{{"shift_id", "sh1"},
             {"staff_id", "st1"},
             {"checklist_template_id", checklist["id"]},
             {"checklist_name", "Night round"},
             {"shift_starts_at", "2090-01-01T20:00:00Z"},
             {"shift_ends_at", "2090-01-02T08:00:00Z"},
             {"items", Json::array({Json{{"text", "Doors"}, {"ticked", true}, {"ticked_at", "2090-01-01T21:00:00Z"}},
                                    Json{{"text", "Windows"}, {"ticked", true}, {"ticked_at", nullptr}}})}});
    ASSERT_EQ(api("PATCH", QStringLiteral("/admin/checklists/templates/") + seg(checklist["id"]), m_org.token,
                  Json{{"items", Json::array({"Doors", "Windows and blinds"})}})
                  .status,
              200);
    // The shift runs past midnight into 2 January, but a range of 1 January alone finds it:
    // completions are listed by the day the shift starts.
    const Reply list = api(
        "GET", QStringLiteral("/admin/checklists/completions?from_date=2090-01-01&to_date=2090-01-01"), m_org.token);
    ASSERT_EQ(list.json.size(), 1u);
    const ChecklistCompletionModel completion = ChecklistCompletionModel::fromJson(list.json[0]);
    // Doors is unchanged and keeps its tick; the reworded second item loses its own, so one of two
    // is ticked and the record is no longer complete.
    EXPECT_EQ(completion.tickedItems, 1);
    EXPECT_EQ(completion.items[1].text, QStringLiteral("Windows and blinds"));
    EXPECT_FALSE(completion.complete);
    (void)id;
}

TEST_F(TaskRoutesTest, NoteTypeSwitchKeepsFieldsAndNewTypesNeedALabel)
{
    const Reply all = api("GET", QStringLiteral("/admin/note-types?all=true"), m_org.token);
    ASSERT_EQ(all.json.size(), 7u); // no sector: every built-in type
    // The key is new, so there is no stored label to fall back on and the request is refused.
    EXPECT_EQ(
        api("POST", QStringLiteral("/admin/note-types"), m_org.token, Json{{"key", "night_check"}, {"is_active", true}})
            .status,
        422);
    const Json field{{"key", "room"}, {"label", "Room"}, {"kind", "text"}, {"required", true}};
    // One route both creates a type and updates it, and it answers 200 in either case.
    const Reply made = api(
        "POST", QStringLiteral("/admin/note-types"), m_org.token,
        Json{{"key", "night_check"}, {"label", "Night check"}, {"fields", Json::array({field})}, {"is_active", true}});
    ASSERT_EQ(made.status, 200) << made.body.toStdString();
    // Switching an existing type off needs no label, and the empty fields list must not wipe the
    // field stored a moment ago.
    const Reply off = api("POST", QStringLiteral("/admin/note-types"), m_org.token,
                          Json{{"key", "night_check"}, {"fields", Json::array()}, {"is_active", false}});
    ASSERT_EQ(off.status, 200);
    const auto option = NoteTypeOption::fromJson(off.json);
    // fromJson may give no value, so this is asserted before option is dereferenced.
    ASSERT_TRUE(option);
    ASSERT_EQ(option->fields.size(), 1);
    EXPECT_FALSE(off.json["is_active"].get<bool>());
    EXPECT_EQ(api("GET", QStringLiteral("/admin/note-types"), m_org.token).json.size(), 7u); // inactive left out
    // The seven built-in types plus night_check, which is switched off but still stored.
    EXPECT_EQ(api("GET", QStringLiteral("/admin/note-types?all=true"), m_org.token).json.size(), 8u);
    // A label is given here, so what is refused is the key, with its capitals and space.
    EXPECT_EQ(
        api("POST", QStringLiteral("/admin/note-types"), m_org.token, Json{{"key", "Bad Key"}, {"label", "x"}}).status,
        422);
}

} // namespace TAVRIN_UNIT
} // namespace
