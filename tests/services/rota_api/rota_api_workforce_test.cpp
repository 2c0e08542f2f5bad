// Workforce data set and sponsorship operations against the scripted server: bodies and paths, the code
// lists kept once fetched (and forgotten when the organisation signs out), sponsorship staff ids bridged,
// and the self-check's workers mapped in order.
#include "app/models/employee_model.h"
#include "app/models/record_error.h"
#include "app/models/worker_checks/asc_wds_export_records.h"
#include "app/models/worker_checks/sponsor_event_records.h"
#include "app/models/worker_checks/sponsorship_records.h"
#include "app/services/core/org_signals.h"
#include "app/services/rota_api/rota_api_exceptions.h"
#include "app/services/rota_api/rota_api_service.h"
#include "app/services/rota_api/rota_api_workforce.h"
#include "platform/stores/memory_protected_store.h"
#include "tests/services/rota_api/subsystem_test.h"
#include "tests/support/qt_printers.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {
using rotaapitest::jsonAnswer;
using rotaapitest::RecordedRequest;
using rotaapitest::runTask;
using rotaapitest::ScriptedHttpServer;

using Json = nlohmann::ordered_json;

// The order of members survives parsing, so comparing dump() with a literal checks order too.
Json workforceBody(const RecordedRequest &r)
{
    return Json::parse(r.body.toStdString());
}

// The staff id is the server's "s-e1", which must read back as "e1" once the bridge knows that
// employee.
const QByteArray kWorkforceSponsorship =
    R"({"id":"sp1","organisation_id":"o1","staff_id":"s-e1","route":"skilled_worker","cos_number":"C1","sponsorship_started_on":"2025-04-01"})";
const QByteArray kWorkforceExport = R"({"id":"x1","generated_at":"2026-12-15T10:00:00.000Z","row_count":3})";

class RotaApiWorkforceTest : public rotaapitest::SubsystemTest<RotaApiWorkforce>
{};

TEST_F(RotaApiWorkforceTest, ExportBodiesAndDownloads)
{
    answer(
        {{"/admin/asc-wds/export", jsonAnswer(201, kWorkforceExport)},
         {"/admin/asc-wds/exports", jsonAnswer(200, "[" + kWorkforceExport + "]")},
         {"/admin/asc-wds/exports/x%2F1/download?file=workplace",
          rotaapitest::httpAnswer(200, "a,b\r\n", {{"Content-Type", "text/csv"}})},
         {"/admin/asc-wds/completeness",
          jsonAnswer(
              200,
              R"({"as_at":"2026-12-15","worker_count":2.9,"workers":[{"staff_id":"s1","missing_fields":["ethnicity_code"]}]})")}});
    // A period label of nothing but spaces counts as none and is left out of the body.
    runTask(m_api->createAscWdsExport(u"W1"_s, u"   "_s, u"UPDATE"_s));
    EXPECT_EQ(workforceBody(last()).dump(), R"({"local_est_id":"W1","status":"UPDATE"})");
    // The label is trimmed, so " Q4 2026 " becomes "Q4 2026", but local_est_id goes out with its
    // spaces. The label is also added after the status.
    runTask(m_api->createAscWdsExport(u" W1 "_s, u" Q4 2026 "_s, u"NEW"_s));
    EXPECT_EQ(workforceBody(last()).dump(), R"({"local_est_id":" W1 ","status":"NEW","period_label":"Q4 2026"})");
    const QList<AscWdsExport> exports = runTask(m_api->getAscWdsExports());
    ASSERT_EQ(exports.size(), 1);
    EXPECT_EQ(exports[0].rowCount, 3);
    // The download is handed back as raw bytes, line ending included, and is not parsed as JSON.
    // The enum value becomes the "file" parameter.
    EXPECT_EQ(runTask(m_api->downloadAscWdsExport(u"x/1"_s, AscWdsExportFile::workplace)), QByteArray("a,b\r\n"));
    const AscWdsCompleteness c = runTask(m_api->getAscWdsCompleteness());
    // The server's 2.9 is cut to 2, not rounded to 3.
    EXPECT_EQ(c.workerCount, 2);
    ASSERT_EQ(c.workers.size(), 1);
    // One missing field is enough to make a worker incomplete.
    EXPECT_FALSE(c.workers[0].isComplete());

    answer({{"/admin/asc-wds/exports", jsonAnswer(200, R"({"rows":[]})")},
            {"/admin/asc-wds/exports/x1/download?file=staff", jsonAnswer(404, R"({"detail":"Export not found."})")}});
    try {
        runTask(m_api->getAscWdsExports());
        ADD_FAILURE() << "no guard";
    } catch (const RotaApiStateError &e) {
        EXPECT_NE(std::string(e.what()).find("\"asc-wds/exports\""), std::string::npos) << e.what();
    }
    // An error status must throw, or the JSON of the refusal would be returned as if it were the
    // export file.
    EXPECT_THROW(runTask(m_api->downloadAscWdsExport(u"x1"_s, AscWdsExportFile::staff)), RotaApiException);
}

