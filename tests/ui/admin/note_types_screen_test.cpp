// The note types screen over a scripted server: the two lists with each type's origin, a switch sent
// with the key and the state only and followed by a fresh read of the organisation, a failed save that
// leaves the list as served, the add dialog's checks and what it sends, and the printed catalogue.
#include "app/services/reports/pdf_report_service.h"
#include "app/services/rota_api/rota_api_exceptions.h"
#include "app/ui/screens/admin/note_types_screen.h"
#include "app/ui/widgets/tile_row_delegate.h"
#include "tests/support/fake_org_directory.h"
#include "tests/support/fixed_clock.h"
#include "tests/support/screen_host_fixture.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

// Runs the note types screen against an in-memory source and compares what the screen shows with
// the calls it made. The fixture puts one scripted source into the shared holder before a screen
// is built and keeps a bare pointer to it, so a test can change the served types or set a failure
// between steps. The source logs each call as a short string in order, which is how the tests
// prove sequences such as save, load, organisation. It never applies a save to its own list, so a
// reload serves the same types until the test edits them.
class ScriptedNoteTypes final : public NoteTypesSource
{
public:
    QList<NoteTypeOption> types;
    // Each of these stays in force until the test sets it back to null, so a failure repeats on
    // every later call of its kind.
    std::exception_ptr failLoad, failSave, failPrint;
    std::shared_ptr<QTimer> hold; ///< when set, a load waits for it
    QStringList calls;
    // Filled only by a print that succeeds; a failing one adds "print" to the calls but leaves the
    // previous request here.
    std::optional<PdfReportRequest> printed;
    QString printedName;
    QList<NoteTypeField> sentFields;
    std::optional<QString> sentDescription;

    QCoro::Task<QList<NoteTypeOption>> noteTypes() override
    {
        // Logged before the wait, so a load that is still held already counts as a call.
        calls << u"load"_s;
        if (hold) {
            // The coroutine keeps its own share of the timer, so a test may reset `hold` without
            // destroying the timer that a suspended load is waiting on.
            std::shared_ptr<QTimer> gate = hold;
            co_await qCoro(gate.get(), &QTimer::timeout);
        }
        // Checked after the wait, so a test can let a load start, choose its failure while it is
        // held, and then release it. The types are read equally late.
        if (failLoad)
            std::rethrow_exception(failLoad);
        co_return QList<NoteTypeOption>(types);
    }
    QCoro::Task<void> saveNoteType(QString key, std::optional<QString> label, std::optional<QString> description,
                                   QList<NoteTypeField> fields, bool isActive) override
    {
        // The label part appears only when a label was passed: a switch logs "save wound_check off
        // fields 0", a create logs "save night_walk on label Night walk fields 2".
        calls << u"save "_s + key + (isActive ? u" on"_s : u" off"_s) + (label ? u" label "_s + *label : QString())
                     + u" fields "_s + QString::number(fields.size());
        // Kept before the failure is thrown, so a refused save can still be inspected.
        sentFields = fields;
        sentDescription = description;
        if (failSave)
            std::rethrow_exception(failSave);
        co_return;
    }
    QCoro::Task<void> refreshOrganisation() override
    {
        calls << u"organisation"_s;
        co_return;
    }
    QCoro::Task<void> printReport(PdfReportRequest request, QString fileName) override
    {
        calls << u"print"_s;
        if (failPrint)
            std::rethrow_exception(failPrint);
        printed = request;
        printedName = fileName;
        co_return;
    }
};

// The description and basis stay as a new option has them; tests that need them set them
// afterwards.
NoteTypeOption noteType(const QString &key, const QString &label, bool builtin, bool offered, bool optedIn = false)
{
    NoteTypeOption t;
    t.key = key;
    t.label = label;
    t.isBuiltin = builtin;
    t.isOfferedToThisSector = offered;
    t.isOptedIn = optedIn;
    return t;
}

class NoteTypesScreenTest : public testsupport::ScreenHostFixture
{
protected:
    // Fixes the app's date for the whole test, which the printed file's name depends on.
    const ScopedAppClock clock{testsupport::fixedNow()};
    testsupport::FakeOrgDirectory::Installed directory;
    // Owned by the holder, not by the fixture; it dangles once TearDown empties the holder.
    ScriptedNoteTypes *source = nullptr;

