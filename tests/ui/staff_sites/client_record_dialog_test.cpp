// The client record dialog over a scripted source: what it opens with (patterns, staff, sites, the
// opening branch), its checks, and its save: the keyed store write, the mirror with the position, the
// site move and the one bar that says how far it got.
#include "app/models/employee_model.h"
#include "app/services/core/child_entity_label.h"
#include "app/services/core/sector_vocabulary.h"
#include "app/services/core/text_notifier.h"
#include "app/ui/screens/staff_sites/client_record_dialog.h"
#include "app/ui/widgets/address_autocomplete_field.h"
#include "app/ui/widgets/form_field.h"
#include "app/ui/widgets/snack_bar.h"
#include "platform/stores/memory_preference_store.h"
#include "tests/support/qt_printers.h"
#include "tests/support/run_task.h"
#include "tests/support/wait_until.h"
#include "tests/ui/staff_sites/clients_fake_source.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gmock/gmock.h>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

// Takes the client record dialog from its preparation to the end of a save, with a fake source
// standing for the store, the rota server and the site list. A test scripts the source, calls
// open(), which runs prepare() and builds the dialog from what it returns, changes the fields
// through the dialog's accessors and then calls save(). The save writes to the store first, then
// mirrors the client to the server and then moves its site, and a failed step decides which bar is
// shown. Results are read from the calls the source recorded and from the bar on the host widget.
EmployeeModel recordTestEmployee(const QString &id, const QString &name)
{
    EmployeeModel::Fields f;
    f.id = id;
    f.name = name;
    return EmployeeModel(f);
}

ServiceUserModel recordTestClient()
{
    ServiceUserModel::Fields f;
    f.id = u"c1"_s;
    f.name = u"Rose Lane"_s;
    f.initials = u"RL"_s;
    f.address = u"4 Mill Row, Preston"_s;
    f.location = u"North"_s;
    f.group = u"Weekend"_s;
    // The team leader and the assigned staff are on the record but not among the keys an edit
    // writes, which the edit test pins down.
    f.teamLeaderId = u"e9"_s;
    // Listed in the opposite order to the staff list, so the key worker box shows which of the two
    // orders it follows.
    f.assignedStaffIds = {u"e2"_s, u"e1"_s};
    f.keyWorkerStaffId = u"e1"_s;
    // More digits than the field shows: it opens as 52.636900, and -1.1398 as -1.139800, both at
    // six decimals.
    f.latitude = 52.63690000001;
    f.longitude = -1.1398;
    f.geofenceRadiusMeters = 150;
    f.shiftStaffingRequirements = {{u"am"_s, 2}};
    return ServiceUserModel(f);
}

class ClientRecordDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The preference store is process-wide. A fresh one in memory keeps one test's settings
        // from reaching the next, and TearDown takes it out again.
        PreferenceStore::install(std::make_unique<MemoryPreferenceStore>());
        host = std::make_unique<QWidget>();
        host->resize(1000, 800);
        host->show();
        source.patterns = {fakePattern(u"am"_s, u"Early"_s), fakePattern(u"pm"_s, u"Late"_s, u"14:00"_s, u"20:00"_s)};
        source.staff = {recordTestEmployee(u"e1"_s, u"Amy Shaw"_s), recordTestEmployee(u"e2"_s, u"Ben Lowe"_s),
                        recordTestEmployee(u"e3"_s, u"Cal Hunt"_s)};
        // s1 is marked as the default site, which is where a new client is expected to open.
        source.sites = {fakeSite(u"s1"_s, u"Ribble Court"_s, true), fakeSite(u"s2"_s, u"Wyre House"_s)};
    }
    void TearDown() override
    {
        // The dialog goes before the host it was built on. A Qt parent deletes its children, which
        // would leave this unique_ptr holding a dead pointer. The two word lists are shared by the
        // whole process, so they are put back for the next test.
        dialog.reset();
        host.reset();
        ChildEntityLabel::instance().reset();
        SectorVocabulary::instance().reset();
        PreferenceStore::install(nullptr);
    }

    // Runs prepare() to its end and shows the dialog without blocking, so the test can go on
    // working it. No client means a new record. A second call deletes the previous dialog, so a
    // pointer kept from an earlier call must not be used afterwards.
    ClientRecordDialog *open(std::optional<ServiceUserModel> client)
    {
        std::optional<ClientDialogInputs> in =
            testsupport::runTask(ClientRecordDialog::prepare(source, QPointer<QWidget>(host.get()), std::move(client)));
        // prepare() gives nothing when the shifts cannot be read. It has put its message in the
        // bar by then, and no dialog is made.
        if (!in)
            return nullptr;
        dialog.reset(new ClientRecordDialog(std::move(*in), source, host.get(), host.get()));
        dialog->open();
        return dialog.get();
    }
    // Looks at the host's bar. A store failure is reported on the dialog itself, which is still
    // open, and has to be read from there.
    QString bar() const
    {
        const SnackBar *b = SnackBar::current(host.get());
        return b ? b->text() : QString();
    }
    // Waits for the whole save, so the checks after it need no waiting of their own.
    void save() { testsupport::runTask(dialog->save()); }

    // Declared before the dialog, which is built on a reference to it, so it is also destroyed
    // after the dialog.
    FakeClientsSource source;
    std::unique_ptr<QWidget> host;
    std::unique_ptr<ClientRecordDialog> dialog;
};

TEST_F(ClientRecordDialogTest, ShiftsThatCannotBeReadOpenNoDialog)
{
    source.patternsFailure = u"offline"_s;
    EXPECT_EQ(open(std::nullopt), nullptr);
    // The source's own text, "offline", does not reach the user; the general sentence takes its
    // place.
    EXPECT_EQ(bar(), u"Failed to load shifts: Something went wrong. Please try again."_s);
}

TEST_F(ClientRecordDialogTest, OpensWithTheStoredValuesInTheOrganisationsWords)
{
    // The organisation's words are set before the dialog opens, because its title, button and
    // notes are worded from them.
    ChildEntityLabel::instance().plural().setValue(u"Residents"_s);
    ChildEntityLabel::instance().singular().setValue(u"Resident"_s);
    SectorVocabulary::instance().adoptFromBroker(std::nullopt, u"care"_s, u"Care Workers"_s, u"Care Worker"_s);
    source.resolved = {u"c1"_s};
    // Branches are keyed by the server's id for the client, srv-c1, and not by the store's id c1.
    // The dialog has to translate before it can find s2.
    source.branches = {{u"srv-c1"_s, u"s2"_s}};
    ClientRecordDialog *d = open(recordTestClient());
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->windowTitle(), u"Edit Resident"_s);
    EXPECT_EQ(d->saveButton()->text(), u"Update Resident"_s);
    EXPECT_EQ(d->latitudeField()->edit()->text(), u"52.636900"_s);
    EXPECT_EQ(d->longitudeField()->edit()->text(), u"-1.139800"_s);
    EXPECT_EQ(d->radiusField()->edit()->text(), u"150"_s);
    EXPECT_EQ(d->addressBox()->text(), u"4 Mill Row, Preston"_s);
    EXPECT_EQ(
        d->fallbackNote()->text(),
        u"If left blank, the address and coordinates of the site this resident belongs to will be used for geofencing. "
        "For a resident visited in their own home that means check-ins by their care workers are measured from the "
        "site address, not theirs \u2014 care workers at the right door can be recorded as outside the check-in area."_s);
    EXPECT_EQ(d->chosenBranch(), u"s2"_s);
    EXPECT_EQ(d->siteBox()->currentText(), u"Wyre House"_s);
    EXPECT_TRUE(d->patternTick(u"am"_s)->isChecked());
    // Ticks come from the stored requirements. The record asks for two people on "am" and has no
    // entry for "pm".
    EXPECT_FALSE(d->patternTick(u"pm"_s)->isChecked());
    EXPECT_EQ(d->patternCount(u"am"_s)->edit()->text(), u"2"_s);
    EXPECT_EQ(d->patternTick(u"pm"_s)->text(), u"Late (14:00-20:00)"_s);
    // Key worker candidates: the client's group members in the staff list's order.
    QStringList items;
    for (int i = 0; i < d->keyWorkerBox()->count(); ++i)
        items << d->keyWorkerBox()->itemText(i);
    // Cal Hunt is on the staff list but not assigned to this client, so he is not offered.
    EXPECT_EQ(items, (QStringList{u"None"_s, u"Amy Shaw"_s, u"Ben Lowe"_s}));
    EXPECT_EQ(d->keyWorkerBox()->currentText(), u"Amy Shaw"_s);
    EXPECT_EQ(d->keyWorkerCaption()->text(),
              u"This resident's designated primary care worker, for continuity of care."_s);
}

