// The shift patterns screen over a scripted source: the typed times and breaks, where a break is
// stored, the kept break while the break map could not be read, the shift type choices, a refused
// delete, printing, and the client staffing of one pattern.
#include "app/services/rota_api/rota_api_exceptions.h"
#include "app/ui/screens/staff_sites/client_assignments_dialog.h"
#include "app/ui/dialogs/shift_pattern_dialog.h"
#include "app/ui/screens/staff_sites/shift_settings_screen.h"
#include "app/ui/widgets/busy_action.h"
#include "app/ui/widgets/form_field.h"
#include "tests/support/qt_printers.h"
#include "tests/ui/staff_sites/fake_teams_source.h"
#include "tests/support/wait_until.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {
using namespace teamstest;

// Each test scripts the source first (patterns, error slots, the organisation), then opens the
// screen, drives it through its dialogs and reads back what the source recorded. Anything the
// first load has to see must be in place before open() is called.
class ShiftSettingsTest : public TeamsScreenTest
{
protected:
    // Waits only for loading to end, so a failed load returns here as well and the caller asks
    // loadFailed() itself. The wait is an EXPECT because a fatal ASSERT cannot be used in a
    // function that returns a value.
    ShiftSettingsScreen *open()
    {
        ShiftSettingsScreen *screen = show(new ShiftSettingsScreen(host.get(), &source));
        EXPECT_TRUE(testsupport::waitUntil([&] { return !screen->isLoading(); }));
        return screen;
    }

    /// Fills the open dialog and presses Save.
    static void fill(ShiftSettingsScreen *screen, const QString &name, const QString &start, const QString &end,
                     std::optional<QString> breakText = std::nullopt)
    {
        ShiftPatternDialog *dialog = screen->patternDialog();
        // A fatal failure here leaves only this helper, not the test that called it, so a test
        // that goes on to use the dialog checks the pointer again.
        ASSERT_NE(dialog, nullptr);
        dialog->findChild<QLineEdit *>(u"patternName"_s)->setText(name);
        dialog->findChild<QLineEdit *>(u"patternStart"_s)->setText(start);
        dialog->findChild<QLineEdit *>(u"patternEnd"_s)->setText(end);
        // No value and an empty string differ: without a value the break field is never touched,
        // while an empty string clears it by keyboard, as a user would.
        if (breakText) {
            auto *edit = dialog->findChild<QLineEdit *>(u"patternBreak"_s);
            // The break goes in as key events because QLineEdit emits textEdited for those and not
            // for setText. Selecting everything first makes the new digits replace the break on
            // show instead of joining it.
            edit->selectAll();
            QTest::keyClick(edit, Qt::Key_Delete);
            QTest::keyClicks(edit, *breakText);
        }
        QTest::mouseClick(dialog->findChild<QPushButton *>(u"patternSave"_s), Qt::LeftButton);
        // The save may still be under way after this, so a test that needs it finished waits for
        // patternDialog() to become null.
        settle();
    }
};

TEST_F(ShiftSettingsTest, TypedTimesAreSavedAsHoursAndMinutes)
{
    // A single hour digit, a dot as separator and blanks around the time are all accepted and
    // brought to one form: "8:00", "08.00" and " 08:00 " each reach the source as "08:00".
    const struct
    {
        QString typed;
        QString saved;
    } cases[] = {{u"8:00"_s, u"08:00"_s}, {u"08.00"_s, u"08:00"_s}, {u" 08:00 "_s, u"08:00"_s}};
    ShiftSettingsScreen *screen = open();
    for (const auto &c : cases) {
        // Emptied on each pass, so that a size of 1 below counts this save alone.
        source.created.clear();
        screen->openPatternDialog(std::nullopt);
        fill(screen, u"AM"_s, c.typed, u"07:00"_s); // an end before the start: overnight, accepted
        // The dialog goes away only after an accepted save, so a null pointer is the sign of
        // success; the typed text in the message tells which case got stuck.
        ASSERT_TRUE(testsupport::waitUntil([&] { return screen->patternDialog() == nullptr; }))
            << c.typed.toStdString();
        ASSERT_EQ(source.created.size(), 1) << c.typed.toStdString();
        EXPECT_EQ(source.created[0].startTime(), c.saved);
        EXPECT_EQ(source.created[0].endTime(), u"07:00"_s);
        // A new pattern is sent without an id, because the server hands one out.
        EXPECT_EQ(source.created[0].id(), QString());
        EXPECT_EQ(source.created[0].colorValue(), 0xFFE0F2F1);
        // Saving loads the list again. The next pass must not open its dialog while that load is
        // still running.
        ASSERT_TRUE(testsupport::waitUntil([&] { return !screen->isLoading(); }));
    }
}

