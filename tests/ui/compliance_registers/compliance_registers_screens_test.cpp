// The compliance records register and the training list over a scripted source and a faked directory:
// expiry levels and their tones, the kinds offered, what Save sends and when it does nothing, a dialog
// that cannot be dismissed while it saves, the print subtitles, missing names, and training dates.
#include "app/services/core/profile_pack_service.h"
#include "app/services/core/worker_checks/credential_catalogue.h"
#include "app/ui/screens/compliance_registers/compliance_record_dialog.h"
#include "app/ui/screens/compliance_registers/compliance_screen.h"
#include "app/ui/screens/compliance_registers/training_dialog.h"
#include "app/ui/screens/compliance_registers/training_management_screen.h"
#include "app/ui/widgets/date_choice_button.h"
#include "app/ui/widgets/record_list_pane.h"
#include "app/ui/widgets/tile_row_delegate.h"
#include "tests/support/fake_org_directory.h"
#include "tests/support/fixed_clock.h"
#include "tests/support/qt_printers.h"
#include "tests/support/record_builders.h"
#include "tests/support/screen_host_fixture.h"
#include "tests/support/wait_until.h"
#include "tests/ui/compliance_registers/fake_register_sources.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

using testsupport::waitUntil;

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

TrainingModel training(const QString &id, QDate start, std::optional<QDate> end, QStringList staff = {})
{
    return TrainingModel({.id = id,
                          .name = u"Moving and handling "_s + id,
                          .date = start.startOfDay(),
                          .endDate = end ? std::optional<QDateTime>(end->startOfDay()) : std::nullopt,
                          .location = u"Rose House"_s,
                          .assignedStaffIds = std::move(staff)});
}

class ComplianceRegistersTest : public testsupport::ScreenHostFixture
{
protected:
    ComplianceRegistersTest()
    {
        CredentialCatalogue::holder().install(std::make_unique<CredentialCatalogue>());
        ProfilePackService::holder().install(std::make_unique<ProfilePackService>());
        directory->employees = {testsupport::employee(u"s1"_s, u"Amy Hart"_s),
                                testsupport::employee(u"s2"_s, u"Ben Cole"_s)};
    }
    ~ComplianceRegistersTest() override
    {
        CredentialCatalogue::holder().reset();
        ProfilePackService::holder().reset();
    }

    const ScopedAppClock m_clock{testsupport::fixedNow()};
    registerstest::ManualTimers timers;
    testsupport::FakeOrgDirectory::Installed directory;
    registerstest::ScriptedRegisters source;

    ComplianceScreen *openRecords()
    {
        auto *screen = show(new ComplianceScreen(source, timers.factory(), host.get()));
        EXPECT_TRUE(waitUntil([&] { return source.calls.contains(u"records"_s); }));
        settle();
        return screen;
    }
    TrainingManagementScreen *openTrainings()
    {
        auto *screen = show(new TrainingManagementScreen(source, timers.factory(), host.get()));
        settle();
        return screen;
    }
    /// A row's value for `role`, by record id.
    template<typename T, typename Screen>
    static QVariant roleOf(Screen *screen, const QString &id, int role)
    {
        RecordTableModel<T> *model = screen->pane()->model();
        for (int row = 0; row < model->rowCount(); ++row)
            if (model->at(row).id() == id)
                return model->index(row, 0).data(role);
        return {};
    }
};

TEST_F(ComplianceRegistersTest, ExpiryLevelsShowInTheirOwnTones)
{
    source.types = {CredentialTypeOption{.key = u"firstAid"_s, .label = u"First aid"_s, .expires = false}};
    source.records = {record(u"never"_s, u"s1"_s, std::nullopt, u"firstAid"_s),
                      record(u"missing"_s, u"s1"_s, std::nullopt, u"forkliftTicket"_s),
                      record(u"today"_s, u"s2"_s, testsupport::fixedToday()),
                      record(u"gone"_s, u"s2"_s, testsupport::fixedToday(-1))};
    ComplianceScreen *screen = openRecords();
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
    EXPECT_EQ(roleOf<ComplianceRecordModel>(screen, u"never"_s, TileRoles::subtitle).toString(),
              u"First aid\nIssued 10 Jan 2025 • No expiry"_s);
    EXPECT_EQ(screen->staffBanner(), QString());
}

TEST_F(ComplianceRegistersTest, WithoutTheStaffListEveryRecordIsUnknownAndTheBannerSaysWhy)
{
    directory->fetchError = std::make_exception_ptr(std::runtime_error("store offline"));
    source.records = {record(u"a"_s, u"s1"_s, QDate(2027, 1, 1))};
    ComplianceScreen *screen = openRecords();
    EXPECT_EQ(roleOf<ComplianceRecordModel>(screen, u"a"_s, Qt::DisplayRole).toString(), u"Unknown — Certificate a"_s);
    EXPECT_EQ(screen->staffBanner(),
              u"Couldn't load the staff list, so records may show an id instead of a name — store offline"_s);
}