TEST_F(ClientRecordDialogTest, SiteFieldForNoneOneManyAndUnreadableSites)
{
    struct Case
    {
        const char *what;
        QList<SiteModel> sites;
        QString failure;
        bool dropDown;
        QString caption;
        bool unreadable;
    };
    // The "two" case copies source.sites here, before the loop starts overwriting it. An empty
    // list and a failed read are separate cases, since both leave the dialog without sites but
    // just the failure explains itself.
    const std::vector<Case> cases = {
        {"none", {}, {}, false, {}, false},
        {"one", {fakeSite(u"s1"_s, u"Ribble Court"_s, true)}, {}, false, u"Site: Ribble Court"_s, false},
        {"two", source.sites, {}, true, {}, false},
        {"unreadable", {}, u"down"_s, false, {}, true},
    };
    for (const Case &c : cases) {
        source.sites = c.sites;
        source.sitesFailure = c.failure;
        ClientRecordDialog *d = open(std::nullopt);
        ASSERT_NE(d, nullptr) << c.what;
        // The accessors return null for a part that was not built, so the comparisons check which
        // of the three forms is present.
        EXPECT_EQ(d->siteBox() != nullptr, c.dropDown) << c.what;
        EXPECT_EQ(d->siteCaption() ? d->siteCaption()->text() : QString(), c.caption) << c.what;
        EXPECT_EQ(d->sitesUnreadableText() != nullptr, c.unreadable) << c.what;
        if (c.unreadable) {
            EXPECT_EQ(d->sitesUnreadableText()->text(),
                      u"Your branches could not be read, so the Site field is not shown. "
                      "Close and reopen this dialog to try again."_s);
        }
        // A new client opens at the default site with two or more.
        EXPECT_EQ(d->chosenBranch(), c.dropDown ? std::optional<QString>(u"s1"_s) : std::nullopt) << c.what;
    }
}

TEST_F(ClientRecordDialogTest, EscOnATypedRecordAsksBeforeItDropsWhatWasTyped)
{
    // The question opens after the key or close event has been handled, so it is looked for over
    // up to a second. It must be visible too, since a dialog that has been answered may still
    // exist as a hidden child.
    const auto question = [&]() -> QDialog * {
        QDialog *found = nullptr;
        testsupport::waitUntil(
            [&] {
                found = dialog ? dialog->findChild<QDialog *>(u"confirmDialog"_s) : nullptr;
                return found && found->isVisible();
            },
            1000);
        return found;
    };
    const auto esc = [&] { QTest::keyClick(dialog.get(), Qt::Key_Escape); };

    // Nothing typed: Esc closes at once.
    ClientRecordDialog *d = open(std::nullopt);
    ASSERT_NE(d, nullptr);
    esc();
    // Checked without waiting: an untouched record closes within the key press itself.
    EXPECT_FALSE(d->isVisible());

    d = open(std::nullopt);
    d->nameField()->edit()->setText(u"Iris Moss"_s);
    esc();
    QDialog *ask = question();
    ASSERT_NE(ask, nullptr) << "typed work is not dropped without a word";
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(ask->findChild<QLabel *>(u"confirmDialogTitle"_s)->text(), u"Discard unsaved changes?"_s);
    EXPECT_EQ(ask->findChild<QPushButton *>(u"confirmDialogCancel"_s)->text(), u"Keep editing"_s);
    EXPECT_EQ(ask->findChild<QPushButton *>(u"confirmDialogConfirm"_s)->text(), u"Discard changes"_s);
    QTest::mouseClick(ask->findChild<QPushButton *>(u"confirmDialogCancel"_s), Qt::LeftButton);
    // Time for the answer to be acted on, so that a dialog closing by mistake would be noticed.
    QTest::qWait(20);
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(d->nameField()->edit()->text(), u"Iris Moss"_s);

    d->close(); // the window's own close button asks too
    ask = question();
    ASSERT_NE(ask, nullptr);
    // close() is held back until the question is answered, so the dialog is still on screen at
    // this point.
    EXPECT_TRUE(d->isVisible());
    QTest::mouseClick(ask->findChild<QPushButton *>(u"confirmDialogConfirm"_s), Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !d->isVisible(); }, 1000));
    EXPECT_EQ(d->result(), QDialog::Rejected);
    EXPECT_TRUE(source.added.isEmpty());
}