    void SetUp() override
    {
        ScreenHostFixture::SetUp();
        auto made = std::make_unique<ScriptedNoteTypes>();
        // The pointer has to be taken before the move, which leaves `made` empty.
        source = made.get();
        NoteTypesSource::holder().install(std::move(made));
        NoteTypeOption wound = noteType(u"wound_check"_s, u"Wound check"_s, false, true);
        wound.description = u"Dressings and healing"_s;
        wound.basis = u"NICE guideline"_s;
        NoteTypeOption abc = noteType(u"abc"_s, u"ABC Chart"_s, true, false);
        abc.description = u"Behaviour records"_s;
        // The order matters, because the tests address rows by number. Offered: incident 0,
        // cleaning_inspection 1, wound_check 2. Not offered: abc 0, body_map 1.
        source->types = {noteType(u"incident"_s, u"Incident"_s, true, true),
                         noteType(u"cleaning_inspection"_s, u"Cleaning Inspection"_s, true, true, true), wound, abc,
                         noteType(u"body_map"_s, u"Body Map"_s, true, false)};
    }
    void TearDown() override
    {
        // The base goes first, so the source is still installed while the screen's host is torn
        // down.
        ScreenHostFixture::TearDown();
        NoteTypesSource::holder().reset();
    }
    NoteTypesScreen *open()
    {
        auto *screen = show(new NoteTypesScreen(host.get()));
        // Ends on an answer of either kind, so a failing load does not run into the timeout.
        // EXPECT is used because ASSERT cannot return from a function that has a result.
        EXPECT_TRUE(testsupport::waitUntil([&] { return screen->types() || !screen->errorText().isEmpty(); }));
        return screen;
    }
    static QStringList column(QListView *view, int role)
    {
        QStringList out;
        for (int row = 0; row < view->model()->rowCount(); ++row)
            out << view->model()->index(row, 0).data(role).toString();
        return out;
    }
    // Emits the delegate's own signal instead of clicking at a position, so the tests do not
    // depend on where the switch is painted. The row counts within the given list, not within all
    // types.
    static void flip(QListView *view, int row)
    {
        auto *tiles = qobject_cast<TileRowDelegate *>(view->itemDelegate());
        Q_EMIT tiles->switchClicked(view->model()->index(row, 0));
    }
    // A timeout here ends only this helper; the calling test carries on to its own checks.
    void waitIdle(NoteTypesScreen *screen) const
    {
        ASSERT_TRUE(testsupport::waitUntil([&] { return !screen->isBusy(); }));
        settle();
    }
    QDialog *openAddDialog(NoteTypesScreen *screen) const
    {
        screen->addAction()->trigger();
        return dialogNamed(u"addNoteTypeDialog"_s);
    }
    template<typename W>
    static W *in(QDialog *dialog, const QString &name)
    {
        return dialog->findChild<W *>(name);
    }
};

TEST_F(NoteTypesScreenTest, TheTwoListsShowEachTypesOriginAndWhyItIsOffOrOn)
{
    NoteTypesScreen *screen = open();
    // A built-in type reads "Built-in" unless the organisation opted in to it, which makes it
    // "Added by you"; a type that is not built in reads "Your own type".
    EXPECT_EQ(column(screen->offeredList(), Qt::DisplayRole),
              (QStringList{u"Incident · Built-in"_s, u"Cleaning Inspection · Added by you"_s,
                           u"Wound check · Your own type"_s}));
    EXPECT_EQ(column(screen->offeredList(), TileRoles::subtitle),
              (QStringList{QString(), QString(), u"Dressings and healing\nBasis: NICE guideline"_s}));
    EXPECT_EQ(column(screen->notOfferedList(), Qt::DisplayRole),
              (QStringList{u"ABC Chart · Built-in"_s, u"Body Map · Built-in"_s}));
    // The reason follows the description on a new line, or stands alone when there is no
    // description, as for Body Map.
    EXPECT_EQ(column(screen->notOfferedList(), TileRoles::subtitle),
              (QStringList{u"Behaviour records\nNot suggested for your sector, or switched off."_s,
                           u"Not suggested for your sector, or switched off."_s}));
    EXPECT_EQ(screen->offeredList()->model()->index(0, 0).data(TileRoles::switchOn), QVariant(true));
    EXPECT_EQ(screen->notOfferedList()->model()->index(0, 0).data(TileRoles::switchOn), QVariant(false));
    EXPECT_TRUE(screen->findChild<QLabel *>(u"noteTypesOfferedHeading"_s)->isVisible());
    EXPECT_TRUE(screen->findChild<QLabel *>(u"noteTypesNotOfferedHeading"_s)->isVisible());
    EXPECT_EQ(screen->findChild<QLabel *>(u"noteTypesNotOfferedHeading"_s)->text(), u"Not currently offered"_s);

    // With every type offered the second heading goes.
    for (NoteTypeOption &t : source->types)
        t.isOfferedToThisSector = true;
    screen->reload();
    // Waits for the row count, since `types()` already has a value from the first load and would
    // end the wait at once.
    ASSERT_TRUE(testsupport::waitUntil([&] { return screen->notOfferedList()->model()->rowCount() == 0; }));
    EXPECT_FALSE(screen->findChild<QLabel *>(u"noteTypesNotOfferedHeading"_s)->isVisible());
    EXPECT_TRUE(NoteTypesScreen::printSubtitle(source->types).startsWith(u"5 of 5 offered to the team · "_s));
}

