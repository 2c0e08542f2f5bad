// Statutory notifications and duty-of-candour records through the client against the in-process back end:
// a notification raised from a note, marked due, filed and acknowledged; one decided not reportable and
// then filed; a filed one refused; a candour record's steps recorded once each.
#include "app/models/compliance/statutory_notification_records.h"
#include "app/services/rota_api/rota_api_exceptions.h"
#include "app/services/rota_api/rota_api_notifications.h"
#include "app/services/rota_api/rota_api_service.h"
#include "platform/cloud/cloud_options.h"
#include "platform/cloud/rest_cloud_auth.h"
#include "platform/stores/memory_protected_store.h"
#include "server/core/crypto.h"
#include "server/local_backend.h"
#include "server/rota/care/note_routes.h"
#include "server/rota/record_store.h"
#include "server/rota/rota_http.h"
#include "server/rota/rota_server.h"
#include "server/rota/rota_store.h"
#include "tests/support/qt_printers.h"
#include "tests/support/local_backend_fixture.h"
#include "tests/support/run_task.h"

#include <nlohmann/json.hpp>

#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <memory>

namespace {
namespace TAVRIN_UNIT {

// Runs a client call to its end; a refusal leaves it as an exception for noticeRefusal to catch.
template<typename T>
T noticeRun(QCoro::Task<T> task)
{
    return testsupport::runTask(std::move(task));
}

// Gives the status code of a refused call, or 0 if it was accepted, so an unexpected success fails
// the comparison with 409 or 404. Exceptions of other types pass through and fail the test.
template<typename Fn>
int noticeRefusal(Fn &&fn)
{
    try {
        fn();
    } catch (const RotaApiException &e) {
        return e.statusCode();
    }
    return 0;
}

// Signs in as an ordinary clerk, so each test also shows that the registers work without admin
// rights.
class NotificationsLocalTest : public testsupport::LocalBackendFixture
{
protected:
    void SetUp() override
    {
        LocalBackendFixture::SetUp();
        // A fatal failure in the base set-up only returns from that function. Without this check
        // the code below would go on to use a back end that may be half built.
        if (HasFatalFailure())
            return;
        // These registers are open to every office-staff member, not only admins.
        addAccount(QStringLiteral("clerk"), QStringLiteral("Clerk-pass-1"), false);
        signIn(QStringLiteral("clerk"), QStringLiteral("Clerk-pass-1"));
        m_api = std::make_unique<RotaApiNotifications>(m_service.get());
    }
    void TearDown() override
    {
        // m_api holds a plain pointer to the fixture's service, so it has to go before the base
        // class tears that down.
        m_api.reset();
        LocalBackendFixture::TearDown();
    }

    /// A handover note written now, as the staff app would have left it.
    QString note()
    {
        const backend::rota::StaffCaller caller{m_orgUid, QStringLiteral("author"), false, QStringLiteral("Staff")};
        const nlohmann::ordered_json made =
            backend::rota::RecordStore(m_rota->store().database(), backend::rota::handoverNoteKind())
                .create(caller, nlohmann::ordered_json::object());
        return QString::fromStdString(made["id"].get<std::string>());
    }

