#include "app/services/core/rota/slot_id.h"
#include "bench/support/scheduler_instances.h"
#include "tests/core/rota_scheduling/literal_scheduler.h"
#include "tests/core/rota_scheduling/scheduling_world.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>

#include <algorithm>
#include <random>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

const QDate schedMon{2025, 3, 3};

/// Proposals as slot id -> staff id, for comparing results.
QMap<QString, QString> schedIds(const ScheduleResult &result)
{
    QMap<QString, QString> ids;
    for (auto it = result.proposals.cbegin(); it != result.proposals.cend(); ++it)
        ids.insert(it.key(), it.value().id());
    return ids;
}

void schedExpectSame(const ScheduleResult &a, const ScheduleResult &b)
{
    EXPECT_EQ(schedIds(a), schedIds(b));
    EXPECT_EQ(a.reasons, b.reasons);
    ASSERT_EQ(a.warnings.size(), b.warnings.size());
    for (qsizetype i = 0; i < a.warnings.size(); ++i) {
        EXPECT_EQ(a.warnings[i].slotId, b.warnings[i].slotId);
        EXPECT_EQ(a.warnings[i].message, b.warnings[i].message);
        EXPECT_EQ(a.warnings[i].staffName, b.warnings[i].staffName);
    }
}

/// The scheduler's answer to an understaffed rota, compared with the literal reading; the number of its swaps.
int schedSwapsMatchingTheLiteralReading(const AutoScheduler::Inputs &in)
{
    const ScheduleResult fast = AutoScheduler::generateSchedule(in);
    EXPECT_FALSE(fast.warnings.isEmpty()) << "the rota should leave slots for the swap pass";
    schedExpectSame(fast, literalGenerateSchedule(in));
    int swaps = 0;
    for (const QString &reason : fast.reasons)
        swaps += reason.contains(u"Swapped in"_s) ? 1 : 0;
    return swaps;
}

ServiceUserModel schedClient(const QString &id, QStringList regulars = {}, QList<ImportantDateModel> dates = {})
{
    ServiceUserModel::Fields f;
    f.id = id;
    f.name = u"Client "_s + id;
    f.group = u"General"_s;
    f.assignedStaffIds = std::move(regulars);
    f.importantDates = std::move(dates);
    return ServiceUserModel(std::move(f));
}

EmployeeModel schedStaff(const QString &id, std::function<void(EmployeeModel::Fields &)> tweak = {})
{
    EmployeeModel::Fields f = schedulingWorker(id);
    if (tweak)
        tweak(f);
    return EmployeeModel(std::move(f));
}

/// A week of two clients on the patterns of the validation tests, staff to be added by each test.
AutoScheduler::Inputs schedInputs()
{
    AutoScheduler::Inputs in;
    in.weekStart = schedMon;
    in.workerWord = u"Care Worker"_s;
    in.clients = {schedClient(u"c1"_s), schedClient(u"c2"_s)};
    in.shiftPatterns = ValidationWorld().patterns;
    in.shiftPatterns << rotaTestPattern(u"Day"_s, u"08:00"_s, u"16:00"_s);
    return in;
}

QString schedSlot(const QString &client, const QDate &day, const QString &pattern, int position = 0)
{
    return RotaSlotId::build(client, day, pattern, position);
}

void schedUnavailable(EmployeeModel::Fields &f, const QString &weekdayPattern)
{
    QMap<QString, bool> month;
    for (const QString &day : {u"Mon"_s, u"Tue"_s, u"Wed"_s, u"Thu"_s, u"Fri"_s, u"Sat"_s, u"Sun"_s})
        for (const QString &p : {u"Early"_s, u"Morning"_s, u"Late"_s, u"Night"_s, u"Day"_s})
            month.insert(day + u'_' + p, true);
    for (const QString &key : weekdayPattern.split(u','))
        month.insert(key, false);
    f.availability.insert(u"2025-03"_s, month);
}

TEST(AutoSchedulerTexts, PlainBlockReasons)
{
    const struct
    {
        QString message;
        QString plain;
    } cases[] = {
        {u"P1 Block: Contract Suspended"_s, u"contract Suspended"_s},
        {u"P2 Block:   On approved leave (holiday/sick)"_s, u"on approved leave (holiday/sick)"_s},
        {u"P12 Block: Sponsorship — expired. Record an override. Soon"_s, u"sponsorship — expired"_s},
        {u"Conflict: Busy on another shift"_s, u"conflict: Busy on another shift"_s},
        {u"Rest Block: Only 8.0h rest around Close shift (min 11h)"_s,
         u"rest Block: Only 8.0h rest around Close shift (min 11h)"_s},
        {u"P1 Block: "_s, u"blocked by a rota rule"_s},
        {u"   "_s, u"blocked by a rota rule"_s},
        {u"P1 Block: . Starts with a stop"_s, u". Starts with a stop"_s}, // a stop at the first character stays
    };
    for (const auto &c : cases)
        EXPECT_EQ(AutoScheduler::plainBlockReason(c.message), c.plain) << c.message.toStdString();
}