// Each case is refused first and then corrected in the same dialog, which shows both that nothing
// was sent and that the refusal left the form usable.
TEST_F(ShiftSettingsTest, ARefusedEntryKeepsTheDialogAndWhatWasTypedWithTheErrorAtItsField)
{
    const QString time = u"Enter a 24-hour time as HH:mm, e.g. 08:00"_s;
    // One character over the limit of 100, so the message has to count 101.
    const QString longName(101, u'N');
    const struct
    {
        QString name, start, end;
        // An empty error means that field shows none. "24:00" lies past the last minute of the
        // day, "8:0" lacks a minute digit, "0800" has no separator and "8:60" has too many
        // minutes; the second case has two bad times, and both fields are marked at once.
        QString nameError, startError, endError;
    } cases[] = {
        {u"AM"_s, u"25:00"_s, u"14:00"_s, {}, time, {}},
        {u"AM"_s, u"24:00"_s, u"8:0"_s, {}, time, time},
        {u"AM"_s, u"0800"_s, u"14:00"_s, {}, time, {}},
        {u"AM"_s, u"08:00"_s, u"8:60"_s, {}, {}, time},
        {u"   "_s, u"08:00"_s, u"14:00"_s, u"Enter a name"_s, {}, {}},
        {longName, u"08:00"_s, u"14:00"_s, u"Use at most 100 characters (this name has 101)"_s, {}, {}},
    };
    ShiftSettingsScreen *screen = open();
    for (const auto &c : cases) {
        // The name is cut to ten characters, so the 101-character case does not flood the failure
        // output.
        const std::string label = QString(c.name.left(10) + u" "_s + c.start + u"-"_s + c.end).toStdString();
        source.created.clear();
        screen->openPatternDialog(std::nullopt);
        // The break is valid in every case, which lets the check below show that a good field
        // keeps its text when another one is refused.
        fill(screen, c.name, c.start, c.end, u"30"_s);
        ShiftPatternDialog *dialog = screen->patternDialog();
        ASSERT_NE(dialog, nullptr) << label;
        EXPECT_TRUE(dialog->isVisible()) << label;
        EXPECT_TRUE(source.created.isEmpty()) << label;
        // Compared with the raw input: the name of three blanks must come back as three blanks,
        // not trimmed.
        EXPECT_EQ(dialog->nameText(), c.name) << label;
        EXPECT_EQ(dialog->startText(), c.start) << label;
        EXPECT_EQ(dialog->endText(), c.end) << label;
        EXPECT_EQ(dialog->breakText(), u"30"_s) << label;
        EXPECT_EQ(dialog->findChild<FormField *>(u"patternNameField"_s)->errorText(), c.nameError) << label;
        EXPECT_EQ(dialog->findChild<FormField *>(u"patternStartField"_s)->errorText(), c.startError) << label;
        EXPECT_EQ(dialog->findChild<FormField *>(u"patternEndField"_s)->errorText(), c.endError) << label;
        // The message is looked up on the dialog, not on the screen behind it.
        const SnackBar *message = SnackBar::current(dialog);
        ASSERT_NE(message, nullptr) << label;
        EXPECT_EQ(message->text(), u"Please enter a name and valid HH:mm times (e.g. 08:00)"_s);
        EXPECT_EQ(message->kind(), SnackBar::Kind::error);

        // Mended in place, the same dialog saves and its errors are gone.
        fill(screen, u"Long day"_s, u"07:00"_s, u"19:00"_s);
        ASSERT_TRUE(testsupport::waitUntil([&] { return screen->patternDialog() == nullptr; })) << label;
        // The refused attempt recorded nothing, so this single entry comes from the corrected
        // save.
        ASSERT_EQ(source.created.size(), 1) << label;
        EXPECT_EQ(source.created[0].name(), u"Long day"_s);
        EXPECT_EQ(source.created[0].startTime(), u"07:00"_s);
        ASSERT_TRUE(testsupport::waitUntil([&] { return !screen->isLoading(); }));
    }
}

