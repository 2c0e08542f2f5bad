// The compliance thresholds under the admin settings, typed into over the program's own back end: the
// validators' messages, the amber band's starting value, a save that sends only what changed, and a
// period the server holds outside the offered choices.
#include "app/services/rota_api/rota_api_organisation.h"
#include "app/ui/screens/admin/compliance_thresholds_panel.h"
#include "app/ui/widgets/form_field.h"
#include "tests/ui/admin/admin_settings_test_support.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

// Types thresholds into a ComplianceThresholdsPanel shown alone in the host window, saves them and
// reads the result back from the server. `showPanel` waits for the loaded settings, `retype` and
// clicks change the form, and `saveAndWait` carries one save through to its end. `stored` then
// asks the service directly instead of the recording source, so it tells what the server holds
// even when the source answers with made-up settings. The validators are static and are checked
// without a panel.
class ComplianceThresholdsPanelTest : public admintest::AdminSettingsFixture
{
protected:
    // Waits until `shown()` has a value, so that the tests type over loaded settings and not into
    // a form that is still to be filled.
    ComplianceThresholdsPanel *showPanel()
    {
        auto *panel = new ComplianceThresholdsPanel(source);
        scope->setScreen(panel);
        host->show();
        EXPECT_TRUE(testsupport::waitUntil([&] { return panel->shown().has_value(); }, 10000));
        return panel;
    }
    static QLineEdit *edit(QWidget *panel, const QString &name) { return panel->findChild<QLineEdit *>(name); }
    static void retype(QLineEdit *edit, const QString &text)
    {
        edit->selectAll();
        // Deletes the old text separately, so that an empty `text` really leaves the field empty.
        edit->del();
        QTest::keyClicks(edit, text);
    }
    void saveAndWait(ComplianceThresholdsPanel *panel)
    {
        // The bar of an earlier save would otherwise still be there, and `barOver` could return
        // its text as the result of this one.
        if (SnackBar *bar = SnackBar::current(panel))
            delete bar;
        QTest::mouseClick(panel->findChild<QPushButton *>(u"compliance-thresholds-save"_s), Qt::LeftButton);
        QCoreApplication::processEvents();
        // Also returns when nothing was sent, as with no changes or an invalid field, because
        // `isSaving` is then false at the first look.
        ASSERT_TRUE(testsupport::waitUntil([&] { return !panel->isSaving(); }, 10000));
    }
    ComplianceSettings stored() { return run(RotaApiOrganisation::instance().getComplianceSettings()); }
};

