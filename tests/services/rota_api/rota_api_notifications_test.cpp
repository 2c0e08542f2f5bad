// Statutory notification and duty-of-candour operations against the scripted server: exact paths, queries
// and bodies, trimmed optional members, instants in UTC "Z", staff ids bridged (unknown ones kept), guards.
#include "app/models/compliance/statutory_notification_records.h"
#include "app/models/employee_model.h"
#include "app/models/record_error.h"
#include "app/services/rota_api/rota_api_exceptions.h"
#include "app/services/rota_api/rota_api_notifications.h"
#include "app/services/rota_api/rota_api_service.h"
#include "platform/stores/memory_protected_store.h"
#include "tests/services/rota_api/subsystem_test.h"
#include "tests/support/qt_printers.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <QTimeZone>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {
using rotaapitest::jsonAnswer;
using rotaapitest::RecordedRequest;
using rotaapitest::runTask;
using rotaapitest::ScriptedHttpServer;

using Json = nlohmann::ordered_json;

// Needs a body, since parsing an empty text throws and fails the test. The ordered Json type keeps
// the members as sent, so the dump() comparisons below also fix their order.
Json noticeBody(const RecordedRequest &r)
{
    return Json::parse(r.body.toStdString());
}

// Carries the server's staff id "s-e1", which the bridging test expects back as "e1" once
// resolveStaff has run.
const QByteArray kNotice = R"({"id":"n1","staff_id":"s-e1","status":"draft"})";
const QByteArray kCandour = R"({"id":"c1","notifiable_safety_incident":true})";

// Adds nothing of its own: m_api, answer, last and resolveStaff come from the base template.
class RotaApiNotificationsTest : public rotaapitest::SubsystemTest<RotaApiNotifications>
{};

TEST_F(RotaApiNotificationsTest, NotificationPathsAndBodies)
{
    // The keys leave out the "/v1/ostrail" prefix that the recorded targets show, but they include
    // the query, so acknowledging with and without a reference needs two entries.
    answer({{"/admin/regulatory-notifications",
             jsonAnswer(200, "[" + kNotice + R"(,{"id":"n2","staff_id":"s-zz"},{"id":"n3"}])")},
            {"/admin/regulatory-notifications/n1/acknowledge", jsonAnswer(200, kNotice)},
            {"/admin/regulatory-notifications/n1/acknowledge?external_reference=CQC+1%2F2", jsonAnswer(200, kNotice)},
            {"/admin/regulatory-notifications/n1/not-reportable", jsonAnswer(200, kNotice)},
            {"/admin/regulatory-notifications/n1/submit", jsonAnswer(200, kNotice)},
            {"/admin/regulatory-notifications/n%2F1", jsonAnswer(200, kNotice)},
            {"/admin/regulatory-notifications/from-note/note1", jsonAnswer(201, kNotice)},
            {"/admin/regulatory-notifications/n1/form",
             jsonAnswer(200, R"({"form_name":"F","fields":[{"label":"L","value":"v","source":"note"}]})")},
            {"/admin/regulatory-notifications/from-note/note1/suggestions",
             jsonAnswer(200, R"({"note_id":"note1","suggested_types":[]})")}});
    resolveStaff({u"e1"_s});
    const QList<RegulatoryNotification> list = runTask(m_api->getRegulatoryNotifications());
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list[0].id, u"n1"_s);
    EXPECT_EQ(last().method, "GET");

    // A reference of blanks is trimmed to nothing and then counts as not given, so no empty
    // external_reference is sent.
    runTask(m_api->recordNotificationAcknowledgement(u"   "_s, u"n1"_s));
    EXPECT_EQ(last().target, "/v1/ostrail/admin/regulatory-notifications/n1/acknowledge");
    EXPECT_EQ(last().body, "{}");
    // The outer blanks are trimmed and the inner one stays: "  CQC 1/2 " is sent as CQC+1%2F2. The
    // reference goes in the query, not the body.
    runTask(m_api->recordNotificationAcknowledgement(u"  CQC 1/2 "_s, u"n1"_s));
    EXPECT_EQ(last().target, "/v1/ostrail/admin/regulatory-notifications/n1/acknowledge?external_reference=CQC+1%2F2");

    runTask(m_api->markNotificationNotReportable(u" no harm "_s, u"n1"_s));
    // The reason keeps its outer blanks, unlike the reference above.
    EXPECT_EQ(noticeBody(last()).dump(), R"({"decision_reason":" no harm "})");

    // 10:15 British Summer Time goes as 09:15 UTC.
    const QDateTime bst(QDate(2026, 7, 1), QTime(10, 15), QTimeZone("Europe/London"));
    // A blank reference is left out of the body here as well. When there is one, as in the next
    // call, it stands between the channel and the time, although it is the first argument.
    runTask(m_api->recordNotificationSubmission(u"  "_s, u"n1"_s, u"portal"_s, bst));
    EXPECT_EQ(noticeBody(last()).dump(),
              R"({"submission_channel":"portal","submitted_at":"2026-07-01T09:15:00.000Z"})");
    runTask(m_api->recordNotificationSubmission(u" R-9 "_s, u"n1"_s, u"telephone"_s, bst));
    EXPECT_EQ(
        noticeBody(last()).dump(),
        R"({"submission_channel":"telephone","external_reference":"R-9","submitted_at":"2026-07-01T09:15:00.000Z"})");

    // No status is given, so the default "due" is sent. The slash in the id has to become %2F to
    // stay within one path segment.
    runTask(m_api->updateRegulatoryNotification(u"n/1"_s));
    EXPECT_EQ(last().method, "PATCH");
    EXPECT_EQ(noticeBody(last()).dump(), R"({"status":"due"})");

    // Listing and creating share one path and differ only in method, so the path is given a new
    // answer: one notice with status 201 in place of the list.
    answer({{"/admin/regulatory-notifications", jsonAnswer(201, kNotice)},
            {"/admin/regulatory-notifications/from-note/note1", jsonAnswer(201, kNotice)}});
    // The second value is nested as the description inside payload; when it is missing, as in the
    // next call, the whole payload is left out and not sent empty.
    runTask(m_api->createRegulatoryNotification({u"other"_s, u"Fell"_s}));
    EXPECT_EQ(last().method, "POST");
    EXPECT_EQ(noticeBody(last()).dump(), R"({"notification_type":"other","payload":{"description":"Fell"}})");
    runTask(m_api->createNotificationFromNote(u"note1"_s, {u"reg18_serious_injury"_s, std::nullopt}));
    EXPECT_EQ(last().target, "/v1/ostrail/admin/regulatory-notifications/from-note/note1");
    EXPECT_EQ(noticeBody(last()).dump(), R"({"notification_type":"reg18_serious_injury"})");
}

