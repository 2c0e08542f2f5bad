// The compliance records register and the training list over a scripted source and a faked directory:
// expiry levels and their tones, the kinds offered, what Save sends and when it does nothing, a dialog
// that cannot be dismissed while it saves, the print subtitles, missing names, and training dates.
#include "app/services/core/profile_pack_service.h"
#include "app/services/core/worker_checks/credential_catalogue.h"
#include "app/services/rota_api/rota_api_exceptions.h"
#include "app/ui/screens/compliance_registers/compliance_record_dialog.h"
#include "app/ui/screens/compliance_registers/compliance_screen.h"
#include "app/ui/screens/compliance_registers/training_dialog.h"
#include "app/ui/screens/compliance_registers/training_management_screen.h"
#include "app/ui/widgets/date_choice_button.h"
#include "app/ui/widgets/error_retry_view.h"
#include "app/ui/widgets/reason_dialog.h"
#include "app/ui/widgets/record_list_pane.h"
#include "app/ui/widgets/screen_load.h"
#include "app/ui/widgets/tile_row_delegate.h"
#include "tests/support/fake_org_directory.h"
#include "tests/support/fixed_clock.h"
#include "tests/support/qt_printers.h"
#include "tests/support/record_builders.h"
#include "tests/support/screen_host_fixture.h"
#include "tests/support/wait_until.h"
#include "tests/ui/compliance_registers/fake_register_sources.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

using testsupport::waitUntil;

// Without an expiry date the record is built with none set, which the tests use for both "No
// Expiry" and "Expiry Missing". The name carries the id, so id "never" reads "Certificate never"
// in a row's title, and the fixed issue date is the one the subtitle check expects as "Issued 10
// Jan 2025".
ComplianceRecordModel record(const QString &id, const QString &staffId, std::optional<QDate> expiry,
                             const QString &kind = u"dbs"_s)
{
    return ComplianceRecordModel(
        {.id = id,
         .staffId = staffId,
         .type = ComplianceRecordType::fromWire(kind),
         .name = u"Certificate "_s + id,
         .issueDate = QDate(2025, 1, 10).startOfDay(),
         .expiryDate = expiry ? std::optional<QDateTime>(expiry->startOfDay()) : std::nullopt});
}

// An absent `end` stays absent rather than being filled with the start, so a test can tell a
// one-day session from a range. The ids in `staff` need not exist in the directory; one test
// passes an unknown id on purpose.
TrainingModel training(const QString &id, QDate start, std::optional<QDate> end, QStringList staff = {})
{
    return TrainingModel({.id = id,
                          .name = u"Moving and handling "_s + id,
                          .date = start.startOfDay(),
                          .endDate = end ? std::optional<QDateTime>(end->startOfDay()) : std::nullopt,
                          .location = u"Rose House"_s,
                          .assignedStaffIds = std::move(staff)});
}

// Each test fills `source` (and `directory` if needed) first, then opens a screen, then drives it
// through its widgets and reads back what `source` recorded. The order matters because a screen
// starts reading as soon as it is opened.
class ComplianceRegistersTest : public testsupport::ScreenHostFixture
{
protected:
    // The body runs after the members are built, so `directory` is already installed when the
    // employees are set. The two services sit in shared holders, so every test installs fresh ones
    // and the destructor empties them again.
    ComplianceRegistersTest()
    {
        CredentialCatalogue::holder().install(std::make_unique<CredentialCatalogue>());
        ProfilePackService::holder().install(std::make_unique<ProfilePackService>());
        // Tests refer to these two by id: s1 shows as Amy Hart and s2 as Ben Cole. Any other id
        // has no name to show.
        directory->employees = {testsupport::employee(u"s1"_s, u"Amy Hart"_s),
                                testsupport::employee(u"s2"_s, u"Ben Cole"_s)};
    }
    // Clears the shared holders so that no service from one test is still installed when the next
    // begins. The members are still alive while this body runs.
    ~ComplianceRegistersTest() override
    {
        CredentialCatalogue::holder().reset();
        ProfilePackService::holder().reset();
    }

