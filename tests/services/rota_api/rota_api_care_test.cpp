// The care-record operations against the scripted server: trainings and compliance records with their
// staff ids bridged, the expiry report and the credential types.
#include "app/models/compliance/compliance_record_model.h"
#include "app/models/employee_model.h"
#include "app/models/record_error.h"
#include "app/models/compliance/training_model.h"
#include "app/models/worker_checks/credential_type_models.h"
#include "app/models/worker_checks/expiring_credential.h"
#include "app/services/rota_api/rota_api_exceptions.h"
#include "app/services/rota_api/rota_api_service.h"
#include "app/services/rota_api/rota_api_tasks.h"
#include "app/services/rota_api/rota_api_training.h"
#include "app/models/care_notes/care_note_records.h"
#include "app/models/care_notes/task_checklist_models.h"
#include "app/services/rota_api/rota_api_argument_error.h"
#include "platform/stores/memory_protected_store.h"
#include "tests/services/rota_api/subsystem_test.h"
#include "tests/support/qt_printers.h"
#include "tests/support/wait_until.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {
using rotaapitest::jsonAnswer;
using rotaapitest::RecordedRequest;
using rotaapitest::runTask;
using rotaapitest::runVoidTask;
using rotaapitest::ScriptedHttpServer;

using Json = nlohmann::ordered_json;

// The ordered parser keeps keys as they were sent, so comparing dump() with a literal also pins
// the key order of the body. An empty or non-JSON body makes parse throw, which fails the test.
Json careBody(const RecordedRequest &r)
{
    return Json::parse(r.body.toStdString());
}

class RotaApiCareTest : public rotaapitest::ScriptedServiceTest
{
protected:
    RotaApiService &service() { return *m_service; }
};

// --- trainings and compliance records ---------------------------------------------------------------

TEST_F(RotaApiCareTest, TrainingBodiesBridgeStaffBothWays)
{
    RotaApiTraining api(&service());
    const QByteArray stored =
        R"({"id":"t1","name":"First aid","date":"2025-03-05","end_date":null,"location":"Hall","assigned_staff_ids":["s-e1","s-zz"]})";
    // The id t/1 has to travel as t%2F1: an unescaped slash would split it into two path segments
    // and miss this entry. Both calls get the same stored record back, whatever was sent.
    answer({{"/admin/trainings", jsonAnswer(201, stored)}, {"/admin/trainings/t%2F1", jsonAnswer(200, stored)}});
    // Resolving comes before any body is built. It gives e1 and e2 the server ids s-e1 and s-e2,
    // which the bodies and answers below rely on.
    resolveStaff({u"e1"_s, u"e2"_s});

    TrainingModel::Fields f;
    f.id = u"t/1"_s;
    f.name = u"First aid"_s;
    // Half past eleven at night must still go out as 2025-03-05, so the time of day is dropped
    // without carrying the date over.
    f.date = QDateTime(QDate(2025, 3, 5), QTime(23, 30));
    f.location = u"Hall"_s;
    f.assignedStaffIds = {u"e2"_s, u"e1"_s};
    const TrainingModel created = runTask(api.createTraining(TrainingModel(f)));
    EXPECT_EQ(last().method, "POST");
    EXPECT_EQ(
        careBody(last()).dump(),
        R"({"name":"First aid","date":"2025-03-05","end_date":null,"location":"Hall","assigned_staff_ids":["s-e2","s-e1"]})");
    // A known id comes back as the employee's, an unknown one unchanged.
    EXPECT_EQ(created.assignedStaffIds(), (QStringList{u"e1"_s, u"s-zz"_s}));

    // With an end date set, the null becomes 2025-03-06, again without its time. The emptied staff
    // list goes out as [] instead of being left out.
    f.endDate = QDateTime(QDate(2025, 3, 6), QTime(9, 0));
    f.assignedStaffIds = {};
    runTask(api.updateTraining(TrainingModel(f)));
    EXPECT_EQ(last().method, "PATCH");
    EXPECT_EQ(
        careBody(last()).dump(),
        R"({"name":"First aid","date":"2025-03-05","end_date":"2025-03-06","location":"Hall","assigned_staff_ids":[]})");

    // An unresolved employee stops the call before anything is sent.
    const qsizetype sent = m_server.requests().size();
    f.assignedStaffIds = {u"never"_s};
    EXPECT_THROW(runTask(api.createTraining(TrainingModel(f))), RotaApiStateError);
    EXPECT_EQ(m_server.requests().size(), sent);
}

