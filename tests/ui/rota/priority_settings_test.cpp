// The priority settings screen over a scripted source: the weights of the ladder, the rest-period limits as
// typed, the credential toggle mirrored only when it differs (and set back when the store refuses), a
// failed write undone on screen, the refusal while a write runs, Reset and printing.
#include "app/models/organisation/organisation_settings.h"
#include "app/models/organization_model.h"
#include "app/services/reports/pdf_report_service.h"
#include "app/ui/screens/rota/priority_settings_rules.h"
#include "app/ui/screens/rota/priority_settings_screen.h"
#include "app/ui/screens/rota/priority_settings_source.h"
#include "app/ui/widgets/busy_action.h"
#include "app/ui/widgets/error_retry_view.h"
#include "app/ui/widgets/screen_load.h"
#include "tests/ui/rota/rota_actions_fakes.h"
#include "tests/support/wait_until.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {
using namespace rotaactions;

PriorityConfig withEnabled(const PriorityConfig &c, bool on)
{
    PriorityConfig::Changes changes;
    changes.isEnabled = on;
    return c.copyWith(changes);
}

/// The defaults with every switchable rule on (the retired one stays off, as the store keeps it).
QList<PriorityConfig> allOn()
{
    QList<PriorityConfig> out;
    // location_match is left off, which is why one chip in the ladder below is expected to be
    // empty.
    for (const PriorityConfig &c : prioritysettings::buildDefaultPriorityConfigs())
        out.append(withEnabled(c, c.ruleKey() != u"location_match"_s));
    return out;
}

class PrioritySettingsTest : public RotaActionsScreenTest
{
protected:
    // Loading also ends when the read fails, so this serves the load failure test as well as the
    // others.
    PrioritySettingsScreen *open()
    {
        PrioritySettingsScreen *screen = show(new PrioritySettingsScreen(host.get(), &source));
        EXPECT_TRUE(testsupport::waitUntil([&] { return !screen->isLoading(); }));
        return screen;
    }
    static QWidget *cardOf(PrioritySettingsScreen *screen, const QString &key)
    {
        return screen->findChild<QWidget *>(u"rule_"_s + key);
    }
    // Gives one entry per score rule in screen order, with an empty string where the chip is
    // hidden or missing, so an index here is the rule's place in the ladder.
    static QStringList visibleChips(PrioritySettingsScreen *screen)
    {
        QStringList out;
        for (const PriorityConfig &c : screen->scoreConfigs()) {
            QLabel *chip = cardOf(screen, c.ruleKey())->findChild<QLabel *>(u"ruleWeight"_s);
            out << (chip && chip->isVisibleTo(screen) ? chip->text() : QString());
        }
        return out;
    }
    // Enters the text through key events, as a user would, so the field's own input handling takes
    // part. The old text is removed first and Return ends the entry.
    static void type(QLineEdit *edit, const QString &text)
    {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
    }
    // Returns at once when nothing is being written, so it can also follow an entry that was
    // refused.
    bool waitSaved(PrioritySettingsScreen *screen)
    {
        return testsupport::waitUntil([&] { return !screen->isSaving(); });
    }

    FakePrioritySource source;
};