    // Declared first so that time is fixed before the other members are built and until after they
    // are destroyed. The expiry levels and the dates in the printed file names depend on it: the
    // print tests expect 2026-07-01.
    const ScopedAppClock m_clock{testsupport::fixedNow()};
    // Stands in for the screens' timers, so a poll happens when a test calls `tick()`. A read seen
    // without a tick must therefore come from opening the screen or from something the test did on
    // it.
    registerstest::ManualTimers timers;
    testsupport::FakeOrgDirectory::Installed directory;
    // Holds both sides of the exchange: the answers a test scripts (records, sessions, errors, the
    // save gate) and the log of what the screens asked, saved and printed.
    registerstest::ScriptedRegisters source;

    ComplianceScreen *openRecords()
    {
        // The screen gets its data, its timers and its parent from the fixture, so
        // `source.records` and `source.types` should be set before this call for the first read to
        // see them.
        auto *screen = show(new ComplianceScreen(source, timers.factory(), host.get()));
        // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value. The wait shows that the read was asked for, not that it succeeded; a
        // test of a failing read waits on the load state itself.
        EXPECT_TRUE(waitUntil([&] { return source.calls.contains(u"records"_s); }));
        settle();
        return screen;
    }
    TrainingManagementScreen *openTrainings()
    {
        // Unlike `openRecords`, this does not wait for a read, so callers that need the list wait
        // for `isLoaded()` or for the "trainings" call.
        auto *screen = show(new TrainingManagementScreen(source, timers.factory(), host.get()));
        settle();
        return screen;
    }
    /// Answers the open reason question (a change's or a withdrawal's) with `reason`.
    static void giveReason(const QString &dialogName, const QString &reason)
    {
        // A fatal assertion here ends this helper but not the test that called it, which carries
        // on with its next line.
        auto *question = dialogNamed<ReasonDialog>(dialogName);
        ASSERT_NE(question, nullptr) << dialogName.toStdString();
        EXPECT_FALSE(question->confirmButton()->isEnabled()) << "a reason is needed";
        question->reasonField()->setPlainText(reason);
        ASSERT_TRUE(question->confirmButton()->isEnabled());
        question->confirmButton()->click();
    }
    /// A row's value for `role`, by record id.
    template<typename T, typename Screen>
    static QVariant roleOf(Screen *screen, const QString &id, int role)
    {
        // Looks the row up by id, so the checks do not depend on the list's sort order. An id that
        // is not listed gives an invalid QVariant, which is how a test can tell that a record has
        // appeared. `T` has to be named by the caller; `Screen` is deduced.
        RecordTableModel<T> *model = screen->pane()->model();
        for (int row = 0; row < model->rowCount(); ++row)
            if (model->at(row).id() == id)
                return model->index(row, 0).data(role);
        return {};
    }
};