TEST_F(RotaApiWorkforceTest, TheCodeListsAreKeptUntilSignOutButNotAFailure)
{
    const QByteArray reference =
        R"({"spec_version":"v1","spec_label":"Lists","tables":{"ETHNICITY":[{"code":"31","label":"White","group":null}]}})";
    // Counts the requests that reach the server, which is how a kept answer is told from a fetched
    // one. The responder captures this and the switch below by reference, so both can be read or
    // changed between calls.
    int served = 0;
    bool fail = true;
    m_server.setResponder([&](const RecordedRequest &) -> std::optional<QByteArray> {
        ++served;
        return fail ? jsonAnswer(500, R"({"detail":"down"})") : jsonAnswer(200, reference);
    });
    // The first request fails and must not be remembered. The next call therefore has to go out
    // again, bringing the count to 2.
    EXPECT_THROW(runTask(m_api->ascWdsReference()), RotaApiException);
    fail = false;
    const AscWdsReference first = runTask(m_api->ascWdsReference());
    EXPECT_EQ(served, 2); // the failure kept nothing
    // Lookups use the field's name, not the table's: "ethnicity_code" finds the "ETHNICITY" table.
    // A field whose table is absent from the answer gives an empty list instead of failing.
    EXPECT_EQ(first.optionsFor(u"ethnicity_code"_s).size(), 1);
    EXPECT_TRUE(first.optionsFor(u"british_citizenship"_s).isEmpty());
    // The repeat call returns equal lists while the count stays at 2, so it was answered from what
    // was kept.
    EXPECT_EQ(runTask(m_api->ascWdsReference()), first);
    EXPECT_EQ(served, 2);
    // Signing out drops the kept lists, so the following call is the third request.
    Q_EMIT OrgSignals::instance().organisationSignedOut();
    runTask(m_api->ascWdsReference());
    EXPECT_EQ(served, 3);

    struct Case
    {
        const char *json;
        bool reads;
    };
    // No tables at all is valid and reads as empty. Once a table is present it must be an array of
    // objects, and an entry with nothing but a code is refused.
    const Case cases[] = {
        {R"({})", true},
        {R"({"tables":{"ETHNICITY":{}}})", false},
        {R"({"tables":{"ETHNICITY":[7]}})", false},
        {R"({"tables":{"ETHNICITY":[{"code":"1"}]}})", false},
    };
    for (const Case &c : cases) {
        bool read = true;
        try {
            EXPECT_TRUE(AscWdsReference::fromJson(Json::parse(c.json)).isEmpty());
        } catch (const RecordError &) {
            read = false;
        }
        EXPECT_EQ(read, c.reads) << c.json;
    }
}

TEST_F(RotaApiWorkforceTest, SponsorshipsCrossTheBridge)
{
    // The list call and the later create call share "/admin/sponsorships", which can hold one
    // reply at a time. It starts as an array for the list.
    answer({{"/admin/sponsorships", jsonAnswer(200, "[" + kWorkforceSponsorship + "]")},
            {"/admin/sponsorships/sp%2F1", jsonAnswer(200, kWorkforceSponsorship)},
            {"/admin/sponsorships/sp1/salary-evidence",
             jsonAnswer(200, R"({"sponsorship_id":"sp1","reconcilable":true})")},
            {"/admin/sponsorships/sp1/appendix-d",
             jsonAnswer(200, R"({"as_of":"2026-12-15","sponsorship_id":"sp1","staff_id":"s-e1","items":[]})")}});
    resolveStaff({u"e1"_s});
    const QList<SponsorshipModel> list = runTask(m_api->getSponsorships());
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list[0].staffId, u"e1"_s);

    SponsorshipDraft draft;
    // The order of the set() calls is the order in which the members appear in the bodies below.
    draft.set(u"route"_s, u"skilled_worker"_s);
    draft.set(u"cos_number"_s, u"C1"_s);
    // Creating expects a single object from the same target that has just returned a list, so the
    // script is replaced before the call.
    answer({{"/admin/sponsorships", jsonAnswer(201, kWorkforceSponsorship)},
            {"/admin/sponsorships/sp%2F1", jsonAnswer(200, kWorkforceSponsorship)},
            {"/admin/sponsorships/sp1/salary-evidence",
             jsonAnswer(200, R"({"sponsorship_id":"sp1","reconcilable":true})")},
            {"/admin/sponsorships/sp1/appendix-d",
             jsonAnswer(200, R"({"as_of":"2026-12-15","sponsorship_id":"sp1","staff_id":"s-e1","items":[]})")}});
    const SponsorshipModel created = runTask(m_api->createSponsorship(draft, u"e1"_s));
    // The bridged staff id is appended after the draft's own fields. The update below sends the
    // same draft without it, as the path already names the sponsorship.
    EXPECT_EQ(workforceBody(last()).dump(), R"({"route":"skilled_worker","cos_number":"C1","staff_id":"s-e1"})");
    EXPECT_EQ(created.staffId, u"e1"_s);
    runTask(m_api->updateSponsorship(draft, u"sp/1"_s));
    EXPECT_EQ(last().method, "PATCH");
    EXPECT_EQ(workforceBody(last()).dump(), R"({"route":"skilled_worker","cos_number":"C1"})");
    EXPECT_TRUE(runTask(m_api->getSponsorshipSalaryEvidence(u"sp1"_s)).reconcilable);
    EXPECT_EQ(runTask(m_api->getSponsorshipAppendixD(u"sp1"_s)).asOf, QDate(2026, 12, 15));

    // The same draft was accepted for "e1", so the employee the bridge does not know is the sole
    // reason for this refusal.
    const qsizetype before = sent();
    EXPECT_THROW(runTask(m_api->createSponsorship(draft, u"never"_s)), RotaApiStateError);
    EXPECT_EQ(sent(), before);
}