TEST_F(NoteTypesScreenTest, ASwitchSendsTheStateOnlyThenReadsTheListAndTheOrganisationAgain)
{
    NoteTypesScreen *screen = open();
    // Drops the opening load, so the log starts with the switch.
    source->calls.clear();
    flip(screen->offeredList(), 2); // wound_check off
    waitIdle(screen);
    EXPECT_EQ(source->calls, (QStringList{u"save wound_check off fields 0"_s, u"load"_s, u"organisation"_s}));
    // No value at all means the switch left the description out, unlike the add dialog, which
    // sends an empty one.
    EXPECT_FALSE(source->sentDescription.has_value());
    flip(screen->notOfferedList(), 1); // body_map on
    waitIdle(screen);
    // The log was not cleared after the first switch, whose three calls hold indices 0 to 2.
    EXPECT_EQ(source->calls.at(3), u"save body_map on fields 0"_s);

    // A refused switch leaves the list as served and reads nothing again.
    struct Case
    {
        std::exception_ptr failure;
        QString bar;
    };
    // The server's own message reaches the bar only through a RotaApiException; other exceptions
    // get a fixed sentence without their text.
    const Case cases[] = {
        {std::make_exception_ptr(RotaApiException(403, u"Admins only."_s)), u"Could not save: Admins only."_s},
        {std::make_exception_ptr(std::runtime_error("socket closed")), u"Could not save that change."_s},
    };
    for (const Case &c : cases) {
        clearBar();
        source->calls.clear();
        source->failSave = c.failure;
        flip(screen->offeredList(), 0);
        waitIdle(screen);
        // The list is not reloaded after a refusal, so incident is still on and the second case
        // sends "off" again.
        EXPECT_EQ(source->calls, QStringList{u"save incident off fields 0"_s});
        EXPECT_EQ(bar(), c.bar);
        EXPECT_EQ(screen->offeredList()->model()->rowCount(), 3);
    }
}