TEST_F(PrioritySettingsTest, WeightChipsFollowTheLadderAndTheSwitchesAboveThem)
{
    // Weights go by place among the rules that are switched on: nine of the ten get 5000, 1000,
    // 800 and so on down to 50. The one that is off uses up no weight, so the rule behind it gets
    // the 100.
    source.configs = allOn();
    PrioritySettingsScreen *screen = open();
    const QString minus = u"\u2212"_s;
    // max_hours is first: it holds the top place but takes candidates out instead of scoring them.
    EXPECT_EQ(visibleChips(screen),
              (QStringList{minus + u"5000 pts"_s, u"+1000 pts"_s, u"+800 pts"_s, u"+500 pts"_s, u"+400 pts"_s,
                           u"+300 pts"_s, u"+200 pts"_s, QString(), u"+100 pts"_s, u"+50 pts"_s}));

    // The ten rules have indexes 0 to 9, so 10 is the place behind the last. The minus sign
    // belongs to max_hours and travels with it, from 5000 at the top to 50 at the bottom.
    screen->moveScoreRule(0, 10); // max_hours to the end: team_leader leads
    ASSERT_TRUE(waitSaved(screen));
    EXPECT_EQ(screen->scoreConfigs().first().ruleKey(), u"team_leader"_s);
    EXPECT_EQ(visibleChips(screen).first(), u"+5000 pts"_s);
    EXPECT_EQ(visibleChips(screen).last(), minus + u"50 pts"_s);
    ASSERT_EQ(source.saves.size(), 1);
    EXPECT_EQ(source.saves[0].last().ruleKey(), u"max_hours"_s);
    EXPECT_EQ(cardOf(screen, u"team_leader"_s)->findChild<QLabel *>(u"ruleBadge"_s)->text(), u"1"_s);

    // Switching the second off hides its chip and lifts the third to the second weight.
    QCheckBox *second = cardOf(screen, u"preferred_staff"_s)->findChild<QCheckBox *>(u"ruleSwitch"_s);
    // preferred_staff now stands second. Switched off, it keeps its place but gives up its weight,
    // so the rule in third place rises from 800 to 1000.
    QTest::mouseClick(second, Qt::LeftButton);
    ASSERT_TRUE(waitSaved(screen));
    const QStringList chips = visibleChips(screen);
    EXPECT_EQ(chips[1], QString());
    EXPECT_EQ(chips[2], u"+1000 pts"_s);
    // The whole set is written, block rules first, then the ladder as shown.
    ASSERT_EQ(source.saves.size(), 2);
    // Six block rules and ten score rules make sixteen. The score rules begin at index 6, which is
    // where team_leader, now first in the ladder, must be.
    EXPECT_EQ(source.saves[1].size(), 16);
    EXPECT_EQ(source.saves[1][6].ruleKey(), u"team_leader"_s);
}

TEST_F(PrioritySettingsTest, RestLimitsAreCheckedAsTypedAndOnlyAChangeIsWritten)
{
    const QString bounds = u"Enter a whole number between 1 and 168. Nothing was saved."_s;
    // 0 and 169 sit just outside the limits, ten is not written in digits and -3 is negative; only
    // 10 gets through to the store.
    const struct
    {
        QString typed;
        QString refusal; ///< empty: written
    } cases[] = {{u"0"_s, bounds}, {u"169"_s, bounds}, {u"ten"_s, bounds}, {u"-3"_s, bounds}, {u"10"_s, {}}};
    PrioritySettingsScreen *screen = open();
    // This pointer serves all the entries below, before and after a save, so a save must leave the
    // field itself in place.
    auto *minRest = screen->findChild<QLineEdit *>(u"restParam_minRestHours"_s);
    auto *note = screen->findChild<QLabel *>(u"lowRestNote"_s);
    ASSERT_NE(minRest, nullptr);
    EXPECT_EQ(minRest->text(), u"11"_s);
    // The note is for values below 11, so the stored 11 does not bring it up; typing 10 does.
    EXPECT_FALSE(note->isVisibleTo(screen));
    for (const auto &c : cases) {
        clearBar();
        source.saves.clear();
        type(minRest, c.typed);
        ASSERT_TRUE(waitSaved(screen));
        if (!c.refusal.isEmpty()) {
            EXPECT_EQ(bar(), c.refusal) << c.typed.toStdString();
            EXPECT_TRUE(source.saves.isEmpty()) << c.typed.toStdString();
            continue;
        }
        ASSERT_EQ(source.saves.size(), 1);
        // The whole set is saved even when one limit changes, and rest_period is the fifth of the
        // block rules at its front.
        EXPECT_EQ(source.saves[0][4].ruleKey(), u"rest_period"_s);
        EXPECT_EQ(source.saves[0][4].params().value(u"minRestHours"_s).toInteger(), 10);
        EXPECT_TRUE(note->isVisibleTo(screen));
        EXPECT_TRUE(note->text().startsWith(u"10 hours is below the 11 consecutive hours"_s));
    }
    // The stored value typed again writes nothing; the other limit has its own bounds.
    source.saves.clear();
    type(minRest, u"10"_s);
    settle();
    EXPECT_TRUE(source.saves.isEmpty());
    clearBar();
    type(screen->findChild<QLineEdit *>(u"restParam_maxConsecutiveDays"_s), u"32"_s);
    EXPECT_EQ(bar(), u"Enter a whole number between 1 and 31. Nothing was saved."_s);
}

