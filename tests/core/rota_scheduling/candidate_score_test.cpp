/*
 * Checks the candidate scorer by building a small rota world, scoring one worker for one shift and
 * comparing the named components and their points. Each ScoreCase carries a setup that edits a
 * fresh ScoreWorld and the worker's fields; scoreRun turns them into a score, and scoreExpect
 * compares it with the expected list. The score* builders make the records a setup needs, by
 * default for staff id w1, the worker being scored. Three parameterised suites cover penalties,
 * important dates and ladder preferences, and two plain tests cover the summary text and the
 * default ladder as a whole.
 */
#include "tests/core/rota_scheduling/scheduling_world.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

// A Tuesday in the month 2025-03, which is why the availability cases use that month key and Tue_
// day keys.
const QDate scoreTue{2025, 3, 4};
// Slot ids read client, date, pattern, joined by underscores. Cases that need another shift, such
// as Night, name their own slot id.
const QString scoreTueEarly = u"client1_2025-03-04_Early"_s;

// One row of a parameterised suite. Rows that leave out the last member are scored on Tuesday's
// Early shift.
struct ScoreCase
{
    // Also what PrintTo shows, so a failing row can be recognised by it.
    const char *name;
    // May be empty, as in NothingFound, so scoreRun tests it before calling. It gets the worker as
    // editable fields because the model is built only afterwards.
    std::function<void(ScoreWorld &, EmployeeModel::Fields &)> setup;
    // Compared as a list, so the components must stand in the order in which the scorer adds them.
    QList<ScoreComponent> expected;
    QString slotId = {}; // empty: Tuesday's Early shift
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// ScoreCase. Without it a failing parameter would not be printed by its name.
void PrintTo(const ScoreCase &c, std::ostream *os)
{
    *os << c.name;
}

// Builds a new world and worker for each call, so no row sees what another row's setup changed.
// The setup has to run before the EmployeeModel is made from the fields, or its edits to the
// worker would be lost.
CandidateScore scoreRun(const ScoreCase &c)
{
    ScoreWorld world;
    EmployeeModel::Fields worker = schedulingWorker();
    if (c.setup)
        c.setup(world, worker);
    return world.score(EmployeeModel(worker), c.slotId.isEmpty() ? scoreTueEarly : c.slotId);
}

// Checks the parts and the sum separately. The sum is taken from the expected points, so a total()
// that clamped or dropped a component fails even when the list is right: two findings of -10000
// must give -20000.
void scoreExpect(const ScoreCase &c)
{
    const CandidateScore score = scoreRun(c);
    EXPECT_EQ(score.components, c.expected);
    int sum = 0;
    for (const ScoreComponent &component : c.expected)
        sum += component.points;
    EXPECT_EQ(score.total(), sum);
}

// Assigns the training to w1. Without a second date endDate stays unset, and the cases treat the
// training as lying on its start day. The name doubles as the id, so names within one case should
// differ.
TrainingModel scoreTraining(const QString &name, const QDate &from, std::optional<QDate> to = std::nullopt)
{
    TrainingModel::Fields f;
    f.id = f.name = name;
    f.date = validationAt(from);
    if (to)
        f.endDate = validationAt(*to);
    f.assignedStaffIds = {u"w1"_s};
    return TrainingModel(std::move(f));
}

// Takes the staff id so that a case can add somebody else's expired record and show that it does
// not count against w1.
ComplianceRecordModel scoreRecord(const QString &name, const QDate &expiry, const QString &staffId = u"w1"_s)
{
    ComplianceRecordModel::Fields f;
    f.id = f.name = name;
    f.staffId = staffId;
    f.expiryDate = validationAt(expiry);
    return ComplianceRecordModel(std::move(f));
}

// The type doubles as the id. With hard set to false the same constraint is only a warning, which
// must leave the score untouched.
AdjustmentConstraint scoreConstraint(const QString &type, bool hard = true)
{
    AdjustmentConstraint::Fields f;
    f.id = f.constraintType = type;
    f.staffId = u"w1"_s;
    f.isHardBlock = hard;
    return AdjustmentConstraint(std::move(f));
}

// The date always falls on the Tuesday being scored. An empty requirement asks for no role, and
// the staff listed are the ones nominated for the date.
ImportantDateModel scoreImportant(const QString &type, const QString &requirement, QStringList staff = {})
{
    ImportantDateModel::Fields f;
    f.id = f.type = type;
    f.requirement = requirement;
    f.date = validationAt(scoreTue);
    f.assignedStaffIds = std::move(staff);
    return ImportantDateModel(std::move(f));
}

// Returns an optional because the assignment maps hold one for each slot. The default id is the
// scored worker's own, which makes the entry a possible conflict; another id makes it somebody
// else's shift.
std::optional<EmployeeModel> scoreHolder(const QString &id = u"w1"_s)
{
    return EmployeeModel(schedulingWorker(id));
}

// The month is written like 2025-03. The key is either a weekday with a pattern, Tue_Early, or a
// full date with a pattern, 2025-03-05_Early. Once any entry is submitted for the month, a shift
// without one counts as unavailable, as MissingFromSubmittedAvailability shows.
void scoreAvailability(EmployeeModel::Fields &f, const QString &month, const QString &key, bool available)
{
    f.availability[month][key] = available;
}

// Works on hand-made components, without a world, so it pins down only the arithmetic and the
// wording of CandidateScore.
TEST(CandidateScore, SummaryAndFloor)
{
    EXPECT_EQ(CandidateScore{}.summary(), u"No scoring factors applied"_s);
    // The trailing false keeps the component out of floorTotal() while total() still counts it:
    // -1000 in the total, 0 in the floor total. Extra hours can therefore lower a candidate's rank
    // without pushing them under an acceptance floor.
    const CandidateScore overContract{{{u"Above contracted hours"_s, -1000, false}}};
    EXPECT_EQ(overContract.total(), -1000);
    EXPECT_EQ(overContract.floorTotal(), 0);
    EXPECT_EQ(overContract.summary(), u"Above contracted hours -1000"_s);
    // Zero is written with a plus sign and is not left out, and the parts keep their order
    // whatever their size. 5000 + 0 - 5000 comes to 0.
    const CandidateScore mixed{
        {{u"Team Leader for this slot"_s, 5000}, {u"Zero"_s, 0}, {u"On approved leave"_s, -5000}}};
    EXPECT_EQ(mixed.summary(), u"Team Leader for this slot +5000 · Zero +0 · On approved leave -5000"_s);
    EXPECT_EQ(mixed.total(), 0);
}

// An own fixture type for each suite, since GoogleTest ties the parameter list to the suite by
// this name.
class ScorePenalties : public testing::TestWithParam<ScoreCase>
{};
TEST_P(ScorePenalties, AddsEveryFinding)
{
    scoreExpect(GetParam());
}
// Each row gives a name, a setup, the expected components and, where Tuesday's Early shift will
// not do, a slot id. NothingFound shows that the untouched world adds no component, so what
// appears in the other rows comes from their setup.
INSTANTIATE_TEST_SUITE_P(
    Score, ScorePenalties,
    testing::Values(
        ScoreCase{"NothingFound", {}, {}},
        ScoreCase{"SuspendedAndServiceEnded",
                  [](auto &, auto &f) {
                      // Capitals and surrounding spaces must not hide the status.
                      f.contractStatus = u" SUSPENDED "_s;
                      // The day before the shift. A service that ends on the day of the shift
                      // itself costs nothing, as ServiceEndsOnTheDay shows. Both findings are
                      // added here, so the total is -20000.
                      f.serviceEndDate = validationAt(QDate(2025, 3, 3));
                  },
                  {{u"Contract Suspended"_s, -10000}, {u"Service ended"_s, -10000}}},
        ScoreCase{"ExpiredContractSwitchedOff",
                  [](auto &w, auto &f) {
                      // An expired contract would be a finding, but with its rule switched off the
                      // row expects none.
                      f.contractStatus = u"expired"_s;
                      w.configs << validationSwitch(u"contract_compliance"_s, false);
                  },
                  {}},
        ScoreCase{"ServiceEndsOnTheDay", [](auto &, auto &f) { f.serviceEndDate = validationAt(scoreTue); }, {}},
        ScoreCase{"TwoOverlappingTrainings",
                  [](auto &w, auto &) {
                      // Each training that touches the shift adds its own -10000, in list order.
                      // First aid began on the 3rd and still covers the 4th; Later starts on the
                      // 5th, which an Early shift on the 4th does not reach but a Night shift
                      // does, as the next row shows.
                      w.trainings << scoreTraining(u"Moving"_s, scoreTue)
                                  << scoreTraining(u"First aid"_s, QDate(2025, 3, 3), scoreTue)
                                  << scoreTraining(u"Later"_s, QDate(2025, 3, 5));
                  },
                  {{u"On training (Moving)"_s, -10000}, {u"On training (First aid)"_s, -10000}}},
        ScoreCase{"NightBeforeATrainingDay",
                  [](auto &w, auto &) { w.trainings << scoreTraining(u"Moving"_s, QDate(2025, 3, 5)); },
                  {{u"On training (Moving)"_s, -10000}},
                  u"client1_2025-03-04_Night"_s},
        ScoreCase{"EveryExpiredRecordWhenSwitchedOn",
                  [](auto &w, auto &) {
                      // The rule is turned on by the case itself, because the findings below
                      // depend on it.
                      w.configs << validationSwitch(u"compliance_check"_s, true);
                      // Two of the four records count: DBS and Manual handling ran out before 4
                      // March. Fresh is valid until 2026, and Theirs belongs to w2.
                      w.records << scoreRecord(u"DBS"_s, QDate(2025, 3, 1))
                                << scoreRecord(u"Fresh"_s, QDate(2026, 1, 1))
                                << scoreRecord(u"Manual handling"_s, QDate(2025, 3, 3))
                                << scoreRecord(u"Theirs"_s, QDate(2025, 3, 1), u"w2"_s);
                  },
                  {{u"Expired compliance record (DBS)"_s, -10000},
                   {u"Expired compliance record (Manual handling)"_s, -10000}}},
        ScoreCase{"RightToWorkGap",
                  [](auto &w, auto &) {
                      RightToWorkStatus s;
                      s.employeeId = u"w1"_s;
                      s.employmentType = u"permanent"_s;
                      // The same status is given twice and must still cost -10000 only once.
                      // OnLeave makes the same point with a holiday entered twice.
                      w.rightToWork << s << s;
                  },
                  {{u"Right to work: No check recorded yet"_s, -10000}}},
        ScoreCase{
            "SponsorshipExpired",
            [](auto &w, auto &) {
                // Permission ran out on 1 March, three days before the shift. The expected label
                // carries the engine's full explanation, so a change to that wording breaks this
                // row.
                w.sponsorship << SponsorshipStatus{u"w1"_s, {{QDate(2025, 3, 1), std::nullopt}}, std::nullopt};
            },
            {{u"Sponsorship: sponsored permission to work expired on 1 Mar 2025. If a statutory excuse is held — an "
              u"in-time extension, or a positive verification from the Employer Checking Service — record a "
              u"right-to-work override."_s,
              -10000}}},
        ScoreCase{"AgreedAdjustmentBlock",
                  [](auto &w, auto &) { w.constraints << scoreConstraint(u"no_night_shifts"_s); },
                  {{u"Agreed adjustment: no night shifts (this one runs into 23:00–06:00)"_s, -10000}},
                  u"client1_2025-03-04_Night"_s},
        ScoreCase{"AgreedAdjustmentWarningAddsNothing",
                  [](auto &w, auto &) { w.constraints << scoreConstraint(u"no_night_shifts"_s, false); },
                  {},
                  u"client1_2025-03-04_Night"_s},
        ScoreCase{"UnderEighteenAtNight",
                  [](auto &, auto &f) { f.dateOfBirth = validationAt(QDate(2009, 1, 1)); },
                  {{u"under 18 — no work between 11pm and 6am (Night runs into it)"_s, -10000}},
                  u"client1_2025-03-04_Night"_s},
        ScoreCase{"OnLeave",
                  [](auto &, auto &f) { f.holidays << validationAt(scoreTue) << validationAt(scoreTue); },
                  {{u"On approved leave"_s, -5000}}},
        ScoreCase{"MarkedUnavailable",
                  [](auto &, auto &f) { scoreAvailability(f, u"2025-03"_s, u"Tue_Early"_s, false); },
                  {{u"Marked unavailable"_s, -5000}}},
        ScoreCase{"MissingFromSubmittedAvailability",
                  [](auto &, auto &f) { scoreAvailability(f, u"2025-03"_s, u"Mon_Early"_s, true); },
                  {{u"Marked unavailable"_s, -5000}}},
        ScoreCase{"NightRunsIntoAnUnavailableMorning",
                  [](auto &, auto &f) {
                      // The night itself is marked as available, so the finding can only come from
                      // the next entry.
                      scoreAvailability(f, u"2025-03"_s, u"Tue_Night"_s, true);
                      // The Night shift of the 4th runs on into the 5th, where the worker has said
                      // no to the morning. This entry is keyed by date and the one above by
                      // weekday, so both kinds of key are read.
                      scoreAvailability(f, u"2025-03"_s, u"2025-03-05_Early"_s, false);
                  },
                  {{u"Marked unavailable"_s, -5000}},
                  u"client1_2025-03-04_Night"_s},
        ScoreCase{"BusyOnAnotherShift",
                  [](auto &w, auto &) { w.current.insert(u"client2_2025-03-04_Early"_s, scoreHolder()); },
                  {{u"Busy on another shift"_s, -5000}}},
        ScoreCase{"OverlapsANightBefore",
                  [](auto &w, auto &) { w.context.insert(u"client2_2025-03-03_Night"_s, scoreHolder()); },
                  {{u"Overlaps with Night shift"_s, -5000}}},
        ScoreCase{"OwnSlotIsNoConflict", [](auto &w, auto &) { w.current.insert(scoreTueEarly, scoreHolder()); }, {}},
        ScoreCase{"SomebodyElseOnTheShift",
                  [](auto &w, auto &) { w.current.insert(u"client2_2025-03-04_Early"_s, scoreHolder(u"w2"_s)); },
                  {}},
        ScoreCase{"DoubleBookingCannotBeSwitchedOff",
                  [](auto &w, auto &) {
                      // The same worker already holds another client's Early shift on the same
                      // day, which is a direct clash.
                      w.current.insert(u"client2_2025-03-04_Early"_s, scoreHolder());
                      // Switching this rule off must change nothing: the -5000 stays.
                      w.configs << validationSwitch(u"double_booking"_s, false);
                  },
                  {{u"Busy on another shift"_s, -5000}}},
        ScoreCase{"TooLittleRest",
                  [](auto &w, auto &) {
                      // Close ends at 23:00 on the 3rd and the message counts 8.0 hours up to
                      // Tuesday's Early shift, so that shift starts at 07:00. 8 is less than the
                      // required 11.
                      w.patterns << rotaTestPattern(u"Close"_s, u"15:00"_s, u"23:00"_s);
                      // The earlier shift sits in the context map and not among the current
                      // assignments, and it still counts for rest.
                      w.context.insert(u"client2_2025-03-03_Close"_s, scoreHolder());
                  },
                  {{u"Only 8.0h rest around Close shift (min 11h)"_s, -10000}}},
        ScoreCase{"PatternIdWithUnderscoresReadWhole",
                  [](auto &w, auto &) {
                      // The pattern id itself contains an underscore, so a slot id cannot be read
                      // by taking its third part alone.
                      w.patterns << rotaTestPattern(u"night_shift"_s, u"20:00"_s, u"08:00"_s);
                      // The slot being scored ends in night_shift_1, where the 1 is a position and
                      // not part of the pattern. Both ids must resolve to night_shift, 20:00 to
                      // 08:00, for the clash to be seen.
                      w.current.insert(u"client2_2025-03-04_night_shift"_s, scoreHolder());
                  },
                  {{u"Busy on another shift"_s, -5000}},
                  u"client1_2025-03-04_night_shift_1"_s}));

// Separate from the penalties because a date on the client's calendar can add points, for the date
// or a nomination, as well as take them away.
class ScoreImportantDates : public testing::TestWithParam<ScoreCase>
{};
TEST_P(ScoreImportantDates, AddsTheirComponents)
{
    scoreExpect(GetParam());
}
INSTANTIATE_TEST_SUITE_P(
    Score, ScoreImportantDates,
    testing::Values(ScoreCase{"CoveringDate",
                              [](auto &w, auto &) {
                                  // No role is asked for and nobody is nominated, so the worker
                                  // gets the plain 500 for the date.
                                  w.client = validationClient(u"client1"_s, u"General"_s, {}, {},
                                                              {scoreImportant(u"Birthday"_s, {})});
                              },
                              {{u"Important date (Birthday)"_s, 500}}},
                    ScoreCase{"NominatedWithTheDefaultLadder",
                              [](auto &w, auto &f) {
                                  // Clearing the configs brings in the default ladder, and with it
                                  // the contracted-hours component.
                                  w.configs = {};
                                  f.contractHours = 0.1; // "Above contracted hours" instead of the within-hours bonus
                                  // Outing nominates nobody and gives 500; Visit nominates w1 and
                                  // gives 800 in place of the 500, not on top of it. With -200 for
                                  // the hours the total is 1100.
                                  w.client = validationClient(
                                      u"client1"_s, u"General"_s, {}, {},
                                      {scoreImportant(u"Outing"_s, {}), scoreImportant(u"Visit"_s, {}, {u"w1"_s})});
                              },
                              {{u"Important date (Outing)"_s, 500},
                               {u"Nominated for this date"_s, 800},
                               {u"Above contracted hours"_s, -200, false}}},
                    ScoreCase{"SecondDateNeedsARoleTheWorkerLacks",
                              [](auto &w, auto &) {
                                  // The worker meets Carer only and earns 500, but not Nurse Only,
                                  // which costs -10000 and earns no 500 of its own. A met first
                                  // date does not stop the second from being checked: the total is
                                  // -9500.
                                  w.client = validationClient(u"client1"_s, u"General"_s, {}, {},
                                                              {scoreImportant(u"Outing"_s, u"Carer only"_s),
                                                               scoreImportant(u"Clinic"_s, u"Nurse Only"_s)});
                              },
                              {{u"Important date (Outing)"_s, 500}, {u"Role does not meet \"Nurse Only\""_s, -10000}}},
                    ScoreCase{"RoleRequirementSwitchedOff",
                              [](auto &w, auto &) {
                                  // With the rule off, the unmet Nurse Only is ignored and the
                                  // date gives its 500 like any other.
                                  w.configs << validationSwitch(u"role_requirement"_s, false);
                                  w.client = validationClient(u"client1"_s, u"General"_s, {}, {},
                                                              {scoreImportant(u"Clinic"_s, u"Nurse Only"_s)});
                              },
                              {{u"Important date (Clinic)"_s, 500}}},
                    ScoreCase{"DateOfAnotherDay",
                              [](auto &w, auto &) {
                                  ImportantDateModel::Fields f;
                                  f.type = u"Clinic"_s;
                                  f.date = validationAt(QDate(2025, 3, 1));
                                  // The range ends on the 3rd, one day before the shift, so the
                                  // row checks the nearest date that must not count.
                                  f.endDate = validationAt(QDate(2025, 3, 3));
                                  w.client =
                                      validationClient(u"client1"_s, u"General"_s, {}, {}, {ImportantDateModel(f)});
                              },
                              {}}));

// Most rows put only the rules under test on the ladder, which keeps the other preferences out of
// the expected list. The first place is worth 5000 and the second 1000.
class ScorePreferences : public testing::TestWithParam<ScoreCase>
{};
TEST_P(ScorePreferences, AddTheirLadderWeight)
{
    scoreExpect(GetParam());
}
INSTANTIATE_TEST_SUITE_P(
    Score, ScorePreferences,
    testing::Values(ScoreCase{"TeamLeaderOfTheClient",
                              [](auto &w, auto &f) {
                                  w.configs = schedulingLadder({u"team_leader"_s});
                                  // The worker is also a general team leader, yet only the
                                  // component for leading this slot is expected: the two are not
                                  // added together.
                                  f.isGeneralTeamLeader = true;
                                  w.client = validationClient(u"client1"_s, u"General"_s, {}, u"w1"_s);
                              },
                              {{u"Team Leader for this slot"_s, 5000}}},
                    ScoreCase{"TeamLeaderOfTheShift",
                              [](auto &w, auto &) {
                                  w.configs = {};
                                  // Above the 37.5 contracted hours, hence the second component of
                                  // -200 on the default ladder.
                                  w.hours = 40;
                                  // The entry says early while the slot says Early, so the shift
                                  // name must match without regard to case.
                                  w.leaders << validationLeader(u"client1"_s, u"w1"_s, scoreTue, u"early"_s);
                              },
                              {{u"Team Leader for this slot"_s, 1000}, {u"Above contracted hours"_s, -200, false}}},
                    ScoreCase{"GeneralTeamLeaderAtTheLastWeightRoundsDown",
                              [](auto &w, auto &f) {
                                  // Ten rules, with contract_target in eighth place and
                                  // team_leader in tenth. The tenth place is worth so little that
                                  // the general leader's share of it has to be rounded down to a
                                  // whole 12.
                                  w.configs = schedulingLadder({u"max_hours"_s, u"preferred_staff"_s, u"min_hours"_s,
                                                                u"key_worker"_s, u"continuity"_s, u"group_match"_s,
                                                                u"location_match"_s, u"contract_target"_s,
                                                                u"site_match"_s, u"team_leader"_s});
                                  w.hours = 37.5; // exactly the contract: within it
                                  f.isGeneralTeamLeader = true;
                              },
                              {{u"General Team Leader"_s, 12}, {u"Within contracted hours"_s, 50}}},
                    ScoreCase{"GroupMatch",
                              [](auto &w, auto &f) {
                                  w.configs = schedulingLadder({u"group_match"_s});
                                  // The two group names carry different spaces around them. They
                                  // must match after trimming, and the label shows the trimmed
                                  // name.
                                  f.assignedGroups = {u" Specialist "_s};
                                  w.client = validationClient(u"client1"_s, u" Specialist"_s);
                              },
                              {{u"Group match (Specialist)"_s, 5000}}},
                    ScoreCase{"GroupThatIsNoCategory",
                              [](auto &w, auto &f) {
                                  w.configs = schedulingLadder({u"group_match"_s});
                                  // Worker and client share the same group name, but Team A is not
                                  // one of the categories that count for a group match, so an
                                  // equal name alone earns nothing.
                                  f.assignedGroups = {u"Team A"_s};
                                  w.client = validationClient(u"client1"_s, u"Team A"_s);
                              },
                              {}},
                    ScoreCase{
                        "RegularWorkerUsesTheWorkerWord",
                        [](auto &w, auto &) {
                            // The components follow the places given here: continuity first with
                            // 5000, key worker second with 1000.
                            w.configs = schedulingLadder({u"continuity"_s, u"key_worker"_s});
                            ServiceUserModel::Fields c = w.client->fields();
                            // The worker is second in the list, so it is being on the list that
                            // counts and not being first.
                            c.assignedStaffIds = {u"w2"_s, u"w1"_s};
                            c.keyWorkerStaffId = u"w1"_s;
                            w.client = ServiceUserModel(c);
                        },
                        {{u"Regular care worker for this client"_s, 5000}, {u"Key worker for this client"_s, 1000}}},
                    ScoreCase{"LocationMatchWhenSwitchedOn",
                              [](auto &w, auto &f) {
                                  w.configs = schedulingLadder({u"location_match"_s});
                                  // Differs from the client's location in case and in spaces, and
                                  // must still match. The label repeats the client's own text
                                  // untrimmed, which is why the expected name ends in a space.
                                  f.placeOfService = u" north leeds"_s;
                                  ServiceUserModel::Fields c = w.client->fields();
                                  c.location = u"North Leeds "_s;
                                  w.client = ServiceUserModel(c);
                              },
                              {{u"Location match (North Leeds )"_s, 5000}}},
                    ScoreCase{"LocationMatchIsRetiredByDefault",
                              [](auto &w, auto &f) {
                                  // On the default ladder location_match carries no weight, so
                                  // equal locations add nothing and only the contracted-hours
                                  // component is left.
                                  w.configs = {};
                                  f.placeOfService = u"Leeds"_s;
                                  ServiceUserModel::Fields c = w.client->fields();
                                  c.location = u"Leeds"_s;
                                  w.client = ServiceUserModel(c);
                              },
                              {{u"Within contracted hours"_s, 100}}},
                    ScoreCase{"SameSite",
                              [](auto &w, auto &) {
                                  w.configs = schedulingLadder({u"site_match"_s});
                                  // Both the worker's and the client's branch must be known and
                                  // equal for the points.
                                  w.workerBranch = u"s1"_s;
                                  w.branchId = u"s1"_s;
                              },
                              {{u"Same site"_s, 5000}}},
                    ScoreCase{"SiteUnknownOnOneSide",
                              [](auto &w, auto &) {
                                  w.configs = schedulingLadder({u"site_match"_s});
                                  // The client's branch stays unset. An unknown site earns nothing
                                  // and costs nothing.
                                  w.workerBranch = u"s1"_s;
                              },
                              {}},
                    ScoreCase{"UnderMinimumHours",
                              [](auto &w, auto &f) {
                                  w.configs = schedulingLadder({u"min_hours"_s});
                                  // The world's own hours are left as they are and lie below 16.
                                  f.minHours = 16;
                              },
                              {{u"Under minimum hours"_s, 5000}}},
                    ScoreCase{"OverMaxHours",
                              [](auto &w, auto &) {
                                  // max_hours stands second, so going over costs 1000 here and not
                                  // the 5000 of a first place.
                                  w.configs = schedulingLadder({u"min_hours"_s, u"max_hours"_s});
                                  w.hours = 50;
                              },
                              {{u"Over max hours (50.0 > 48.0)"_s, -1000}}},
                    ScoreCase{"OverAFractionalMaximum",
                              [](auto &w, auto &f) {
                                  w.configs = schedulingLadder({u"max_hours"_s});
                                  f.maxHours = 37.5;
                                  // The comparison uses the exact 37.55, while the label shows one
                                  // decimal. The text therefore reads 37.5 > 37.5 although the
                                  // worker is over the maximum.
                                  w.hours = 37.55;
                              },
                              {{u"Over max hours (37.5 > 37.5)"_s, -5000}}},
                    ScoreCase{"AtTheMaximumExactly",
                              [](auto &w, auto &) {
                                  w.configs = schedulingLadder({u"max_hours"_s});
                                  // Exactly the maximum is still allowed; only more than 48 counts
                                  // as over.
                                  w.hours = 48;
                              },
                              {}},
                    ScoreCase{"AboveTheOvertimeThreshold",
                              [](auto &w, auto &f) {
                                  w.configs = schedulingLadder({u"contract_target"_s});
                                  f.contractHours = 45;
                                  // The worker's own threshold decides, not the contract: 40 hours
                                  // are under the contracted 45 but over 37.5, so the penalty
                                  // applies.
                                  f.overtimeThresholdHours = 37.5;
                                  w.hours = 40;
                              },
                              {{u"Above contracted hours"_s, -5000, false}}},
                    ScoreCase{"AtTheOrganisationThreshold",
                              [](auto &w, auto &f) {
                                  w.configs = schedulingLadder({u"contract_target"_s});
                                  f.contractHours = 20;
                                  // The worker has no threshold of their own here, so the
                                  // organisation's 37.5 applies and 37.5 hours count as within it,
                                  // though the contract is for 20. Staying within earns 2500, half
                                  // of what going above costs at the same place.
                                  w.defaultOvertime = 37.5;
                                  w.hours = 37.5;
                              },
                              {{u"Within contracted hours"_s, 2500}}}));

TEST(CandidateScore, DefaultLadderOrdersThePreferences)
{
    // Every preference at once, on the ladder of an organisation without configs.
    ScoreWorld world;
    world.configs = {};
    world.workerBranch = world.branchId = u"s1"_s;
    // Low enough to be under the minimum of 16 and within the contract, so both hours components
    // appear.
    world.hours = 8;
    // The leader entry names no shift and still makes w1 the leader of the Early shift.
    world.leaders << validationLeader(u"client1"_s, u"w1"_s, scoreTue, {});
    ServiceUserModel::Fields c = world.client->fields();
    c.group = u"Weekend"_s;
    c.assignedStaffIds = {u"w1"_s};
    c.keyWorkerStaffId = u"w1"_s;
    world.client = ServiceUserModel(c);
    EmployeeModel::Fields worker = schedulingWorker();
    worker.assignedGroups = {u"Weekend"_s};
    worker.minHours = 16;
    const CandidateScore score = world.score(EmployeeModel(worker), scoreTueEarly);
    // In the scorer's order, not the ladder's; key worker carries no weight on the default ladder.
    EXPECT_EQ(score.components, (QList<ScoreComponent>{{u"Team Leader for this slot"_s, 1000},
                                                       {u"Group match (Weekend)"_s, 300},
                                                       {u"Regular care worker for this client"_s, 400},
                                                       {u"Same site"_s, 100},
                                                       {u"Under minimum hours"_s, 500},
                                                       {u"Within contracted hours"_s, 100}}));
    // 1000 + 300 + 400 + 100 + 500 + 100.
    EXPECT_EQ(score.total(), 2400);
}

} // namespace TAVRIN_UNIT
} // namespace