// The break is not part of the pattern: it lives in a map in the organisation document, keyed by
// pattern id. Saving a new pattern therefore takes two writes, the pattern first, since its id is
// needed for the break entry.
TEST_F(ShiftSettingsTest, BreaksAreCheckedAndOnlyTheSavedPatternsEntryIsWritten)
{
    const QString whole = u"Enter a whole number of minutes, or leave blank for no break."_s;
    // The limits are tried from both sides: 1440 is stored and 1441 refused. "-5" is a whole
    // number and so gets the range message, while "15.5" and "half" get the other one. Blank and
    // "0" both mean no break.
    const struct
    {
        QString typed;
        QString error;             ///< empty: saved
        std::optional<int> stored; ///< the entry written; none: the entry is deleted
    } cases[] = {
        {u""_s, {}, std::nullopt},
        {u"0"_s, {}, std::nullopt},
        {u"1440"_s, {}, 1440},
        {u"1441"_s,
         u"A shift break of 1441 minutes is not allowed \u2014 it must be between 0 and 1440 minutes (24 hours). "
         "Fix the break on the shift in Settings > Configure Shifts."_s,
         std::nullopt},
        {u"-5"_s,
         u"A shift break of -5 minutes is not allowed \u2014 it must be between 0 and 1440 minutes (24 hours). "
         "Fix the break on the shift in Settings > Configure Shifts."_s,
         std::nullopt},
        {u"15.5"_s, whole, std::nullopt},
        {u"half"_s, whole, std::nullopt},
    };
    // A second pattern is already there so that a write carrying more than the saved pattern's
    // entry would show up in the key check below.
    source.patterns = {pattern(u"PatAm01"_s, u"AM"_s, u"08:00"_s, u"14:00"_s)};
    ShiftSettingsScreen *screen = open();
    for (const auto &c : cases) {
        source.organizationWrites.clear();
        source.created.clear();
        screen->openPatternDialog(std::nullopt);
        fill(screen, u"Long"_s, u"08:00"_s, u"20:00"_s, c.typed);
        if (!c.error.isEmpty()) {
            ASSERT_NE(screen->patternDialog(), nullptr) << c.typed.toStdString();
            EXPECT_EQ(screen->patternDialog()->findChild<QLabel *>(u"patternBreakError"_s)->text(), c.error);
            EXPECT_EQ(screen->patternDialog()->findChild<QLineEdit *>(u"patternBreak"_s)->text(), c.typed);
            // A bad break stops the pattern too; it is not saved first and left without its break.
            EXPECT_TRUE(source.created.isEmpty());
            // The refused dialog stays open, so it is closed by hand before the next case opens
            // its own.
            screen->patternDialog()->close();
            settle();
            continue;
        }
        ASSERT_TRUE(testsupport::waitUntil([&] { return screen->patternDialog() == nullptr; }));
        ASSERT_EQ(source.created.size(), 1);
        ASSERT_EQ(source.organizationWrites.size(), 1) << c.typed.toStdString();
        // One field, one entry: under the id the server gave, never the empty id that was sent.
        const DocMap &written = source.organizationWrites[0];
        // Comparing the full key list catches a write that sends the rest of the organisation
        // document along and could overwrite fields this screen does not edit.
        EXPECT_EQ(written.keys(), QStringList{u"shiftPatternBreakMinutes"_s});
        const DocMap entries = written.value(u"shiftPatternBreakMinutes"_s).toMap();
        EXPECT_EQ(entries.keys(), QStringList{u"PatNew01"_s});
        const DocValue entry = entries.value(u"PatNew01"_s);
        // No break is written as a delete marker for the entry, not as a stored 0.
        if (c.stored)
            EXPECT_EQ(entry, DocValue(*c.stored));
        else
            EXPECT_EQ(entry.kind(), DocValue::Kind::DeleteField);
        ASSERT_TRUE(testsupport::waitUntil([&] { return !screen->isLoading(); }));
        // The source adds each created pattern to its list. Taking it off again brings the list
        // back to the one seeded pattern for the next case; the check comes first because
        // removeLast() needs a non-empty list.
        ASSERT_FALSE(source.patterns.isEmpty()) << c.typed.toStdString();
        source.patterns.removeLast();
    }
}