TEST_F(RotaApiCareTest, TrainingAndRecordAnswersAreGuarded)
{
    RotaApiTraining api(&service());
    struct Case
    {
        const char *answer;
        const char *failure; // "state", "type" or ""
    };
    // The first row is an object where a list belongs, so the answer as a whole is wrong and gives
    // a state error. The next two are lists with a bad row: staff ids as text instead of a list,
    // and a number instead of an object. The last leaves out end_date and has no staff, and is
    // still accepted.
    const Case cases[] = {
        {R"({"rows":[]})", "state"},
        {R"([{"id":"t1","name":"n","date":"2025-01-01","location":"","assigned_staff_ids":"s-1"}])", "type"},
        {R"([7])", "type"},
        {R"([{"id":"t1","name":"n","date":"2025-01-01","location":"","assigned_staff_ids":[]}])", ""},
    };
    for (const Case &c : cases) {
        answer({{"/admin/trainings", jsonAnswer(200, c.answer)}});
        // Stays empty when the call succeeds, which matches the "" row. An exception of another
        // type is not caught here and fails the test on its own.
        std::string failure;
        try {
            runTask(api.getTrainings());
        } catch (const RotaApiStateError &e) {
            failure = "state";
            EXPECT_NE(std::string(e.what()).find("\"trainings\""), std::string::npos) << e.what();
        } catch (const RecordTypeError &) {
            failure = "type";
        }
        EXPECT_EQ(failure, c.failure) << c.answer;
    }
    answer({{"/admin/compliance-records",
             jsonAnswer(200, R"([{"id":"r1","type":"dbs","name":"n","issue_date":"2025-01-01"}])")}});
    EXPECT_THROW(runTask(api.getComplianceRecords()), RecordTypeError); // no text "staff_id"
}

TEST_F(RotaApiCareTest, ComplianceRecordBodiesAndQuery)
{
    RotaApiTraining api(&service());
    const QByteArray stored =
        R"({"id":"r1","staff_id":"s-e1","type":"siaLicence","name":"Door","reference_number":"X1","issue_date":"2025-01-02","expiry_date":null,"notes":""})";
    // Targets are matched with their query, so the encoding is checked as well. The staff id "s
    // 1&x" becomes s+1%26x; a bare & would end the value and start another parameter. The
    // withdrawal reason travels in the query too, its space as a plus.
    answer({{"/admin/compliance-records", jsonAnswer(201, stored)},
            {"/admin/compliance-records?staff_id=s+1%26x", jsonAnswer(200, "[" + stored + "]")},
            {"/admin/compliance-records/r1", jsonAnswer(200, stored)},
            {"/admin/compliance-records?include_history=true", jsonAnswer(200, "[]")},
            {"/admin/compliance-records/r1?reason=Wrong+person", jsonAnswer(200, stored)}});
    resolveStaff({u"e1"_s});
    ComplianceRecordModel::Fields f;
    f.id = u"r1"_s;
    f.staffId = u"e1"_s;
    f.type = ComplianceRecordType::siaLicence();
    f.name = u"Door"_s;
    f.referenceNumber = u"X1"_s;
    f.issueDate = QDateTime(QDate(2025, 1, 2), QTime(0, 0));
    const ComplianceRecordModel created = runTask(api.createComplianceRecord(ComplianceRecordModel(f)));
    EXPECT_EQ(
        careBody(last()).dump(),
        R"({"staff_id":"s-e1","type":"siaLicence","name":"Door","reference_number":"X1","issue_date":"2025-01-02","expiry_date":null,"notes":""})");
    EXPECT_EQ(created.staffId(), u"e1"_s);
    f.expiryDate = QDateTime(QDate(2026, 1, 2), QTime(0, 0));
    runTask(api.updateComplianceRecord(ComplianceRecordModel(f), u"Renewed"_s));
    EXPECT_EQ(careBody(last())["expiry_date"], "2026-01-02");
    EXPECT_EQ(careBody(last())["reason"], "Renewed") << "a change says why";
    runVoidTask(api.withdrawComplianceRecord(u"r1"_s, u"Wrong person"_s));
    EXPECT_TRUE(runTask(api.getComplianceRecords(std::nullopt, true)).isEmpty());
    // A staff id used as a filter is sent as given, apart from the encoding: this one was never
    // resolved, and the call still goes through.
    EXPECT_EQ(runTask(api.getComplianceRecords(u"s 1&x"_s)).size(), 1);
    // The plain list path was scripted for the create call with a single object. Scripting it
    // again puts a list there for the unfiltered read.
    answer({{"/admin/compliance-records", jsonAnswer(200, "[]")}});
    EXPECT_TRUE(runTask(api.getComplianceRecords()).isEmpty());
}

