// The slot actions that change what a shift is or who may take it: the override against agreed
// adjustments (the reason asked, one breach per block, a failure stops the loop and nothing is assigned),
// the one-off shift type of a slot, and the awake periods of a published sleep-in or on-call shift.
#include "app/models/worker_checks/adjustment_models.h"
#include "app/ui/screens/rota/adjustment_override_dialog.h"
#include "app/ui/screens/rota/adjustment_override_wiring.h"
#include "app/ui/screens/rota/awake_period_action.h"
#include "app/ui/screens/rota/candidate_picker_wiring.h"
#include "app/ui/screens/rota/rota_screen.h"
#include "app/ui/screens/rota/rota_screen_state.h"
#include "app/ui/screens/rota/shift_type_override_dialog.h"
#include "tests/ui/rota/rota_actions_fakes.h"
#include "tests/support/wait_until.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {
using namespace rotaactions;

// The adjustment's id is derived from the constraint's, so id "k1" gives adjustmentId "adj-k1".
// Without patterns the constraint carries an empty list; only the picker test passes one.
AdjustmentConstraint constraintOf(const QString &id, const QString &staffId, const QString &type,
                                  const QStringList &patterns = {})
{
    AdjustmentConstraint::Fields f;
    f.id = id;
    f.staffId = staffId;
    f.adjustmentId = u"adj-"_s + id;
    f.constraintType = type;
    f.shiftPatternIds = patterns;
    return AdjustmentConstraint(f);
}

// The constraint is given to staff id "bob" whatever the arguments, and the reason is kept beside
// it as the text the dialog should show.
AdjustmentBlock blockOf(const QString &id, const QString &type, const QString &reason)
{
    return AdjustmentBlock{constraintOf(id, u"bob"_s, type), reason};
}

/// Types as a user does, a line break with the Return key.
void typeInto(QWidget *field, const QString &text)
{
    const QStringList lines = text.split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // Return goes between the parts and not after the last one. The text " \n  \n" splits into
        // " ", "  " and "", so it is typed as one blank, Return, two blanks, Return.
        if (i > 0)
            QTest::keyClick(field, Qt::Key_Return);
        QTest::keyClicks(field, lines[i]);
    }
}

// Searches at every depth below `w`, so a test can look for a text without knowing the layout it
// sits in.
QStringList labelTexts(const QWidget *w)
{
    QStringList out;
    for (const QLabel *l : w->findChildren<QLabel *>())
        out << l->text();
    return out;
}