// A blank break field can mean "no break" or "not known". While the map is unread the screen
// cannot tell which, so only a break the user edited may be written.
TEST_F(ShiftSettingsTest, AnUnreadBreakMapIsLeftAloneUnlessTheBreakWasEdited)
{
    source.patterns = {pattern(u"PatAm01"_s, u"AM"_s, u"08:00"_s, u"14:00"_s)};
    // Only the organisation read fails. The patterns still load, so the dialog can be opened and
    // saved.
    source.directory->organizationError = std::make_exception_ptr(std::runtime_error("UNAVAILABLE"));
    ShiftSettingsScreen *screen = open();
    // Empty here stands for unknown, not for patterns without breaks.
    EXPECT_TRUE(screen->breakMinutes().isEmpty());

    screen->openPatternDialog(source.patterns[0]);
    EXPECT_EQ(screen->patternDialog()->breakText(), QString()); // shows blank, the stored break is unknown
    // No break is passed, so the field stays unedited and only the name and start time change.
    fill(screen, u"AM early"_s, u"07:30"_s, u"14:00"_s);
    ASSERT_TRUE(testsupport::waitUntil([&] { return screen->patternDialog() == nullptr; }));
    ASSERT_EQ(source.updated.size(), 1);
    EXPECT_EQ(source.updated[0].id(), u"PatAm01"_s);
    // A write made from the blank field would be a delete, and would wipe a stored break that the
    // user never saw.
    EXPECT_TRUE(source.organizationWrites.isEmpty());

    // An edited break is written, also while the map is unknown.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !screen->isLoading(); }));
    screen->openPatternDialog(source.patterns[0]);
    fill(screen, u"AM"_s, u"08:00"_s, u"14:00"_s, u"20"_s);
    ASSERT_TRUE(testsupport::waitUntil([&] { return screen->patternDialog() == nullptr; }));
    // The typed 20 goes under the pattern's existing id, and again as a single entry, so the other
    // entries need not be known.
    ASSERT_EQ(source.organizationWrites.size(), 1);
    EXPECT_EQ(source.organizationWrites[0].value(u"shiftPatternBreakMinutes"_s).toMap().value(u"PatAm01"_s),
              DocValue(20));
}

