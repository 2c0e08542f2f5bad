// What the note editor shows of a stored note: each stored value as its field shows it, read by the service
// so the form itself never reads the stored map.
#include "app/services/core/care_notes/handover_note_form_values.h"
#include "tests/core/care_notes/care_note_fixture.h"
#include "tests/support/qt_printers.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

TEST(HandoverNoteFormValues, EachStoredValueReadsAsItsFieldShowsIt)
{
    const HandoverNoteFormValues v = handover_form::formValuesOf(carenotetest::noteWithDetails(
        "health_report",
        R"({"datetime":"2026-03-14T09:30:00.000Z","observation_type":"general","duration_minutes":15,)"
        R"("dose":2.5,"gp_contacted":true,"areas_checked":["Kitchen","Dining room"],"extra":{"a":1},"none":null,)"
        R"("vitals":{"temperature":37.2,"pulse":72,"blood_pressure":"120/80"}})"));
    const struct
    {
        const char *key;
        const char16_t *text;
    } texts[] = {
        {"observation_type", u"general"},
        {"duration_minutes", u"15"},
        {"dose", u"2.5"},
        {"gp_contacted", u"true"},
        {"areas_checked", u"Kitchen, Dining room"},
        {"extra", u""},
        {"none", u""},
    };
    for (const auto &t : texts) {
        ASSERT_TRUE(v.texts.contains(QString::fromLatin1(t.key))) << t.key;
        EXPECT_EQ(v.texts.value(QString::fromLatin1(t.key)), QString::fromUtf16(t.text)) << t.key;
    }
    EXPECT_FALSE(v.texts.contains(u"title"_s)); // not stored: the form keeps its own default
    EXPECT_EQ(v.strings.value(u"datetime"_s), u"2026-03-14T09:30:00.000Z"_s);
    EXPECT_FALSE(v.strings.contains(u"duration_minutes"_s)); // a number is no coded choice
    EXPECT_EQ(v.switches, (QHash<QString, bool>{{u"gp_contacted"_s, true}}));
    EXPECT_EQ(v.vitals, (QHash<QString, QString>{
                            {u"temperature"_s, u"37.2"_s}, {u"pulse"_s, u"72"_s}, {u"blood_pressure"_s, u"120/80"_s}}));
    EXPECT_TRUE(v.answerTexts.isEmpty());
}

TEST(HandoverNoteFormValues, ACatalogueNotesAnswersAndTheirFlags)
{
    const HandoverNoteFormValues v = handover_form::formValuesOf(carenotetest::noteWithDetails(
        "room_check", R"({"values":{"room":"12","beds":3,"tidy":true,"aired":false,"notes":"ok"}})"));
    EXPECT_EQ(v.answerTexts, (QHash<QString, QString>{{u"room"_s, u"12"_s},
                                                      {u"beds"_s, u"3"_s},
                                                      {u"tidy"_s, u"true"_s},
                                                      {u"aired"_s, u"false"_s},
                                                      {u"notes"_s, u"ok"_s}}));
    EXPECT_TRUE(v.answerSwitches.value(u"tidy"_s));
    EXPECT_FALSE(v.answerSwitches.value(u"aired"_s));
    EXPECT_FALSE(v.answerSwitches.value(u"room"_s)); // a text is never a ticked switch

    // "values" that is no map answers nothing.
    EXPECT_TRUE(handover_form::formValuesOf(carenotetest::noteWithDetails("room_check", R"({"values":"x"})"))
                    .answerTexts.isEmpty());
}

} // namespace TAVRIN_UNIT
} // namespace
