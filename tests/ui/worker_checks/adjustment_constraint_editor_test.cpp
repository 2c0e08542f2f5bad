// The constraint editor: the draft of its opening state, numbers read in the C locale and above 0, a
// type change clearing what belonged to the old type, the site and pattern lists (empty, and unreadable),
// warning-only types never sent as a block, and an end date before the start.
#include "app/models/worker_checks/workplace_adjustment_records.h"
#include "app/ui/screens/worker_checks/adjustment_constraint_editor.h"
#include "tests/support/fixed_clock.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

// Each case drives a real AdjustmentConstraintEditor by its widgets: choose a type, type or tick a
// value, click the add button, then read result() for an accepted draft or errorText() for a
// refusal. EditorRig finds those widgets by object name, so renaming one in the editor breaks the
// cases here. Widgets of a type just left can linger until their deferred delete is handled, which
// is why posted events are flushed before some lookups. The rig passes kStart to every editor,
// which keeps the expected dates fixed.
const QDate kStart(2026, 2, 9);

// By default there are two sites and no shift patterns. Passing an empty site list with
// `sitesLoaded` true or false separates "none recorded" from "could not be read".
struct EditorRig
{
    AdjustmentConstraintEditor editor;
    explicit EditorRig(QList<AdjustmentPickItem> sites = {{u"s1"_s, u"North House"_s}, {u"s2"_s, u"Mill Lane"_s}},
                       bool sitesLoaded = true)
        : editor(u"adj-1"_s, kStart, std::move(sites), {}, nullptr, sitesLoaded, true)
    {
        editor.show();
    }
    // Clears the field first, so a second call replaces the text instead of adding to it. The
    // ASSERT leaves only this helper, not the calling case.
    void type(const QString &text)
    {
        auto *field = editor.findChild<QLineEdit *>(u"constraint-value-field"_s);
        ASSERT_NE(field, nullptr);
        field->clear();
        QTest::keyClicks(field, text);
    }
    // The click is handled before this returns, so a case may read the result or the error on its
    // next line.
    void add() { QTest::mouseClick(editor.findChild<QPushButton *>(u"constraint-save"_s), Qt::LeftButton); }
    void tick(const QString &name)
    {
        // A widget given to deleteLater() stays a child until this event is handled. Without the
        // flush, going from sites to hours and back to sites could let findChild return an old box
        // of the same name.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        auto *box = editor.findChild<QCheckBox *>(name);
        ASSERT_NE(box, nullptr) << name.toStdString();
        // A toggle, not a set: ticking a box that is already on turns it off.
        box->click();
    }
};

// Nothing is chosen before the click. Comparing the whole dump also shows that unset values, such
// as an end date or a number, are left out rather than sent as null.
TEST(AdjustmentConstraintEditor, TheOpeningStateGivesANightShiftBlockFromToday)
{
    EditorRig rig;
    rig.add();
    ASSERT_TRUE(rig.editor.result().has_value());
    EXPECT_EQ(rig.editor.result()->toJson().dump(),
              R"({"adjustment_id":"adj-1","constraint_type":"no_night_shifts","effective_from":"2026-02-09",)"
              R"("is_hard_block":true})");
}

TEST(AdjustmentConstraintEditor, NumbersAreReadInTheCLocaleAndMustBeAboveZero)
{
    struct Case
    {
        const char *typed;
        const char *error; // "" when "Add" succeeds
    };
    // "37,5" fails to parse, while "nan" and "inf" do parse as doubles and must be refused
    // afterwards. A bare `value <= 0` check would let both through, since every ordered comparison
    // with NaN is false and infinity is above 0.
    const Case cases[] = {
        {"37.5", ""},
        {" 37.5 ", ""},
        {"37,5", "Maximum weekly hours needs a number."},
        {"", "Maximum weekly hours needs a number."},
        {"0", "Maximum weekly hours needs a number above 0."},
        {"-5", "Maximum weekly hours needs a number above 0."},
        {"nan", "Maximum weekly hours needs a number above 0."},
        {"inf", "Maximum weekly hours needs a number above 0."},
    };
    for (const Case &c : cases) {
        EditorRig rig;
        rig.editor.selectType(u"max_weekly_hours"_s);
        rig.type(QString::fromUtf8(c.typed));
        rig.add();
        const QString error = QString::fromUtf8(c.error);
        if (error.isEmpty()) {
            ASSERT_TRUE(rig.editor.result().has_value()) << c.typed;
            // Exact comparison works here because 37.5 has an exact binary form.
            EXPECT_EQ(rig.editor.result()->numericValue, 37.5);
        } else {
            EXPECT_FALSE(rig.editor.result().has_value()) << c.typed;
            EXPECT_EQ(rig.editor.errorText(), error) << c.typed;
            // The accessor and the label the user sees must carry the same text.
            EXPECT_EQ(rig.editor.findChild<QLabel *>(u"constraint-error"_s)->text(), error);
        }
    }
}