    std::unique_ptr<RotaApiNotifications> m_api;
};

TEST_F(NotificationsLocalTest, ANotificationFromANoteIsFiledAndAcknowledged)
{
    const QString noteId = note();
    const NotificationSuggestions suggestions = noticeRun(m_api->getNotificationSuggestionsForNote(noteId));
    EXPECT_EQ(suggestions.noteId, noteId);
    // An empty note suggests nothing, and a notification can still be raised from it below.
    EXPECT_TRUE(suggestions.suggestedTypes.isEmpty());

    // Only the type and a description are given. The server fills in the draft status, the
    // authority, the time of identification and the deadline.
    const RegulatoryNotification raised = noticeRun(m_api->createNotificationFromNote(
        noteId, {QStringLiteral("reg18_abuse_allegation"), QStringLiteral("Bruise found")}));
    EXPECT_EQ(raised.status, QStringLiteral("draft"));
    EXPECT_EQ(raised.authority, QStringLiteral("cqc"));
    EXPECT_EQ(raised.identifiedAt.date(), QDate::fromString(backend::rota::rotaTodayUk(), Qt::ISODate));
    // The Commission is told "without delay": the notice is due from the moment the provider knew.
    EXPECT_TRUE(raised.dueImmediately);
    ASSERT_TRUE(raised.deadlineAt.has_value());
    EXPECT_EQ(raised.deadlineAt->date(), raised.identifiedAt.date());
    ASSERT_TRUE(raised.deadlineBasis.has_value());
    EXPECT_TRUE(raised.deadlineBasis->contains(QStringLiteral("without delay")));

    const NotificationDueBoard board = noticeRun(m_api->getNotificationDueBoard());
    // A draft is already on the board as due today, before anyone has marked it due.
    ASSERT_EQ(board.dueToday.size(), 1);
    EXPECT_EQ(board.dueToday[0].notification.id, raised.id);
    EXPECT_FALSE(board.filingNotice.isEmpty());

    const PrefilledNotificationForm form = noticeRun(m_api->getNotificationForm(raised.id));
    EXPECT_EQ(form.formName, raised.label);
    EXPECT_TRUE(form.asPlainText().contains(QStringLiteral("What happened: Bruise found\n")));

    // Called with no changes, the update moves the draft on to "due".
    EXPECT_EQ(noticeRun(m_api->updateRegulatoryNotification(raised.id)).status, QStringLiteral("due"));
    // British Summer Time is an hour ahead of UTC, so this moment is 09:15 UTC. The check for
    // 10:15 would fail if the time came back in UTC.
    const QDateTime bst(QDate(2026, 7, 1), QTime(10, 15), QTimeZone("Europe/London"));
    // The reference is a single space. It is trimmed away and stored as no reference, not as a
    // blank one.
    const RegulatoryNotification filed =
        noticeRun(m_api->recordNotificationSubmission(QStringLiteral(" "), raised.id, QStringLiteral("portal"), bst));
    EXPECT_EQ(filed.status, QStringLiteral("submitted"));
    ASSERT_TRUE(filed.submittedAt.has_value());
    EXPECT_EQ(filed.submittedAt->time(), QTime(10, 15)); // held as the UK clock read it
    EXPECT_EQ(filed.externalReference, std::nullopt);
    EXPECT_TRUE(filed.isAppendOnly());
    // The reference often arrives later than the filing, so it can be added here. The spaces
    // around it are trimmed.
    const RegulatoryNotification acknowledged =
        noticeRun(m_api->recordNotificationAcknowledgement(QStringLiteral(" CQC/9 "), raised.id));
    EXPECT_EQ(acknowledged.status, QStringLiteral("acknowledged"));
    EXPECT_EQ(acknowledged.externalReference, QStringLiteral("CQC/9"));

    // Once filed, the record is append-only: it can be neither declared not reportable nor filed a
    // second time.
    EXPECT_EQ(noticeRefusal([&] { noticeRun(m_api->markNotificationNotReportable(QStringLiteral("x"), raised.id)); }),
              409);
    EXPECT_EQ(noticeRefusal([&] {
                  noticeRun(m_api->recordNotificationSubmission(QString(), raised.id, QStringLiteral("portal"), bst));
              }),
              409);
    EXPECT_EQ(noticeRefusal([&] { noticeRun(m_api->getNotificationForm(QStringLiteral("nope"))); }), 404);
    // A filed and acknowledged notification has left the board.
    EXPECT_TRUE(noticeRun(m_api->getNotificationDueBoard()).isEmpty());
}

TEST_F(NotificationsLocalTest, NotReportableThenFiled)
{
    // Raised without a note and without a description; the type alone decides the authority.
    const RegulatoryNotification raised =
        noticeRun(m_api->createRegulatoryNotification({QStringLiteral("riddor_over_7_day"), std::nullopt}));
    EXPECT_EQ(raised.authority, QStringLiteral("hse_riddor"));
    const RegulatoryNotification decided =
        noticeRun(m_api->markNotificationNotReportable(QStringLiteral("Back in 3 days"), raised.id));
    // Unlike a filing, this decision is not final: the record is not append-only, so it can still
    // be filed below.
    EXPECT_EQ(decided.status, QStringLiteral("not_reportable"));
    EXPECT_FALSE(decided.isAppendOnly());
    const RegulatoryNotification filed = noticeRun(
        m_api->recordNotificationSubmission(QStringLiteral(" HSE-1 "), raised.id, QStringLiteral("online_form"),
                                            QDateTime(QDate(2026, 1, 15), QTime(9, 0), QTimeZone::utc())));
    EXPECT_EQ(filed.status, QStringLiteral("submitted"));
    EXPECT_EQ(filed.externalReference, QStringLiteral("HSE-1"));
    // Filing keeps the earlier reason, so the record shows both the decision and its reversal.
    EXPECT_EQ(filed.decisionReason, QStringLiteral("Back in 3 days"));
    EXPECT_EQ(noticeRun(m_api->getRegulatoryNotifications()).size(), 1);
}

TEST_F(NotificationsLocalTest, ACandourRecordsStepsAreRecordedOnce)
{
    DutyOfCandourRecord record =
        noticeRun(m_api->createDutyOfCandourRecord({true, QStringLiteral("Ann Lee"), QStringLiteral("Daughter")}));
    EXPECT_EQ(record.relevantPerson, QStringLiteral("Ann Lee"));
    // The four steps match the four times that an update can carry: notified, apology given,
    // account provided and follow-up completed.
    EXPECT_EQ(record.outstandingSteps.size(), 4);
    ASSERT_EQ(noticeRun(m_api->getOutstandingDutyOfCandour()).records.size(), 1);

    // 08:05 UTC on a July day is 09:05 by the UK clock, which is the time the step reads back as.
    const QDateTime at(QDate(2026, 7, 1), QTime(8, 5), QTimeZone::utc());
    // Only the named field is set. The others stay empty and leave their steps as they are.
    record = noticeRun(m_api->updateDutyOfCandourRecord(record.id, {.notifiedAt = at}));
    ASSERT_EQ(record.steps.size(), 4);
    ASSERT_TRUE(record.steps[0].completedAt.has_value());
    EXPECT_EQ(record.steps[0].completedAt->time(), QTime(9, 5));
    // A step that already has a time cannot be given another, even a later one.
    EXPECT_EQ(
        noticeRefusal([&] { noticeRun(m_api->updateDutyOfCandourRecord(record.id, {.notifiedAt = at.addDays(1)})); }),
        409);
    record = noticeRun(m_api->updateDutyOfCandourRecord(record.id, {.enquiriesOffered = true}));
    EXPECT_TRUE(record.enquiriesOffered);
    // Several steps can be recorded in one update. With the notification already in place, these
    // three complete the record.
    record = noticeRun(m_api->updateDutyOfCandourRecord(
        record.id, {.apologyGivenAt = at, .accountProvidedAt = at.addDays(2), .followUpCompletedAt = at.addDays(9)}));
    EXPECT_TRUE(record.isComplete);
    // A complete record leaves the outstanding list but stays in the full one. Its first step
    // still has the original time, so the refused change left no mark.
    EXPECT_TRUE(noticeRun(m_api->getOutstandingDutyOfCandour()).records.isEmpty());
    const QList<DutyOfCandourRecord> all = noticeRun(m_api->getDutyOfCandourRecords());
    ASSERT_EQ(all.size(), 1);
    EXPECT_EQ(all[0].steps[0].completedAt, record.steps[0].completedAt);
}

} // namespace TAVRIN_UNIT
} // namespace