// The choices are built from the types on offer and the pattern's current type, which must stay
// selectable even when it is not among them, or opening and saving a pattern would change it.
TEST_F(ShiftSettingsTest, ShiftTypeChoicesKeepATypeThatIsNotOffered)
{
    // Joins key and label into one string per choice, so a single comparison covers keys, labels
    // and order.
    const auto labels = [](const QList<ShiftTypeChoice> &choices) {
        QStringList out;
        for (const ShiftTypeChoice &c : choices)
            out << c.key + u"="_s + c.label;
        return out;
    };
    // An empty list of offered types puts no limit on the choices: all seven known types come
    // back.
    EXPECT_EQ(labels(shiftTypeChoices({}, u"standard"_s)),
              (QStringList{u"standard=Standard"_s, u"waking_night=Waking night"_s, u"sleep_in=Sleep-in"_s,
                           u"on_call=On call"_s, u"standby=Standby"_s, u"split=Split shift"_s, u"live_in=Live-in"_s}));
    const QStringList offered{u"standard"_s, u"waking_night"_s};
    // The current type is added at the end with the reason in its label. A known key such as
    // "sleep_in" keeps its proper label, while an unknown one such as "rest_day" serves as its
    // own.
    EXPECT_EQ(labels(shiftTypeChoices(offered, u"sleep_in"_s)).last(),
              u"sleep_in=Sleep-in (not offered for your service)"_s);
    EXPECT_EQ(labels(shiftTypeChoices(offered, u"rest_day"_s)).last(), u"rest_day=rest_day (set in a newer version)"_s);
    // The current type is already on offer, so no extra choice is added and the size stays 2.
    EXPECT_EQ(shiftTypeChoices(offered, u"waking_night"_s).size(), 2);

    // Saving without touching the choice keeps the key.
    source.offered = offered;
    source.patterns = {pattern(u"PatRest"_s, u"Rest"_s, u"00:00"_s, u"23:59"_s, u"rest_day"_s)};
    ShiftSettingsScreen *screen = open();
    screen->openPatternDialog(source.patterns[0]);
    EXPECT_EQ(screen->patternDialog()->findChild<QComboBox *>(u"patternShiftType"_s)->currentText(),
              u"rest_day (set in a newer version)"_s);
    // fill() does not touch the shift type box, so the key checked below is the one the dialog
    // started with.
    fill(screen, u"Rest"_s, u"00:00"_s, u"23:59"_s);
    ASSERT_EQ(source.updated.size(), 1);
    EXPECT_EQ(source.updated[0].shiftType(), u"rest_day"_s);
}