TEST_F(ClientRecordDialogTest, ChecksBlockTheSaveAndNothingIsWritten)
{
    ServiceUserModel::Fields f = recordTestClient().fields();
    f.group = u"Nights"_s;
    f.keyWorkerStaffId = u"e3"_s; // no longer in the group
    ClientRecordDialog *d = open(ServiceUserModel(f));
    // A stored group that is no longer offered leaves the box without a choice and is named in the
    // caption. Picking another group silently would change the record on the next save. The key
    // worker outside the group is treated the same way.
    EXPECT_EQ(d->groupBox()->currentIndex(), -1);
    EXPECT_EQ(d->groupCaption()->text(), u"Stored as \"Nights\", which is not one of the groups below. Choose one."_s);
    EXPECT_EQ(d->keyWorkerBox()->currentIndex(), -1);
    // This client is not resolved yet, so opening the dialog may itself ask the server. The save
    // is measured against this count and not against zero.
    const qsizetype resolvesOnOpening = source.resolves.size();
    d->nameField()->edit()->setText(u""_s);
    d->latitudeField()->edit()->setText(u"91"_s);
    // Latitude and longitude go together. One alone is an error, while both blank is allowed and
    // removes the geofence.
    d->longitudeField()->edit()->setText(u""_s);
    d->radiusField()->edit()->setText(u"12.5"_s);
    d->patternTick(u"pm"_s)->setChecked(true);
    // A ticked shift needs at least one person, so 0 is refused.
    d->patternCount(u"pm"_s)->edit()->setText(u"0"_s);
    save();
    EXPECT_EQ(d->nameField()->errorText(), u"Required"_s);
    EXPECT_EQ(d->latitudeField()->errorText(), u"Must be -90 to 90"_s);
    EXPECT_EQ(d->longitudeField()->errorText(), u"Enter a longitude too, or clear both to remove the geofence"_s);
    EXPECT_EQ(d->radiusField()->errorText(), u"Must be a positive whole number"_s);
    EXPECT_EQ(d->patternCount(u"pm"_s)->errorText(), u"Invalid"_s);
    EXPECT_EQ(d->groupField()->errorText(), u"Choose a group"_s);
    EXPECT_TRUE(source.fieldUpdates.isEmpty());
    EXPECT_EQ(source.resolves.size(), resolvesOnOpening);
    // White space alone counts as a name.
    d->nameField()->edit()->setText(u" "_s);
    save();
    // The checks run again on each save and clear the message of a field that now passes. The
    // other fields are still wrong, so this save is blocked as well.
    EXPECT_EQ(d->nameField()->errorText(), u""_s);
}