TEST(AutoSchedulerTexts, UnfilledReasons)
{
    const QString hours = u"already at their maximum hours for the week"_s;
    const QString site = u"not attached to this site"_s;
    const struct
    {
        QHash<QString, int> refusals;
        qsizetype staff;
        bool scored;
        QString text;
    } cases[] = {
        {{{hours, 3}}, 0, false, u"Nobody could take this shift: there are no staff to choose from."_s},
        {{{hours, 3}},
         4,
         true,
         u"Nobody could take this shift: the only people available scored below the minimum this rota accepts. "
         u"Loosen a priority in Priority Settings, or assign somebody by hand."_s},
        {{}, 4, false, u"Nobody could take this shift, and no reason was recorded."_s},
        {{{site, 2}, {hours, 4}},
         6,
         false,
         u"Nobody could take this shift: 4 already at their maximum hours for the week; 2 not attached to this site."_s},
        {{{u"b"_s, 1}, {u"a"_s, 1}, {u"c"_s, 2}, {u"d"_s, 1}},
         5,
         false,
         u"Nobody could take this shift: 2 c; 1 a; 1 b, and 1 other reason."_s},
        {{{u"e"_s, 1}, {u"b"_s, 1}, {u"a"_s, 1}, {u"c"_s, 1}, {u"d"_s, 1}},
         5,
         false,
         u"Nobody could take this shift: 1 a; 1 b; 1 c, and 2 other reasons."_s},
    };
    for (const auto &c : cases)
        EXPECT_EQ(AutoScheduler::unfilledReason(c.refusals, c.staff, c.scored), c.text);
}

TEST(AutoSchedulerRules, MaxHoursSiteAndFloor)
{
    const RulePriorities defaults = RulePriorities::fromConfigs({});
    const RulePriorities noMax = RulePriorities::fromConfigs({validationSwitch(u"max_hours"_s, false)});
    const RulePriorities noSite = RulePriorities::fromConfigs({validationSwitch(u"site_match"_s, false)});
    const EmployeeModel worker = schedStaff(u"w1"_s);
    EXPECT_FALSE(AutoScheduler::exceedsMaxHours(worker, defaults, 48));
    EXPECT_TRUE(AutoScheduler::exceedsMaxHours(worker, defaults, 48.01));
    EXPECT_FALSE(AutoScheduler::exceedsMaxHours(worker, noMax, 60));

    const ServiceUserModel client = schedClient(u"c1"_s);
    const QHash<QString, QString> clientSites{{u"c1"_s, u"A"_s}};
    EXPECT_TRUE(AutoScheduler::blockedByBranch(worker, client, clientSites, defaults, {{u"w1"_s, u"B"_s}}));
    EXPECT_FALSE(AutoScheduler::blockedByBranch(worker, client, clientSites, defaults, {{u"w1"_s, u"A"_s}}));
    EXPECT_FALSE(AutoScheduler::blockedByBranch(worker, client, clientSites, defaults, {}));
    EXPECT_FALSE(AutoScheduler::blockedByBranch(worker, client, {}, defaults, {{u"w1"_s, u"B"_s}}));
    EXPECT_FALSE(AutoScheduler::blockedByBranch(worker, client, clientSites, noSite, {{u"w1"_s, u"B"_s}}));
    EXPECT_EQ(AutoScheduler::branchOf(u"c1"_s, clientSites), u"A"_s);
    EXPECT_EQ(AutoScheduler::branchOf(u"c2"_s, clientSites), std::nullopt);

    // The floor edge, and the over-contract deduction that never counts toward it.
    EXPECT_FALSE(AutoScheduler::acceptsScore({{{u"x"_s, -1000}}}));
    EXPECT_TRUE(AutoScheduler::acceptsScore({{{u"x"_s, -999}}}));
    EXPECT_TRUE(AutoScheduler::acceptsScore({{{u"Above contracted hours"_s, -5000, false}}}));
}

TEST(AutoScheduler, FillsEmptySlotsAndNeverTouchesHeldOnes)
{
    AutoScheduler::Inputs in = schedInputs();
    in.staff = {schedStaff(u"w1"_s), schedStaff(u"w2"_s)};
    const QString held = schedSlot(u"c1"_s, schedMon, u"Early"_s);
    const QString empty = schedSlot(u"c1"_s, QDate(2025, 3, 4), u"Early"_s);
    const QString late = schedSlot(u"c2"_s, QDate(2025, 3, 4), u"Late"_s);
    in.assignments.insert(held, schedStaff(u"w2"_s));
    in.assignments.insert(empty, std::nullopt);
    in.slotIds = {held, empty, late};
    const ScheduleResult result = AutoScheduler::generateSchedule(in);
    EXPECT_FALSE(result.proposals.contains(held));
    // w2 already works 8 hours this week, so w1 wins the tie for the empty Early; the Late then overlaps it.
    EXPECT_EQ(schedIds(result), (QMap<QString, QString>{{empty, u"w1"_s}, {late, u"w2"_s}}));
    EXPECT_TRUE(result.warnings.isEmpty());
    EXPECT_EQ(result.reasons.value(empty), u"Within contracted hours +100"_s);
}