TEST_F(PrioritySettingsTest, CredentialToggleIsMirroredOnlyWhenItDiffersAndSetBackWhenTheStoreRefuses)
{
    // compliance_check starts switched off, so the click asks for on. With the server already on
    // there is no toggle write; with it off the toggle is written before the store. If the store
    // then refuses, the toggle is written back, which leaves true, false in the record.
    const struct
    {
        bool serverBefore;
        bool storeFails;
        QList<bool> toggleWrites;
        bool serverAfter;
        bool screenAfter;
    } cases[] = {
        {true, false, {}, true, true},             // already on at the server: only the store is written
        {false, false, {true}, true, true},        // differs: the toggle goes first
        {false, true, {true, false}, false, false} // the store refuses: toggle and screen are both put back
    };
    for (const auto &c : cases) {
        source.configs = prioritysettings::buildDefaultPriorityConfigs();
        source.toggles.credentialExpiryBlocksRota = c.serverBefore;
        // Cleared before the screen opens, so a toggle write during loading would count against
        // the case too.
        source.toggleWrites.clear();
        source.saves.clear();
        source.saveError = c.storeFails ? std::make_exception_ptr(std::runtime_error("PERMISSION_DENIED")) : nullptr;
        PrioritySettingsScreen *screen = open();
        clearBar();
        QTest::mouseClick(cardOf(screen, u"compliance_check"_s)->findChild<QCheckBox *>(u"ruleSwitch"_s),
                          Qt::LeftButton);
        ASSERT_TRUE(waitSaved(screen));
        EXPECT_EQ(source.toggleWrites, c.toggleWrites) << c.serverBefore << c.storeFails;
        EXPECT_EQ(source.toggles.credentialExpiryBlocksRota, c.serverAfter);
        // An attempt counts even when the store refuses it, so this is one in all three cases.
        EXPECT_EQ(source.saves.size(), 1);
        bool onScreen = false;
        for (const PriorityConfig &config : screen->blockConfigs())
            if (config.ruleKey() == u"compliance_check"_s)
                onScreen = config.isEnabled();
        EXPECT_EQ(onScreen, c.screenAfter);
        // Config and checkbox are compared separately, since a rollback has to restore both the
        // data and the widget already clicked.
        EXPECT_EQ(cardOf(screen, u"compliance_check"_s)->findChild<QCheckBox *>(u"ruleSwitch"_s)->isChecked(),
                  c.screenAfter);
        if (c.storeFails) {
            EXPECT_EQ(bar(), u"Could not save the \"Compliance records\" rule. Please try again."_s);
        }
        // The cases share one source, so the old screen goes before the next one opens on it.
        delete screen;
    }
}

TEST_F(PrioritySettingsTest, AChangeWhileOneIsSavingIsRefusedAndAFailedReorderIsUndone)
{
    // Holds the write until the gate is opened below, so the state between the change and the
    // store's answer can be looked at.
    source.saveGate = std::make_shared<Gate>();
    PrioritySettingsScreen *screen = open();
    const QStringList before = [&] {
        QStringList keys;
        for (const PriorityConfig &c : screen->scoreConfigs())
            keys << c.ruleKey();
        return keys;
    }();
    screen->moveScoreRule(2, 0);
    EXPECT_TRUE(screen->isSaving());
    EXPECT_EQ(screen->scoreConfigs().first().ruleKey(), before[2]); // shown at once
    EXPECT_FALSE(cardOf(screen, before[0])->findChild<QCheckBox *>(u"ruleSwitch"_s)->isEnabled());
    // Arrives while the first write is held. It is refused with a message and not queued, which
    // the single save counted below confirms.
    screen->moveScoreRule(0, 3);
    EXPECT_EQ(bar(), u"Still saving the previous change \u2014 try that again in a moment."_s);

    // Set while the write is waiting, so the move already shown on screen is the one that fails.
    source.saveError = std::make_exception_ptr(std::runtime_error("UNAVAILABLE"));
    source.saveGate->open();
    ASSERT_TRUE(waitSaved(screen));
    EXPECT_EQ(source.saves.size(), 1);
    QStringList after;
    for (const PriorityConfig &c : screen->scoreConfigs())
        after << c.ruleKey();
    EXPECT_EQ(after, before);
    EXPECT_EQ(cardOf(screen, before[0])->findChild<QLabel *>(u"ruleBadge"_s)->text(), u"1"_s);
    EXPECT_EQ(bar(), u"Could not save the new priority order. Please try again."_s);
}