TEST_F(RotaApiNotificationsTest, StaffIdsBridgedAndTheBoardWithoutLater)
{
    // Covers the three cases of a staff id: one the bridge knows, one it does not, and none. The
    // board repeats the first two inside its entries, and has no "later" member at all.
    answer({{"/admin/regulatory-notifications",
             jsonAnswer(200, "[" + kNotice + R"(,{"id":"n2","staff_id":"s-zz"},{"id":"n3"}])")},
            {"/admin/regulatory-notifications/due",
             jsonAnswer(200, R"({"as_at":"2026-12-15","overdue":[{"notification":)" + kNotice
                                 + R"(,"days_remaining":-2}],)"
                                   R"("due_today":[{"notification":{"id":"n2","staff_id":"s-zz"}}]})")}});
    // Run before the list is fetched, so that "s-e1" can be turned into "e1" while the answers are
    // read.
    resolveStaff({u"e1"_s});
    const QList<RegulatoryNotification> list = runTask(m_api->getRegulatoryNotifications());
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list[0].staffId, u"e1"_s);
    EXPECT_EQ(list[1].staffId, u"s-zz"_s); // unknown to the bridge: kept
    EXPECT_EQ(list[2].staffId, std::nullopt);
    const NotificationDueBoard board = runTask(m_api->getNotificationDueBoard());
    EXPECT_EQ(board.asAt, QDate(2026, 12, 15));
    ASSERT_EQ(board.overdue.size(), 1);
    // A negative count means days past the deadline, so it must be read as a signed number.
    EXPECT_EQ(board.overdue[0].daysRemaining, -2);
    EXPECT_EQ(board.overdue[0].notification.staffId, u"e1"_s);
    ASSERT_EQ(board.dueToday.size(), 1);
    // The bridge also reaches notices nested in the board, and an unknown id is kept there too.
    // This entry has no days_remaining and is still accepted.
    EXPECT_EQ(board.dueToday[0].notification.staffId, u"s-zz"_s);
    // A group missing from the answer reads as an empty list, not as an error.
    EXPECT_TRUE(board.later.isEmpty());
}