// Checks the dialog alone, without a screen: first its static sentence, then one dialog that is
// confirmed and another that is declined.
TEST(AdjustmentOverrideDialogTest, SaysWhatTheShiftGoesAgainstAndGivesOnlyATrimmedReason)
{
    const struct
    {
        int blocks;
        QString sentence;
    } sentences[] = {{1, u"This shift goes against an adjustment agreed for Bob."_s},
                     {2, u"This shift goes against adjustments agreed for Bob."_s},
                     {3, u"This shift goes against adjustments agreed for Bob."_s}};
    // The wording depends on the count only in being singular for 1; 2 and 3 give the same plural
    // sentence.
    for (const auto &c : sentences)
        EXPECT_EQ(AdjustmentOverrideDialog::sentence(u"Bob"_s, c.blocks), c.sentence);

    const QList<AdjustmentBlock> blocks{
        blockOf(u"k1"_s, AdjustmentConstraintType::excludedShiftPatterns.toString(), u"this pattern is excluded"_s),
        blockOf(u"k2"_s, AdjustmentConstraintType::noNightShifts.toString(), u"it is a night shift"_s)};
    // Two blocks, so the plural sentence is expected below and there are two lines to find.
    AdjustmentOverrideDialog dialog(u"Bob"_s, blocks, nullptr);
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), u"Assign against an agreed adjustment"_s);
    EXPECT_TRUE(labelTexts(&dialog).contains(u"This shift goes against adjustments agreed for Bob."_s));
    for (const AdjustmentBlock &b : blocks) {
        // Each block has its own widget named after the constraint's id, for example
        // "override-block-k1". Looking for the label inside that widget proves that the reason
        // stands on its own block's line and not on another's.
        const QWidget *line = dialog.findChild<QWidget *>(u"override-block-"_s + b.constraint.id());
        ASSERT_NE(line, nullptr);
        EXPECT_TRUE(labelTexts(line).contains(AdjustmentConstraintType::label(b.constraint.constraintType())
                                              + u" \u2014 "_s + b.reason));
    }
    EXPECT_EQ(dialog.findChild<QPlainTextEdit *>(u"override-reason-field"_s), dialog.reasonField());
    // Focus comes through the event loop once the window is shown, so it is waited for and not
    // read at once.
    EXPECT_TRUE(testsupport::waitUntil([&] { return dialog.reasonField()->hasFocus(); }));

    // Blanks and line breaks keep the confirm button shut; anything else opens it, and it follows every change.
    const struct
    {
        QString typed;
        bool enabled;
    } typing[] = {{u""_s, false}, {u"   "_s, false}, {u" \n  \n"_s, false}, {u"  cover  "_s, true}};
    for (const auto &c : typing) {
        // Emptied before each case so that the typed texts do not add up. The order of the cases
        // matters too: the last one leaves "  cover  " in the field, and that text is what the
        // confirm click below accepts.
        dialog.reasonField()->clear();
        typeInto(dialog.reasonField(), c.typed);
        EXPECT_EQ(dialog.confirmButton()->isEnabled(), c.enabled) << c.typed.toStdString();
    }
    EXPECT_EQ(dialog.confirmButton()->text(), u"Assign and record why"_s);
    EXPECT_EQ(dialog.cancelButton()->text(), u"Do not assign"_s);
    QTest::mouseClick(dialog.confirmButton(), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // The field still holds the blanks around the word; only the value given out is trimmed.
    EXPECT_EQ(dialog.reason(), u"cover"_s);

    // A reason is typed before declining, to show that cancelling gives nullopt and not the text
    // left in the field.
    AdjustmentOverrideDialog declined(u"Bob"_s, {blocks[0]}, nullptr);
    declined.show();
    QTest::keyClicks(declined.reasonField(), u"why"_s);
    QTest::mouseClick(declined.cancelButton(), Qt::LeftButton);
    EXPECT_EQ(declined.result(), QDialog::Rejected);
    EXPECT_EQ(declined.reason(), std::nullopt);
}

// Opens a real RotaScreen over scripted data. A test changes `scripted`, or the sources made from
// it, before calling open().
class RotaOverridesTest : public RotaActionsScreenTest
{
protected:
    RotaScreen *open(RotaSources sources)
    {
        auto *screen = show(new RotaScreen(std::move(sources)));
        // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and this
        // function must return the screen.
        EXPECT_TRUE(testsupport::waitUntil([&] { return !screen->state().isLoading; }));
        settle();
        return screen;
    }
    RotaScreen *open() { return open(scripted.sources()); }

    Scripted scripted;
};

// One call to the recorder. The members stand in the order of the recorder's arguments, and the
// defaulted comparison lets a test compare a whole log, order included, in one EXPECT_EQ.
struct Recorded
{
    QString type;
    QString constraintId;
    QString reason;
    bool operator==(const Recorded &) const = default;
};

/// Records into `log`; raises on the call numbered `failOn` (1-based, 0 never).
AdjustmentOverrideWiring::RecordBreach recorder(std::shared_ptr<QList<Recorded>> log, int failOn)
{
    // The log is shared, so the test can still read it after the override has dropped the
    // function. QCoro starts a task at once and this body never suspends, so the captures are read
    // before the call returns.
    return [log, failOn](QString type, QString id, QString reason) -> QCoro::Task<void> {
        // The size plus one is the number of the current call. With `failOn` 2 the first call is
        // logged and the second throws before it is added, leaving one entry; 0 never matches
        // because the sum is at least 1.
        if (log->size() + 1 == failOn)
            throw std::runtime_error("server down");
        log->append({type, id, reason});
        co_return;
    };
}