TEST_F(ComplianceRegistersTest, TheDialogOffersTheRecordsOwnKindAndSavesOnlyWithAName)
{
    source.types = {CredentialTypeOption{.key = u"dbs"_s, .label = u"DBS"_s},
                    CredentialTypeOption{.key = u"dbs"_s, .label = u"DBS again"_s}};
    source.records = {record(u"old"_s, u"s2"_s, QDate(2027, 1, 1), u"retiredKind"_s)};
    ComplianceScreen *screen = openRecords();
    screen->showRecordDialog(source.records.first());
    auto *dialog = dialogNamed<ComplianceRecordDialog>(u"complianceRecordDialog"_s);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), u"Edit Compliance Record"_s);
    ASSERT_EQ(dialog->typeField()->count(), 2);
    EXPECT_EQ(dialog->typeField()->itemData(1).toString(), u"retiredKind"_s);
    EXPECT_EQ(dialog->typeField()->currentIndex(), 1);
    EXPECT_EQ(dialog->employeeField()->currentText(), u"Ben Cole"_s);

    dialog->nameField()->clear();
    dialog->saveButton()->click();
    settle();
    EXPECT_TRUE(source.savedRecords.isEmpty());
    EXPECT_TRUE(dialog->isVisible());

    // Blanks count as a name; while the save runs the dialog cannot be dismissed.
    source.saveGate = std::make_shared<registerstest::Gate>();
    dialog->nameField()->setText(u"  "_s);
    dialog->saveButton()->click();
    ASSERT_TRUE(waitUntil([&] { return dialog->isSaving(); }));
    dialog->reject();
    EXPECT_TRUE(dialog->isVisible());
    source.saveGate->release();
    ASSERT_TRUE(waitUntil([&] { return source.savedRecords.size() == 1; }));
    EXPECT_EQ(source.calls.last(), u"updateRecord"_s);
    EXPECT_EQ(source.savedRecords[0].name(), u"  "_s);
    EXPECT_EQ(source.savedRecords[0].staffId(), u"s2"_s);
    EXPECT_EQ(source.savedRecords[0].type().wire(), u"retiredKind"_s);
}

TEST_F(ComplianceRegistersTest, PrintingSaysHowManyNeedAttentionAndNothingWhenEmpty)
{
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
    timers.tick();
    ASSERT_TRUE(waitUntil([&] { return screen->recordsShowing().isEmpty(); }));
    screen->print();
    EXPECT_EQ(bar(), u"Nothing to print - no compliance records are showing."_s);
    EXPECT_EQ(source.printed.size(), 1);
}

TEST_F(ComplianceRegistersTest, ARangeOfOneDaySavesWithoutAnEndDate)
{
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
    ASSERT_TRUE(waitUntil([&] { return dialog->findChild<QWidget *>(u"trainingChip-gone"_s) != nullptr; }));
    EXPECT_EQ(dialog->findChild<QWidget *>(u"trainingChip-gone"_s)->findChild<QLabel *>()->text(), u"Unknown"_s);
    dialog->findChild<QPushButton *>(u"trainingChip-gone-remove"_s)->click();
    dialog->findChild<QPushButton *>(u"trainingChip-s1-remove"_s)->click();
    dialog->setRange(QDate(2025, 5, 6), QDate(2025, 5, 6));
    EXPECT_EQ(dialog->datesTile()->text(), u"06 May 2025"_s);
    dialog->saveButton()->click();
    ASSERT_TRUE(waitUntil([&] { return source.savedTrainings.size() == 1; }));
    EXPECT_EQ(source.savedTrainings[0].date().date(), QDate(2025, 5, 6));
    EXPECT_FALSE(source.savedTrainings[0].endDate().has_value());
    EXPECT_TRUE(source.savedTrainings[0].assignedStaffIds().isEmpty());
    EXPECT_EQ(source.calls.last(), u"updateTraining"_s);
}

TEST_F(ComplianceRegistersTest, TrainingPrintsOnlyOnceTheListHasLoaded)
{
    source.recordsError = std::make_exception_ptr(std::runtime_error("offline"));
    TrainingManagementScreen *screen = openTrainings();
    screen->print();
    EXPECT_EQ(bar(), u"Cannot print - the training list has not loaded yet."_s);
    EXPECT_TRUE(source.printed.isEmpty());

    source.recordsError = nullptr;
    timers.tick();
    ASSERT_TRUE(waitUntil([&] { return screen->isLoaded(); }));
    screen->print();
    ASSERT_TRUE(waitUntil([&] { return !source.printed.isEmpty(); }));
    EXPECT_EQ(source.printed[0].title, u"Training"_s);
    EXPECT_EQ(source.printed[0].subtitle, u"0 sessions"_s);
    EXPECT_FALSE(source.printed[0].landscape);
    EXPECT_EQ(source.printed[0].emptyMessage, u"No training sessions scheduled."_s);
    EXPECT_EQ(source.printedNames[0], u"Training_20260701.pdf"_s);
}

} // namespace TAVRIN_UNIT
} // namespace
