// The optional features under the admin settings, by clicks and typing over the program's own back end:
// each switch saves at once, a save keeps what another admin set meanwhile, the threshold and the
// tolerances refuse what is out of range, and a failed save puts the switch back.
#include "app/services/rota_api/rota_api_organisation.h"
#include "app/ui/screens/admin/optional_features_panel.h"
#include "app/ui/widgets/form_field.h"
#include "tests/ui/admin/admin_settings_test_support.h"

#include <QCheckBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

class OptionalFeaturesPanelTest : public admintest::AdminSettingsFixture
{
protected:
    OptionalFeaturesPanel *showPanel()
    {
        auto *panel = new OptionalFeaturesPanel(source);
        scope->setScreen(panel);
        host->show();
        EXPECT_TRUE(testsupport::waitUntil([&] { return panel->shown().has_value(); }, 10000));
        return panel;
    }
    static void waitSaved(OptionalFeaturesPanel *panel)
    {
        QCoreApplication::processEvents();
        ASSERT_TRUE(testsupport::waitUntil([&] { return !panel->isSaving(); }, 10000));
    }
    OrgFeatureToggles stored() { return run(RotaApiOrganisation::instance().getOrgFeatureToggles()); }
    static void typeAndSubmit(QLineEdit *edit, const QString &text)
    {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
    }
};

TEST_F(OptionalFeaturesPanelTest, ASwitchSavesAtOnceAndKeepsWhatAnotherAdminSetMeanwhile)
{
    OptionalFeaturesPanel *panel = showPanel();
    auto *enforce = panel->findChild<QCheckBox *>(u"feature-enforce-geofence"_s);
    EXPECT_FALSE(enforce->isVisibleTo(panel));

    // Another admin (or the priority settings) changes two fields after this panel loaded.
    OrgFeatureToggles elsewhere = stored();
    elsewhere.credentialExpiryBlocksRota = true;
    elsewhere.timesheetsEnabled = true;
    run(RotaApiOrganisation::instance().updateOrgFeatureToggles(elsewhere));

    panel->findChild<QCheckBox *>(u"feature-geofence"_s)->click();
    waitSaved(panel);
    const OrgFeatureToggles now = stored();
    EXPECT_TRUE(now.geofenceCheckinEnabled);
    EXPECT_TRUE(now.credentialExpiryBlocksRota);
    EXPECT_TRUE(now.timesheetsEnabled);
    EXPECT_TRUE(panel->findChild<QCheckBox *>(u"feature-timesheets"_s)->isChecked());
    EXPECT_TRUE(enforce->isVisibleTo(panel));
}

TEST_F(OptionalFeaturesPanelTest, TheThresholdTakesFiveTo1440AndTheStoredValueSendsNothing)
{
    OptionalFeaturesPanel *panel = showPanel();
    panel->findChild<QCheckBox *>(u"feature-no-show"_s)->click();
    waitSaved(panel);
    auto *field = panel->findChild<QLineEdit *>(u"no-show-threshold-field"_s);
    ASSERT_TRUE(field->isVisibleTo(panel));
    EXPECT_EQ(field->text(), u"30"_s);

    struct Case
    {
        const char *typed;
        qint64 expected; ///< what the server holds afterwards
        bool refused;
    };
    for (const Case &c : {Case{"4", 30, true}, Case{"1441", 30, true}, Case{"ten", 30, true}, Case{"5", 5, false},
                          Case{" 1440 ", 1440, false}}) {
        SCOPED_TRACE(c.typed);
        if (SnackBar *bar = SnackBar::current(panel))
            delete bar;
        typeAndSubmit(field, QString::fromLatin1(c.typed));
        waitSaved(panel);
        EXPECT_EQ(stored().noShowThresholdMinutes, c.expected);
        EXPECT_EQ(barOver(panel), c.refused ? OptionalFeaturesPanel::thresholdMessage() : QString());
    }
}