TEST_F(RotaApiNotificationsTest, GuardsAndTypeErrors)
{
    // Five valid JSON answers with status 200, each of a wrong shape. The first two are objects
    // where a list is due and meet the guard that names the operation. The others fail while the
    // record is read: a notification given as text, a form given as a list, and a relevant person
    // given as a number.
    answer(
        {{"/admin/regulatory-notifications", jsonAnswer(200, R"({"rows":[]})")},
         {"/admin/duty-of-candour", jsonAnswer(200, R"({"rows":[]})")},
         {"/admin/regulatory-notifications/due", jsonAnswer(200, R"({"overdue":[{"notification":"n1"}]})")},
         {"/admin/regulatory-notifications/n1/form", jsonAnswer(200, "[]")},
         {"/admin/duty-of-candour/outstanding", jsonAnswer(200, R"({"records":[{"id":"c1","relevant_person":5}]})")}});
    try {
        runTask(m_api->getRegulatoryNotifications());
        // FAIL leaves the test at once, so if this guard is missing, the checks below do not run.
        FAIL() << "no guard";
    } catch (const RotaApiStateError &e) {
        EXPECT_EQ(e.message(),
                  u"Expected a JSON array in the broker's \"regulatory notifications\" response, got: object"_s);
    }
    try {
        runTask(m_api->getDutyOfCandourRecords());
        FAIL() << "no guard";
    } catch (const RotaApiStateError &e) {
        EXPECT_EQ(e.message(), u"Expected a JSON array in the broker's \"duty of candour\" response, got: object"_s);
    }
    EXPECT_THROW(runTask(m_api->getNotificationDueBoard()), RecordTypeError);
    // A form of the wrong outer shape ends in a type error, not in the state error expected for
    // the two lists.
    EXPECT_THROW(runTask(m_api->getNotificationForm(u"n1"_s)), RecordTypeError);
    EXPECT_THROW(runTask(m_api->getOutstandingDutyOfCandour()), RecordTypeError);
}

TEST_F(RotaApiNotificationsTest, CandourBodies)
{
    answer({{"/admin/duty-of-candour", jsonAnswer(201, kCandour)},
            {"/admin/duty-of-candour/c1", jsonAnswer(200, kCandour)},
            {"/admin/duty-of-candour/outstanding",
             jsonAnswer(200, R"({"as_at":"2026-12-15","records":[)" + kCandour + "]}")}});
    // The two empty values leave no members behind; only the flag is sent.
    runTask(m_api->createDutyOfCandourRecord({true, std::nullopt, std::nullopt}));
    EXPECT_EQ(noticeBody(last()).dump(), R"({"notifiable_safety_incident":true})");

    const QDateTime bst(QDate(2026, 7, 1), QTime(10, 15), QTimeZone("Europe/London"));
    // Already in UTC and with 250 milliseconds, so the time must come out unshifted and with its
    // fraction kept.
    const QDateTime gmt(QDate(2026, 1, 15), QTime(9, 0, 0, 250), QTimeZone::utc());
    struct Case
    {
        CandourStepUpdate steps;
        const char *body;
    };
    // Only the steps that are set are sent, and an explicit false counts as set. The order of the
    // body differs from that of the struct: enquiriesOffered is the last member here but is
    // written before follow_up_completed_at. With nothing set the body is "{}".
    const Case cases[] = {
        {{}, "{}"},
        {{.notifiedAt = bst}, R"({"notified_at":"2026-07-01T09:15:00.000Z"})"},
        {{.enquiriesOffered = true}, R"({"enquiries_offered":true})"},
        {{.notifiedAt = gmt,
          .apologyGivenAt = gmt,
          .accountProvidedAt = gmt,
          .followUpCompletedAt = bst,
          .enquiriesOffered = false},
         R"({"notified_at":"2026-01-15T09:00:00.250Z","apology_given_at":"2026-01-15T09:00:00.250Z","account_provided_at":"2026-01-15T09:00:00.250Z",)"
         R"("enquiries_offered":false,"follow_up_completed_at":"2026-07-01T09:15:00.000Z"})"},
    };
    for (const Case &c : cases) {
        runTask(m_api->updateDutyOfCandourRecord(u"c1"_s, c.steps));
        EXPECT_EQ(last().method, "PATCH");
        EXPECT_EQ(noticeBody(last()).dump(), c.body);
    }
    // Uses the third answer given at the start, where the record lies inside "records" and not in
    // a bare list.
    const DutyOfCandourBoard board = runTask(m_api->getOutstandingDutyOfCandour());
    ASSERT_EQ(board.records.size(), 1);
    EXPECT_TRUE(board.records[0].notifiableSafetyIncident);
}

} // namespace TAVRIN_UNIT
} // namespace