TEST_F(RotaApiCareTest, ExpiryReportAndTypesSkipWhatTheyCannotRead)
{
    RotaApiTraining api(&service());
    // Called without an argument, the report asks for 30 days ahead. Its first row is the number 3
    // and is dropped, and the null staff_name of the second turns into "Unknown". Of the two
    // types, the one without a key is dropped.
    answer(
        {{"/admin/credential-expiry?lookahead_days=30",
          jsonAnswer(
              200,
              R"([3,{"record_id":"r1","staff_id":"s1","staff_name":null,"credential_key":"dbs","credential_label":"DBS Check","name":"n","expiry_date":"2025-01-01","status":"expired","days_until_expiry":-3}])")},
         {"/admin/credential-types",
          jsonAnswer(200, R"([{"label":"no key"},{"key":"dbs","label":"DBS Check","expires":true}])")}});
    const auto rows = runTask(api.getExpiringCredentials());
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].staffName, u"Unknown"_s);
    EXPECT_TRUE(rows[0].isExpired());
    const auto types = runTask(api.getCredentialTypes());
    ASSERT_EQ(types.size(), 1);
    EXPECT_EQ(types[0].key, u"dbs"_s);
    // Skipping applies to single rows. An object in place of the list is an error, so a malformed
    // answer does not pass for an empty list.
    answer({{"/admin/credential-types", jsonAnswer(200, "{}")}});
    EXPECT_THROW(runTask(api.getCredentialTypes()), RotaApiStateError);
}

TEST_F(RotaApiCareTest, EqualTrainingPollsEmitOnce)
{
    RotaApiTraining api(&service());
    const QByteArray list = R"([{"id":"t1","name":"n","date":"2025-01-01","location":"","assigned_staff_ids":[]}])";
    int fetches = 0;
    m_server.setResponder([&](const RecordedRequest &) -> std::optional<QByteArray> {
        ++fetches;
        return jsonAnswer(200, list);
    });
    // Holds the poll callback while a timer is running. It is declared before the stream and the
    // subscription, so it is destroyed after them and a timer stopped during their teardown still
    // has a slot to clear.
    std::function<void()> tick;
    struct HandTimer final : PollTimer
    {
        std::function<void()> *slot;
        explicit HandTimer(std::function<void()> *s) : slot(s) {}
        // The interval is ignored and the callback is parked in the slot, so the next poll happens
        // when the test calls tick() and not with the passing of time.
        void start(std::chrono::milliseconds, std::function<void()> t) override { *slot = std::move(t); }
        void stop() override { *slot = nullptr; }
    };
    service().setStreamTimers([&] { return std::make_unique<HandTimer>(&tick); });
    auto stream = api.streamTrainings();
    int seen = 0;
    auto sub = stream->listen(nullptr, [&](const QList<TrainingModel> &) { ++seen; });
    ASSERT_TRUE(testsupport::waitUntil([&] { return seen == 1; }));
    ASSERT_TRUE(tick);
    tick();
    ASSERT_TRUE(testsupport::waitUntil([&] { return fetches == 2; }));
    // The second fetch is counted when its request arrives, before the client has handled the
    // answer. Without this wait, seen could still be 1 merely because the equal list had not been
    // processed yet.
    QTest::qWait(50);
    EXPECT_EQ(seen, 1);
}

// --- note types, checklists, tasks --------------------------------------------------------------------

TEST(RotaApiTasksRange, NinetyTwoCalendarDaysAndNoBackwardsRanges)
{
    struct Case
    {
        QDateTime start, end;
        const char *error; // "" when accepted
    };
    const QDateTime jan1(QDate(2025, 1, 1), QTime(9, 0));
    // From 1 January, 3 April is 92 days on (30 + 28 + 31 + 3) and passes. 4 April is 93 and is
    // refused even at midnight, before 93 full days have gone by. One minute before the start is
    // refused although the date is the same, so the order check looks at the time. From 1 August,
    // 1 November is again 92 (30 + 30 + 31 + 1), though an hour gained in autumn takes the elapsed
    // time past 92 times 24 hours.
    const Case cases[] = {
        {jan1, QDateTime(QDate(2025, 4, 3), QTime(9, 0)), ""},
        {jan1, QDateTime(QDate(2025, 4, 4), QTime(0, 0)), "Choose a range of 92 days or fewer."},
        {jan1, jan1.addSecs(-60), "The end date must be on or after the start date."},
        // Across the end of summer time: calendar days count, not 24-hour periods.
        {QDateTime(QDate(2025, 8, 1), QTime(0, 30)), QDateTime(QDate(2025, 11, 1), QTime(0, 0)), ""},
        {QDateTime(QDate(2025, 8, 1), QTime(0, 30)), QDateTime(QDate(2025, 11, 2), QTime(0, 0)),
         "Choose a range of 92 days or fewer."},
    };
    for (const Case &c : cases)
        EXPECT_EQ(RotaApiTasks::validateChecklistCompletionRange(c.start, c.end).value_or(QString()),
                  QString::fromUtf8(c.error))
            << c.start.toString(Qt::ISODate).toStdString() << " " << c.end.toString(Qt::ISODate).toStdString();
}