TEST_F(ClientRecordDialogTest, AnEditWritesOnlyTheDialogsKeysMirrorsThePositionAndMovesTheSite)
{
    source.resolved = {u"c1"_s};
    source.branches = {{u"srv-c1"_s, u"s1"_s}};
    ClientRecordDialog *d = open(recordTestClient());
    d->latitudeField()->edit()->setText(u""_s);
    d->longitudeField()->edit()->setText(u""_s);
    d->siteBox()->setCurrentIndex(1);
    // setCurrentIndex() does not emit activated(), which Qt keeps for a choice made by the user.
    // The test emits it by hand so that the dialog takes the new site as chosen.
    Q_EMIT d->siteBox()->activated(1);
    save();
    ASSERT_EQ(source.fieldUpdates.size(), 1);
    const auto &[id, fields] = source.fieldUpdates[0];
    EXPECT_EQ(id, u"c1"_s);
    QStringList keys = fields.keys();
    keys.sort();
    // Both patterns get a staff_required key, including the unticked "pm". Keys the dialog does
    // not show, such as the team leader, are left out, so the write does not touch them.
    EXPECT_EQ(keys, (QStringList{u"address"_s, u"geofence_radius_meters"_s, u"group"_s, u"initials"_s,
                                 u"key_worker_staff_id"_s, u"latitude"_s, u"longitude"_s, u"name"_s,
                                 u"shift_staffing_requirements"_s, u"staff_required_am"_s, u"staff_required_pm"_s}));
    // The cleared position is written as an explicit null. Leaving the key out of a keyed write
    // would keep the old value in the store.
    EXPECT_EQ(fields.value(u"latitude"_s).kind(), DocValue::Kind::Null);
    ASSERT_EQ(source.resolves.size(), 1); // c1 was resolved already: only the mirror
    EXPECT_EQ(source.resolves.last().second, QSet<QString>{u"c1"_s});
    // The mirror carries the position as just edited, not the one the dialog opened with.
    EXPECT_FALSE(source.resolves.last().first.at(0).latitude().has_value());
    ASSERT_EQ(source.moves.size(), 1);
    // The move goes out under the server's id, not the store's.
    EXPECT_EQ(source.moves[0], (std::pair<QString, QString>{u"srv-c1"_s, u"s2"_s}));
    EXPECT_EQ(bar(), u"Rose Lane updated successfully"_s);
    EXPECT_EQ(SnackBar::current(host.get())->kind(), SnackBar::Kind::success);
}

TEST_F(ClientRecordDialogTest, ANewClientLeftAtTheDefaultSiteSendsNoMoveAndIsMirroredUnderItsNewId)
{
    ClientRecordDialog *d = open(std::nullopt);
    EXPECT_EQ(d->windowTitle(), u"New Client"_s);
    d->nameField()->edit()->setText(u"Ada Brook"_s);
    d->patternTick(u"pm"_s)->setChecked(true);
    // The spaces around the number are trimmed, and 2 is what gets stored.
    d->patternCount(u"pm"_s)->edit()->setText(u" 2 "_s);
    save();
    ASSERT_EQ(source.added.size(), 1);
    // The client goes to the store without an id. The store answers with new-1, and the mirror
    // below has to use that one, or the server would know the client under an empty id.
    EXPECT_EQ(source.added[0].id(), u""_s);
    EXPECT_EQ(source.added[0].group(), u"General"_s);
    EXPECT_EQ(source.added[0].shiftStaffingRequirements(), (QMap<QString, int>{{u"pm"_s, 2}}));
    ASSERT_EQ(source.resolves.size(), 1);
    EXPECT_EQ(source.resolves[0].first.at(0).id(), u"new-1"_s);
    // The site was left at the default, so there is no change to send.
    EXPECT_TRUE(source.moves.isEmpty());
    EXPECT_EQ(bar(), u"Ada Brook added successfully"_s);
}