TEST_F(NoteTypesScreenTest, TheAddDialogChecksKeyAndNameAndSendsTheFilledFieldRowsInOrder)
{
    NoteTypesScreen *screen = open();
    source->calls.clear();
    QDialog *dialog = openAddDialog(screen);
    ASSERT_NE(dialog, nullptr);
    auto *message = in<QLabel>(dialog, u"noteTypeDialogMessage"_s);
    auto *save = in<QPushButton>(dialog, u"saveNoteTypeButton"_s);
    // Spaces alone count as no key.
    QTest::keyClicks(in<QLineEdit>(dialog, u"noteTypeKeyField"_s), u"   "_s);
    QTest::mouseClick(save, Qt::LeftButton);
    EXPECT_EQ(message->text(), u"A note type needs a key."_s);
    // Typing adds to the three spaces already there; the message below shows the key trimmed on
    // both sides.
    QTest::keyClicks(in<QLineEdit>(dialog, u"noteTypeKeyField"_s), u"night_walk "_s);
    QTest::keyClicks(in<QLineEdit>(dialog, u"noteTypeLabelField"_s), u"  "_s);
    QTest::mouseClick(save, Qt::LeftButton);
    EXPECT_EQ(message->text(), u"'night_walk' is not a built-in note type, so it needs a label."_s);
    EXPECT_TRUE(dialog->isVisible());

    auto *addField = in<QPushButton>(dialog, u"addNoteTypeFieldButton"_s);
    for (int n = 0; n < 3; ++n)
        QTest::mouseClick(addField, Qt::LeftButton);
    // Three presses show rows 0 to 2, so row 3 must exist but still be hidden.
    EXPECT_FALSE(in<QLineEdit>(dialog, u"noteTypeFieldKey-3"_s)->isVisibleTo(dialog));
    QTest::keyClicks(in<QLineEdit>(dialog, u"noteTypeLabelField"_s), u"Night walk"_s);
    QTest::keyClicks(in<QLineEdit>(dialog, u"noteTypeFieldKey-0"_s), u" route "_s);
    QTest::keyClicks(in<QLineEdit>(dialog, u"noteTypeFieldLabel-0"_s), u"Route taken"_s);
    in<QComboBox>(dialog, u"noteTypeFieldKind-0"_s)->setCurrentIndex(1);
    // This row gets a key but no label, so it is left out: three rows are shown and two are sent,
    // in row order.
    QTest::keyClicks(in<QLineEdit>(dialog, u"noteTypeFieldKey-1"_s), u"half_done"_s);
    QTest::keyClicks(in<QLineEdit>(dialog, u"noteTypeFieldKey-2"_s), u"doors_locked"_s);
    QTest::keyClicks(in<QLineEdit>(dialog, u"noteTypeFieldLabel-2"_s), u"Doors locked"_s);
    // The kind is chosen by position in the combo box: index 1 is sent as long_text and index 5 as
    // boolean, so reordering the kinds breaks this test.
    in<QComboBox>(dialog, u"noteTypeFieldKind-2"_s)->setCurrentIndex(5);
    QTest::mouseClick(in<QCheckBox>(dialog, u"noteTypeFieldRequired-2"_s), Qt::LeftButton);
    QTest::mouseClick(save, Qt::LeftButton);
    waitIdle(screen);
    EXPECT_EQ(source->calls.value(0), u"save night_walk on label Night walk fields 2"_s);
    EXPECT_EQ(source->sentFields, (QList<NoteTypeField>{{u"route"_s, u"Route taken"_s, u"long_text"_s, false},
                                                        {u"doors_locked"_s, u"Doors locked"_s, u"boolean"_s, true}}));
    // An optional without a value would not equal an empty string, so this also proves that a
    // description was passed.
    EXPECT_EQ(source->sentDescription, QString()); // an empty description is still sent
    EXPECT_EQ(source->calls.mid(1), (QStringList{u"load"_s, u"organisation"_s}));

    // Twelve rows are the most; a refused create is worded from the server's answer.
    dialog = openAddDialog(screen);
    ASSERT_NE(dialog, nullptr);
    addField = in<QPushButton>(dialog, u"addNoteTypeFieldButton"_s);
    // One press more than the twelve rows, whose indices run from 0 to 11.
    for (int n = 0; n < 13; ++n)
        QTest::mouseClick(addField, Qt::LeftButton);
    EXPECT_EQ(addField->text(), u"That is as many fields as one type can ask for"_s);
    EXPECT_FALSE(addField->isEnabled());
    EXPECT_TRUE(in<QLineEdit>(dialog, u"noteTypeFieldKey-11"_s)->isVisibleTo(dialog));
    source->failSave = std::make_exception_ptr(RotaApiException(409, u"A note type with this key already exists."_s));
    QTest::keyClicks(in<QLineEdit>(dialog, u"noteTypeKeyField"_s), u"incident"_s);
    QTest::keyClicks(in<QLineEdit>(dialog, u"noteTypeLabelField"_s), u"Mine"_s);
    QTest::mouseClick(in<QPushButton>(dialog, u"saveNoteTypeButton"_s), Qt::LeftButton);
    waitIdle(screen);
    EXPECT_EQ(bar(), u"Could not add that note type: A note type with this key already exists."_s);

    // Nothing typed is lost: the next dialog opens with it.
    dialog = openAddDialog(screen);
    ASSERT_NE(dialog, nullptr);
    // The draft survives a refused save, so the user can change the key and try again.
    EXPECT_EQ(in<QLineEdit>(dialog, u"noteTypeKeyField"_s)->text(), u"incident"_s);
    EXPECT_EQ(in<QLineEdit>(dialog, u"noteTypeLabelField"_s)->text(), u"Mine"_s);
}