TEST(AutoScheduler, TiesGoToFewerHoursThenTheSmallerId)
{
    AutoScheduler::Inputs in = schedInputs();
    // Listed out of order: the scan runs in id order whatever the list says.
    in.staff = {schedStaff(u"w3"_s), schedStaff(u"w1"_s), schedStaff(u"w2"_s)};
    in.contextAssignments.insert(schedSlot(u"c2"_s, QDate(2025, 3, 5), u"Early"_s), schedStaff(u"w1"_s));
    in.slotIds = {schedSlot(u"c1"_s, schedMon, u"Early"_s)};
    EXPECT_EQ(schedIds(AutoScheduler::generateSchedule(in)).value(in.slotIds[0]), u"w2"_s);

    in.contextAssignments.clear();
    EXPECT_EQ(schedIds(AutoScheduler::generateSchedule(in)).value(in.slotIds[0]), u"w1"_s);
}

TEST(AutoScheduler, OverContractDeductionAloneStillFills)
{
    AutoScheduler::Inputs in = schedInputs();
    in.staff = {schedStaff(u"w1"_s, [](auto &f) { f.contractHours = 4; })};
    in.priorityConfigs = schedulingLadder({u"contract_target"_s});
    in.slotIds = {schedSlot(u"c1"_s, schedMon, u"Early"_s)};
    const ScheduleResult result = AutoScheduler::generateSchedule(in);
    EXPECT_EQ(schedIds(result).value(in.slotIds[0]), u"w1"_s);
    EXPECT_EQ(result.reasons.value(in.slotIds[0]), u"Above contracted hours -5000"_s);
}

TEST(AutoScheduler, SitesAndMaximumHours)
{
    AutoScheduler::Inputs in = schedInputs();
    in.staff = {schedStaff(u"a"_s), schedStaff(u"b"_s), schedStaff(u"nosite"_s, [](auto &f) { f.maxHours = 4; })};
    in.clientBranchIds = {{u"c1"_s, u"A"_s}, {u"c2"_s, u"B"_s}};
    in.staffBranchIds = {{u"a"_s, u"A"_s}, {u"b"_s, u"B"_s}};
    const QString atA = schedSlot(u"c1"_s, schedMon, u"Early"_s);
    const QString atB = schedSlot(u"c2"_s, schedMon, u"Late"_s);
    in.slotIds = {atA, atB};
    EXPECT_EQ(schedIds(AutoScheduler::generateSchedule(in)), (QMap<QString, QString>{{atA, u"a"_s}, {atB, u"b"_s}}));

    // Nobody of site A may go to site B; the one without a site is refused only for their hours.
    in.staff.removeAt(1);
    const ScheduleResult result = AutoScheduler::generateSchedule(in);
    EXPECT_EQ(schedIds(result), (QMap<QString, QString>{{atA, u"a"_s}}));
    ASSERT_EQ(result.warnings.size(), 1);
    EXPECT_EQ(result.warnings[0].slotId, atB);
    EXPECT_EQ(result.warnings[0].staffName, u"Client c2"_s);
    EXPECT_EQ(result.warnings[0].message,
              u"Nobody could take this shift: 1 already at their maximum hours for the week; 1 not attached to this "
              u"site."_s);

    // With max_hours off the over-maximum member is weighed like anybody else.
    in.priorityConfigs = {validationSwitch(u"max_hours"_s, false)};
    EXPECT_EQ(schedIds(AutoScheduler::generateSchedule(in)).value(atB), u"nosite"_s);
}

TEST(AutoScheduler, MalformedIdsAndNoStaff)
{
    AutoScheduler::Inputs in = schedInputs();
    const QString good = schedSlot(u"c1"_s, schedMon, u"Early"_s);
    const QString stranger = schedSlot(u"zz"_s, schedMon, u"Early"_s);
    in.slotIds = {u"c1"_s, u"c1_2025-03-03"_s, good, stranger};
    const ScheduleResult result = AutoScheduler::generateSchedule(in);
    EXPECT_TRUE(result.proposals.isEmpty());
    const QString none = u"Nobody could take this shift: there are no staff to choose from."_s;
    const QList<SchedulerWarning> expected{
        {u"?"_s, u"Malformed slot id 'c1' — skipped"_s, QString(), ValidationSeverity::warning},
        {u"?"_s, u"Malformed slot id 'c1_2025-03-03' — skipped"_s, QString(), ValidationSeverity::warning},
        {u"Client c1"_s, none, good, ValidationSeverity::warning},
        {u"?"_s, none, stranger, ValidationSeverity::warning},
    };
    EXPECT_EQ(result.warnings, expected);
}

