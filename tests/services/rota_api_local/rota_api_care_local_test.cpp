// The care-record operations through RotaApiService against the in-process back end: trainings and
// compliance records with their staff ids bridged both ways, and the expiry report.
#include "app/models/compliance/compliance_record_model.h"
#include "app/models/employee_model.h"
#include "app/models/compliance/training_model.h"
#include "app/models/worker_checks/credential_type_models.h"
#include "app/models/worker_checks/expiring_credential.h"
#include "app/services/rota_api/rota_api_exceptions.h"
#include "app/services/rota_api/rota_api_service.h"
#include "app/services/rota_api/rota_api_training.h"
#include "app/services/rota_api/rota_api_documents.h"
#include "app/services/rota_api/rota_api_handover_notes.h"
#include "app/services/rota_api/rota_api_organisation.h"
#include "app/services/rota_api/rota_api_sites.h"
#include "app/models/shift_pattern.h"
#include "app/models/care_notes/document_records.h"
#include "app/models/care_notes/handover_note_summary.h"
#include "app/models/compliance/data_protection_models.h"
#include "app/models/organisation/organisation_settings.h"
#include "app/services/rota_api/rota_api_tasks.h"
#include "app/models/care_notes/handover_note_models.h"
#include "app/models/care_notes/sample_checklist_model.h"
#include "app/models/care_notes/task_checklist_models.h"
#include "app/models/care_notes/care_note_records.h"
#include "app/models/service_user_model.h"

#include <nlohmann/json.hpp>
#include "platform/cloud/cloud_options.h"
#include "platform/cloud/rest_cloud_auth.h"
#include "platform/stores/memory_protected_store.h"
#include "server/core/crypto.h"
#include "server/local_backend.h"
#include "server/rota/rota_server.h"
#include "server/rota/rota_store.h"
#include "tests/support/fixed_clock.h"
#include "tests/support/record_builders.h"
#include "tests/support/qt_printers.h"
#include "tests/support/local_backend_fixture.h"
#include "tests/support/run_task.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <memory>

namespace {
namespace TAVRIN_UNIT {

// Exercises training, compliance records, handover notes, tasks, documents and the notes summary
// through their API classes, against the back end that the fixture hosts. Each test creates its
// own data in a set-up signed in as an admin, then follows it through its life: creation, change,
// refusal and ending. careRun waits for a coroutine and returns its result, while careRefusal
// turns an expected refusal into a status and message that can be compared. Within a test the
// order matters, as later counts include what earlier steps left behind.
template<typename T>
T careRun(QCoro::Task<T> task)
{
    return testsupport::runTask(std::move(task));
}

// Returns the status first and the server's message second. The calls go in as a lambda so that
// they run, and throw, inside the helper.
template<typename Fn>
std::pair<int, std::string> careRefusal(Fn &&fn)
{
    return testsupport::rotaRefusal(std::forward<Fn>(fn));
}

/// One organisation with an admin and a non-admin office-staff account, signed in as the admin.
class CareLocalTest : public testsupport::LocalBackendFixture
{
protected:
    // As a member it is constructed before gtest calls SetUp() and lasts as long as the fixture,
    // so the sign-in and the test body both run under it.
    ScopedAppClock m_clock{testsupport::fixedNow()};

    void SetUp() override
    {
        LocalBackendFixture::SetUp();
        // A fatal assertion in the base SetUp() leaves just that function, so without this check
        // the lines below would go on with a half-built fixture.
        if (HasFatalFailure())
            return;
        m_adminId = m_managerId;
        // The final false makes this the non-admin account; the test of reopened tasks signs in
        // with it to be refused.
        addAccount(QStringLiteral("carer"), QStringLiteral("Carer-pass-1"), false);
        signIn();
    }

    static EmployeeModel employee(int n) { return testsupport::numberedEmployee(n); }