TEST(AdjustmentConstraintEditor, ATypeChangeClearsWhatBelongedToTheOldType)
{
    EditorRig rig;
    rig.editor.selectType(u"max_shift_hours"_s);
    rig.type(u"10"_s);
    rig.editor.selectType(u"permitted_sites_only"_s);
    rig.add();
    EXPECT_EQ(rig.editor.errorText(), u"Choose at least one site this worker may be scheduled at."_s);
    rig.tick(u"constraint-site-s2"_s);
    rig.tick(u"constraint-site-s1"_s);
    rig.editor.selectType(u"max_shift_hours"_s);
    // The type change alone clears the earlier refusal; no new click on the add button is needed.
    EXPECT_TRUE(rig.editor.errorText().isEmpty());
    // Makes the next lookup find the new value field and not the one that held "10".
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(rig.editor.findChild<QLineEdit *>(u"constraint-value-field"_s)->text().isEmpty());
    // The blank field is refused, so the old 10 is not kept in the draft behind it either.
    rig.add();
    EXPECT_EQ(rig.editor.errorText(), u"Maximum shift length needs a number."_s);
    // Sites ticked in their order; nothing of the shift patterns goes.
    rig.editor.selectType(u"permitted_sites_only"_s);
    // Because tick() toggles, these two clicks would untick the sites if the first choice had
    // survived the type changes, and the add would be refused.
    rig.tick(u"constraint-site-s2"_s);
    rig.tick(u"constraint-site-s1"_s);
    rig.add();
    ASSERT_TRUE(rig.editor.result().has_value());
    const auto body = rig.editor.result()->toJson();
    // The order is that of the clicks, s2 then s1, not that of the list given to the editor.
    EXPECT_EQ(body.at("site_ids").dump(), R"(["s2","s1"])");
    EXPECT_FALSE(body.contains("shift_pattern_ids"));
    EXPECT_FALSE(body.contains("numeric_value"));
}

TEST(AdjustmentConstraintEditor, EmptyAndUnreadableLists)
{
    struct Case
    {
        bool loaded;
        const char *text;
    };
    // Both rows pass the same empty list; only the loaded flag picks the text.
    const Case cases[] = {
        {true, "This organisation has no branches recorded, so there is nothing to restrict this worker to yet."},
        {false, "The sites could not be loaded."},
    };
    for (const Case &c : cases) {
        EditorRig rig({}, c.loaded);
        rig.editor.selectType(u"permitted_sites_only"_s);
        auto *empty = rig.editor.findChild<QLabel *>(u"constraint-site-empty"_s);
        ASSERT_NE(empty, nullptr);
        EXPECT_EQ(empty->text(), QString::fromUtf8(c.text));
        // An empty list does not excuse the choice: the add is still refused with the usual
        // message.
        rig.add();
        EXPECT_EQ(rig.editor.errorText(), u"Choose at least one site this worker may be scheduled at."_s);
    }
    EditorRig rig;
    rig.editor.selectType(u"excluded_shift_patterns"_s);
    EXPECT_EQ(rig.editor.findChild<QLabel *>(u"constraint-pattern-empty"_s)->text(),
              u"This organisation has no shift patterns recorded, so there is nothing to exclude yet."_s);
}

TEST(AdjustmentConstraintEditor, WarningOnlyTypesAreNeverSentAsABlock)
{
    struct Case
    {
        const char *type;
        const char *value;
    };
    for (const Case &c : {Case{"fixed_pattern", ""}, Case{"break_frequency_minutes", "90"}}) {
        EditorRig rig;
        rig.editor.selectType(QString::fromUtf8(c.type));
        // The editor opens on another type, whose block switch could still be found below if its
        // deletion were pending.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(rig.editor.findChild<QCheckBox *>(u"constraint-hard-block-switch"_s), nullptr) << c.type;
        EXPECT_NE(rig.editor.findChild<QLabel *>(u"constraint-warning-only-note"_s), nullptr) << c.type;
        // An empty string marks a type that is added without typing anything.
        if (*c.value)
            rig.type(QString::fromUtf8(c.value));
        rig.add();
        ASSERT_TRUE(rig.editor.result().has_value()) << c.type;
        EXPECT_FALSE(rig.editor.result()->isHardBlock) << c.type;
    }
    // The contrast: this type can block and has the switch. One click gives false, so the switch
    // was on and the user's choice is what reaches the result.
    EditorRig rig;
    rig.editor.selectType(u"no_lone_working"_s);
    rig.tick(u"constraint-hard-block-switch"_s);
    rig.add();
    ASSERT_TRUE(rig.editor.result().has_value());
    EXPECT_FALSE(rig.editor.result()->isHardBlock);
}

TEST(AdjustmentConstraintEditor, AnEndBeforeTheStartIsRefused)
{
    EditorRig rig;
    // The end is 12 February and the start then moves past it to 14 February. The editor keeps
    // both dates and refuses only at the add.
    rig.editor.setEndDate(kStart.addDays(3));
    rig.editor.setStartDate(kStart.addDays(5));
    rig.add();
    EXPECT_EQ(rig.editor.errorText(), u"The end date cannot be before the start date."_s);
    // An end on the start day is accepted, so the check refuses only an earlier end. The refused
    // draft can be corrected and added again.
    rig.editor.setEndDate(kStart.addDays(5));
    rig.add();
    ASSERT_TRUE(rig.editor.result().has_value());
    EXPECT_EQ(rig.editor.result()->toJson().at("effective_to").get<std::string>(), "2026-02-14");
}

} // namespace TAVRIN_UNIT
} // namespace