TEST(AutoScheduler, ImportantSlotsComeFirstThenDateThenClient)
{
    AutoScheduler::Inputs in = schedInputs();
    ImportantDateModel::Fields d;
    d.type = u"Outing"_s;
    d.date = validationAt(QDate(2025, 3, 6));
    in.clients = {schedClient(u"c1"_s), schedClient(u"c2"_s, {}, {ImportantDateModel(d)})};
    // One shift's worth of hours left in the week: the important Thursday slot takes it.
    in.staff = {schedStaff(u"w1"_s, [](auto &f) { f.maxHours = 8; })};
    const QString monday = schedSlot(u"c1"_s, schedMon, u"Early"_s);
    const QString thursday = schedSlot(u"c2"_s, QDate(2025, 3, 6), u"Early"_s);
    in.slotIds = {monday, thursday};
    const ScheduleResult result = AutoScheduler::generateSchedule(in);
    EXPECT_EQ(schedIds(result), (QMap<QString, QString>{{thursday, u"w1"_s}}));
    EXPECT_EQ(result.reasons.value(thursday), u"Important date (Outing) +500 · Within contracted hours +100"_s);
    ASSERT_EQ(result.warnings.size(), 1);
    EXPECT_EQ(result.warnings[0].message,
              u"Nobody could take this shift: 1 already at their maximum hours for the week."_s);

    // Without the important date the earlier day goes first; on one day, client ids settle the order.
    in.clients = {schedClient(u"c1"_s), schedClient(u"c2"_s)};
    EXPECT_EQ(schedIds(AutoScheduler::generateSchedule(in)), (QMap<QString, QString>{{monday, u"w1"_s}}));
    in.slotIds = {schedSlot(u"c2"_s, schedMon, u"Late"_s), schedSlot(u"c1"_s, schedMon, u"Early"_s)};
    EXPECT_EQ(schedIds(AutoScheduler::generateSchedule(in)), (QMap<QString, QString>{{monday, u"w1"_s}}));
}

TEST(AutoScheduler, SwapFreesSomebodyForAnUnfilledSlot)
{
    AutoScheduler::Inputs in = schedInputs();
    in.clients = {schedClient(u"c1"_s, {u"a"_s}), schedClient(u"c2"_s)};
    // a is the regular of c1 and takes its Early first; b cannot work the Day pattern, and a cannot work both.
    in.staff = {schedStaff(u"a"_s), schedStaff(u"b"_s, [](auto &f) { schedUnavailable(f, u"Mon_Day"_s); })};
    const QString s = schedSlot(u"c1"_s, schedMon, u"Early"_s);
    const QString u = schedSlot(u"c2"_s, schedMon, u"Day"_s);
    in.slotIds = {s, u};
    const ScheduleResult result = AutoScheduler::generateSchedule(in);
    EXPECT_EQ(schedIds(result), (QMap<QString, QString>{{s, u"b"_s}, {u, u"a"_s}}));
    EXPECT_TRUE(result.warnings.isEmpty());
    EXPECT_EQ(result.reasons.value(u),
              u"Within contracted hours +100 · Swapped in to fill an otherwise unfillable slot"_s);
    EXPECT_EQ(result.reasons.value(s), u"Within contracted hours +100"_s);
    schedExpectSame(result, literalGenerateSchedule(in));

    // When nobody else can take the Early either, nothing moves and the warning stays.
    in.staff[1] = schedStaff(u"b"_s, [](auto &f) { schedUnavailable(f, u"Mon_Day,Mon_Early"_s); });
    const ScheduleResult stuck = AutoScheduler::generateSchedule(in);
    EXPECT_EQ(schedIds(stuck), (QMap<QString, QString>{{s, u"a"_s}}));
    ASSERT_EQ(stuck.warnings.size(), 1);
    EXPECT_EQ(stuck.warnings[0].slotId, u);
    EXPECT_EQ(stuck.warnings[0].message,
              u"Nobody could take this shift: 1 conflict: Overlaps with Early shift; 1 unavailable (Mon_Day)."_s);
    EXPECT_EQ(stuck.reasons.value(s), u"Regular care worker for this client +400 · Within contracted hours +100"_s);
    schedExpectSame(stuck, literalGenerateSchedule(in));
}

/// An agreed adjustment of `staffId` that lets them work only at the sites `sites`.
AdjustmentConstraint schedSitesOnly(const QString &staffId, const QStringList &sites)
{
    AdjustmentConstraint::Fields f;
    f.id = u"adj-"_s + staffId;
    f.staffId = staffId;
    f.constraintType = AdjustmentConstraintType::permittedSitesOnly.toString();
    f.siteIds = sites;
    return AdjustmentConstraint(std::move(f));
}