    QString m_adminId;
};

TEST_F(CareLocalTest, TrainingsAndRecordsKeepTheirIdsBridged)
{
    // Both workers are resolved first because the training below names both by their app ids.
    careRun(m_service->resolveStaffIds({employee(1), employee(2)}));
    RotaApiTraining api(m_service.get());
    TrainingModel::Fields t;
    t.name = QStringLiteral("Moving and handling");
    // Half past midnight on the day UK clocks go back. In UK local time that is still summer time,
    // 23:30 UTC on 25 October, so a date taken from the UTC value would be a day early; the check
    // on the 26th catches that.
    t.date = QDateTime(QDate(2025, 10, 26), QTime(0, 30));
    t.location = QStringLiteral("Office");
    // Listed out of numeric order, so the comparison also fails if the ids come back sorted.
    t.assignedStaffIds = {QStringLiteral("emp-2"), QStringLiteral("emp-1")};
    const TrainingModel created = careRun(api.createTraining(TrainingModel(t)));
    EXPECT_EQ(created.assignedStaffIds(), t.assignedStaffIds);
    EXPECT_EQ(created.date().date(), QDate(2025, 10, 26));
    const QList<TrainingModel> trainings = careRun(api.getTrainings());
    ASSERT_EQ(trainings.size(), 1);
    EXPECT_EQ(trainings[0], created);

    ComplianceRecordModel::Fields r;
    r.staffId = QStringLiteral("emp-1");
    r.type = ComplianceRecordType::dbs();
    r.name = QStringLiteral("Enhanced DBS");
    r.issueDate = QDateTime(QDate(2024, 1, 1), QTime(0, 0));
    // One day before the issue date, which the server must refuse with 422.
    r.expiryDate = QDateTime(QDate(2023, 12, 31), QTime(0, 0));
    EXPECT_EQ(careRefusal([&] { careRun(api.createComplianceRecord(ComplianceRecordModel(r))); }).first, 422);
    // With the expiry removed the same record is accepted, which shows that the dates caused the
    // refusal.
    r.expiryDate.reset();
    const ComplianceRecordModel record = careRun(api.createComplianceRecord(ComplianceRecordModel(r)));
    EXPECT_EQ(record.staffId(), QStringLiteral("emp-1"));
    const QList<ExpiringCredential> expiring = careRun(api.getExpiringCredentials());
    ASSERT_EQ(expiring.size(), 1);
    // A record without an expiry date is reported as missing one, not left out of the expiry
    // report.
    EXPECT_TRUE(expiring[0].isMissingExpiry());
    // The record holds just the staff id, so the name has to come from the resolved worker.
    EXPECT_EQ(expiring[0].staffName, QStringLiteral("Worker 1"));
    EXPECT_EQ(careRun(api.getCredentialTypes()).size(), 5);
    // A change supersedes, a withdrawal keeps the record: current lists leave both out, the history has them.
    ComplianceRecordModel::Fields changed = r;
    // The id names the record to replace. The answer carries a new id and points back to this one.
    changed.id = record.id();
    changed.expiryDate = QDateTime(QDate(2027, 1, 1), QTime(0, 0));
    const ComplianceRecordModel renewed =
        careRun(api.updateComplianceRecord(ComplianceRecordModel(changed), QStringLiteral("Renewed")));
    EXPECT_NE(renewed.id(), record.id());
    EXPECT_EQ(renewed.history().supersedesId, record.id());
    EXPECT_EQ(renewed.history().changeReason, QStringLiteral("Renewed"));
    careRun(api.withdrawComplianceRecord(renewed.id(), QStringLiteral("Entered for the wrong person")));
    EXPECT_TRUE(careRun(api.getComplianceRecords()).isEmpty());
    // The second argument asks for the history as well. Two entries are expected, the original and
    // its renewal, so the record refused with 422 was not stored.
    const QList<ComplianceRecordModel> all = careRun(api.getComplianceRecords(std::nullopt, true));
    ASSERT_EQ(all.size(), 2);
    // The older record comes first, and the links run both ways: it names its successor, as the
    // renewal named it.
    EXPECT_EQ(all[0].history().state, QStringLiteral("superseded"));
    EXPECT_EQ(all[0].history().supersededById, renewed.id());
    EXPECT_EQ(all[1].history().state, QStringLiteral("withdrawn"));
    EXPECT_EQ(all[1].history().endedReason, QStringLiteral("Entered for the wrong person"));
    EXPECT_TRUE(all[1].history().endedAt.has_value());
    EXPECT_TRUE(careRun(api.getExpiringCredentials()).isEmpty()) << "withdrawn records do not count";
}

TEST_F(CareLocalTest, ANotesLifeAndATypeRefused)
{
    RotaApiHandoverNotes api(m_service.get());
    auto details =
        nlohmann::ordered_json::parse(R"({"title":"Fall","incident_type":"fall","severity":"low","description":"d"})");
    // The follow-up flag and the weekly frequency are what make the new note's follow-up active.
    const HandoverNoteModel note = careRun(api.createHandoverNote(
        std::nullopt, details, HandoverNoteType::incident, std::nullopt, true, HandoverFollowUpFrequency::weekly));
    EXPECT_EQ(note.noteTypeText, QStringLiteral("incident"));
    EXPECT_TRUE(note.hasActiveFollowUp());
    details["title"] = "Fall in lounge";
    careRun(api.updateHandoverNote(std::nullopt, details, note.id, QStringLiteral("incident")));
    // Completing ends the follow-up but not the note, which is deleted as a separate step.
    EXPECT_FALSE(careRun(api.completeHandoverFollowUp(note.id)).hasActiveFollowUp());
    careRun(api.deleteHandoverNote(note.id));
    const auto notes = careRun(api.getHandoverNotes(std::nullopt, std::nullopt, std::nullopt, 50));
    // Deletion is a mark: the note is still listed, with isDeleted set.
    ASSERT_EQ(notes.size(), 1);
    EXPECT_TRUE(notes[0].isDeleted);
    // The note was created, updated, completed and deleted, yet the log is expected to hold two
    // entries, so not each of these calls adds one.
    EXPECT_EQ(careRun(api.getHandoverNoteAuditLog(note.id)).size(), 2);
    EXPECT_TRUE(careRun(api.getHandoverNotePhotos(note.id)).isEmpty());
    EXPECT_EQ(careRun(api.updateHandoverNoteSettings(30)), 30);
    EXPECT_EQ(careRun(api.getHandoverNoteSettings()), 30);
    // An unknown type with a type text of its own, "night_check", is refused with 422.
    EXPECT_EQ(careRefusal([&] {
                  careRun(api.createHandoverNote(std::nullopt, nlohmann::ordered_json::object(),
                                                 HandoverNoteType::unknown, QStringLiteral("night_check")));
              }).first,
              422);
}

TEST_F(CareLocalTest, ASampleCopiedAssignedAndAnOccurrenceReopened)
{
    RotaApiTasks api(m_service.get());
    const auto samples = careRun(api.getSampleChecklists());
    ASSERT_EQ(samples.size(), 6);
    const ChecklistTemplateModel copy = careRun(api.createChecklistTemplateFromSample(samples[0].key()));
    EXPECT_EQ(copy.sourceSampleKey, samples[0].key());
    // A built-in fallback pattern ("am") stands for no pattern on the server and cannot be named.
    EXPECT_EQ(
        careRefusal([&] { careRun(api.createChecklistAssignment(std::nullopt, copy.id, QStringLiteral("am"))); }).first,
        422);
    ShiftPattern::Fields early;
    early.name = QStringLiteral("Early");
    early.startTime = QStringLiteral("07:00");
    early.endTime = QStringLiteral("15:00");
    // Gives the assignment a pattern with an id from the server. The temporary API object lives
    // until the end of the full expression, by which time careRun has finished the task.
    const ShiftPattern pattern = careRun(RotaApiSites(m_service.get()).createShiftPattern(ShiftPattern(early)));
    careRun(api.createChecklistAssignment(std::nullopt, copy.id, pattern.id()));
    // One assignment, so the refused attempt with "am" left nothing behind.
    EXPECT_EQ(careRun(api.getChecklistAssignments()).size(), 1);

    const QDate today = testsupport::fixedToday();
    // Starts two days before the fixed today, so a daily task already has past occurrences when it
    // is created.
    const TaskTemplateModel task = careRun(api.createTaskTemplate(QStringLiteral("Fridge"), {QStringLiteral("Read")},
                                                                  QStringLiteral("daily"), today.addDays(-2)));
    // Runs from midnight two days ago to midnight tomorrow, covering three days, hence at least
    // three occurrences below.
    const QDateTime from(today.addDays(-2), QTime(0, 0)), to(today.addDays(1), QTime(0, 0));
    const auto occurrences = careRun(api.getTaskOccurrences(from, std::nullopt, to));
    ASSERT_GE(occurrences.size(), 3);
    // The list is newest first, so the last entry is the oldest. Its day is over, and it is
    // expected to have been submitted automatically, which is what allows it to be reopened.
    const TaskOccurrenceModel oldest = occurrences.last();
    EXPECT_TRUE(oldest.autoSubmitted);
    careRun(api.reopenTaskOccurrence(oldest.id, QStringLiteral("Reading missed")));
    const auto log = careRun(api.fetchRecordReopens(oldest.id, QStringLiteral("task_occurrence")));
    ASSERT_EQ(log.size(), 1);
    EXPECT_EQ(log[0].reason, QStringLiteral("Reading missed"));
    // Reopening again is refused: it is no longer submitted.
    EXPECT_EQ(careRefusal([&] { careRun(api.reopenTaskOccurrence(oldest.id, QStringLiteral("again"))); }).first, 409);

    // A non-admin cannot reopen.
    auto clerk = std::make_unique<RotaApiService>(m_backend->baseUrl().toString() + QStringLiteral("/v1/ostrail"));
    // A second service with its own sign-in, so the admin session in m_service is untouched and
    // still serves the steps after this one.
    careRun(clerk->loginOfficeStaff(m_orgCode, QStringLiteral("carer"), QStringLiteral("Carer-pass-1")));
    EXPECT_EQ(careRefusal([&] {
                  careRun(RotaApiTasks(clerk.get()).reopenTaskOccurrence(occurrences.first().id, QStringLiteral("x")));
              }).first,
              403);
    careRun(api.deleteTaskTemplate(task.id));
    // Deleting the template takes its occurrences off the list, including the reopened one.
    EXPECT_TRUE(careRun(api.getTaskOccurrences(from, std::nullopt, to)).isEmpty());
}

TEST_F(CareLocalTest, ADocumentHeldRefusedReleasedAndErased)
{
    careRun(m_service->resolveStaffIds({employee(1)}));
    // Documents are filed under the server's staff id and not the app's, so the worker has to be
    // resolved before this call.
    const QString staffId = m_service->brokerStaffId(QStringLiteral("emp-1"));
    RotaApiDocuments api(m_service.get());
    const DocumentModel stored = careRun(api.uploadDocument(
        QStringLiteral("rtw_evidence"), QByteArray("\x89PNG\r\n\x1A\nscan"), QStringLiteral("passport.png"),
        QStringLiteral("image/png"), staffId, QStringLiteral("staff"), QStringLiteral("rtw_check")));
    // The 8 bytes of the PNG signature plus the 4 of "scan".
    EXPECT_EQ(stored.sizeBytes, 12);
    EXPECT_EQ(stored.mimeType, QStringLiteral("image/png"));
    EXPECT_EQ(careRun(api.getDocuments(QStringLiteral("staff"), staffId)).size(), 1);
    EXPECT_TRUE(careRun(api.getDocuments(QStringLiteral("staff"), QStringLiteral("someone"))).isEmpty());

    // No retention period is set here, so disposal waits; a hold stops erasure until it is lifted.
    EXPECT_EQ(careRefusal([&] { testsupport::runTask(api.disposeDocument(stored.id)); }).first, 409);
    EXPECT_TRUE(careRun(api.setDocumentLegalHold(stored.id, true, QStringLiteral("Tribunal"))).legalHold);
    const auto refused =
        careRefusal([&] { testsupport::runTask(api.eraseDocument(stored.id, QStringLiteral("Asked by the worker"))); });
    // Status and message are both checked, because the refusal to dispose above is also a 409 and
    // the status alone would not show that the hold was the reason.
    EXPECT_EQ(refused.first, 409);
    EXPECT_EQ(refused.second, "This document is under legal hold, so it cannot be disposed of or erased.");
    EXPECT_FALSE(careRun(api.setDocumentLegalHold(stored.id, false, std::nullopt)).legalHold);
    EXPECT_EQ(careRun(api.setOrgLegalHold(true, QStringLiteral("Inquiry"))),
              (OrgLegalHold{true, QStringLiteral("Inquiry")}));
    // The document's own hold is lifted by now, so the organisation's hold alone must be enough to
    // stop the erasure.
    EXPECT_EQ(careRefusal([&] { testsupport::runTask(api.eraseDocument(stored.id, QStringLiteral("Asked"))); }).first,
              409);
    // Has to be lifted before the erasure further down can succeed.
    EXPECT_EQ(careRun(api.setOrgLegalHold(false, std::nullopt)), (OrgLegalHold{false, std::nullopt}));
    EXPECT_EQ(careRun(api.getOrgLegalHold()), (OrgLegalHold{false, std::nullopt}));

    RetentionSchedule schedule = careRun(api.getRetentionSchedule());
    EXPECT_EQ(schedule.totalDocuments, 1);
    EXPECT_EQ(schedule.awaitingAnchor, 1);
    ASSERT_EQ(schedule.rules.size(), 1);
    // The rule is the value given as the last argument of the upload.
    EXPECT_EQ(schedule.rules[0].rule, QStringLiteral("rtw_check"));

    // Succeeds with no hold in place, although disposal of the same document was refused: erasure
    // does not wait for a retention period.
    testsupport::runTask(api.eraseDocument(stored.id, QStringLiteral("Asked by the worker")));
    const auto kept = careRun(api.getDocuments());
    // The erased document keeps its entry with a deletion time, while the retention schedule no
    // longer counts it.
    ASSERT_EQ(kept.size(), 1);
    EXPECT_TRUE(kept[0].deletedAt.has_value());
    EXPECT_EQ(careRun(api.getRetentionSchedule()).totalDocuments, 0);
    const CareRecordDisposalReport log = careRun(api.getCareRecordDisposals());
    // Erasing a document adds no row to the log of care-record disposals.
    EXPECT_TRUE(log.rows.isEmpty());
    EXPECT_EQ(log.total, 0);
}

TEST_F(CareLocalTest, ASummaryIsRefusedOffAndOnAndNothingIsMadeUp)
{
    RotaApiHandoverNotes notes(m_service.get());
    careRun(notes.createHandoverNote(std::nullopt, nlohmann::ordered_json::parse(R"({"title":"Quiet night"})"),
                                     HandoverNoteType::handover));
    // Asks for the same dates both times, so a different answer can come just from the toggle
    // changed in between.
    const auto ask = [&] {
        return careRefusal([&] {
            careRun(notes.summarizeHandoverNotes(std::nullopt, std::nullopt, QDate(2026, 1, 1), QDate(2026, 1, 7)));
        });
    };
    // The feature starts switched off, and asking for a summary is then forbidden.
    EXPECT_EQ(ask().first, 403);
    RotaApiOrganisation organisation(m_service.get());
    // Read first and sent back with one field changed, so the other toggles keep their values.
    OrgFeatureToggles toggles = careRun(organisation.getOrgFeatureToggles());
    toggles.aiNotesSummaryEnabled = true;
    EXPECT_TRUE(careRun(organisation.updateOrgFeatureToggles(toggles)).aiNotesSummaryEnabled);
    const auto refused = ask();
    // With the toggle on, the request gets past the 403 and fails for want of a writer. An error
    // is expected here, never an invented summary.
    EXPECT_EQ(refused.first, 503);
    EXPECT_EQ(refused.second, "No summary writer is connected to this server; no note left the machine.");
}

} // namespace TAVRIN_UNIT
} // namespace