TEST_F(RotaApiCareTest, TaskAndChecklistRequestsAsSent)
{
    RotaApiTasks api(&service());
    const QByteArray reopened =
        R"({"record_type":"task_occurrence","record_id":"o 1","reopened_at":"2025-05-01T10:00:00Z"})";
    // The times of from and to are dropped and their dates kept. incomplete_only is left out when
    // not asked for, and the space in "o 1" is %20 in the path but a plus in the query.
    answer(
        {{"/admin/checklists/completions?from_date=2025-05-01&to_date=2025-05-31&incomplete_only=true",
          jsonAnswer(200, "[]")},
         {"/admin/checklists/completions?from_date=2025-05-01&to_date=2025-05-31", jsonAnswer(200, "[]")},
         {"/admin/tasks/occurrences?from_date=2025-05-01&to_date=2025-05-31&status=completed", jsonAnswer(200, "[]")},
         {"/admin/tasks/occurrences/o%201/reopen", jsonAnswer(200, reopened)},
         {"/admin/record-reopens?limit=100&record_type=task_occurrence&record_id=o+1", jsonAnswer(200, "[]")},
         {"/admin/tasks/assignments",
          jsonAnswer(201, R"({"id":"a1","task_template_id":"t1","shift_pattern_id":null,"site_id":"c1"})")}});
    const QDateTime from(QDate(2025, 5, 1), QTime(8, 0)), to(QDate(2025, 5, 31), QTime(23, 0));
    runTask(api.getChecklistCompletions(from, to, true));
    runTask(api.getChecklistCompletions(from, to));
    runTask(api.getTaskOccurrences(from, u"completed"_s, to));
    runTask(api.fetchRecordReopens(u"o 1"_s, u"task_occurrence"_s));
    // Each of those targets was answered by its exact script entry (another path would be a 404).
    const qsizetype sent = m_server.requests().size();
    // Three spaces count as no reason. The error carries the argument's name and the text as it
    // was passed in, not trimmed.
    try {
        runTask(api.reopenTaskOccurrence(u"o 1"_s, u"   "_s));
        ADD_FAILURE() << "a blank reason was sent";
    } catch (const RotaApiArgumentError &e) {
        EXPECT_EQ(e.name(), u"reason"_s);
        EXPECT_EQ(e.message(), u"A reason is required to reopen a record."_s);
        EXPECT_EQ(e.invalidValue(), u"   "_s);
    }
    EXPECT_EQ(m_server.requests().size(), sent);
    runTask(api.reopenTaskOccurrence(u"o 1"_s, u"  late entry "_s));
    EXPECT_EQ(careBody(last()).dump(), R"({"reason":"late entry"})");
    // The absent second argument puts no key in the body, not even a null.
    runTask(api.createTaskAssignment(u"c1"_s, std::nullopt, u"t1"_s));
    EXPECT_EQ(careBody(last()).dump(), R"({"task_template_id":"t1","site_id":"c1"})");
}

TEST_F(RotaApiCareTest, NoteTypesSkipKeylessAndASwitchSendsNoFields)
{
    RotaApiTasks api(&service());
    // The first type has no key and is dropped. Within the second, the field without a label uses
    // its key "room" as its label, and the 7, which is no field object, is dropped.
    answer({{"/admin/note-types?all=true",
             jsonAnswer(200, R"([{"label":"x"},{"key":"night_check","fields":[{"key":"room"},7]}])")},
            {"/admin/note-types", jsonAnswer(200, R"({"key":"night_check","is_active":false})")}});
    const auto types = runTask(api.getNoteTypes());
    ASSERT_EQ(types.size(), 1);
    ASSERT_EQ(types[0].fields.size(), 1);
    EXPECT_EQ(types[0].fields[0].label, u"room"_s);
    // Switching a type off: the absent label and description are left out of the body, but fields
    // still goes out as an empty list.
    runTask(api.upsertNoteType(u"night_check"_s, std::nullopt, std::nullopt, {}, false));
    EXPECT_EQ(careBody(last()).dump(), R"({"key":"night_check","fields":[],"is_active":false})");
    NoteTypeField field{u"room"_s, u"Room"_s, u"text"_s, true};
    runTask(api.upsertNoteType(u"night_check"_s, u"Night check"_s, u"At 2am"_s, {field}));
    EXPECT_EQ(
        careBody(last()).dump(),
        R"({"key":"night_check","label":"Night check","description":"At 2am","fields":[{"key":"room","label":"Room","kind":"text","required":true}],"is_active":true})");
    answer({{"/admin/note-types", jsonAnswer(200, R"({"key":""})")}});
    try {
        runTask(api.upsertNoteType(u"x"_s));
        ADD_FAILURE() << "no error";
    } catch (const RotaApiStateError &e) {
        EXPECT_STREQ(e.what(), "The broker returned a note type with no key.");
    }
}

} // namespace TAVRIN_UNIT
} // namespace