// A swap that takes a shift from somebody frees them for whatever that shift kept them from, in the other week
// too, where their hours (and so their rankings there) do not change: a, refused the second Monday's Morning for
// want of rest after their Sunday Night, is the only one who can take that Morning over once the first swap has
// moved them from the Night to Sunday's Early, and the second swap needs them there.
TEST(AutoScheduler, ALaterSwapFindsWhomAnEarlierSwapFreed)
{
    // The same with an agreed adjustment of a's that refuses nothing here: their refusals by the rest rule are
    // kept as everybody's are, and the first swap must lift them.
    for (const bool adjusted : {false, true}) {
        SCOPED_TRACE(adjusted ? "with an agreed adjustment" : "without");
        AutoScheduler::Inputs in = schedInputs();
        if (adjusted)
            in.adjustmentConstraints = {schedSitesOnly(u"a"_s, {u"s1"_s})};
        const QDate sun = schedMon.addDays(6);
        const QDate nextMon = schedMon.addDays(7);
        in.clients = {schedClient(u"c1"_s), schedClient(u"c2"_s), schedClient(u"c3"_s), schedClient(u"c4"_s)};
        in.staff = {schedStaff(u"a"_s), schedStaff(u"b"_s, [](auto &f) { schedUnavailable(f, u"Sun_Early"_s); }),
                    schedStaff(u"c"_s, [](auto &f) { schedUnavailable(f, u"Sun_Early,Mon_Morning"_s); })};
        const QString night = schedSlot(u"c1"_s, sun, u"Night"_s);
        const QString early = schedSlot(u"c3"_s, sun, u"Early"_s);
        const QString morning = schedSlot(u"c2"_s, nextMon, u"Morning"_s);
        const QString otherMorning = schedSlot(u"c4"_s, nextMon, u"Morning"_s);
        in.slotIds = {night, early, morning, otherMorning};
        // First pass: a takes the Night and is refused the Early (5h rest) and both Mornings (no rest), b takes the
        // first Morning and so not the other. The swaps: a moves to the Early and c takes the Night; b moves to the
        // other Morning and a, free of the Night, takes theirs over.
        const ScheduleResult result = AutoScheduler::generateSchedule(in);
        EXPECT_EQ(schedIds(result), (QMap<QString, QString>{
                                        {night, u"c"_s}, {early, u"a"_s}, {morning, u"a"_s}, {otherMorning, u"b"_s}}));
        EXPECT_TRUE(result.warnings.isEmpty());
        schedExpectSame(result, literalGenerateSchedule(in));
    }
}

// With an agreed adjustment the rules that read the rota may answer differently for each client: a refusal for
// too little rest refuses a for every Morning of the day, but where the adjustment refuses first, that is the
// reason counted.
TEST(AutoScheduler, AnAdjustedWorkersRestRefusalIsCountedOnlyWhereItComesFirst)
{
    AutoScheduler::Inputs in = schedInputs();
    const QDate sun = schedMon.addDays(6);
    const QDate nextMon = schedMon.addDays(7);
    in.clients = {schedClient(u"c1"_s), schedClient(u"c2"_s), schedClient(u"c3"_s), schedClient(u"c4"_s)};
    in.clientBranchIds = {{u"c1"_s, u"s1"_s}, {u"c2"_s, u"s1"_s}, {u"c3"_s, u"s1"_s}, {u"c4"_s, u"s2"_s}};
    in.staff = {schedStaff(u"a"_s)};
    in.adjustmentConstraints = {schedSitesOnly(u"a"_s, {u"s1"_s})};
    const QString night = schedSlot(u"c1"_s, sun, u"Night"_s);
    const QString morning = schedSlot(u"c2"_s, nextMon, u"Morning"_s);
    const QString elsewhere = schedSlot(u"c4"_s, nextMon, u"Morning"_s);
    const QString again = schedSlot(u"c3"_s, nextMon, u"Morning"_s);
    in.slotIds = {night, morning, elsewhere, again};
    const ScheduleResult result = AutoScheduler::generateSchedule(in);
    EXPECT_EQ(schedIds(result), (QMap<QString, QString>{{night, u"a"_s}}));
    QMap<QString, QString> messages;
    for (const SchedulerWarning &w : result.warnings)
        messages.insert(w.slotId, w.message);
    ASSERT_EQ(messages.size(), 3);
    EXPECT_TRUE(messages.value(morning).contains(u"rest"_s)) << messages.value(morning).toStdString();
    EXPECT_EQ(messages.value(again), messages.value(morning));
    EXPECT_TRUE(messages.value(elsewhere).contains(u"agreed sites"_s)) << messages.value(elsewhere).toStdString();
    EXPECT_FALSE(messages.value(elsewhere).contains(u"rest"_s)) << messages.value(elsewhere).toStdString();
    schedExpectSame(result, literalGenerateSchedule(in));

    // The adjustment's own refusal follows the client: a, the regular of both, is refused c0's Tuesday Morning
    // (another site) and still takes c3's, ahead of c.
    const QDate tue = schedMon.addDays(1);
    in.clients = {schedClient(u"c0"_s, {u"a"_s}), schedClient(u"c3"_s, {u"a"_s})};
    in.clientBranchIds = {{u"c0"_s, u"s2"_s}, {u"c3"_s, u"s1"_s}};
    in.staff = {schedStaff(u"a"_s), schedStaff(u"b"_s), schedStaff(u"c"_s)};
    const QString otherSite = schedSlot(u"c0"_s, tue, u"Morning"_s);
    const QString ownSite = schedSlot(u"c3"_s, tue, u"Morning"_s);
    in.slotIds = {otherSite, ownSite};
    const ScheduleResult sites = AutoScheduler::generateSchedule(in);
    EXPECT_EQ(schedIds(sites), (QMap<QString, QString>{{otherSite, u"b"_s}, {ownSite, u"a"_s}}));
    schedExpectSame(sites, literalGenerateSchedule(in));
}