TEST_F(ComplianceRegistersTest, ExpiryLevelsShowInTheirOwnTones)
{
    // The kind "firstAid" is marked as not expiring, so a record of it without a date is "No
    // Expiry". "forkliftTicket" is not among the offered kinds, so the same lack of a date is
    // reported as "Expiry Missing".
    source.types = {CredentialTypeOption{.key = u"firstAid"_s, .label = u"First aid"_s, .expires = false}};
    source.records = {record(u"never"_s, u"s1"_s, std::nullopt, u"firstAid"_s),
                      record(u"missing"_s, u"s1"_s, std::nullopt, u"forkliftTicket"_s),
                      record(u"today"_s, u"s2"_s, testsupport::fixedToday()),
                      record(u"gone"_s, u"s2"_s, testsupport::fixedToday(-1))};
    ComplianceScreen *screen = openRecords();
    // Id, label and tone. The last two rows pin the boundary: a record that expires today is still
    // "Expiring Soon", and one that expired yesterday is "Expired".
    const QList<std::tuple<QString, QString, QString>> cases{{u"never"_s, u"No Expiry"_s, u"subdued"_s},
                                                             {u"missing"_s, u"Expiry Missing"_s, u"warning"_s},
                                                             {u"today"_s, u"Expiring Soon"_s, u"warning"_s},
                                                             {u"gone"_s, u"Expired"_s, u"error"_s}};
    for (const auto &[id, label, tone] : cases) {
        EXPECT_EQ(roleOf<ComplianceRecordModel>(screen, id, TileRoles::accent).toString(), label) << id.toStdString();
        EXPECT_EQ(roleOf<ComplianceRecordModel>(screen, id, TileRoles::iconTone).toString(), tone) << id.toStdString();
    }
    EXPECT_EQ(roleOf<ComplianceRecordModel>(screen, u"never"_s, Qt::DisplayRole).toString(),
              u"Amy Hart — Certificate never"_s);
    // The first line shows the kind's label, "First aid", and not its wire key "firstAid".
    EXPECT_EQ(roleOf<ComplianceRecordModel>(screen, u"never"_s, TileRoles::subtitle).toString(),
              u"First aid\nIssued 10 Jan 2025 • No expiry"_s);
    // The staff list loaded, so there is nothing to explain.
    EXPECT_EQ(screen->staffBanner(), QString());
}

TEST_F(ComplianceRegistersTest, WithoutTheStaffListEveryRecordIsUnknownAndTheBannerSaysWhy)
{
    // Only the staff list fails; the records come from `source` and still load, so the row is
    // listed with "Unknown" where the name would be.
    directory->fetchError = std::make_exception_ptr(std::runtime_error("store offline"));
    source.records = {record(u"a"_s, u"s1"_s, QDate(2027, 1, 1))};
    ComplianceScreen *screen = openRecords();
    EXPECT_EQ(roleOf<ComplianceRecordModel>(screen, u"a"_s, Qt::DisplayRole).toString(), u"Unknown — Certificate a"_s);
    EXPECT_EQ(screen->staffBanner(), u"Couldn't load the staff list, so records may show an id instead of a name."_s);
}

TEST_F(ComplianceRegistersTest, TheDialogOffersTheRecordsOwnKindAndSavesOnlyWithAName)
{
    // The same key twice, to show that the dialog offers it once.
    source.types = {CredentialTypeOption{.key = u"dbs"_s, .label = u"DBS"_s},
                    CredentialTypeOption{.key = u"dbs"_s, .label = u"DBS again"_s}};
    source.records = {record(u"old"_s, u"s2"_s, QDate(2027, 1, 1), u"retiredKind"_s)};
    ComplianceScreen *screen = openRecords();
    screen->showRecordDialog(source.records.first());
    auto *dialog = dialogNamed<ComplianceRecordDialog>(u"complianceRecordDialog"_s);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), u"Edit Compliance Record"_s);
    // One entry for the doubled "dbs" and one added for the record's own "retiredKind", which is
    // not on offer: 1 + 1 = 2. Without that extra entry, editing an old record could not keep its
    // kind.
    ASSERT_EQ(dialog->typeField()->count(), 2);
    EXPECT_EQ(dialog->typeField()->itemData(1).toString(), u"retiredKind"_s);
    EXPECT_EQ(dialog->typeField()->currentIndex(), 1);
    EXPECT_EQ(dialog->employeeField()->currentText(), u"Ben Cole"_s);

    dialog->nameField()->clear();
    // With the name empty the button is disabled, and `click()` on a disabled button does nothing,
    // so no reason is asked and nothing is sent.
    dialog->saveButton()->click();
    settle();
    EXPECT_TRUE(source.savedRecords.isEmpty());
    EXPECT_TRUE(dialog->isVisible());

    // Blanks count as a name; while the save runs the dialog cannot be dismissed.
    source.saveGate = std::make_shared<registerstest::Gate>();
    dialog->nameField()->setText(u"  "_s);
    dialog->saveButton()->click();
    giveReason(u"changeDialog"_s, u"Renewed certificate"_s);
    // The gate holds the save open after the reason is given. Without it the save could finish
    // before the test had a chance to see `isSaving()` or try to close the dialog.
    ASSERT_TRUE(waitUntil([&] { return dialog->isSaving(); }));
    dialog->reject();
    EXPECT_TRUE(dialog->isVisible());
    source.saveGate->release();
    ASSERT_TRUE(waitUntil([&] { return source.savedRecords.size() == 1; }));
    // Looked at straight after the save arrives, because a successful save is followed by another
    // read of the records, which would then be the last call.
    EXPECT_EQ(source.calls.last(), u"updateRecord"_s);
    // The blanks are sent as typed, not trimmed, and the staff member and the retired kind come
    // through the edit unchanged.
    EXPECT_EQ(source.savedRecords[0].name(), u"  "_s);
    EXPECT_EQ(source.savedRecords[0].staffId(), u"s2"_s);
    EXPECT_EQ(source.savedRecords[0].type().wire(), u"retiredKind"_s);
    EXPECT_EQ(source.reasons, QStringList{u"Renewed certificate"_s});
}