TEST_F(RotaApiWorkforceTest, EventsAndTheSelfCheckMapTheirWorkers)
{
    // A run of members without braces, so each event can put its own id, and a staff id if it has
    // one, in front of it.
    const QByteArray base =
        R"("organisation_id":"o1","sponsorship_id":"sp1","event_type":"salary_change","detected_on":"2026-12-01","report_due_by":"2026-12-11","status":"detected")";
    // The three events cover a missing staff id, one the bridge knows and one it does not. In the
    // self-check the unknown worker comes first, so that a change of order would show.
    answer(
        {{"/admin/sponsor-events",
          jsonAnswer(200, "[{\"id\":\"ev1\"," + base + "},{\"id\":\"ev2\",\"staff_id\":\"s-e1\"," + base
                              + "},{\"id\":\"ev3\",\"staff_id\":\"s-zz\"," + base + "}]")},
         {"/admin/sponsor-events/ev1/dismiss", jsonAnswer(200, "{\"id\":\"ev1\"," + base + "}")},
         {"/admin/sponsor-events/ev1/reported", jsonAnswer(200, "{\"id\":\"ev1\",\"staff_id\":\"s-e1\"," + base + "}")},
         {"/admin/sponsorships/mock-audit",
          jsonAnswer(
              200,
              R"({"as_of":"2026-12-15","workers":[)"
              R"({"sponsorship_id":"a","staff_id":"s-zz","cos_number":"C2","appendix_d_missing":["Pay"],"open_events":2.5},)"
              R"({"sponsorship_id":"b","staff_id":"s-e1","cos_number":"C1"}],"sponsorships_checked":2})")}});
    resolveStaff({u"e1"_s});
    const QList<SponsorEventModel> events = runTask(m_api->getSponsorEvents());
    ASSERT_EQ(events.size(), 3);
    EXPECT_FALSE(events[0].staffId.has_value());
    EXPECT_EQ(events[1].staffId, u"e1"_s);
    // An id unknown to the bridge is kept as the server sent it, so the event is not lost and
    // reading it does not fail.
    EXPECT_EQ(events[2].staffId, u"s-zz"_s);
    runTask(m_api->dismissSponsorEvent(u"ev1"_s, u" not ours "_s));
    EXPECT_EQ(workforceBody(last()).dump(), R"({"reason":" not ours "})");
    // Without a reference the body is an empty object, with no null member in it.
    runTask(m_api->markSponsorEventReported(u"ev1"_s, std::nullopt));
    EXPECT_EQ(last().body, "{}");
    const SponsorEventModel reported = runTask(m_api->markSponsorEventReported(u"ev1"_s, u"SMS-9"_s));
    EXPECT_EQ(workforceBody(last()).dump(), R"({"sms_reference":"SMS-9"})");
    EXPECT_EQ(reported.staffId, u"e1"_s);

    const SponsorSelfCheckReport report = runTask(m_api->getSponsorSelfCheck());
    // These two stop the test on failure, because the lines below dereference the optional and
    // index into its list.
    ASSERT_TRUE(report.workers.has_value());
    ASSERT_EQ(report.workers->size(), 2);
    EXPECT_EQ(report.workers->at(0).staffId, u"s-zz"_s);
    // A fractional count is cut down, 2.5 to 2, as with the worker count in the completeness
    // answer.
    EXPECT_EQ(report.workers->at(0).openEvents, 2);
    EXPECT_EQ(report.workers->at(0).appendixDMissing, QStringList{u"Pay"_s});
    EXPECT_EQ(report.workers->at(1).staffId, u"e1"_s);
    EXPECT_EQ(report.sponsorshipsChecked, 2);

    answer({{"/admin/sponsorships/mock-audit", jsonAnswer(200, R"({"as_of":"2026-12-15"})")}});
    // An answer without "workers" reads as no value, which stays distinct from a check that
    // returned an empty list.
    EXPECT_FALSE(runTask(m_api->getSponsorSelfCheck()).workers.has_value());
}

} // namespace TAVRIN_UNIT
} // namespace