// One screen goes through a failed load, a refused save and a refused delete in turn, so each step
// starts from the state the last one left.
TEST_F(ShiftSettingsTest, FailuresOfLoadSaveAndDeleteAreNamed)
{
    // Set before open(), so it is the very first load that fails.
    source.patternsError = std::make_exception_ptr(RotaApiTimeoutException());
    ShiftSettingsScreen *screen = open();
    EXPECT_TRUE(screen->loadFailed());
    EXPECT_TRUE(bar().startsWith(u"Failed to load shift patterns: "_s));
    EXPECT_EQ(screen->findChild<QLabel *>(u"errorRetryTitle"_s)->text(), u"Your shift patterns could not be read"_s);
    EXPECT_EQ(screen->findChild<QPushButton *>(u"errorRetryButton"_s)->text(), u"Try again"_s);
    // Printing is refused after a failed load, because a sheet with no rows would read as if no
    // patterns were configured.
    screen->printPatterns();
    EXPECT_EQ(bar(), u"The shift patterns could not be read, so there is nothing to print. Try again first."_s);

    // The error is cleared before the button is pressed; otherwise the retry would fail the same
    // way.
    source.patternsError = nullptr;
    source.patterns = {pattern(u"PatAm01"_s, u"AM"_s, u"08:00"_s, u"14:00"_s)};
    QTest::mouseClick(screen->findChild<QPushButton *>(u"errorRetryButton"_s), Qt::LeftButton);
    // Both conditions are needed, as a screen resting in its failed state is not loading either.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !screen->isLoading() && !screen->loadFailed(); }));

    // A refused save keeps the dialog open with what was typed, ready again.
    source.saveError = std::make_exception_ptr(RotaApiException(422, u"name already used"_s));
    screen->openPatternDialog(source.patterns[0]);
    fill(screen, u"AM early"_s, u"08:00"_s, u"14:00"_s);
    ShiftPatternDialog *dialog = screen->patternDialog();
    ASSERT_NE(dialog, nullptr);
    // The refusal comes back after the click, so the message has to be waited for. It appears on
    // the dialog, while load and delete failures are read from bar().
    ASSERT_TRUE(testsupport::waitUntil([&] { return SnackBar::current(dialog) != nullptr; }));
    EXPECT_EQ(SnackBar::current(dialog)->text(), u"Failed to save shift: name already used"_s);
    EXPECT_EQ(dialog->nameText(), u"AM early"_s);
    // The button has to be enabled again, or the user could correct the name but not send it.
    EXPECT_TRUE(dialog->findChild<QPushButton *>(u"patternSave"_s)->isEnabled());
    // The refused pattern save leaves the break map untouched as well.
    EXPECT_TRUE(source.organizationWrites.isEmpty());
    dialog->reject(); // Cancel: the typed entry goes without a question
    ASSERT_TRUE(testsupport::waitUntil([&] { return screen->patternDialog() == nullptr; }));

    // A pattern used on a rota: the server refuses; the list stays.
    source.deleteError = std::make_exception_ptr(RotaApiException(409, u"Shift pattern is used by 3 rota shifts"_s));
    screen->deletePattern(source.patterns[0]);
    // deletePattern() returns while its confirmation is still open, which is what lets the test
    // press the button. If no modal window appears in time the pointer is null, and the check
    // below ends the test before it is used.
    auto *confirm = qobject_cast<QPushButton *>(
        testsupport::waitUntil([] { return QApplication::activeModalWidget() != nullptr; })
            ? QApplication::activeModalWidget()->findChild<QPushButton *>(u"confirmDialogConfirm"_s)
            : nullptr);
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(QApplication::activeModalWidget()->findChild<QLabel *>(u"confirmDialogText"_s)->text(),
              u"\"AM\" (08:00\u201314:00) will be removed, along with any checklist or recurring-task assignments "
              "attached to it. This cannot be undone.\n\nShifts already on a rota are not affected \u2014 if there "
              "are any, the delete will be refused."_s);
    QTest::mouseClick(confirm, Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([&] { return bar().startsWith(u"Failed to delete"_s); }));
    EXPECT_EQ(bar(), u"Failed to delete shift: Shift pattern is used by 3 rota shifts"_s);
    // The pattern leaves the list only when the server agrees, so a refused delete still shows it.
    EXPECT_EQ(screen->patterns().size(), 1);
}

// The print is held at a gate, so the busy state can be observed before it finishes.
TEST_F(ShiftSettingsTest, PrintsThePatternsWithTheirBreaks)
{
    source.patterns = {pattern(u"PatAm01"_s, u"AM"_s, u"08:00"_s, u"14:00"_s)};
    // The break reaches the printed row from this map, found by the pattern's id: PatAm01 has 30,
    // which prints as "30m".
    source.directory->organization = OrganizationModel::fromMap(
        DocMap{{u"name"_s, DocValue(u"Lantern Lane"_s)},
               {u"shiftPatternBreakMinutes"_s, DocValue(DocMap{{u"PatAm01"_s, DocValue(30)}})}},
        u"org"_s);
    source.holdPrint = true;
    ShiftSettingsScreen *screen = open();
    screen->printPatterns();
    settle();
    EXPECT_TRUE(screen->printAction()->isBusy());
    // While a print runs the action is disabled, so a second one cannot be started from it.
    EXPECT_FALSE(screen->printAction()->isEnabled());
    openGate(source.printGate);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !source.printed.isEmpty(); }));
    const PdfReportRequest &r = source.printed[0].request;
    EXPECT_EQ(r.title, u"Shift Patterns"_s);
    EXPECT_EQ(r.subtitle,
              u"1 pattern \u00B7 Paid hours are the clock span less this organisation's own unpaid break"_s);
    EXPECT_EQ(r.emptyMessage, u"No shift patterns configured."_s);
    ASSERT_EQ(r.sections.size(), 1);
    EXPECT_EQ(r.sections[0].rows[0][4], u"30m"_s);
    EXPECT_TRUE(source.printed[0].fileName.startsWith(u"shift-patterns-"_s));
    // The request is recorded before the screen is done with it, so the end of the busy state
    // needs a wait of its own.
    EXPECT_TRUE(testsupport::waitUntil([&] { return !screen->printAction()->isBusy(); }));
}