// "Save" says by its state whether it can send: it stays disabled until a staff member is chosen and a
// name is typed (blanks count as a name, as the server takes them), and both captions carry the "*".
TEST_F(ComplianceRegistersTest, SaveIsUsableOnlyWithAStaffMemberAndAName)
{
    ComplianceScreen *screen = openRecords();
    // No record is passed, so the dialog opens for a new one with no staff member chosen yet.
    screen->showRecordDialog(std::nullopt);
    auto *dialog = dialogNamed<ComplianceRecordDialog>(u"complianceRecordDialog"_s);
    ASSERT_NE(dialog, nullptr);
    QStringList captions;
    for (const QLabel *label : dialog->findChildren<QLabel *>())
        captions << label->text();
    EXPECT_TRUE(captions.contains(u"Employee *"_s));
    EXPECT_TRUE(captions.contains(u"Name / Label *"_s));
    EXPECT_TRUE(captions.contains(u"Reference Number (optional)"_s));

    // The rows with -1 must come first: the loop leaves the staff field alone for them, so after a
    // row that chooses someone the earlier choice would still stand.
    const struct
    {
        int staff; ///< the row chosen in "Employee"; -1 for none yet
        const char *name;
        bool usable;
    } cases[] = {
        {-1, "", false}, {-1, "DBS certificate", false}, {0, "", false}, {0, "  ", true}, {1, "DBS certificate", true},
    };
    for (const auto &c : cases) {
        if (c.staff >= 0) {
            dialog->employeeField()->setCurrentIndex(c.staff);
            // `setCurrentIndex` does not emit `activated`, which Qt sends for a user's choice, so
            // the test emits it to act as one.
            Q_EMIT dialog->employeeField()->activated(c.staff);
        }
        dialog->nameField()->setText(QString::fromLatin1(c.name));
        EXPECT_EQ(dialog->saveButton()->isEnabled(), c.usable) << c.staff << " '" << c.name << "'";
        // The button's state and `canSave()` have to agree in every case.
        EXPECT_EQ(dialog->canSave(), c.usable);
    }
}

// The register reads the records again as soon as its own save succeeds, not at the next poll; a failed
// save reads nothing.
TEST_F(ComplianceRegistersTest, EscOnAnEditedRecordAsksBeforeDroppingTheEdit)
{
    source.records = {record(u"old"_s, u"s2"_s, QDate(2027, 1, 1))};
    ComplianceScreen *screen = openRecords();
    screen->showRecordDialog(source.records.first());
    auto *dialog = dialogNamed<ComplianceRecordDialog>(u"complianceRecordDialog"_s);
    ASSERT_NE(dialog, nullptr);
    // The changed name is what makes Esc ask; the question must open on top while the dialog stays
    // visible.
    dialog->nameField()->setText(u"Renamed"_s);
    QTest::keyClick(dialog, Qt::Key_Escape);
    QDialog *question = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        question = dialog->findChild<QDialog *>(u"confirmDialog"_s);
        return question && question->isVisible();
    }));
    EXPECT_TRUE(dialog->isVisible());
    // The dialog may be deleted once it closes, so it is watched through a QPointer, and the wait
    // below accepts either a deleted or a hidden dialog.
    const QPointer<ComplianceRecordDialog> open = dialog;
    // Confirming drops the edit: the dialog goes and nothing reaches `source`.
    question->findChild<QPushButton *>(u"confirmDialogConfirm"_s)->click();
    ASSERT_TRUE(waitUntil([&] { return !open || !open->isVisible(); }));
    EXPECT_TRUE(source.savedRecords.isEmpty());
}