// Answers in place of the dialog with the same reason each time; nullopt means the user declined.
// The shared counter tells the test how often the question was put.
AdjustmentOverrideWiring::AskReason answering(std::optional<QString> reason, std::shared_ptr<int> asked)
{
    return [reason, asked](QWidget *, QString, QList<AdjustmentBlock>) -> QCoro::Task<std::optional<QString>> {
        ++*asked;
        co_return reason;
    };
}

// Runs the override without the picker, over an entry with three blocks, so that the number and
// order of the recorded breaches can be compared with the blocks.
TEST_F(RotaOverridesTest, RecordsOneBreachPerBlockInOrderAndAFailureStopsTheLoop)
{
    RotaScreen *screen = open();
    CandidateEntry entry{scripted.staff[1], {}, {}, {}, true};
    // The blocks are k1, k2, k3 in this order, and the expected log below repeats it.
    entry.adjustmentBlocks = {blockOf(u"k1"_s, AdjustmentConstraintType::excludedShiftPatterns.toString(), u"a"_s),
                              blockOf(u"k2"_s, AdjustmentConstraintType::noNightShifts.toString(), u"b"_s),
                              blockOf(u"k3"_s, AdjustmentConstraintType::maxWeeklyHours.toString(), u"c"_s)};
    const QString failure = u"The override could not be recorded, so the shift was not assigned. Please try again."_s;
    // The expected reason is the trimmed one in each breach, although the first case answers with
    // blanks and a line break around it.
    const auto rec = [](const QString &id, const QString &type) { return Recorded{type, id, u"short notice"_s}; };
    const QList<Recorded> all{rec(u"k1"_s, AdjustmentConstraintType::excludedShiftPatterns.toString()),
                              rec(u"k2"_s, AdjustmentConstraintType::noNightShifts.toString()),
                              rec(u"k3"_s, AdjustmentConstraintType::maxWeeklyHours.toString())};
    // In the last case k1 is recorded, k2 throws and k3 is never tried: the log holds one breach,
    // the result is false and the bar asks for another try. Declining and answering with blanks
    // also give false, but leave the bar empty, since nothing went wrong.
    const struct
    {
        const char *name;
        std::optional<QString> reason;
        int failOn;
        bool recorded;
        QList<Recorded> breaches;
        QString bar;
    } cases[] = {
        {"a reason, trimmed", u"  short notice \n"_s, 0, true, all, {}},
        {"declined", std::nullopt, 0, false, {}, {}},
        {"blanks count as no reason", u" \n  "_s, 0, false, {}, {}},
        {"the second call fails", u"short notice"_s, 2, false, {all[0]}, failure},
    };
    for (const auto &c : cases) {
        // A message left by an earlier case would otherwise be taken for this one's.
        clearBar();
        auto log = std::make_shared<QList<Recorded>>();
        auto asked = std::make_shared<int>(0);
        std::optional<bool> done;
        [&]() -> QCoro::Task<void> {
            done = co_await AdjustmentOverrideWiring::overrideAdjustment(screen, entry, answering(c.reason, asked),
                                                                         recorder(log, c.failOn));
        }();
        // The optional separates "not finished yet" from a finished override that answered false.
        ASSERT_TRUE(testsupport::waitUntil([&] { return done.has_value(); })) << c.name;
        EXPECT_EQ(*done, c.recorded) << c.name;
        // One question covers all three blocks; the user is not asked once per breach.
        EXPECT_EQ(*asked, 1) << c.name;
        EXPECT_EQ(*log, c.breaches) << c.name;
        EXPECT_EQ(bar(), c.bar) << c.name;
    }
}