TEST(AutoScheduler, RegeneratesOnlyTheChosenSlots)
{
    AutoScheduler::Inputs in = schedInputs();
    in.staff = {schedStaff(u"a"_s), schedStaff(u"b"_s, [](auto &f) { f.maxHours = 8; })};
    const QString mine = schedSlot(u"c1"_s, schedMon, u"Early"_s);
    const QString other = schedSlot(u"c2"_s, schedMon, u"Late"_s);
    const QString outside = schedSlot(u"c2"_s, QDate(2025, 3, 4), u"Early"_s);
    in.assignments = {{mine, schedStaff(u"b"_s)}, {other, std::nullopt}};
    in.slotIds = {mine, other, outside};
    // b's hours in the regenerated slot no longer count, so the tie on hours goes to the smaller id.
    const ScheduleResult result = AutoScheduler::regenerateSlots(in, {mine, mine});
    EXPECT_EQ(schedIds(result), (QMap<QString, QString>{{mine, u"a"_s}}));
    EXPECT_FALSE(result.proposals.contains(other));
    EXPECT_FALSE(result.proposals.contains(outside));
}

TEST(AutoScheduler, ValidationReadsPatternIdsWithUnderscoresWhole)
{
    ValidationWorld world;
    world.patterns << rotaTestPattern(u"night_shift"_s, u"20:00"_s, u"08:00"_s);
    world.current.insert(u"c2_2025-03-04_night_shift"_s, schedStaff(u"w1"_s));
    EXPECT_EQ(world.validate(schedStaff(u"w1"_s), u"c1_2025-03-04_night_shift_1"_s).message,
              u"Conflict: Busy on another shift"_s);
    world.current.clear();
    world.current.insert(u"c2_2025-03-04_night"_s, schedStaff(u"w1"_s));
    EXPECT_TRUE(world.validate(schedStaff(u"w1"_s), u"c1_2025-03-04_night_shift"_s).isValid);
}

TEST(AutoScheduler, MatchesTheLiteralReadingOnSeededRotas)
{
    for (unsigned seed = 1; seed <= 8; ++seed) {
        SCOPED_TRACE(seed);
        SchedulerInstanceSize size{3,   9 + int(seed % 4), {{u"Early"_s, 1}, {u"Late"_s, 1}, {u"Night"_s, 1}}, 7, 0.1,
                                   seed};
        AutoScheduler::Inputs in = makeSchedulerInstance(size);
        if (seed % 3 == 0)
            in.priorityConfigs = {validationSwitch(u"site_match"_s, false), validationSwitch(u"max_hours"_s, false)};
        const ScheduleResult fast = AutoScheduler::generateSchedule(in);
        schedExpectSame(fast, literalGenerateSchedule(in));
    }
}

// The answers of the rules that read the rota are kept per staff member and day and pattern until their shifts
// change, and somebody busy elsewhere that day and pattern is refused unread: each rule those shortcuts lean on,
// switched off in turn, must leave the answers as the literal reading gives them.
TEST(AutoScheduler, MatchesTheLiteralReadingWithRotaRulesSwitchedOff)
{
    const std::vector<std::vector<const char *>> switchedOff = {{"double_booking"},
                                                                {"young_worker"},
                                                                {"rest_period"},
                                                                {"double_booking", "rest_period"},
                                                                {"reasonable_adjustments"}};
    for (const std::vector<const char *> &rules : switchedOff) {
        for (const unsigned seed : {4u, 7u}) {
            SCOPED_TRACE(std::string(rules.front()) + (rules.size() > 1 ? " and more" : "") + ", seed "
                         + std::to_string(seed));
            SchedulerInstanceSize size{2, 8, {{u"Early"_s, 2}, {u"Late"_s, 1}, {u"Night"_s, 1}}, 7, 0.1, seed};
            AutoScheduler::Inputs in = makeSchedulerInstance(size);
            for (const char *rule : rules)
                in.priorityConfigs << validationSwitch(QString::fromLatin1(rule), false);
            schedExpectSame(AutoScheduler::generateSchedule(in), literalGenerateSchedule(in));
        }
    }
}