TEST_F(ComplianceRegistersTest, ASavedRecordShowsAtOnceWithoutWaitingForThePoll)
{
    source.records = {record(u"old"_s, u"s2"_s, QDate(2027, 1, 1))};
    ComplianceScreen *screen = openRecords();
    // Counts whole entries equal to "records", so a save or a withdrawal in the log does not add
    // to it.
    const auto reads = [&] { return source.calls.count(u"records"_s); };
    ASSERT_EQ(reads(), 1);
    // The failing round comes first so that the count is still 1 when the good save runs, and the
    // re-read then brings it to exactly 2.
    for (const bool fails : {true, false}) {
        source.saveError = fails ? std::make_exception_ptr(std::runtime_error("down")) : nullptr;
        screen->showRecordDialog(source.records.first());
        auto *dialog = dialogNamed<ComplianceRecordDialog>(u"complianceRecordDialog"_s);
        ASSERT_NE(dialog, nullptr);
        // Added after the screen's first read and with no tick following, so the row can appear
        // only through the read that the save sets off. It goes at the end, which leaves `first()`
        // the same record in both rounds.
        if (!fails)
            source.records << record(u"new"_s, u"s1"_s, QDate(2028, 1, 1));
        dialog->saveButton()->click();
        giveReason(u"changeDialog"_s, u"Renewed"_s);
        settle();
        if (fails) {
            EXPECT_EQ(reads(), 1) << "nothing was written, so nothing is read";
            // A failed save leaves the dialog open, so it is closed here before the next round
            // looks up a dialog by the same name.
            dialog->reject();
            settle();
            continue;
        }
        ASSERT_TRUE(waitUntil([&] { return reads() == 2; }));
        settle();
        EXPECT_TRUE(roleOf<ComplianceRecordModel>(screen, u"new"_s, Qt::DisplayRole).isValid())
            << "the new record is listed before any tick of the poll";
    }
}

