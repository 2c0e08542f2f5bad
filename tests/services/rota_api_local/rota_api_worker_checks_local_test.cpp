// The worker-check registers through the client against the in-process back end: right-to-work checks
// superseded, withdrawn and overridden with the staff ids bridged both ways, and a driving licence code
// round from the request to the check that uses the code, a workforce data set export with both files,
// a sponsorship corrected, checked and its event reported, an arrangement answered, given its
// requirements and closed, and an adjustment decided with a constraint and a breach.
#include "app/models/employee_model.h"
#include "app/models/worker_checks/driving_licence_records.h"
#include "app/models/worker_checks/right_to_work_records.h"
#include "app/services/rota_api/rota_api_exceptions.h"
#include "app/services/rota_api/rota_api_service.h"
#include "app/services/rota_api/rota_api_worker_checks.h"
#include "app/services/rota_api/rota_api_workforce.h"
#include "app/services/rota_api/rota_api_liability.h"
#include "app/models/worker_checks/adjustment_models.h"
#include "app/models/worker_checks/extended_liability_records.h"
#include "app/models/worker_checks/workplace_adjustment_records.h"
#include "server/rota/worker_checks/adjustment_routes.h"
#include "app/models/worker_checks/asc_wds_export_records.h"
#include "app/models/worker_checks/sponsor_event_records.h"
#include "app/models/worker_checks/sponsorship_records.h"
#include "server/rota/worker_checks/sponsorship_routes.h"
#include "platform/cloud/cloud_options.h"
#include "platform/cloud/rest_cloud_auth.h"
#include "platform/stores/memory_protected_store.h"
#include "server/core/crypto.h"
#include "server/local_backend.h"
#include "server/rota/rota_http.h"
#include "server/rota/rota_server.h"
#include "server/rota/rota_store.h"
#include "server/rota/worker_checks/worker_check_routes.h"
#include "server/rota/people/people_store.h"
#include "server/rota/record_store.h"
#include "tests/support/record_builders.h"
#include "tests/support/qt_printers.h"
#include "tests/support/local_backend_fixture.h"
#include "tests/support/run_task.h"

#include <nlohmann/json.hpp>

#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <memory>

namespace {
namespace TAVRIN_UNIT {

// Drives a client coroutine to its end with the shared test runner and hands back its result, so
// the test bodies read as plain sequential calls. The task is moved in, which means one task
// object serves one run.
template<typename T>
T checksRun(QCoro::Task<T> task)
{
    return testsupport::runTask(std::move(task));
}

// Runs a call that is expected to be refused and returns the refusal as a pair of status number
// and text. The tests below compare just the number, for example 409 for a conflict with the
// record's present state, so a reworded message does not break them.
template<typename Fn>
std::pair<int, std::string> checksRefusal(Fn &&fn)
{
    return testsupport::rotaRefusal(std::forward<Fn>(fn));
}

// Takes today from the back end's own UK date instead of the test machine's clock, so that
// expected dates such as today plus 19 are counted from the same day the server uses.
QDate checksToday()
{
    return QDate::fromString(backend::rota::rotaTodayUk(), Qt::ISODate);
}

/// One organisation signed in as an admin, with two resolved employees.
class WorkerChecksLocalTest : public testsupport::LocalBackendFixture
{
protected:
    // The flag is set in the constructor because GoogleTest builds the fixture before it calls
    // SetUp, so the base set-up already finds it in place.
    WorkerChecksLocalTest() { m_managerSeesSensitiveHr = true; }

    void SetUp() override
    {
        LocalBackendFixture::SetUp();
        // A fatal assertion in the base set-up returns from that function alone, so this check is
        // what keeps sign-in from running against a back end that did not start properly.
        if (HasFatalFailure())
            return;
        signIn();
        // The server has to know the employees before a test can use their ids. These two also
        // count in later totals, such as the 2 export rows and the 10 workers of the last test.
        checksRun(m_service->resolveStaffIds({employee(1), employee(2)}));
    }

    static EmployeeModel employee(int n) { return testsupport::numberedEmployee(n); }