TEST_F(PrioritySettingsTest, ResetWritesTheSixteenDefaultsAndReadsThemBack)
{
    // Starts away from the defaults, the server toggle included, so the reset has something to
    // undo on both sides.
    source.configs = allOn();
    source.toggles.credentialExpiryBlocksRota = true;
    PrioritySettingsScreen *screen = open();
    screen->resetToDefaults();
    QPushButton *confirm = nullptr;
    // The button is sought across the application's visible top-level widgets, so it is found
    // whichever window holds the dialog.
    ASSERT_TRUE(testsupport::waitUntil([&] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *b = w->findChild<QPushButton *>(u"confirmDialogConfirm"_s); b && w->isVisible())
                confirm = b;
        return confirm != nullptr;
    }));
    EXPECT_EQ(confirm->text(), u"Reset"_s);
    QTest::mouseClick(confirm, Qt::LeftButton);
    // The first fetch was the opening one; the second is the reading back after the write.
    ASSERT_TRUE(testsupport::waitUntil([&] { return source.fetches == 2 && !screen->isLoading(); }));
    ASSERT_EQ(source.saves.size(), 1);
    const QList<PriorityConfig> &written = source.saves[0];
    ASSERT_EQ(written.size(), 16);
    QStringList off;
    for (qsizetype i = 0; i < written.size(); ++i) {
        EXPECT_EQ(written[i].level(), i);
        if (!written[i].isEnabled())
            off << written[i].ruleKey();
        if (written[i].ruleKey() == u"rest_period"_s) {
            EXPECT_EQ(written[i].params().value(u"minRestHours"_s).toInteger(), 11);
            EXPECT_EQ(written[i].params().value(u"maxConsecutiveDays"_s).toInteger(), 6);
        }
    }
    EXPECT_EQ(off, (QStringList{u"compliance_check"_s, u"key_worker"_s, u"location_match"_s}));
    EXPECT_EQ(source.toggleWrites, QList<bool>{false}); // compliance checks went off: the server follows
    EXPECT_EQ(screen->blockConfigs().size() + screen->scoreConfigs().size(), 16);
}

TEST_F(PrioritySettingsTest, LoadFailureOffersRetryAndNothingToPrint)
{
    source.fetchError = std::make_exception_ptr(std::runtime_error("DEADLINE_EXCEEDED"));
    PrioritySettingsScreen *screen = open();
    EXPECT_EQ(screen->screenLoad()->state(), ScreenLoad::State::failed);
    EXPECT_EQ(screen->screenLoad()->errorPage()->message(),
              u"Couldn't load the scheduler priorities."_s); // the store's code is the log's
    // Printing works from what has been read, so a failed load refuses it; after the retry below
    // the same call goes through.
    screen->printPriorities();
    EXPECT_EQ(bar(), u"The priorities could not be read, so there is nothing to print. Try again first."_s);

    source.fetchError = nullptr;
    // The button is looked up without a name, so the one findChild returns from the error page has
    // to be the retry.
    QTest::mouseClick(screen->screenLoad()->errorPage()->findChild<QPushButton *>(), Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([&] { return screen->screenLoad()->state() == ScreenLoad::State::content; }));
    screen->printPriorities();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !source.printed.isEmpty(); }));
    const PdfReportRequest &report = source.printed[0];
    EXPECT_EQ(report.title, u"Rota Priorities"_s);
    EXPECT_TRUE(report.landscape);
    ASSERT_EQ(report.sections.size(), 2);
    EXPECT_EQ(report.sections[0].title, u"Block rules"_s);
    // Six and ten rows cover all sixteen rules, in the same split as on screen and in the saved
    // set.
    EXPECT_EQ(report.sections[0].rows.size(), 6);
    EXPECT_EQ(report.sections[1].title, u"Score rules, most important first"_s);
    EXPECT_EQ(report.sections[1].rows.size(), 10);
    EXPECT_TRUE(source.printedNames[0].startsWith(u"rota-priorities-"_s));
}

} // namespace TAVRIN_UNIT
} // namespace