TEST(AutoScheduler, PropertiesOnSeededRotas)
{
    for (unsigned seed = 21; seed <= 26; ++seed) {
        SCOPED_TRACE(seed);
        SchedulerInstanceSize size = schedulerSmall(seed);
        AutoScheduler::Inputs in = makeSchedulerInstance(size);
        const ScheduleResult result = AutoScheduler::generateSchedule(in);
        EXPECT_FALSE(result.proposals.isEmpty());

        // Same input, same output, whatever order the staff arrive in.
        std::mt19937 rng(seed);
        AutoScheduler::Inputs shuffled = in;
        std::shuffle(shuffled.staff.begin(), shuffled.staff.end(), rng);
        schedExpectSame(result, AutoScheduler::generateSchedule(shuffled));

        // Never a held slot; and the final rota passes validation for every proposal.
        RotaAssignments final = in.assignments;
        for (auto it = result.proposals.cbegin(); it != result.proposals.cend(); ++it) {
            EXPECT_FALSE(in.assignments.value(it.key()).has_value()) << it.key().toStdString();
            final.insert(it.key(), it.value());
        }
        const RotaAssignments all = RotaRulesEngine::mergeAssignments(in.contextAssignments, final);
        for (auto it = result.proposals.cbegin(); it != result.proposals.cend(); ++it) {
            const int bucket =
                AutoScheduler::weekBucketFor(AutoScheduler::slotDate(it.key(), in.weekStart), in.weekStart);
            double hours = 0;
            for (auto a = all.cbegin(); a != all.cend(); ++a)
                if (a.value() && a.value()->id() == it.value().id()
                    && AutoScheduler::weekBucketFor(AutoScheduler::slotDate(a.key(), in.weekStart), in.weekStart)
                           == bucket)
                    hours += AutoScheduler::calculateSlotHours(a.key(), in.shiftPatterns, in.breakMinutesByPattern);
            const QString clientId = RotaSlotId::parse(it.key()).clientId;
            const ServiceUserModel *client = nullptr;
            for (const ServiceUserModel &c : in.clients)
                if (c.id() == clientId)
                    client = &c;
            const ValidationResult check = RotaRulesEngine::validateAssignment(
                in.adjustmentConstraints, in.trainings, in.breakMinutesByPattern, it.value(), in.complianceRecords,
                in.contextAssignments, final, in.priorityConfigs, hours, in.rightToWorkStatuses, in.shiftPatterns,
                in.sponsorshipStatuses, client, it.key(), in.teamLeaderAssignments, in.weekStart,
                AutoScheduler::branchOf(clientId, in.clientBranchIds));
            EXPECT_NE(check.severity, ValidationSeverity::block)
                << it.key().toStdString() << ": " << check.message.toStdString();
        }
    }
}

// Understaffed rotas leave many slots unfilled, so the swap pass tries the same run slots for one unfilled slot
// after another and swaps several times in a run; staff entries that share an id share their hours and shifts.
TEST(AutoScheduler, MatchesTheLiteralReadingWhenSwapsCompete)
{
    struct Case
    {
        const char *name;
        unsigned seed;
        int staff;
        bool duplicateStaff;
    };
    const Case cases[] = {
        {"understaffed", 1, 10, false},  {"understaffed", 3, 10, false},  {"understaffed", 23, 10, false},
        {"understaffed", 30, 12, false}, {"understaffed", 31, 12, false}, {"shared ids", 1, 10, true},
        {"shared ids", 30, 12, true},
    };
    int swaps = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.name) + " seed " + std::to_string(c.seed));
        SchedulerInstanceSize size{4, c.staff, {{u"Early"_s, 2}, {u"Late"_s, 1}, {u"Night"_s, 1}}, 7, 0.1, c.seed};
        AutoScheduler::Inputs in = makeSchedulerInstance(size);
        if (c.duplicateStaff)
            in.staff << in.staff[0] << in.staff[2];
        swaps += schedSwapsMatchingTheLiteralReading(in);
    }
    EXPECT_GE(swaps, 8) << "the cases should make the swap pass move somebody, several times in one run";
}

// Two weeks of several sites, understaffed: the swap pass swaps many times, takes shifts away from staff whose
// refusals were kept while they only gained shifts, and asks again for kept replacements on lists of other days
// and weeks that a swap may or may not reach; the ranked lists of both weeks are read long after their staff's
// hours changed.
TEST(AutoScheduler, MatchesTheLiteralReadingOverTwoWeeksOfSwaps)
{
    struct Case
    {
        int clients;
        int staff;
        unsigned seed;
    };
    const Case cases[] = {{3, 8, 5}, {3, 8, 6}, {4, 10, 3}};
    int swaps = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE("seed " + std::to_string(c.seed));
        SchedulerInstanceSize size{c.clients, c.staff, {{u"Early"_s, 2}, {u"Late"_s, 1}, {u"Night"_s, 1}},
                                   14,        0.1,     c.seed};
        const AutoScheduler::Inputs in = makeSchedulerInstance(size);
        swaps += schedSwapsMatchingTheLiteralReading(in);
    }
    EXPECT_GE(swaps, 8) << "the cases should make the swap pass move somebody, several times in one run";
}