// Goes the whole way from the picker through the real dialog to the assignment; only the recording
// of the breach is replaced. The same row is chosen twice, first declined and then confirmed.
TEST_F(RotaOverridesTest, AnAdjustmentOnlyBlockIsAssignedThroughThePickerWithOneUndoStep)
{
    CandidatePickerWiring::install();
    RotaSources sources = scripted.sources();
    // Bob's only constraint excludes the pattern "long", and the slot below is a "long" one, so
    // this adjustment is what blocks him and his row can be overridden.
    sources.adjustmentConstraints = []() -> QCoro::Task<QList<AdjustmentConstraint>> {
        co_return QList<AdjustmentConstraint>{
            constraintOf(u"k1"_s, u"bob"_s, AdjustmentConstraintType::excludedShiftPatterns.toString(), {u"long"_s})};
    };
    RotaScreen *screen = open(std::move(sources));
    // The constraints are waited for on their own, beyond the end of loading, because the picker
    // opened below needs them to mark Bob's row as overridable.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !screen->state().adjustmentConstraints.isEmpty(); }));
    const QString slot = slotOn(monday.addDays(1), u"long"_s);

    auto log = std::make_shared<QList<Recorded>>();
    CandidatePickerWiring::setOverrideHandler([log](RotaScreen *s, CandidateEntry entry, QString) {
        return AdjustmentOverrideWiring::overrideAdjustment(s, std::move(entry),
                                                            AdjustmentOverrideWiring::askWithDialog, recorder(log, 0));
    });
    CandidatePickerDialog *dialog = CandidatePickerWiring::showCandidatePicker(screen, slot, u"c1"_s);
    ASSERT_NE(dialog, nullptr);
    // Bob's row is looked up by id, so the test does not depend on how the picker sorts its
    // entries.
    int row = 0;
    while (dialog->entries()[row].emp.id() != u"bob"_s)
        ++row;
    ASSERT_TRUE(dialog->entries()[row].overridable);
    // Looks through the application's top-level windows, as the test has no pointer to the dialog
    // the wiring opens. The visibility check keeps the declined dialog from being found again in
    // the second round. If none appears the result is null, which the callers assert on.
    const auto overrideDialog = [] {
        AdjustmentOverrideDialog *found = nullptr;
        testsupport::waitUntil([&] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *d = qobject_cast<AdjustmentOverrideDialog *>(w); d && d->isVisible())
                    found = d;
            return found != nullptr;
        });
        return found;
    };

    // Declined: the picker stays open, nothing recorded or assigned.
    dialog->choose(row);
    AdjustmentOverrideDialog *first = overrideDialog();
    ASSERT_NE(first, nullptr);
    QTest::keyClicks(first->reasonField(), u"maybe"_s);
    QTest::mouseClick(first->cancelButton(), Qt::LeftButton);
    // Lets the declined flow run to its end; the checks that nothing happened would otherwise pass
    // simply by coming too early.
    settle();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(screen->state().assignments.contains(slot));
    EXPECT_TRUE(log->isEmpty());

    dialog->choose(row);
    AdjustmentOverrideDialog *second = overrideDialog();
    ASSERT_NE(second, nullptr);
    QTest::keyClicks(second->reasonField(), u"  only cover  "_s);
    QTest::mouseClick(second->confirmButton(), Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([&] { return screen->state().assignments.contains(slot); }));
    EXPECT_EQ(screen->state().assignments.value(slot)->id(), u"bob"_s);
    // One undo step for the whole action: neither the declined round nor the recorded breach adds
    // one.
    EXPECT_EQ(screen->state().history.undoDepth(), 1);
    // A single entry with the second reason, trimmed; "maybe" from the declined round must not
    // appear.
    EXPECT_EQ(*log, (QList<Recorded>{
                        {AdjustmentConstraintType::excludedShiftPatterns.toString(), u"k1"_s, u"only cover"_s}}));
    // The handler is set through a static function and not on this screen, so it is cleared for
    // the tests that follow.
    CandidatePickerWiring::setOverrideHandler({});
}