// A change is never made without a reason, a record is withdrawn rather than deleted, and the earlier and
// withdrawn records show on request, marked and without actions; printing counts current records only.
TEST_F(ComplianceRegistersTest, ChangesAskAReasonWithdrawalsKeepTheRecordAndHistoryShowsOnRequest)
{
    // The expiry of 10 July 2026 is nine days after the fixed day, near enough to count as
    // expiring in a current record. The row must say "Withdrawn" all the same.
    ComplianceRecordModel::Fields withdrawn{.id = u"gone"_s,
                                            .staffId = u"s1"_s,
                                            .name = u"Old DBS"_s,
                                            .issueDate = QDateTime(QDate(2024, 1, 1), QTime(0, 0)),
                                            .expiryDate = QDateTime(QDate(2026, 7, 10), QTime(0, 0))};
    withdrawn.history.state = u"withdrawn"_s;
    withdrawn.history.endedAt = QDateTime(QDate(2026, 3, 3), QTime(12, 0), Qt::UTC);
    withdrawn.history.endedBy = u"Amy Hart"_s;
    withdrawn.history.endedReason = u"Entered for the wrong person"_s;
    source.records = {record(u"now"_s, u"s2"_s, QDate(2027, 1, 1))};
    ComplianceScreen *screen = openRecords();
    // The first read leaves the history out; it is asked for only after the toggle is set.
    EXPECT_EQ(source.historyAsked, QList<bool>{false});

    // Cancelling the reason saves nothing and leaves the dialog as typed.
    screen->showRecordDialog(source.records.first());
    auto *dialog = dialogNamed<ComplianceRecordDialog>(u"complianceRecordDialog"_s);
    ASSERT_NE(dialog, nullptr);
    dialog->nameField()->setText(u"Enhanced DBS"_s);
    dialog->saveButton()->click();
    auto *question = dialogNamed<ReasonDialog>(u"changeDialog"_s);
    ASSERT_NE(question, nullptr);
    // Cancelling must return to an idle dialog with the typed name intact, so the user can go on
    // editing or save again.
    question->cancelButton()->click();
    settle();
    EXPECT_TRUE(source.savedRecords.isEmpty());
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(dialog->isSaving());
    EXPECT_EQ(dialog->nameField()->text(), u"Enhanced DBS"_s);
    dialog->reject();
    settle();

    // The bin withdraws with a reason.
    screen->confirmDelete(u"now"_s);
    giveReason(u"withdrawDialog"_s, u"Duplicate"_s);
    ASSERT_TRUE(waitUntil([&] { return source.calls.contains(u"withdrawRecord now"_s); }));
    // Just the one reason: the change cancelled above left none behind.
    EXPECT_EQ(source.reasons, QStringList{u"Duplicate"_s});

    // The history on request: marked, no actions, not printed.
    source.records << ComplianceRecordModel(withdrawn);
    // The withdrawn record was added to `source` after the first read, so it is the toggle that
    // has to fetch the list again, with no tick of the poll.
    screen->historyToggle()->setChecked(true);
    ASSERT_TRUE(waitUntil([&] { return screen->recordsShowing().size() == 2; }));
    EXPECT_EQ(source.historyAsked.last(), true);
    EXPECT_EQ(roleOf<ComplianceRecordModel>(screen, u"gone"_s, TileRoles::accent).toString(), u"Withdrawn"_s);
    EXPECT_TRUE(roleOf<ComplianceRecordModel>(screen, u"gone"_s, TileRoles::subtitle)
                    .toString()
                    .endsWith(u"Withdrawn 03 Mar 2026 by Amy Hart: Entered for the wrong person"_s));
    EXPECT_TRUE(roleOf<ComplianceRecordModel>(screen, u"gone"_s, TileRoles::buttons).toStringList().isEmpty());
    // The current record keeps its two buttons while the history is showing; the withdrawn one
    // beside it has none.
    EXPECT_EQ(roleOf<ComplianceRecordModel>(screen, u"now"_s, TileRoles::buttons).toStringList().size(), 2);
    screen->print();
    ASSERT_TRUE(waitUntil([&] { return source.printed.size() == 1; }));
    // Two records are on screen but one row is printed, so the printout does not follow the
    // toggle.
    EXPECT_EQ(source.printed[0].sections[0].rows.size(), 1) << "only the current record is printed";
}

TEST_F(ComplianceRegistersTest, PrintingSaysHowManyNeedAttentionAndNothingWhenEmpty)
{
    // Of the four, "a" expired three days ago and "b" expires in ten days, which gives "2 expired
    // or expiring". "c" and "d" have no expiry date and are left out of that count, though they
    // are in the total.
    source.records = {record(u"a"_s, u"s1"_s, testsupport::fixedToday(-3)),
                      record(u"b"_s, u"s1"_s, testsupport::fixedToday(10)), record(u"c"_s, u"s2"_s, std::nullopt),
                      record(u"d"_s, u"s2"_s, std::nullopt)};
    ComplianceScreen *screen = openRecords();
    screen->print();
    ASSERT_TRUE(waitUntil([&] { return !source.printed.isEmpty(); }));
    EXPECT_EQ(source.printed[0].title, u"Compliance Records"_s);
    EXPECT_EQ(source.printed[0].subtitle, u"4 records · 2 expired or expiring"_s);
    EXPECT_TRUE(source.printed[0].landscape);
    EXPECT_EQ(source.printed[0].sections[0].rows[0][0], u"Amy Hart"_s);
    EXPECT_EQ(source.printedNames[0], u"compliance-records-2026-07-01.pdf"_s);

    source.records.clear();
    // The screen still holds the four old rows until it reads again, so the tick is needed before
    // the list can be empty.
    timers.tick();
    ASSERT_TRUE(waitUntil([&] { return screen->recordsShowing().isEmpty(); }));
    screen->print();
    EXPECT_EQ(bar(), u"Nothing to print - no compliance records are showing."_s);
    // Still the one printout from before: an empty list gives a message and no document.
    EXPECT_EQ(source.printed.size(), 1);
}