    // Builds the baseline draft: a passed manual passport check with unlimited permission. Tests
    // take a copy and change just the fields that matter to their case, so a change here reaches
    // the right-to-work checks of two tests.
    static RightToWorkCheckDraft manualCheck()
    {
        RightToWorkCheckDraft d;
        d.checkType = QStringLiteral("manual_document");
        d.outcome = QStringLiteral("pass");
        d.permissionType = QStringLiteral("unlimited");
        d.checkedOn = QDate(2026, 1, 5);
        d.documentType = QStringLiteral("uk_passport");
        return d;
    }
};

// Takes one worker's check through a chain of states, in which each step depends on the one
// before: the first check is superseded, its successor is withdrawn, and a repeat of either step
// is refused. An override for the second worker is then created and revoked.
TEST_F(WorkerChecksLocalTest, ACheckIsSupersededWithdrawnAndOverridden)
{
    RotaApiWorkerChecks api(m_service.get());
    const RightToWorkCheckModel first = checksRun(api.recordRightToWorkCheck(manualCheck(), QStringLiteral("emp-1")));
    EXPECT_EQ(first.staffId, QStringLiteral("emp-1"));
    EXPECT_TRUE(first.statutoryExcuseEstablished);

    RightToWorkCheckDraft repeat = manualCheck();
    repeat.checkType = QStringLiteral("online_share_code");
    // Written in lower case with spaces on purpose: the expectation below wants it back as
    // W12345678, which shows the code is normalised on its way through.
    repeat.shareCode = QStringLiteral("w12 345 678");
    repeat.shareCodeGeneratedOn = QDate(2026, 3, 1);
    repeat.checkedOn = QDate(2026, 3, 2);
    repeat.permissionType = QStringLiteral("time_limited");
    repeat.permissionExpiresOn = QDate(2028, 3, 1);
    // The call names the old check and no worker, so the worker of the new check has to come from
    // the one it replaces. The expectation on staffId proves that, and that the id comes back in
    // the app's form.
    const RightToWorkCheckModel second = checksRun(api.supersedeRightToWorkCheck(first.id, repeat));
    EXPECT_EQ(second.staffId, QStringLiteral("emp-1"));
    EXPECT_EQ(second.supersedesId, first.id);
    EXPECT_EQ(second.shareCode, QStringLiteral("W12345678"));
    // For time-limited permission the follow-up falls on the day the permission expires, here 1
    // March 2028, though the draft sets no follow-up date itself.
    EXPECT_EQ(second.followUpDueOn, QDate(2028, 3, 1));
    EXPECT_TRUE(second.statutoryExcuseEstablished);
    // Asks for current checks across all workers. Two checks exist by now, but the first has been
    // replaced, so one is left and it must equal what the superseding call returned.
    const QList<RightToWorkCheckModel> current = checksRun(api.getRightToWorkChecks(std::nullopt, true));
    ASSERT_EQ(current.size(), 1);
    EXPECT_EQ(current[0], second);

    // A check can be superseded once. A second successor would leave two current checks in place
    // of one, so the server answers with a conflict.
    const auto twice = checksRefusal([&] { checksRun(api.supersedeRightToWorkCheck(first.id, repeat)); });
    EXPECT_EQ(twice.first, 409);
    const RightToWorkCheckModel withdrawn =
        checksRun(api.withdrawRightToWorkCheck(second.id, QStringLiteral("Wrong date")));
    EXPECT_TRUE(withdrawn.isWithdrawn());
    EXPECT_EQ(withdrawn.withdrawnReason, QStringLiteral("Wrong date"));
    EXPECT_EQ(checksRefusal([&] { checksRun(api.withdrawRightToWorkCheck(second.id, QStringLiteral("again"))); }).first,
              409);
    // Both checks are still stored: the superseded first and the withdrawn second. The third
    // argument brings the withdrawn one into the list, giving 2, and without it the count drops to
    // 1.
    EXPECT_EQ(checksRun(api.getRightToWorkChecks(QStringLiteral("emp-1"), false, true)).size(), 2);
    EXPECT_EQ(checksRun(api.getRightToWorkChecks(QStringLiteral("emp-1"))).size(), 1);

    // The override starts yesterday and is given no end, so it is already active when it is
    // returned.
    const RightToWorkOverrideRecord made =
        checksRun(api.createRightToWorkOverride(QStringLiteral("emp-2"), QStringLiteral("Share code on its way"),
                                                QStringLiteral("Sam Lee"), checksToday().addDays(-1)));
    EXPECT_EQ(made.staffId, QStringLiteral("emp-2"));
    EXPECT_TRUE(made.active);
    EXPECT_EQ(made.effectiveFrom.date(), checksToday().addDays(-1));
    // Revoking accepts an empty reason. The engine's form of the revoked override then carries no
    // reason either, although a text was given when the override was created.
    const RightToWorkOverrideRecord revoked = checksRun(api.revokeRightToWorkOverride(made.id, QString()));
    EXPECT_TRUE(revoked.isRevoked());
    EXPECT_FALSE(revoked.active);
    EXPECT_TRUE(revoked.toEngineOverride().reason.isEmpty());
    const QList<RightToWorkOverrideRecord> overrides = checksRun(api.getRightToWorkOverrides(QStringLiteral("emp-2")));
    // Revoking keeps the record: it still appears in the worker's list and must equal the object
    // the revoke call returned.
    ASSERT_EQ(overrides.size(), 1);
    EXPECT_EQ(overrides[0], revoked);

    // The gap summary reads as the client's record; the employees have no employment type, so none is in scope.
    const RightToWorkGapsSummary gaps = checksRun(api.getRightToWorkGaps());
    EXPECT_EQ(gaps.asOf, checksToday());
    EXPECT_EQ(gaps.workersInScope, 0);
    const QHash<QString, RightToWorkScopeFacts> facts = checksRun(api.getStaffRightToWorkScopeFacts());
    EXPECT_TRUE(facts.contains(QStringLiteral("emp-1")));
}

// Follows a licence code from request to use. The client asks, the back end receives the code, and
// the check that names the request closes it, after which the request can no longer be cancelled.
TEST_F(WorkerChecksLocalTest, ALicenceCodeRound)
{
    RotaApiWorkerChecks api(m_service.get());
    // The licence calls are given the server's own staff id, so the app's id is translated first.
    // The right-to-work calls above take the app's id directly.
    const QString staff = m_service->brokerStaffId(QStringLiteral("emp-1"));
    const DrivingLicenceCodeRequest asked =
        checksRun(api.requestDrivingLicenceCode(staff, QStringLiteral("Minibus run")));
    EXPECT_TRUE(asked.isOpen());
    EXPECT_FALSE(asked.hasUsableCode());
    // Supplies the code straight on the back end, since this step belongs to the other side of the
    // exchange and not to the client under test. The rest of the test needs the code, hence the
    // fatal assertion.
    ASSERT_TRUE(backend::rota::provideDrivingLicenceCode(*m_rota, m_orgUid, asked.id, QStringLiteral("XY12AB34"),
                                                         checksToday().addDays(-2)));
    const QList<DrivingLicenceCodeRequest> requests = checksRun(api.listDrivingLicenceCodeRequests(staff));
    ASSERT_EQ(requests.size(), 1);
    EXPECT_TRUE(requests[0].hasUsableCode());
    // The code lasts 21 days from the date given with it: that date was 2 days ago, so it expires
    // 21 - 2 = 19 days from today.
    EXPECT_EQ(requests[0].codeExpiresOn, checksToday().addDays(19));

    DrivingLicenceCheckInput input{.staffId = staff,
                                   .checkType = QStringLiteral("online_check_code"),
                                   .checkedOn = checksToday(),
                                   .outcome = QStringLiteral("verified")};
    input.checkCode = requests[0].providedCode;
    input.penaltyPoints = QStringLiteral("3");
    // This id ties the check to the request. Recording the check then closes the request, which
    // the later expectations rely on: it is no longer open, and cancelling it gives a conflict.
    input.requestId = asked.id;
    const DrivingLicenceCheck check = checksRun(api.recordDrivingLicenceCheck(input));
    // The check is dated today and the code runs for another 19 days, so it had not expired when
    // it was used.
    EXPECT_EQ(check.codeExpiredWhenChecked, false);
    EXPECT_EQ(check.staffName, QStringLiteral("Worker 1"));
    EXPECT_FALSE(checksRun(api.listDrivingLicenceCodeRequests(staff))[0].isOpen());
    EXPECT_EQ(checksRefusal([&] { checksRun(api.cancelDrivingLicenceCodeRequest(asked.id)); }).first, 409);

    const DrivingLicenceCheck withdrawn =
        checksRun(api.withdrawDrivingLicenceCheck(check.id, QStringLiteral("Entered twice")));
    EXPECT_TRUE(withdrawn.isWithdrawn());
    // A withdrawn check stays in this list, unlike the default right-to-work list, so the one
    // entry must equal the withdrawn record.
    const QList<DrivingLicenceCheck> checks = checksRun(api.listDrivingLicenceChecks(staff));
    ASSERT_EQ(checks.size(), 1);
    EXPECT_EQ(checks[0], withdrawn);
    // With the first request used up, the worker can be asked again, this time with an empty
    // reason. An open request can be cancelled, in contrast to the used one above.
    const DrivingLicenceCodeRequest another = checksRun(api.requestDrivingLicenceCode(staff, QString()));
    EXPECT_EQ(checksRun(api.cancelDrivingLicenceCodeRequest(another.id)).status, QStringLiteral("cancelled"));
}

// Creates one export and reads back its history entry and its two files, checking that the worker
// count agrees across the record, the staff file and the workplace file.
TEST_F(WorkerChecksLocalTest, AnExportWithBothFiles)
{
    RotaApiWorkforce api(m_service.get());
    // Neither worker of the set-up has the fields the data set needs, so none is complete. The
    // export below still succeeds and holds both, which shows that incomplete records do not block
    // it.
    const AscWdsCompleteness before = checksRun(api.getAscWdsCompleteness());
    EXPECT_EQ(before.workerCount, 2);
    EXPECT_EQ(before.completeCount, 0);
    // The period label is padded with spaces to show it is trimmed: it comes back as Q4 and is
    // written in that form to the workplace file.
    const AscWdsExport made =
        checksRun(api.createAscWdsExport(QStringLiteral("W1234"), QStringLiteral(" Q4 "), QStringLiteral("UPDATE")));
    EXPECT_EQ(made.periodLabel, QStringLiteral("Q4"));
    EXPECT_EQ(made.rowCount, 2);
    const QList<AscWdsExport> history = checksRun(api.getAscWdsExports());
    ASSERT_EQ(history.size(), 1);
    EXPECT_EQ(history[0], made);
    const QByteArray staff = checksRun(api.downloadAscWdsExport(made.id, AscWdsExportFile::staff));
    // Three line ends make one heading line and two worker rows, the same 2 as the row count of
    // the export.
    EXPECT_EQ(staff.count('\n'), 3);
    EXPECT_TRUE(staff.contains("Worker 1"));
    const QByteArray workplace = checksRun(api.downloadAscWdsExport(made.id, AscWdsExportFile::workplace));
    // Index 1 is the line after the heading. The 2 in it is the number of workers. Using value
    // instead of at yields an empty array when the line is absent, so the expectation fails
    // without an out-of-range access.
    EXPECT_TRUE(workplace.split('\n').value(1).startsWith("W1234,UPDATE,Q4,2,"));
    const AscWdsReference reference = checksRun(api.ascWdsReference());
    EXPECT_TRUE(reference.isEmpty());
}

// Creates a sponsorship, corrects it, reads the reports derived from it, then records an event and
// reports it. The self-check comes last because its count of open events depends on the event
// having been dealt with.
TEST_F(WorkerChecksLocalTest, ASponsorshipIsCorrectedAndItsEventReported)
{
    RotaApiWorkforce api(m_service.get());
    SponsorshipDraft draft;
    // A draft is filled by field name, with text, whole numbers, decimals and dates passed as
    // their own types. A misspelt name would not be caught by the compiler.
    draft.set(QStringLiteral("route"), QStringLiteral("health_and_care_worker"));
    draft.set(QStringLiteral("cos_number"), QStringLiteral("C0S1"));
    draft.set(QStringLiteral("notes"), QString());
    draft.setDate(QStringLiteral("sponsorship_started_on"), QDate(2025, 4, 1));
    draft.setDate(QStringLiteral("visa_expires_on"), QDate(2028, 3, 31));
    // The amount is in pence, so 2960000 is £29,600. The cast fixes the integer type that the
    // draft receives.
    draft.set(QStringLiteral("cos_salary_pence"), qint64(2960000));
    const SponsorshipModel created = checksRun(api.createSponsorship(draft, QStringLiteral("emp-1")));
    EXPECT_EQ(created.staffId, QStringLiteral("emp-1"));
    EXPECT_EQ(created.staffName, QStringLiteral("Worker 1"));

    SponsorshipDraft correction;
    correction.set(QStringLiteral("route"), QStringLiteral("skilled_worker"));
    correction.set(QStringLiteral("cos_number"), QStringLiteral("C0S2"));
    correction.set(QStringLiteral("notes"), QStringLiteral("Corrected CoS"));
    correction.set(QStringLiteral("cos_salary_pence"), qint64(3100000));
    correction.set(QStringLiteral("cos_hours_per_week"), 37.5);
    correction.setDate(QStringLiteral("sponsorship_started_on"), QDate(2025, 4, 1));
    // An empty date is sent on purpose: it clears the stored visa expiry of 31 March 2028 instead
    // of leaving it alone, as the expectation on visaExpiresOn shows.
    correction.setDate(QStringLiteral("visa_expires_on"), std::nullopt);
    const SponsorshipModel corrected = checksRun(api.updateSponsorship(correction, created.id));
    EXPECT_EQ(corrected.staffId, QStringLiteral("emp-1"));
    EXPECT_EQ(corrected.route, QStringLiteral("skilled_worker"));
    EXPECT_EQ(corrected.cosSalaryPence, 3100000);
    EXPECT_FALSE(corrected.visaExpiresOn.has_value());
    // The correction changes the record in place, so the list holds one sponsorship and not an old
    // and a new one.
    EXPECT_EQ(checksRun(api.getSponsorships()), QList<SponsorshipModel>{corrected});
    // The planner's statuses: the worker (under the document-store id) and the dates that block a day, no more.
    const QList<SponsorshipModel> statuses = checksRun(api.getSponsorshipStatuses());
    ASSERT_EQ(statuses.size(), 1);
    EXPECT_EQ(statuses[0].staffId, QStringLiteral("emp-1"));
    EXPECT_FALSE(statuses[0].visaExpiresOn.has_value());
    EXPECT_FALSE(statuses[0].sponsorshipEndedOn.has_value());
    EXPECT_TRUE(statuses[0].cosNumber.isEmpty()) << "no record detail reaches the planner";
    EXPECT_FALSE(statuses[0].cosSalaryPence.has_value());
    EXPECT_TRUE(checksRun(api.getSponsorshipSalaryEvidence(created.id)).reconcilable);
    EXPECT_EQ(checksRun(api.getSponsorshipAppendixD(created.id)).items->size(), 7);

    // The event is written straight to the back end, so the test has something for the client to
    // list and report.
    backend::rota::recordSponsorEvent(*m_rota, m_orgUid, created.id,
                                      nlohmann::ordered_json{{"event_type", "role_change"},
                                                             {"detected_on", "2026-12-01"},
                                                             {"report_due_by", "2026-12-11"}});
    const QList<SponsorEventModel> events = checksRun(api.getSponsorEvents());
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events[0].staffId, QStringLiteral("emp-1"));
    const SponsorEventModel reported = checksRun(api.markSponsorEventReported(events[0].id, QStringLiteral("SMS-1")));
    EXPECT_EQ(reported.status, QStringLiteral("reported"));
    // A reported event is settled, so dismissing it afterwards is refused as a conflict.
    EXPECT_EQ(checksRefusal([&] { checksRun(api.dismissSponsorEvent(events[0].id, QStringLiteral("late"))); }).first,
              409);
    const SponsorSelfCheckReport report = checksRun(api.getSponsorSelfCheck());
    ASSERT_EQ(report.workers->size(), 1);
    EXPECT_EQ(report.workers->at(0).staffId, QStringLiteral("emp-1"));
    // The sponsorship's single event was reported above, so it no longer counts as open.
    EXPECT_EQ(report.workers->at(0).openEvents, 0);
}

// An arrangement's status follows from what is recorded against it. It goes from scope_unanswered
// to requirements_incomplete to all_requirements_recorded, and steps back again when a requirement
// or the answer is withdrawn.
TEST_F(WorkerChecksLocalTest, AnArrangementsAnswerRequirementsAndClose)
{
    RotaApiLiability api(m_service.get());
    const ExtendedLiabilityArrangement made = checksRun(api.createExtendedLiabilityArrangement(
        QStringLiteral("Agency A"), QStringLiteral("labour_supplier"), QStringLiteral("Sam Lee"),
        QStringLiteral("Night cover"), QDate(2026, 1, 1)));
    EXPECT_EQ(made.status, QStringLiteral("scope_unanswered"));
    const ExtendedLiabilityArrangementDetail answered =
        checksRun(api.recordExtendedLiabilityScopeAnswer({.arrangementId = made.id,
                                                          .answer = QStringLiteral("in_chain_of_contracts"),
                                                          .substitutionPermitted = QStringLiteral("permitted"),
                                                          .basisNote = QStringLiteral("Clause 4.2"),
                                                          .answeredOn = QDate(2026, 2, 1),
                                                          .answeredByName = QStringLiteral("Sam Lee")}));
    EXPECT_EQ(answered.arrangement.status, QStringLiteral("requirements_incomplete"));
    ASSERT_EQ(answered.scopeAnswers.size(), 1);
    // With this scope answer these three kinds are what the arrangement needs. The same field
    // values are sent for all of them to keep the loop short.
    for (const char *kind : {"written_statement", "substitution_controls", "identity_verification"})
        checksRun(api.recordExtendedLiabilityRequirement({.arrangementId = made.id,
                                                          .requirement = QString::fromLatin1(kind),
                                                          .description = QStringLiteral("In place"),
                                                          .inPlaceSince = QDate(2026, 1, 1),
                                                          .recordedByName = QStringLiteral("Sam Lee"),
                                                          .identityVerificationMethod = QStringLiteral("id_pass"),
                                                          .reverificationIntervalHours = 0,
                                                          .reference = QStringLiteral("R")}));
    const ExtendedLiabilityArrangementDetail detail = checksRun(api.getExtendedLiabilityArrangement(made.id));
    EXPECT_EQ(detail.arrangement.status, QStringLiteral("all_requirements_recorded"));
    ASSERT_EQ(detail.requirements.size(), 3);
    // Which requirement comes first does not matter: taking away one of the three is enough to put
    // the status back to requirements_incomplete.
    const ExtendedLiabilityRequirementRecord withdrawn = checksRun(
        api.withdrawExtendedLiabilityRequirement(detail.requirements[0].id, QStringLiteral("Wrong arrangement")));
    EXPECT_TRUE(withdrawn.withdrawnAt.has_value());
    EXPECT_EQ(checksRun(api.getExtendedLiabilityArrangement(made.id)).arrangement.status,
              QStringLiteral("requirements_incomplete"));
    // Withdrawing the answer puts the arrangement back to scope_unanswered, which the summary at
    // the end of the test confirms.
    EXPECT_TRUE(checksRun(api.withdrawExtendedLiabilityScopeAnswer(answered.scopeAnswers[0].id, QStringLiteral("Typo")))
                    .withdrawnAt);

    // The end date is yesterday, so the arrangement has ended by today. It therefore drops out of
    // the list when ended ones are not asked for, and is still there when they are.
    const ExtendedLiabilityArrangement closed =
        checksRun(api.closeExtendedLiabilityArrangement(made.id, checksToday().addDays(-1)));
    EXPECT_EQ(closed.endedOn, checksToday().addDays(-1));
    EXPECT_TRUE(checksRun(api.listExtendedLiabilityArrangements(false)).isEmpty());
    EXPECT_EQ(checksRun(api.listExtendedLiabilityArrangements(true)).size(), 1);
    // The summary goes on counting a closed arrangement, and counts it under scope_unanswered
    // because its answer was withdrawn before it was closed.
    const ExtendedLiabilitySummary summary = checksRun(api.getExtendedLiabilitySummary());
    EXPECT_EQ(summary.arrangements, 1);
    EXPECT_EQ(summary.byStatus.value(QStringLiteral("scope_unanswered")), 1);
}

// Takes an adjustment from request to decision, then adds a constraint, a breach of it and its
// end. The decision comes before the constraint, and the breach is recorded while the constraint
// applies.
TEST_F(WorkerChecksLocalTest, AnAdjustmentDecidedWithAConstraintAndABreach)
{
    RotaApiLiability api(m_service.get());
    const QString staff = m_service->brokerStaffId(QStringLiteral("emp-2"));
    // Recorded straight on the back end, which works with its own staff id, so the id is
    // translated first. The client must later show the app's id again.
    backend::rota::recordWorkplaceAdjustment(*m_rota, m_orgUid,
                                             nlohmann::ordered_json{{"staff_id", staff.toStdString()},
                                                                    {"requested_on", "2026-11-01"},
                                                                    {"requested_by", "occupational_health"},
                                                                    {"summary", "No nights"},
                                                                    {"detail", "Sleep disorder"}});
    const QList<WorkplaceAdjustment> listed = checksRun(api.getWorkplaceAdjustments());
    ASSERT_EQ(listed.size(), 1);
    EXPECT_EQ(listed[0].staffId, QStringLiteral("emp-2"));
    // The list says that confidential detail exists without giving it. The text arrives when the
    // single adjustment is fetched, so a screen built on the list has to make that second call.
    EXPECT_TRUE(listed[0].hasConfidentialDetail);
    EXPECT_FALSE(listed[0].detail.has_value());
    EXPECT_EQ(checksRun(api.getWorkplaceAdjustment(listed[0].id)).detail, QStringLiteral("Sleep disorder"));

    const WorkplaceAdjustment agreed =
        checksRun(api.decideWorkplaceAdjustment(listed[0].id, QStringLiteral("agreed"), QStringLiteral(" ok ")));
    EXPECT_EQ(agreed.status, QStringLiteral("agreed"));
    EXPECT_EQ(agreed.decisionReason, QStringLiteral("ok"));
    // A decision is final: once agreed, the adjustment cannot be declined, and the server answers
    // with a conflict.
    EXPECT_EQ(checksRefusal([&] {
                  checksRun(api.decideWorkplaceAdjustment(listed[0].id, QStringLiteral("declined"), QString()));
              }).first,
              409);

    // The constraint began three days ago and has no end, so it applies today.
    AdjustmentConstraintDraft draft{.adjustmentId = listed[0].id,
                                    .constraintType = QStringLiteral("no_night_shifts"),
                                    .effectiveFrom = checksToday().addDays(-3)};
    const AdjustmentConstraint constraint = checksRun(api.createAdjustmentConstraint(draft));
    EXPECT_EQ(constraint.staffId(), QStringLiteral("emp-2"));
    EXPECT_TRUE(constraint.appliesOn(checksToday()));
    // The padded text is stored trimmed as the override reason, and the breach comes back marked
    // as overridden and linked to the constraint's worker.
    const AdjustmentBreach breach = checksRun(
        api.recordAdjustmentBreach(constraint.constraintType(), constraint.id(), QStringLiteral(" Only cover ")));
    EXPECT_EQ(breach.staffId, QStringLiteral("emp-2"));
    EXPECT_TRUE(breach.wasOverridden);
    EXPECT_EQ(breach.overrideReason, QStringLiteral("Only cover"));
    // The range has the same first and last day and still finds the breach recorded today, so both
    // ends are included.
    EXPECT_EQ(checksRun(api.getAdjustmentBreaches(checksToday(), checksToday())), QList<AdjustmentBreach>{breach});

    // Ending a constraint does not delete it: it stays in the list with today as its last date,
    // and from tomorrow it no longer applies.
    testsupport::runTask(api.endAdjustmentConstraint(constraint.id()));
    const QList<AdjustmentConstraint> after = checksRun(api.getAdjustmentConstraints());
    ASSERT_EQ(after.size(), 1);
    EXPECT_EQ(after[0].effectiveTo(), checksToday());
    EXPECT_FALSE(after[0].appliesOn(checksToday().addDays(1)));
}

// Every computed answer on one fixture organisation: eight workers across types and bases engaged either
// side of 1 October 2026, a time-limited check, an override, two arrangements, a sponsorship and an agreed
// adjustment. The gaps are judged on a fixed day by the server's own summary and on today through the route.
TEST_F(WorkerChecksLocalTest, EveryComputedAnswerOfAFixtureOrganisation)
{
    struct Worker
    {
        const char *id;
        const char *type;
        QDate start;
        const char *basis;
    };
    // Chosen so that on 15 December 2026 the workers cover the different outcomes. f4 is out of
    // scope as an agency worker engaged before 1 October, and f7 because of its contract basis. f1
    // is properly checked, f2, f3, f5 and f6 are gaps, and f8 is overridden. Changing a date or
    // type here shifts the totals below.
    const Worker workers[] = {
        {"f1", "permanent", QDate(2020, 1, 1), nullptr},
        {"f2", "zero_hours", QDate(2021, 6, 1), nullptr},
        {"f3", "agency", QDate(2026, 10, 5), nullptr},
        {"f4", "agency", QDate(2026, 9, 15), nullptr},
        {"f5", "fixed_term", QDate(2024, 1, 1), nullptr},
        {"f6", "permanent", QDate(2026, 11, 1), nullptr},
        {"f7", "agency", QDate(2026, 11, 1), "supplied_by_employment_business"},
        {"f8", "bank", QDate(2026, 10, 20), "workers_contract"},
    };
    QList<EmployeeModel> staff;
    for (const Worker &w : workers) {
        EmployeeModel::Fields f;
        f.id = QStringLiteral("emp-") + QLatin1String(w.id);
        f.name = QStringLiteral("Worker ") + QLatin1String(w.id);
        f.role = QStringLiteral("Carer");
        f.hourlyRate = 12.5;
        f.employmentType = QString::fromLatin1(w.type);
        // Half past midnight is a sharp case for dates: where local time is British Summer Time,
        // 00:30 on 5 October is 23:30 on the 4th in UTC. The later expectation on the start date
        // of f3 would catch a slip of a day.
        f.startDate = QDateTime(w.start, QTime(0, 30));
        staff << EmployeeModel(f);
    }
    // Must run before the loop below, which looks up the server's ids and updates the rows this
    // call creates.
    checksRun(m_service->resolveStaffIds(staff));
    backend::rota::PeopleStore people(m_rota->store().database());
    for (const Worker &w : workers)
        if (w.basis) {
            const QString id = m_service->brokerStaffId(QStringLiteral("emp-") + QLatin1String(w.id));
            // Sets the contract basis alone. The nested optional separates passing a value from
            // the value itself, and the worker's present terms are read and passed back so that
            // they stay as they were. Reading them needs the staff row to exist already.
            people.updateStaff(m_orgUid, id, std::nullopt,
                               std::optional<std::optional<QString>>(QString::fromLatin1(w.basis)),
                               *people.staffTerms(m_orgUid, id));
        }

    RotaApiWorkerChecks checks(m_service.get());
    RightToWorkCheckDraft manual = manualCheck();
    // Twelve days before f1 started on 1 January 2020, so this check is in time.
    manual.checkedOn = QDate(2019, 12, 20);
    checksRun(checks.recordRightToWorkCheck(manual, QStringLiteral("emp-f1")));
    RightToWorkCheckDraft limited = manualCheck();
    limited.checkedOn = QDate(2023, 12, 20);
    limited.permissionType = QStringLiteral("time_limited");
    // Five days before the day the gaps are judged on, so by then the permission of f5 has run out
    // and the worker counts as expired_permission.
    limited.permissionExpiresOn = QDate(2026, 12, 10);
    const RightToWorkCheckModel limitedCheck =
        checksRun(checks.recordRightToWorkCheck(limited, QStringLiteral("emp-f5")));
    EXPECT_EQ(limitedCheck.followUpDueOn, QDate(2026, 12, 10));
    // The same draft is reused for f6 with a new date. Work began on 1 November 2026 and the check
    // came on the 5th, four days late, which makes it late_check although the check itself passed.
    manual.checkedOn = QDate(2026, 11, 5);
    checksRun(checks.recordRightToWorkCheck(manual, QStringLiteral("emp-f6")));
    // The override covers all of December 2026, so on the 15th f8, who has no check, counts as
    // overridden and not as a gap.
    checksRun(checks.createRightToWorkOverride(QStringLiteral("emp-f8"), QStringLiteral("Share code on its way"),
                                               QStringLiteral("Sam"), QDate(2026, 12, 1), QDate(2026, 12, 31)));

    // The gaps on 15 December 2026, by the server's own summary over what it holds.
    backend::SqlDatabase &db = m_rota->store().database();
    // Reads staff, checks and overrides afresh on each call and judges them on the day given. The
    // server's JSON is turned into the client's record type, so the result can be compared
    // directly with what the client returns.
    const auto gapsOn = [&](const QDate &day) {
        return RightToWorkGapsSummary::fromJson(backend::rota::rightToWorkGaps(
            people.listStaff(m_orgUid),
            backend::rota::RecordStore(db, backend::rota::rightToWorkCheckKind()).list(m_orgUid),
            backend::rota::RecordStore(db, backend::rota::rightToWorkOverrideKind()).list(m_orgUid), day, m_orgUid));
    };
    const RightToWorkGapsSummary fixed = gapsOn(QDate(2026, 12, 15));
    // In scope are f1, f2, f3, f5, f6 and f8. Left out are f4, f7 and the two workers of the
    // set-up, who have no employment type.
    EXPECT_EQ(fixed.workersInScope, 6);
    EXPECT_EQ(fixed.gaps, 4);
    EXPECT_EQ(fixed.overridden, 1);
    // The reasons fall on f2, f3, f5 and f6 in the order written here, and together make the 4
    // gaps. The overridden f8 appears under none of them.
    EXPECT_EQ(fixed.byReason, (QMap<QString, qint64>{{QStringLiteral("never_checked"), 1},
                                                     {QStringLiteral("newly_in_scope"), 1},
                                                     {QStringLiteral("expired_permission"), 1},
                                                     {QStringLiteral("late_check"), 1}}));
    // Through the client, today's summary is the server's for today.
    EXPECT_EQ(checksRun(checks.getRightToWorkGaps()), gapsOn(checksToday()));
    const QHash<QString, RightToWorkScopeFacts> facts = checksRun(checks.getStaffRightToWorkScopeFacts());
    EXPECT_EQ(facts.value(QStringLiteral("emp-f7")).rtwContractBasis,
              QStringLiteral("supplied_by_employment_business"));
    EXPECT_EQ(facts.value(QStringLiteral("emp-f3")).startDate->date(), QDate(2026, 10, 5));

    // The workforce data set: every current worker lacks every field.
    RotaApiWorkforce workforce(m_service.get());
    const AscWdsCompleteness completeness = checksRun(workforce.getAscWdsCompleteness());
    EXPECT_EQ(completeness.workerCount, 10); // the two workers of the fixture set-up and these eight
    EXPECT_EQ(completeness.completeCount, 0);
    EXPECT_EQ(completeness.asAt, checksToday());

    // A sponsorship of the bank worker: salary stated, no right-to-work check yet.
    SponsorshipDraft draft;
    draft.set(QStringLiteral("route"), QStringLiteral("skilled_worker"));
    draft.set(QStringLiteral("cos_number"), QStringLiteral("C8"));
    draft.set(QStringLiteral("notes"), QString());
    draft.setDate(QStringLiteral("sponsorship_started_on"), QDate(2026, 10, 20));
    draft.setDate(QStringLiteral("visa_expires_on"), QDate(2029, 10, 19));
    draft.set(QStringLiteral("cos_salary_pence"), qint64(2960000));
    const SponsorshipModel sponsorship = checksRun(workforce.createSponsorship(draft, QStringLiteral("emp-f8")));
    const SalaryEvidenceReport salary = checksRun(workforce.getSponsorshipSalaryEvidence(sponsorship.id));
    EXPECT_TRUE(salary.reconcilable);
    EXPECT_EQ(salary.periodsBelowCosSalary, 0);
    const AppendixDReport appendix = checksRun(workforce.getSponsorshipAppendixD(sponsorship.id));
    // The first item is the one that depends on the right-to-work check, which f8 lacks. The
    // override created above does not fill it.
    EXPECT_EQ(appendix.items->at(0).status, QStringLiteral("missing"));
    // The three counts split the items between them without overlap, so they must add up to the
    // same 7 items that the sponsorship test finds.
    EXPECT_EQ(appendix.satisfied + appendix.missing + appendix.unknown, 7);
    const SponsorSelfCheckReport selfCheck = checksRun(workforce.getSponsorSelfCheck());
    EXPECT_EQ(selfCheck.sponsorshipsChecked, 1);
    EXPECT_EQ(selfCheck.workersWithGaps, 1);
    EXPECT_EQ(selfCheck.workers->at(0).staffId, QStringLiteral("emp-f8"));
    // Ties the two reports together: the item found missing in the single report must appear, by
    // its label, among the missing ones of the self-check.
    EXPECT_TRUE(selfCheck.workers->at(0).appendixDMissing.contains(appendix.items->at(0).label));

    // Two arrangements: one answered in a chain with its three requirements, one unanswered.
    RotaApiLiability liability(m_service.get());
    const ExtendedLiabilityArrangement chain = checksRun(
        liability.createExtendedLiabilityArrangement(QStringLiteral("Agency A"), QStringLiteral("labour_supplier"),
                                                     QStringLiteral("Sam"), QString(), QDate(2026, 11, 1)));
    // This arrangement gets no scope answer, so it provides the scope_unanswered entry of the
    // summary. It is also created without a start date.
    checksRun(liability.createExtendedLiabilityArrangement(
        QStringLiteral("Client B"), QStringLiteral("client_in_chain"), QStringLiteral("Sam"), QString(), std::nullopt));
    checksRun(liability.recordExtendedLiabilityScopeAnswer({.arrangementId = chain.id,
                                                            .answer = QStringLiteral("in_chain_of_contracts"),
                                                            .substitutionPermitted = QStringLiteral("not_permitted"),
                                                            .basisNote = QStringLiteral("Clause 2"),
                                                            .answeredOn = QDate(2026, 11, 2),
                                                            .answeredByName = QStringLiteral("Sam")}));
    for (const char *kind : {"written_statement", "substitution_controls", "identity_verification"})
        checksRun(liability.recordExtendedLiabilityRequirement(
            {.arrangementId = chain.id,
             .requirement = QString::fromLatin1(kind),
             .description = QStringLiteral("Yes"),
             .inPlaceSince = QDate(2026, 11, 1),
             .recordedByName = QStringLiteral("Sam"),
             .identityVerificationMethod = QStringLiteral("periodic_reverification"),
             .reverificationIntervalHours = 24,
             .reference = QString()}));
    const ExtendedLiabilitySummary summary = checksRun(liability.getExtendedLiabilitySummary());
    EXPECT_EQ(summary.arrangements, 2);
    EXPECT_EQ(summary.byStatus, (QMap<QString, qint64>{{QStringLiteral("all_requirements_recorded"), 1},
                                                       {QStringLiteral("scope_unanswered"), 1}}));
    // This count comes from the workers' contract basis and not from the arrangements: f7 is the
    // one recorded as supplied by an employment business.
    EXPECT_EQ(summary.workersSuppliedByEmploymentBusiness, 1);
    const ExtendedLiabilityArrangementDetail chainDetail =
        checksRun(liability.getExtendedLiabilityArrangement(chain.id));
    EXPECT_TRUE(chainDetail.arrangement.missingRequirements.isEmpty());
    // A re-verification every 24 hours is within the most the code states.
    EXPECT_EQ(chainDetail.requirements.at(2).intervalWithinCodeStatedMaximum, std::optional<bool>(true));

    // An agreed adjustment of the first worker with its constraint.
    backend::rota::recordWorkplaceAdjustment(
        *m_rota, m_orgUid,
        nlohmann::ordered_json{{"staff_id", m_service->brokerStaffId(QStringLiteral("emp-f1")).toStdString()},
                               {"requested_on", checksToday().addDays(-12).toString(Qt::ISODate).toStdString()},
                               {"summary", "Shorter shifts"}});
    const QList<WorkplaceAdjustment> adjustments = checksRun(liability.getWorkplaceAdjustments());
    ASSERT_EQ(adjustments.size(), 1);
    EXPECT_EQ(adjustments[0].daysSinceRequested, 12);
    EXPECT_FALSE(adjustments[0].hasConfidentialDetail);
    // The adjustment is agreed before the constraint is created, and an empty reason is accepted
    // for that decision.
    checksRun(liability.decideWorkplaceAdjustment(adjustments[0].id, QStringLiteral("agreed"), QString()));
    AdjustmentConstraintDraft constraint{.adjustmentId = adjustments[0].id,
                                         .constraintType = QStringLiteral("max_shift_hours"),
                                         .effectiveFrom = checksToday()};
    // A limit on shift hours needs a number to go with its type, unlike the no_night_shifts
    // constraint of the test above. The 8 must come back unchanged from the server.
    constraint.numericValue = 8;
    const AdjustmentConstraint made = checksRun(liability.createAdjustmentConstraint(constraint));
    EXPECT_EQ(made.staffId(), QStringLiteral("emp-f1"));
    EXPECT_EQ(made.numericValue(), 8.0);
}

} // namespace TAVRIN_UNIT
} // namespace