// Covers the plain functions behind the dialog, without a screen: rowsFor() makes one row per
// client for a pattern, the rows are edited as a user would, and writesFor() compares them with
// what was stored and returns the clients that differ.
TEST(ClientAssignments, OnlyChangedClientsAreWrittenWithTheirRequirementsAndZeroLegacyFigures)
{
    // The ids "am" and "pm" matter: the older per-client AM and PM figures are matched to the
    // patterns with these ids.
    const QList<ShiftPattern> patterns = {pattern(u"am"_s, u"AM"_s, u"08:00"_s, u"14:00"_s),
                                          pattern(u"pm"_s, u"PM"_s, u"14:00"_s, u"20:00"_s),
                                          pattern(u"PatN"_s, u"Night"_s, u"20:00"_s, u"08:00"_s)};
    // Ada and Ben hold requirements by pattern id, Cy has only the older figures (2 for AM, 1 for
    // PM) and Di has nothing.
    const QList<ServiceUserModel> clients = {
        client(u"c1"_s, u"Ada"_s, std::nullopt, {}, {{u"PatN"_s, 2}}),
        client(u"c2"_s, u"Ben"_s, std::nullopt, {}, {{u"PatN"_s, 1}, {u"am"_s, 1}}),
        client(u"c3"_s, u"Cy"_s, std::nullopt, {}, {}, 2, 1), // legacy AM/PM figures only
        client(u"c4"_s, u"Di"_s),
    };
    // Night: Ada 2 -> 3, Ben unticked, Cy and Di unchanged.
    QList<ClientAssignmentRow> rows = clientassignments::rowsFor(patterns[2], clients, patterns);
    // A client not on the pattern starts unticked with a count of 1, so ticking the row is enough
    // for a valid entry.
    EXPECT_EQ(rows[3].countText, u"1"_s);
    EXPECT_FALSE(rows[3].selected);
    rows[0].countText = u"3"_s;
    rows[1].selected = false;
    QList<ClientAssignmentWrite> writes = clientassignments::writesFor(u"PatN"_s, rows, patterns);
    ASSERT_EQ(writes.size(), 2);
    EXPECT_EQ(writes[0].clientId, u"c1"_s);
    // A write carries the client's complete map, not just the edited entry. That is why Ben's,
    // below, still holds "am" after Night is removed: {PatN: 1, am: 1} becomes {am: 1}.
    EXPECT_EQ(writes[0].requirements, (QMap<QString, int>{{u"PatN"_s, 3}}));
    EXPECT_EQ(writes[1].requirements, (QMap<QString, int>{{u"am"_s, 1}}));
    // Both older figures are written as 0 with every map, so a shift already held in the map is
    // not also given by an old figure.
    EXPECT_EQ(clientstaffing::clientFields(writes[1]),
              (DocMap{{u"shift_staffing_requirements"_s, DocValue(DocMap{{u"am"_s, DocValue(1)}})},
                      {u"staff_required_am"_s, DocValue(0)},
                      {u"staff_required_pm"_s, DocValue(0)}}));
    // Rows left as rowsFor() made them give no writes, so pressing Save without a change touches
    // no client.
    EXPECT_TRUE(
        clientassignments::writesFor(u"PatN"_s, clientassignments::rowsFor(patterns[2], clients, patterns), patterns)
            .isEmpty());

    // The legacy client is ticked for "am" and "pm"; unticked for "am" it keeps only "pm".
    rows = clientassignments::rowsFor(patterns[0], clients, patterns);
    EXPECT_TRUE(rows[2].selected);
    // The count is taken from the older AM figure, as Cy has no map entry for this pattern.
    EXPECT_EQ(rows[2].countText, u"2"_s);
    EXPECT_TRUE(clientassignments::rowsFor(patterns[1], clients, patterns)[2].selected);
    rows[2].selected = false;
    writes = clientassignments::writesFor(u"am"_s, rows, patterns);
    ASSERT_EQ(writes.size(), 1);
    EXPECT_EQ(writes[0].clientId, u"c3"_s);
    // The PM figure of 1 has moved into the map. It has to, because the write sets the older
    // figures to 0 and the PM requirement would be lost.
    EXPECT_EQ(writes[0].requirements, (QMap<QString, int>{{u"pm"_s, 1}}));

    // Every bad count named once, in list order.
    rows = clientassignments::rowsFor(patterns[2], clients, patterns);
    rows[0].countText = u"0"_s;
    rows[3].selected = true;
    rows[3].countText = u"x"_s;
    EXPECT_EQ(clientassignments::invalidCountNames(rows), (QStringList{u"Ada"_s, u"Di"_s}));
}