TEST_F(NoteTypesScreenTest, ThePrintedCatalogueAndBothRefusalsToPrint)
{
    // Before the first answer, and after a failed load.
    source->hold = std::make_shared<QTimer>();
    source->hold->setSingleShot(true);
    // `open()` cannot be used here: it waits for an answer that the held load does not give.
    auto *screen = show(new NoteTypesScreen(host.get()));
    settle();
    EXPECT_FALSE(screen->addAction()->isEnabled());
    // Printing stays enabled while there is nothing to print, so that the user is told why.
    EXPECT_TRUE(screen->printAction()->isEnabled());
    screen->printAction()->trigger();
    EXPECT_EQ(bar(), u"Still loading the note types."_s);
    // Has to be set before the timer starts, because the load looks at it as soon as the wait
    // ends.
    source->failLoad = std::make_exception_ptr(RotaApiException(503, u"The server is restarting."_s));
    source->hold->start(0);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !screen->errorText().isEmpty(); }));
    EXPECT_EQ(screen->errorText(), u"The server is restarting."_s);
    clearBar();
    screen->printAction()->trigger();
    EXPECT_EQ(bar(), u"The note types could not be read, so there is nothing to print. Try again first."_s);
    // Without this the reload would wait for a timeout that does not come again, as the timer is
    // single-shot.
    source->hold.reset();
    source->failLoad = std::make_exception_ptr(std::runtime_error("socket closed"));
    screen->reload();
    settle();
    EXPECT_EQ(screen->errorText(), u"Could not load note types."_s);

    // "Try again" loads again; the catalogue prints with its counts.
    source->failLoad = nullptr;
    auto *retry = screen->findChild<QPushButton *>(u"errorRetryButton"_s);
    ASSERT_NE(retry, nullptr);
    EXPECT_EQ(retry->text(), u"Try again"_s);
    QTest::mouseClick(retry, Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([&] { return screen->types().has_value(); }));
    // Three more types make eight, and two of them are offered: 3 + 2 gives the "5 of 8" in the
    // subtitle.
    source->types.append(noteType(u"handover"_s, u"Handover"_s, true, true));
    source->types.append(noteType(u"shift_log"_s, u"Shift log"_s, false, true));
    source->types.append(noteType(u"periodic_entry"_s, u"Periodic Entry"_s, true, false));
    screen->reload();
    // The earlier five types already satisfy a plain check for a value, so the wait is for the new
    // size.
    ASSERT_TRUE(testsupport::waitUntil([&] { return screen->types() && screen->types()->size() == 8; }));
    screen->printAction()->trigger();
    ASSERT_TRUE(testsupport::waitUntil([&] { return source->printed.has_value(); }));
    const PdfReportRequest &report = *source->printed;
    EXPECT_EQ(report.title, u"Note Types"_s);
    EXPECT_TRUE(report.subtitle.startsWith(u"5 of 8 offered to the team · A basis is stated only"_s));
    EXPECT_TRUE(report.subtitle.endsWith(u"so \"None stated\" means exactly that"_s));
    EXPECT_EQ(report.headers, (QStringList{u"Note type"_s, u"Where it came from"_s, u"Offered to the team"_s,
                                           u"What it is for"_s, u"Legal basis"_s}));
    EXPECT_TRUE(report.landscape);
    EXPECT_EQ(report.emptyMessage, u"No note types configured."_s);
    ASSERT_EQ(report.sections.size(), 1);
    // Offered and not offered types share one section, so all eight rows are in it.
    EXPECT_EQ(report.sections[0].rows.size(), 8);
    EXPECT_EQ(source->printedName, u"note-types-2026-07-01.pdf"_s);

    // The wait below ends on any bar text, so an old message has to go first.
    clearBar();
    source->failPrint = std::make_exception_ptr(std::runtime_error("no printer"));
    screen->printAction()->trigger();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !bar().isEmpty(); }));
    EXPECT_EQ(bar(), u"Could not print the note types. Please try again."_s); // "no printer" is the log's
}

} // namespace TAVRIN_UNIT
} // namespace
