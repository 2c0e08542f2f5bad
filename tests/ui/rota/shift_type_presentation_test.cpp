// Shift-type presentation: the lookup, the chip's look for known, standard and unknown types, and the legend's
// items in table order.
#include "app/ui/screens/rota/rota_legend.h"
#include "app/ui/widgets/shift_type_presentation.h"
#include "tests/support/qt_printers.h"

#include <gmock/gmock.h>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

// Surrounding blanks and letter case are ignored, so " Sleep_In " finds the sleep-in entry. Blank
// text, "STANDARD" and a partial name such as "night" have no entry and give nullopt, so callers
// must handle an empty result.
TEST(ShiftTypePresentation, LookupTrimsAndLowerCases)
{
    const struct
    {
        QString text;
        std::optional<QString> label;
    } cases[] = {{u" Sleep_In "_s, u"Sleep-in"_s}, {u"waking_night"_s, u"Waking night"_s},
                 {u"live_in"_s, u"Live-in"_s},     {u""_s, std::nullopt},
                 {u"   "_s, std::nullopt},         {u"STANDARD"_s, std::nullopt},
                 {u"night"_s, std::nullopt}};
    for (const auto &c : cases) {
        const auto p = shiftTypePresentationFor(c.text);
        // Comparing optionals covers hit and miss in one check: a miss becomes nullopt and p is
        // not dereferenced.
        EXPECT_EQ(p ? std::optional(p->label) : std::nullopt, c.label) << c.text.toStdString();
    }
    EXPECT_EQ(shiftTypePresentations().size(), 6);
    EXPECT_EQ(shiftTypePresentationFor(u"on_call"_s)->color, 0xFF00897Bu);
}

TEST(ShiftTypePresentation, ChipLookForKnownStandardAndUnknownTypes)
{
    // The caller supplies this colour, and only the unknown type below takes it; a known type
    // brings its own from the table.
    const QColor muted(0x80, 0x80, 0x80);
    const ShiftTypeChipLook sleep = shiftTypeChipLook(u"sleep_in"_s, muted);
    EXPECT_TRUE(sleep.visible);
    EXPECT_EQ(sleep.text, u"Sleep-in"_s);
    EXPECT_EQ(sleep.color, QColor::fromRgba(0xFF7E57C2));
    EXPECT_THAT(sleep.tooltip.toStdString(), ::testing::StartsWith("Sleep-in — Permitted to sleep"));
    for (const QString &none : {u"standard"_s, u" Standard "_s, u""_s})
        EXPECT_FALSE(shiftTypeChipLook(none, muted).visible) << none.toStdString();
    // An unknown type stays visible, with its trimmed raw text as the label, so a value missing
    // from the table is not silently hidden.
    const ShiftTypeChipLook unknown = shiftTypeChipLook(u" night_owl "_s, muted);
    EXPECT_TRUE(unknown.visible);
    EXPECT_EQ(unknown.icon, u"help_outline"_s);
    EXPECT_EQ(unknown.color, muted);
    EXPECT_EQ(unknown.text, u"night_owl"_s);
    EXPECT_EQ(unknown.tooltip, u"Shift type \"night_owl\" — set in a newer version of Tavrin."_s);

    // A compact chip shows only its icon; the full one its label too. Standard draws nothing.
    const QFont font;
    EXPECT_LT(shiftTypeChipSize(sleep, true, font).width(), shiftTypeChipSize(sleep, false, font).width());
    ShiftTypeChip standard(u"standard"_s, false);
    EXPECT_EQ(standard.sizeHint(), QSize(0, 0));
    ShiftTypeChip chip(u"Sleep_In"_s, true);
    // The object name keeps the text as it was passed in, while the tooltip goes through the
    // lookup and matches that of "sleep_in".
    EXPECT_EQ(chip.objectName(), u"shiftTypeChip-Sleep_In"_s);
    EXPECT_EQ(chip.toolTip(), sleep.tooltip);

    EXPECT_FALSE(shiftTypeChipWanted(u"standard"_s));
    EXPECT_TRUE(shiftTypeChipWanted(u"night_owl"_s));
    EXPECT_TRUE(shiftTypeChipWanted(u"split"_s));
}

TEST(ShiftTypePresentation, LegendFollowsTheTableAndComparesStoredText)
{
    // The order comes from the table, not from the arguments: on_call is passed first but listed
    // after waking_night. Overrides add their types to those of the patterns, and standard adds no
    // item.
    const struct
    {
        QStringList patterns;
        QStringList overrides;
        QStringList labels;
    } cases[] = {
        {{u"on_call"_s, u"waking_night"_s}, {}, {u"Waking night"_s, u"On call"_s}},
        {{u"on_call"_s, u"waking_night"_s}, {u"sleep_in"_s}, {u"Waking night"_s, u"Sleep-in"_s, u"On call"_s}},
        {{u"standard"_s, u"standard"_s}, {}, {}},
        {{u"Sleep_In"_s}, {}, {}}, // the legend compares the stored text exactly
    };
    for (const auto &c : cases) {
        QStringList labels;
        for (const ShiftTypePresentation &p : shiftTypeLegendItems(c.patterns, c.overrides))
            labels << p.label;
        EXPECT_EQ(labels, c.labels) << c.patterns.join(u',').toStdString();
        // The widget has to show the same labels as the free function, including none at all for
        // standard shifts.
        RotaLegend legend;
        legend.setShiftTypes(c.patterns, c.overrides);
        EXPECT_EQ(legend.shiftTypeLabels(), c.labels);
    }
}

} // namespace TAVRIN_UNIT
} // namespace