// Clients are written one after another, so a failure part of the way leaves the earlier ones
// saved. The test pins down where the writing stops and what the user is told.
TEST_F(ShiftSettingsTest, AssignmentsStopAtTheFirstFailingWrite)
{
    source.patterns = {pattern(u"PatN"_s, u"Night"_s, u"20:00"_s, u"08:00"_s)};
    // None of the three has a requirement yet, so ticking them all makes three changes to write.
    source.directory->clients = {client(u"c1"_s, u"Ada"_s), client(u"c2"_s, u"Ben"_s), client(u"c3"_s, u"Cy"_s)};
    ShiftSettingsScreen *screen = open();

    // A bad count is named and nothing is written.
    screen->showClientAssignmentsDialog(source.patterns[0]);
    ASSERT_TRUE(testsupport::waitUntil([&] { return screen->assignmentsDialog() != nullptr; }));
    ClientAssignmentsDialog *dialog = screen->assignmentsDialog();
    EXPECT_EQ(dialog->findChild<QLabel *>(u"clientAssignmentsTitle"_s)->text(), u"Night \u2014 Client Assignments"_s);
    ClientAssignmentsModel *model = dialog->model();
    // Column 0 holds the tick and column 1 the staff count; row 1 is Ben.
    for (int row = 0; row < 3; ++row)
        model->setData(model->index(row, 0), Qt::Checked, Qt::CheckStateRole);
    model->setData(model->index(1, 1), u"0"_s, Qt::EditRole);
    QTest::mouseClick(dialog->findChild<QPushButton *>(u"clientAssignmentsSave"_s), Qt::LeftButton);
    settle();
    EXPECT_EQ(SnackBar::current(dialog)->text(), u"Enter a staff count of 1 or more for: Ben"_s);
    // All counts are checked before the first write, so Ada and Cy, whose counts are valid, are
    // not saved either.
    EXPECT_TRUE(source.clientWrites.isEmpty());

    // The second write fails: the first stays written, the third is never tried.
    model->setData(model->index(1, 1), u"2"_s, Qt::EditRole);
    // Counted from zero: 1 makes Ben's write fail, after Ada's has gone through.
    source.failClientWriteAt = 1;
    QTest::mouseClick(dialog->findChild<QPushButton *>(u"clientAssignmentsSave"_s), Qt::LeftButton);
    // The dialog closes even though a write failed, so the message is read from bar() and not from
    // the dialog.
    ASSERT_TRUE(testsupport::waitUntil([&] { return screen->assignmentsDialog() == nullptr; }));
    // The source records the failing attempt too: two entries mean one saved and one refused, with
    // Cy never reached.
    ASSERT_EQ(source.clientWrites.size(), 2);
    EXPECT_EQ(source.clientWrites[0].id, u"c1"_s);
    EXPECT_EQ(source.clientWrites[1].id, u"c2"_s);
    EXPECT_EQ(bar(), u"Failed to save assignments: Something went wrong. Please try again."_s);
}

} // namespace TAVRIN_UNIT
} // namespace