// Each round starts from what the round before it left: no override, then sleep-in, then standard,
// then none again.
TEST_F(RotaOverridesTest, AShiftTypeOverrideIsSetAndClearedForTheSlotOnly)
{
    RotaScreen *screen = open();
    const QString slot = slotOn(monday.addDays(1), u"long"_s);
    // Plays one round of the dialog. `key` is the option to click, `offersClear` says whether the
    // clearing option should be there, and `marked` is the type that should be checked on opening;
    // an empty one means none is.
    const auto choose = [&](const QString &key, bool offersClear, const QString &marked) {
        ShiftTypeOverrideDialog::chooseFor(screen, slot);
        ShiftTypeOverrideDialog *dialog = nullptr;
        EXPECT_TRUE(testsupport::waitUntil([&] {
            dialog = host->findChild<ShiftTypeOverrideDialog *>();
            return dialog && dialog->isVisible();
        }));
        if (!dialog)
            return;
        EXPECT_EQ(dialog->windowTitle(), u"This shift's type"_s);
        EXPECT_EQ(dialog->option(u"shift-type-override-clear"_s) != nullptr, offersClear) << key.toStdString();
        for (const QString &type : ShiftTypeOverrideDialog::types()) {
            auto *radio = qobject_cast<QRadioButton *>(dialog->option(u"shift-type-override-"_s + type));
            ASSERT_NE(radio, nullptr);
            EXPECT_EQ(radio->text(), CandidatePickerWiring::shiftTypeOverrideLabel(type));
            EXPECT_EQ(radio->isChecked(), type == marked) << type.toStdString();
        }
        // Clicks near the top left corner and not in the centre, which is QTest's default: a radio
        // button stretched wider than its text does not react in its empty part. The click alone
        // also closes the dialog, with no button to confirm it.
        QTest::mouseClick(dialog->option(key), Qt::LeftButton, {}, QPoint(8, 8));
        // Waits until the dialog is gone and not merely hidden, so that the next round's search
        // cannot return this one.
        EXPECT_TRUE(testsupport::waitUntil([&] { return !host->findChild<ShiftTypeOverrideDialog *>(); }));
    };

    choose(u"shift-type-override-sleep_in"_s, false, {});
    EXPECT_EQ(screen->state().shiftTypeOverrides.value(slot), u"sleep_in"_s);
    EXPECT_TRUE(screen->state().hasUnsavedChanges);
    EXPECT_EQ(bar(),
              u"This shift will be Sleep-in (allowance, plus any time recorded awake). Save the rota to apply it."_s);
    EXPECT_EQ(screen->state().history.undoDepth(), 0); // the undo history covers assignments only

    choose(u"shift-type-override-standard"_s, true, u"sleep_in"_s);
    EXPECT_EQ(screen->state().shiftTypeOverrides.value(slot), u"standard"_s); // kept, unlike clearing

    // Clearing removes the slot's key from the map, whereas "standard" above was stored as a
    // value. That is why the clearing option was still offered after choosing "standard".
    choose(u"shift-type-override-clear"_s, true, u"standard"_s);
    EXPECT_FALSE(screen->state().shiftTypeOverrides.contains(slot));
    EXPECT_EQ(bar(), u"This shift will use the pattern's type. Save the rota to apply it."_s);
}