TEST_F(ComplianceRegistersTest, ARangeOfOneDaySavesWithoutAnEndDate)
{
    // "gone" is not in the directory. It still counts towards "Staff Assigned: 2", and its chip
    // reads "Unknown" instead of being dropped.
    source.sessions = {training(u"t1"_s, QDate(2025, 3, 28), QDate(2025, 4, 2), {u"s1"_s, u"gone"_s})};
    TrainingManagementScreen *screen = openTrainings();
    ASSERT_TRUE(waitUntil([&] { return screen->isLoaded(); }));
    EXPECT_TRUE(roleOf<TrainingModel>(screen, u"t1"_s, TileRoles::subtitle)
                    .toString()
                    .startsWith(u"28 Mar - 02 Apr 2025\nRose House\nStaff Assigned: 2"_s));

    screen->showTrainingDialog(source.sessions.first());
    auto *dialog = dialogNamed<TrainingDialog>(u"trainingDialog"_s);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->datesTile()->text(), u"28 Mar - 02 Apr 2025"_s);
    // The chips are named after the staff id, and the test waits for this one because it may not
    // be there as soon as the dialog opens.
    ASSERT_TRUE(waitUntil([&] { return dialog->findChild<QWidget *>(u"trainingChip-gone"_s) != nullptr; }));
    EXPECT_EQ(dialog->findChild<QWidget *>(u"trainingChip-gone"_s)->findChild<QLabel *>()->text(), u"Unknown"_s);
    dialog->findChild<QPushButton *>(u"trainingChip-gone-remove"_s)->click();
    dialog->findChild<QPushButton *>(u"trainingChip-s1-remove"_s)->click();
    // The same day at both ends. The tile then shows a single date, and the saved session has no
    // end date rather than one equal to its start.
    dialog->setRange(QDate(2025, 5, 6), QDate(2025, 5, 6));
    EXPECT_EQ(dialog->datesTile()->text(), u"06 May 2025"_s);
    // No reason is asked here, unlike a change to a compliance record; the click leads straight to
    // the save.
    dialog->saveButton()->click();
    ASSERT_TRUE(waitUntil([&] { return source.savedTrainings.size() == 1; }));
    EXPECT_EQ(source.savedTrainings[0].date().date(), QDate(2025, 5, 6));
    EXPECT_FALSE(source.savedTrainings[0].endDate().has_value());
    EXPECT_TRUE(source.savedTrainings[0].assignedStaffIds().isEmpty());
    // Editing an existing session goes out as an update. This is read before the list is fetched
    // again, which would add a later call.
    EXPECT_EQ(source.calls.last(), u"updateTraining"_s);
}

