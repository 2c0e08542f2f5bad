// The display vocabulary of workplace adjustments: status and requester labels, the constraint types'
// units and rota effects, and the words an unknown wire value is shown in.
#include "app/models/worker_checks/adjustment_models.h"

#include "tests/core/models/record_test_support.h"

using namespace Qt::StringLiterals;

// The label functions and adjustmentHumanise share one signature, so a single table drives them
// all. Values without a label of their own, such as "needs_review", come out in words, and an
// empty value reads as "Not recorded".
TEST(AdjustmentModels, WireValuesReadAsTheirLabelsAndUnknownOnesInWords)
{
    struct Case
    {
        QString (*label)(const QString &);
        const char *value;
        const char *expected;
    };
    // The last row shows how words are made: in "_lone__Worker_" the outer underscores go, the
    // double one becomes a single space, the first letter is raised and the capital W stays. "___"
    // holds no words and comes back unchanged. "expired" has wording of its own that this could
    // not give.
    const Case cases[] = {
        {&WorkplaceAdjustmentStatus::label, "requested", "Requested"},
        {&WorkplaceAdjustmentStatus::label, "under_review", "Under review"},
        {&WorkplaceAdjustmentStatus::label, "expired", "Review overdue"},
        {&WorkplaceAdjustmentStatus::label, "withdrawn", "Withdrawn"},
        {&WorkplaceAdjustmentStatus::label, "needs_review", "Needs review"},
        {&AdjustmentRequestedBy::label, "staff", "The worker"},
        {&AdjustmentRequestedBy::label, "manager", "A manager"},
        {&AdjustmentRequestedBy::label, "occupational_health", "Occupational health"},
        {&AdjustmentRequestedBy::label, "", "Not recorded"},
        {&AdjustmentConstraintType::label, "max_weekly_hours", "Maximum weekly hours"},
        {&AdjustmentConstraintType::label, "shift_swap_limit", "Shift swap limit"},
        {&adjustmentHumanise, "", "Not recorded"},
        {&adjustmentHumanise, "___", "___"},
        {&adjustmentHumanise, "awaiting_evidence_check", "Awaiting evidence check"},
        {&adjustmentHumanise, "_lone__Worker_", "Lone Worker"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.label(QString::fromUtf8(c.value)), QString::fromUtf8(c.expected)) << c.value;
}

// Checks that unit, numeric flag and effect agree for each type. "shift_swap_limit" stands for a
// type the program does not know: no unit, not numeric, and a sentence that says so.
TEST(AdjustmentModels, EachTypeHasItsUnitAndEffect)
{
    struct Case
    {
        const char *type;
        // Empty means the type takes no number; isNumeric must then be false.
        std::optional<QString> unit;
        // Only the opening words are compared, so the rest of a sentence may change without
        // touching this table.
        const char *effectStart;
    };
    const Case cases[] = {
        {"no_night_shifts", std::nullopt, "The rota refuses any shift that overlaps 23:00\u201306:00"},
        {"max_shift_hours", u"hours"_s, "The rota refuses any single shift longer than this."},
        {"min_rest_hours", u"hours"_s, "Raises this worker's minimum rest"},
        {"max_consecutive_days", u"days"_s, "Lowers this worker's maximum run"},
        {"max_weekly_hours", u"hours"_s, "The rota refuses a shift that would take this worker past"},
        {"permitted_sites_only", std::nullopt, "The rota refuses a shift at any site other than"},
        {"excluded_shift_patterns", std::nullopt, "The rota refuses any shift on the patterns you list."},
        {"no_lone_working", std::nullopt, "The rota refuses a shift where this worker would be the only"},
        {"fixed_pattern", std::nullopt, "Recorded as a WARNING only."},
        {"break_frequency_minutes", u"minutes"_s, "Recorded and included in exports."},
        {"shift_swap_limit", std::nullopt, "This organisation's server has recorded a constraint type this version"},
    };
    for (const Case &c : cases) {
        const QString type = QString::fromUtf8(c.type);
        EXPECT_EQ(AdjustmentConstraintType::numericUnit(type), c.unit) << c.type;
        EXPECT_EQ(AdjustmentConstraintType::isNumeric(type), c.unit.has_value()) << c.type;
        EXPECT_TRUE(AdjustmentConstraintType::schedulerEffect(type).startsWith(QString::fromUtf8(c.effectStart)))
            << c.type;
    }
    // Every one of the ten has its own sentence.
    QStringList effects;
    for (const QString &type : AdjustmentConstraintType::values())
        effects << AdjustmentConstraintType::schedulerEffect(type);
    // Two types sharing a sentence would leave nine here. A newly added type with its own sentence
    // makes eleven, so the number below has to move with the list of values.
    effects.removeDuplicates();
    EXPECT_EQ(effects.size(), 10);
}