// Each case runs the action against its own lookups, over one screen that already has both shifts
// assigned.
TEST_F(RotaOverridesTest, AwakePeriodsOpenOnlyForAPublishedShiftOfAReadableSlot)
{
    scripted.patterns.append(shiftPattern(u"sleep"_s, u"Sleep"_s, u"22:00"_s, u"07:00"_s, u"sleep_in"_s));
    scripted.patterns.append(shiftPattern(u"call"_s, u"Call"_s, u"20:00"_s, u"08:00"_s, u"on_call"_s));
    const QString sleepSlot = slotOn(monday.addDays(1), u"sleep"_s);
    const QString callSlot = slotOn(monday.addDays(1), u"call"_s);
    // Put in before the screen opens, so that both slots are loaded as assigned; the action can
    // then find whose shift it is.
    scripted.published.insert(sleepSlot, scripted.staff[0]);
    scripted.published.insert(callSlot, scripted.staff[0]);
    RotaScreen *screen = open();
    ASSERT_TRUE(screen->state().assignments.contains(sleepSlot));

    // `published` says whether the lookup knows the slot's shift and `fails` makes it throw. An
    // empty `bar` means that the page should open. The last case has "x" where the date belongs
    // and is otherwise published, so only the unreadable date can stop it.
    const struct
    {
        const char *name;
        QString slot;
        bool published;
        bool fails;
        QString bar;
        bool callOuts;
    } cases[] = {
        {"a published sleep-in", sleepSlot, true, false, {}, false},
        {"a published on-call shift", callSlot, true, false, {}, true},
        {"a draft never published", sleepSlot, false, false,
         u"This shift isn't published yet, so there is nothing recorded against it. Publish the rota first."_s, false},
        {"the service fails", sleepSlot, true, true, u"Could not reach the scheduling service. Please try again."_s,
         false},
        {"no date in the slot", u"c1_x_sleep"_s, true, false,
         u"This slot's date couldn't be read, so the shift can't be identified to the scheduling service."_s, false},
    };
    for (const auto &c : cases) {
        clearBar();
        std::optional<AwakePeriodAction::Target> opened;
        QString askedSite;
        QDate askedDay;
        AwakePeriodAction::Lookups lookups;
        // The two prefixes differ so that a client id and a staff id cannot be confused, and an id
        // passed on untranslated would show: "c1" becomes "site-c1" and "ann" becomes "srv-ann".
        lookups.brokerClientId = [](const QString &id) -> QString { return u"site-"_s + id; };
        lookups.brokerStaffId = [](const QString &id) -> QString { return u"srv-"_s + id; };
        lookups.shiftIds = [&, c](QString, QString site, QDate day) -> QCoro::Task<QHash<QString, QString>> {
            askedSite = site;
            askedDay = day;
            if (c.fails)
                throw std::runtime_error("offline");
            QHash<QString, QString> ids;
            // For the draft case the answer is an empty hash and not an error, which the action
            // must report differently from a failed call.
            if (c.published)
                ids.insert(c.slot, u"shift-1"_s);
            co_return ids;
        };
        lookups.openPage = [&](RotaScreen *, AwakePeriodAction::Target t) -> QCoro::Task<void> {
            opened = t;
            co_return;
        };
        bool finished = false;
        [&]() -> QCoro::Task<void> {
            co_await AwakePeriodAction::open(screen, c.slot, u"c1"_s, lookups);
            finished = true;
        }();
        ASSERT_TRUE(testsupport::waitUntil([&] { return finished; })) << c.name;
        EXPECT_EQ(bar(), c.bar) << c.name;
        // Either the page opens or the bar says why not, never both and never neither.
        EXPECT_EQ(opened.has_value(), c.bar.isEmpty()) << c.name;
        if (!opened)
            continue;
        EXPECT_EQ(askedSite, u"site-c1"_s);
        // The day asked for is the one in the slot's id, the day the shift starts, although both
        // patterns run past midnight.
        EXPECT_EQ(askedDay, monday.addDays(1));
        EXPECT_EQ(opened->shiftId, u"shift-1"_s);
        EXPECT_EQ(opened->staffId, u"srv-ann"_s);
        EXPECT_EQ(opened->callOuts, c.callOuts) << c.name;
        EXPECT_EQ(opened->title, u"Ann \u00B7 "_s + screen->slotLabel(c.slot));
        EXPECT_EQ(opened->date, monday.addDays(1));
    }
}

} // namespace TAVRIN_UNIT
} // namespace