TEST_F(OptionalFeaturesPanelTest, ToleranceFieldsRefuseWhatIsNotAWholeNumberOfMinutes)
{
    OptionalFeaturesPanel *panel = showPanel();
    panel->findChild<QCheckBox *>(u"feature-tolerance"_s)->click();
    waitSaved(panel);
    auto *early = panel->findChild<FormField *>(u"checkin-early-tolerance-fieldField"_s);
    ASSERT_NE(early, nullptr);
    for (const char *bad : {"-1", "letters", ""}) {
        SCOPED_TRACE(bad);
        typeAndSubmit(early->edit(), QString::fromLatin1(bad));
        EXPECT_EQ(early->errorText(), OptionalFeaturesPanel::toleranceError());
    }
    QTest::keyClicks(early->edit(), u" 7 "_s);
    EXPECT_EQ(early->errorText(), QString()); // typing clears it
    QTest::keyClick(early->edit(), Qt::Key_Return);
    waitSaved(panel);
    EXPECT_EQ(stored().checkinEarlyToleranceMinutes, 7);
}

TEST_F(OptionalFeaturesPanelTest, AFailedSavePutsTheSwitchBackAndSaysWhy)
{
    OptionalFeaturesPanel *panel = showPanel();
    RotaApiService::holder().install(std::make_unique<RotaApiService>(u"http://127.0.0.1:9/v1/ostrail"_s));
    auto *pay = panel->findChild<QCheckBox *>(u"feature-pay-records"_s);
    pay->click();
    waitSaved(panel);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !barOver(panel).isEmpty(); }, 10000));
    EXPECT_TRUE(barOver(panel).startsWith(u"Failed to update: "_s)) << barOver(panel).toStdString();
    EXPECT_FALSE(pay->isChecked());
    EXPECT_TRUE(pay->isEnabled());
}

// At 1280 x 720 the whole admin page scrolls: a tick saves while the page stays where it was, the ticked
// switch keeps the keyboard, and a press on another switch meanwhile changes nothing.
class OptionalFeaturesOnThePageTest : public OptionalFeaturesPanelTest
{
protected:
    OptionalFeaturesOnThePageTest() { hostSize = QSize(1280, 720); }
};

TEST_F(OptionalFeaturesOnThePageTest, ATickKeepsTheFocusAndTheScrollPositionWhileItSaves)
{
    AdminSettingsScreen *screen = showPage();
    auto *panel = screen->findChild<OptionalFeaturesPanel *>();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(testsupport::waitUntil([&] { return panel->shown().has_value(); }, 10000));
    auto *page = screen->findChild<QScrollArea *>(u"adminSettingsPage"_s);
    auto *pay = panel->findChild<QCheckBox *>(u"feature-pay-records"_s);
    auto *timesheets = panel->findChild<QCheckBox *>(u"feature-timesheets"_s);
    // The page is laid out once its panels have loaded (how tall those above are depends on what they
    // loaded): the page is scrolled so the switch is in sight with the page away from its top.
    ASSERT_TRUE(testsupport::waitUntil([&] { return page->verticalScrollBar()->maximum() > 0; }, 10000));
    settle();
    const int payAt = pay->mapTo(page->widget(), QPoint(0, 0)).y();
    page->verticalScrollBar()->setValue(std::clamp(payAt - 100, 1, page->verticalScrollBar()->maximum()));
    settle();
    ASSERT_GT(page->verticalScrollBar()->value(), 0);
    ASSERT_FALSE(pay->visibleRegion().isEmpty()) << "the switch is in sight";
    const int scrolled = page->verticalScrollBar()->value();

    QTest::mouseClick(pay, Qt::LeftButton, {}, QPoint(8, pay->height() / 2));
    ASSERT_TRUE(panel->isSaving());
    EXPECT_TRUE(pay->isEnabled()) << "inert while saving, not disabled";
    EXPECT_TRUE(timesheets->isEnabled());
    EXPECT_EQ(QApplication::focusWidget(), pay);
    const bool timesheetsBefore = timesheets->isChecked();
    timesheets->click();
    EXPECT_EQ(timesheets->isChecked(), timesheetsBefore) << "a press while a save runs is undone";

    waitSaved(panel);
    settle();
    EXPECT_TRUE(pay->isChecked());
    EXPECT_TRUE(stored().payRecordsEnabled);
    EXPECT_EQ(stored().timesheetsEnabled, timesheetsBefore);
    EXPECT_EQ(QApplication::focusWidget(), pay);
    EXPECT_EQ(page->verticalScrollBar()->value(), scrolled);
}

} // namespace TAVRIN_UNIT
} // namespace