TEST_F(ComplianceThresholdsPanelTest, TheValidatorsWordEachRefusal)
{
    struct Case
    {
        // What each validator says to `text`; an empty string means that it accepts the value.
        QString text, notice, amber, low;
    };
    // The amber value has to be above the breach threshold, not equal to it: against 168, the
    // entry 168 is refused and 169 passes.
    const QString amberOf168 = u"Must be more than the breach threshold (168 h) \u2014 amber warns earlier"_s;
    // The three rules differ over the same text. "12.5" is refused as notice and amber, which take
    // whole hours, but passes as low hours. "169" is fine for the first two and above the 168
    // allowed for low hours.
    const std::vector<Case> cases = {
        {u"0"_s, u"Must be between 1 and 2160 hours"_s, u"Must be between 1 and 2160 hours"_s, QString()},
        {u"2161"_s, u"Must be between 1 and 2160 hours"_s, u"Must be between 1 and 2160 hours"_s,
         u"Must be between 0 and 168 hours"_s},
        {u"12.5"_s, u"Enter a whole number of hours"_s, u"Enter a whole number of hours"_s, QString()},
        {u"1"_s, QString(), amberOf168, QString()},
        {u"168"_s, QString(), amberOf168, QString()},
        {u"169"_s, QString(), QString(), u"Must be between 0 and 168 hours"_s},
        {u"168.5"_s, u"Enter a whole number of hours"_s, u"Enter a whole number of hours"_s,
         u"Must be between 0 and 168 hours"_s},
        {u"-1"_s, u"Must be between 1 and 2160 hours"_s, u"Must be between 1 and 2160 hours"_s,
         u"Must be between 0 and 168 hours"_s},
        {QString(), u"Enter a whole number of hours"_s, u"Enter a whole number of hours"_s,
         u"Enter a number of hours"_s},
        {u"7.5"_s, u"Enter a whole number of hours"_s, u"Enter a whole number of hours"_s, QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(ComplianceThresholdsPanel::noticeError(c.text), c.notice);
        EXPECT_EQ(ComplianceThresholdsPanel::amberError(c.text, u"168"_s), c.amber);
        EXPECT_EQ(ComplianceThresholdsPanel::lowHoursError(c.text), c.low);
    }
    // A notice that is not a number gives nothing to compare with, so only the amber's own range
    // counts and 100 passes.
    EXPECT_EQ(ComplianceThresholdsPanel::amberError(u"100"_s, u"x"_s), QString());
    // A whole value loses its decimals, so loaded hours appear as a user would type them.
    EXPECT_EQ(ComplianceThresholdsPanel::formatHours(16.0), u"16"_s);
    EXPECT_EQ(ComplianceThresholdsPanel::formatHours(16.5), u"16.5"_s);
}

TEST_F(ComplianceThresholdsPanelTest, AmberStartsAtTwiceTheNoticeAndASaveSendsOnlyWhatChanged)
{
    ComplianceThresholdsPanel *panel = showPanel();
    // Kept to show later that a field nobody touched comes through the save unchanged.
    const ComplianceSettings before = *panel->shown();
    saveAndWait(panel);
    EXPECT_EQ(barOver(panel), u"No changes to save."_s);

    retype(edit(panel, u"compliance-notice-threshold"_s), u"72"_s);
    panel->findChild<QCheckBox *>(u"compliance-amber-enabled"_s)->click();
    // Filled in by ticking the box: twice the 72 just typed, not twice the notice the server still
    // holds.
    EXPECT_EQ(edit(panel, u"compliance-amber-threshold"_s)->text(), u"144"_s);
    saveAndWait(panel);
    EXPECT_EQ(barOver(panel), u"Compliance thresholds saved."_s);
    ComplianceSettings now = stored();
    EXPECT_EQ(now.noticeThresholdHours, 72);
    EXPECT_EQ(now.noticeAmberThresholdHours, 144);
    EXPECT_EQ(now.ghReferencePeriodWeeks, before.ghReferencePeriodWeeks);

    // A notice raised over the amber shows the amber's error at once; saving sends nothing.
    retype(edit(panel, u"compliance-notice-threshold"_s), u"200"_s);
    // The error sits on the amber field although only the notice was edited, because 144 is no
    // longer above 200.
    EXPECT_EQ(panel->findChild<FormField *>(u"compliance-amber-thresholdField"_s)->errorText(),
              u"Must be more than the breach threshold (200 h) \u2014 amber warns earlier"_s);
    saveAndWait(panel);
    // The server keeps 72, so the invalid form did not save its valid notice on its own either.
    EXPECT_EQ(stored().noticeThresholdHours, 72);

    // Turning the band off clears the server's amber.
    retype(edit(panel, u"compliance-notice-threshold"_s), u"072"_s);
    // "072" reads as 72, the stored notice, so the amber is the only thing left to change.
    panel->findChild<QCheckBox *>(u"compliance-amber-enabled"_s)->click();
    saveAndWait(panel);
    now = stored();
    EXPECT_EQ(now.noticeThresholdHours, 72);
    EXPECT_EQ(now.noticeAmberThresholdHours, std::nullopt);
}

TEST_F(ComplianceThresholdsPanelTest, APeriodOutsideTheChoicesShowsAsItsOwnEntryAndIsKept)
{
    // Settings stored before the choices were narrowed.
    ComplianceSettings older = stored();
    // 13 weeks is not among the offered choices, so this value is given through the source instead
    // of being saved to the server first.
    older.ghReferencePeriodWeeks = 13;
    source.complianceAnswer = older;

    ComplianceThresholdsPanel *panel = showPanel();
    auto *weeks = panel->findChild<QComboBox *>(u"compliance-gh-weeks"_s);
    // The three offered choices and the additional one for 13 weeks.
    ASSERT_EQ(weeks->count(), 4);
    EXPECT_EQ(weeks->currentText(), u"13 weeks"_s);
    saveAndWait(panel);
    // The loaded 13 counts as unchanged, so saving does not quietly swap it for an offered choice.
    EXPECT_EQ(barOver(panel), u"No changes to save."_s);

    weeks->setCurrentIndex(weeks->findText(u"26 weeks"_s));
    saveAndWait(panel);
    EXPECT_EQ(stored().ghReferencePeriodWeeks, 26);
    // Once an offered period has been saved the additional entry is gone, so 13 weeks cannot be
    // chosen again.
    EXPECT_EQ(weeks->count(), 3);
}

} // namespace TAVRIN_UNIT
} // namespace