// A saved or deleted session shows in the list at once: the screen asks for the list again as soon as its
// own write succeeded, without waiting for a tick of the poll.
TEST_F(ComplianceRegistersTest, ASavedOrDeletedSessionShowsAtOnce)
{
    TrainingManagementScreen *screen = openTrainings();
    const auto reads = [&] { return source.calls.count(u"trainings"_s); };
    ASSERT_TRUE(waitUntil([&] { return reads() == 1; }));
    screen->showTrainingDialog(std::nullopt);
    auto *dialog = dialogNamed<TrainingDialog>(u"trainingDialog"_s);
    ASSERT_NE(dialog, nullptr);
    // The name is the one field filled in; the rest of the new session is saved as the dialog
    // opened.
    dialog->findChild<QLineEdit *>(u"trainingName"_s)->setText(u"Moving and handling"_s);
    dialog->saveButton()->click();
    ASSERT_TRUE(waitUntil([&] { return source.savedTrainings.size() == 1; }));
    ASSERT_TRUE(waitUntil([&] { return reads() == 2; })) << "read again after the save";

    screen->confirmDelete(u"t1"_s);
    // Deleting a session takes a plain confirmation, where withdrawing a compliance record asks
    // for a reason.
    auto *question = dialogNamed<QDialog>(u"confirmDialog"_s);
    ASSERT_NE(question, nullptr);
    question->findChild<QPushButton *>(u"confirmDialogConfirm"_s)->click();
    ASSERT_TRUE(waitUntil([&] { return source.calls.contains(u"deleteTraining t1"_s); }));
    ASSERT_TRUE(waitUntil([&] { return reads() == 3; })) << "read again after the delete";
}

TEST_F(ComplianceRegistersTest, TrainingPrintsOnlyOnceTheListHasLoaded)
{
    // This error fails the training read as well as the records read, so the screen opens without
    // a loaded list.
    source.recordsError = std::make_exception_ptr(std::runtime_error("offline"));
    TrainingManagementScreen *screen = openTrainings();
    screen->print();
    EXPECT_EQ(bar(), u"Cannot print - the training list has not loaded yet."_s);
    EXPECT_TRUE(source.printed.isEmpty());

    source.recordsError = nullptr;
    // The next poll retries the read, now without the error. No sessions are scripted, so the list
    // loads empty.
    timers.tick();
    ASSERT_TRUE(waitUntil([&] { return screen->isLoaded(); }));
    screen->print();
    ASSERT_TRUE(waitUntil([&] { return !source.printed.isEmpty(); }));
    EXPECT_EQ(source.printed[0].title, u"Training"_s);
    // A loaded but empty training list still prints, with "0 sessions" and its own empty message.
    // The compliance register refuses to print when it is empty.
    EXPECT_EQ(source.printed[0].subtitle, u"0 sessions"_s);
    EXPECT_FALSE(source.printed[0].landscape);
    EXPECT_EQ(source.printed[0].emptyMessage, u"No training sessions scheduled."_s);
    EXPECT_EQ(source.printedNames[0], u"Training_20260701.pdf"_s);
}

// A failed read of either register shows what a user may read about it: a refusal's own message, never
// a developer's text (an exception's what(), a status).
TEST_F(ComplianceRegistersTest, AFailedReadShowsOnlyWhatAUserMayRead)
{
    // The first failure carries internal text, which must be replaced by the general message. The
    // second is a refusal whose own words are shown, without the 403.
    const struct
    {
        std::exception_ptr failure;
        QString page;
    } cases[] = {
        {std::make_exception_ptr(std::runtime_error("socket 12 reset")),
         u"Error: Something went wrong. Please try again."_s},
        {std::make_exception_ptr(RotaApiException(403, u"Only managers see the registers."_s)),
         u"Error: Only managers see the registers."_s},
    };
    for (const auto &c : cases) {
        source.recordsError = c.failure;
        // Both screens read through the same scripted error, so each failure is checked on each of
        // them; the trace names the failing combination.
        for (const bool trainings : {false, true}) {
            SCOPED_TRACE(c.page.toStdString() + (trainings ? " (training)" : " (records)"));
            ScreenLoad *load = trainings ? openTrainings()->pane()->load() : openRecords()->pane()->load();
            // Waiting for the failed state matters because the error page has the message to
            // compare only once the read has come back.
            ASSERT_TRUE(waitUntil([&] { return load->state() == ScreenLoad::State::failed; }));
            EXPECT_EQ(load->errorPage()->message(), c.page);
        }
    }
}

} // namespace TAVRIN_UNIT
} // namespace