// Staff who read alike to the score (one role and group, no site, place of service or team leaders) are told
// apart by their hours and their place in the list alone: long runs of equal points, many ties, and the few a
// client names (regulars, key workers, nominated staff) ranked apart from the rest.
TEST(AutoScheduler, MatchesTheLiteralReadingWhenStaffReadAlike)
{
    for (const unsigned seed : {5u, 17u}) {
        SCOPED_TRACE(seed);
        SchedulerInstanceSize size{3, 10, {{u"Early"_s, 2}, {u"Late"_s, 1}, {u"Night"_s, 1}}, 7, 0.1, seed};
        AutoScheduler::Inputs in = makeSchedulerInstance(size);
        for (EmployeeModel &member : in.staff) {
            EmployeeModel::Fields f = member.fields();
            f.role = u"Carer"_s;
            f.assignedGroups = {u"General"_s};
            f.isGeneralTeamLeader = false;
            f.placeOfService.clear();
            member = EmployeeModel(std::move(f));
        }
        in.staffBranchIds.clear();
        if (seed == 17u) // two entries share an id, and so their hours and shifts
            in.staff << in.staff[1];
        schedExpectSame(AutoScheduler::generateSchedule(in), literalGenerateSchedule(in));
    }
}

/// Everything a run answers, in a fixed order: each proposal with its staff id and reason, then the warnings in
/// list order.
QByteArray schedAnswerText(const ScheduleResult &result)
{
    QString text;
    for (auto it = result.proposals.cbegin(); it != result.proposals.cend(); ++it)
        text += it.key() + u'\t' + it.value().id() + u'\t' + result.reasons.value(it.key()) + u'\n';
    for (auto it = result.reasons.cbegin(); it != result.reasons.cend(); ++it)
        if (!result.proposals.contains(it.key()))
            text += u"reason only\t"_s + it.key() + u'\t' + it.value() + u'\n';
    for (const SchedulerWarning &w : result.warnings)
        text += u"warning\t"_s + w.slotId + u'\t' + w.staffName + u'\t' + w.message + u'\t'
                + QString::number(int(w.severity)) + u'\n';
    return text.toUtf8();
}

// The answers of the engine as it stood before its candidate data became flat arrays and per-day indexes, on
// seeded rotas the size of a large provider's: every proposal, reason and warning must stay byte for byte.
// The literal reading is too slow to run at this size, so the earlier engine's answers are kept as digests.
TEST(AutoScheduler, SameAnswersAsBeforeOnLargeSeededRotas)
{
    struct Case
    {
        const char *name;
        SchedulerInstanceSize size;
        bool rulesOff;
        bool liveIn; ///< the night is a live-in shift, counted as ten hours for every seventh staff member
        qsizetype proposals;
        qsizetype warnings;
        const char *digest;
    };
    const Case cases[] = {
        {"large", schedulerLarge(3), false, false, 2938, 1337,
         "0b4d9676dff8cb55f749991ba83e6431de887a710cd0abee0c11ac2d2cdcf378"},
        {"medium x2", schedulerMediumScaled(2, 5), false, false, 1561, 251,
         "d0ab18eb8d2721ea312cd7b21cae8f178ed96ddd6f2af4f04c23175814171a07"},
        {"understaffed medium, live-in staff", schedulerUnderstaffedMedium(7), false, true, 436, 463,
         "8114853179af68b33c9112bd8c769532fa01f4a806f54c1389913c51ebbd1651"},
        {"medium x2, site and hours off", schedulerMediumScaled(2, 9), true, false, 1690, 118,
         "bb896d5887d079eb66462483c38b7b95c5b017d301e26c216c256e8980ae5a42"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        AutoScheduler::Inputs in = makeSchedulerInstance(c.size);
        if (c.rulesOff)
            in.priorityConfigs = {validationSwitch(u"site_match"_s, false), validationSwitch(u"max_hours"_s, false)};
        if (c.liveIn) {
            for (ShiftPattern &p : in.shiftPatterns)
                if (p.id() == u"Night")
                    p = ShiftPattern({p.id(), p.name(), p.startTime(), p.endTime(), p.colorValue(), u"live_in"_s});
            for (qsizetype i = 0; i < in.staff.size(); i += 7)
                in.liveInDailyMinutes.insert(in.staff[i].id(), 600);
        }
        const ScheduleResult result = AutoScheduler::generateSchedule(in);
        EXPECT_EQ(result.proposals.size(), c.proposals);
        EXPECT_EQ(result.warnings.size(), c.warnings);
        EXPECT_EQ(QCryptographicHash::hash(schedAnswerText(result), QCryptographicHash::Sha256).toHex(),
                  QByteArray(c.digest));
    }
}

} // namespace TAVRIN_UNIT
} // namespace