TEST_F(ClientRecordDialogTest, TheFourBarsAfterTheStoreWrite)
{
    struct Case
    {
        const char *what;
        QString resolveFailure;
        QList<ClientResolveWarning> warnings;
        QString moveFailure;
        bool move;
        bool clearPosition;
        QString bar;
    };
    // The first two cases differ by the move alone. Without a move or a position, the sync can be
    // left to the automatic retry; a chosen site is sent by this save alone, so the user is told
    // to save again. The warnings case joins the server's messages with a space, and the last one
    // names the site and hides the raw "409".
    const std::vector<Case> cases = {
        {"mirror failed, nothing only it sends",
         u"down"_s,
         {},
         {},
         false,
         true,
         u"Rose Lane updated, but couldn't be synced to Ostrail yet \u2014 it will retry automatically."_s},
        {"mirror failed with a move",
         u"down"_s,
         {},
         {},
         true,
         true,
         u"Rose Lane updated, but couldn't be synced to Ostrail yet. Re-save to retry."_s},
        {"warnings",
         {},
         {ClientResolveWarning{u"srv-c1"_s, {u"latitude must be between -90 and 90."_s, u"radius dropped."_s}}},
         {},
         false,
         false,
         u"Rose Lane updated, but Ostrail ignored part of it: latitude must be between -90 and 90. radius dropped."_s},
        {"move refused",
         {},
         {},
         u"409"_s,
         true,
         false,
         u"Rose Lane updated, but couldn't be moved to Wyre House \u2014 it is still at its previous site. Try again from Edit Client."_s},
    };
    for (const Case &c : cases) {
        source.resolved = {u"c1"_s};
        source.branches = {{u"srv-c1"_s, u"s1"_s}};
        // Cleared before the dialog opens, since the previous case may have left a failure behind.
        // The new failure is set after opening, so it strikes the save and not the preparation.
        source.resolveFailure.clear();
        ServiceUserModel::Fields f = recordTestClient().fields();
        if (c.clearPosition) {
            f.latitude.reset();
            f.longitude.reset();
            f.geofenceRadiusMeters.reset();
        }
        ClientRecordDialog *d = open(ServiceUserModel(f));
        ASSERT_NE(d, nullptr) << c.what;
        ASSERT_NE(d->siteBox(), nullptr) << c.what;
        source.resolveFailure = c.resolveFailure;
        source.warnings = c.warnings;
        source.moveFailure = c.moveFailure;
        if (c.move) {
            d->siteBox()->setCurrentIndex(1);
            Q_EMIT d->siteBox()->activated(1);
        }
        save();
        EXPECT_EQ(bar(), c.bar) << c.what;
        EXPECT_EQ(SnackBar::current(host.get())->kind(), SnackBar::Kind::warning) << c.what;
        if (!c.resolveFailure.isEmpty()) {
            // Recorded moves are not cleared between cases. This check relies on the failed
            // mirrors being listed before the case that tries a move.
            EXPECT_TRUE(source.moves.isEmpty()) << c.what; // not mirrored: the move is not tried
        }
    }
}

TEST_F(ClientRecordDialogTest, AStoreFailureKeepsTheDialogOpenAndASecondPressWhileSavingIsIgnored)
{
    source.addFailure = u"Failed to add service user: offline"_s;
    ClientRecordDialog *d = open(std::nullopt);
    d->nameField()->edit()->setText(u"Ada Brook"_s);
    save();
    EXPECT_TRUE(d->isVisible());
    EXPECT_TRUE(d->saveButton()->isEnabled());
    // The bar is on the dialog, because the dialog stays open for another try.
    EXPECT_EQ(SnackBar::current(d)->text(), u"Error: Something went wrong. Please try again."_s);
    // The store write comes first, so when it fails the server is not asked.
    EXPECT_TRUE(source.resolves.isEmpty());

    source.addFailure.clear();
    source.patternsDelayMs = 0;
    // The task runs up to its first wait as soon as it is called, which is why the button is
    // already disabled on the next line. It is kept so that it can be finished after the second
    // press.
    QCoro::Task<void> first = d->save();
    EXPECT_FALSE(d->saveButton()->isEnabled());
    testsupport::runTask(d->save()); // ignored
    testsupport::runTask(std::move(first));
    // The failed attempt and the ignored press added nothing, which leaves the one client from
    // this save.
    EXPECT_EQ(source.added.size(), 1);
}

} // namespace TAVRIN_UNIT
} // namespace
