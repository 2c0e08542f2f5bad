/*
 * Checks which reason, if any, stops or warns against putting a worker in a rota slot. Most tests
 * are rows of StepCase: runStep() builds a fresh world and worker, lets the row's setup change
 * them, and validates the worker for the slot, and expectCase() compares the outcome with the
 * exact message. The suites group the rows by kind of check, including which checks a config
 * switch can turn off and which reason is reported when several apply. The tests at the end call
 * the helper functions directly and compare an updated validation index with a fresh one.
 */
#include "tests/core/rota_validation/validation_world.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;
namespace E = RotaRulesEngine;

namespace {
namespace TAVRIN_UNIT {

// A Tuesday, one day after the week start that weekday keys count from, so "Tue" in a slot key
// means this same day.
const QDate tue{2025, 3, 4}; // the default slot day
const QString tueEarly = u"client1_2025-03-04_Early"_s;

// One row of a validation suite. The rows fill the fields by position, so reordering them would
// change or break the rows.
struct StepCase
{
    const char *name;
    // Runs before the worker model is built, so it may change both the world and the worker's
    // fields. It may also be left empty, as runStep() tests it before calling.
    std::function<void(ValidationWorld &, EmployeeModel::Fields &)> setup;
    QString slotId;  // empty: tueEarly
    QString message; // empty: valid
    // Compared when a message is expected; a row expecting a valid result leaves it unused.
    ValidationSeverity severity = ValidationSeverity::block;
};

// Makes GoogleTest show a row by its name instead of dumping the bytes of the struct.
void PrintTo(const StepCase &c, std::ostream *os)
{
    *os << c.name;
}

// A plain carer with no contract status, availability, leave or groups, so that a row adds the one
// thing it is about.
EmployeeModel::Fields stepWorker()
{
    EmployeeModel::Fields f;
    f.id = u"w1"_s;
    f.name = u"Worker One"_s;
    f.role = u"Carer"_s;
    return f;
}

ValidationWorld stepWorld()
{
    ValidationWorld w;
    w.client = validationClient(u"client1"_s);
    // Close ends at 23:00, which leaves 8 hours before an Early shift the next morning; the rest
    // cases depend on that gap being under 11 hours.
    w.patterns << rotaTestPattern(u"Close"_s, u"15:00"_s, u"23:00"_s);
    return w;
}

ValidationResult runStep(const StepCase &c)
{
    // Built anew for each row, so nothing that one setup changes reaches another.
    ValidationWorld world = stepWorld();
    EmployeeModel::Fields worker = stepWorker();
    if (c.setup)
        c.setup(world, worker);
    // The model is made from the fields after setup has run; building it earlier would lose the
    // row's changes to the worker.
    return world.validate(EmployeeModel(worker), c.slotId.isEmpty() ? tueEarly : c.slotId);
}

void expectCase(const StepCase &c)
{
    const ValidationResult result = runStep(c);
    if (c.message.isEmpty()) {
        // Comparing the whole result, not just isValid, also catches a stray message or severity
        // on a valid answer.
        EXPECT_EQ(result, ValidationResult::valid()) << result.message.toStdString();
        return;
    }
    // A warning is not valid either; the severity is what tells it apart from a block.
    EXPECT_FALSE(result.isValid);
    EXPECT_EQ(result.message, c.message);
    EXPECT_EQ(result.severity, c.severity);
}

// The name doubles as the id. Without an expiry date the record has nothing to run out, and the
// "Licence" row relies on its passing.
ComplianceRecordModel stepRecord(const QString &staffId, const QString &name, std::optional<QDate> expiry)
{
    ComplianceRecordModel::Fields f;
    f.id = name;
    f.staffId = staffId;
    f.name = name;
    if (expiry)
        f.expiryDate = validationAt(*expiry);
    return ComplianceRecordModel(std::move(f));
}

// Without a last day the training covers its first day alone; a given last day is part of the
// range.
TrainingModel stepTraining(const QString &name, const QDate &from, std::optional<QDate> to, QStringList staff)
{
    TrainingModel::Fields f;
    f.id = name;
    f.name = name;
    f.date = validationAt(from);
    if (to)
        f.endDate = validationAt(*to);
    f.assignedStaffIds = std::move(staff);
    return TrainingModel(std::move(f));
}

// The constraint belongs to w1, the worker under test. With hard set to false it is meant for the
// rows that expect a warning instead of a block.
AdjustmentConstraint stepConstraint(const QString &type, bool hard = true)
{
    AdjustmentConstraint::Fields f;
    f.id = type;
    f.staffId = u"w1"_s;
    f.constraintType = type;
    f.isHardBlock = hard;
    return AdjustmentConstraint(std::move(f));
}

// The type is the wording that appears in the block message, and the requirement is the text from
// which the allowed roles are read.
ImportantDateModel stepImportantDate(const QString &type, const QString &requirement, const QDate &from,
                                     std::optional<QDate> to = std::nullopt)
{
    ImportantDateModel::Fields f;
    f.id = type;
    f.type = type;
    f.requirement = requirement;
    f.date = validationAt(from);
    if (to)
        f.endDate = validationAt(*to);
    return ImportantDateModel(std::move(f));
}

// Holds no check at all, which is enough to block the worker unless an override is added.
RightToWorkStatus stepUncheckedStatus(const QString &staffId)
{
    RightToWorkStatus s;
    s.employeeId = staffId;
    s.employmentType = u"permanent"_s;
    return s;
}

// Returned as an optional because that is what the assignment maps hold, where nullopt stands for
// an empty slot. The name stays the same for every id, so the rows tell people apart by id alone.
std::optional<EmployeeModel> stepSomeone(const QString &id)
{
    EmployeeModel::Fields f = stepWorker();
    f.id = id;
    return EmployeeModel(f);
}

// How the slot key is read before any rule runs: its date, its weekday fallback and which map
// supplies the bookings.
class SlotPreparation : public testing::TestWithParam<StepCase>
{};
TEST_P(SlotPreparation, ReadsTheSlotKey)
{
    expectCase(GetParam());
}
// A key of two pieces is valid even for a suspended worker, since no check is reached. "Tue" is 4
// March, so training on 3 March does not touch it, while the unknown "Xyz" falls back to the week
// start, 3 March, and does meet that training.
INSTANTIATE_TEST_SUITE_P(
    Validation, SlotPreparation,
    testing::Values(
        StepCase{"ShortKeyIsValidWithoutAnyCheck",
                 [](auto &, auto &f) { f.contractStatus = u"Suspended"_s; },
                 u"client1_2025-03-04"_s,
                 {}},
        StepCase{"WeekdayKeyCountsFromTheWeekStart",
                 [](auto &w, auto &) { w.trainings << stepTraining(u"First aid"_s, tue, {}, {u"w1"_s}); },
                 u"client1_Tue_Early"_s, u"P1 Block: Employee on Training (First aid)"_s},
        StepCase{"WeekdayKeyIsNotTheWeekStart",
                 [](auto &w, auto &) { w.trainings << stepTraining(u"First aid"_s, tue.addDays(-1), {}, {u"w1"_s}); },
                 u"client1_Tue_Early"_s,
                 {}},
        StepCase{"UnknownWeekdayKeyIsTheWeekStart",
                 [](auto &w, auto &) { w.trainings << stepTraining(u"First aid"_s, tue.addDays(-1), {}, {u"w1"_s}); },
                 u"client1_Xyz_Early"_s, u"P1 Block: Employee on Training (First aid)"_s},
        StepCase{"CurrentMapWinsOverContext",
                 [](auto &w, auto &) {
                     // The context books w1 at another client at the same time, but the current
                     // map holds that slot as empty. An entry in the current map wins even when it
                     // is empty, so no double booking is left.
                     w.context.insert(u"client2_2025-03-04_Early"_s, stepSomeone(u"w1"_s));
                     w.current.insert(u"client2_2025-03-04_Early"_s, std::nullopt);
                 },
                 {},
                 {}}));

// The contract status, the last day of service and the compliance records, together with the
// switches that govern them.
class ContractAndRecords : public testing::TestWithParam<StepCase>
{};
TEST_P(ContractAndRecords, Blocks)
{
    expectCase(GetParam());
}
// The status is compared without blanks or case. Service counts by day: an end on 3 March blocks 4
// March, while an end at 09:00 on 4 March itself still lets that day's shift through.
INSTANTIATE_TEST_SUITE_P(
    Validation, ContractAndRecords,
    testing::Values(
        StepCase{"SuspendedInCapitalsWithBlanks",
                 [](auto &, auto &f) { f.contractStatus = u"  SUSPENDED "_s; },
                 {},
                 u"P1 Block: Contract Suspended"_s},
        StepCase{
            "Expired", [](auto &, auto &f) { f.contractStatus = u"expired"_s; }, {}, u"P1 Block: Contract Expired"_s},
        StepCase{"ActivePasses", [](auto &, auto &f) { f.contractStatus = u"Active"_s; }, {}, {}},
        StepCase{"ServiceEndedTheDayBefore",
                 [](auto &, auto &f) { f.serviceEndDate = validationAt(tue.addDays(-1)); },
                 {},
                 u"P1 Block: Service ended before this date"_s},
        StepCase{"ServiceEndsThatDay", [](auto &, auto &f) { f.serviceEndDate = QDateTime(tue, QTime(9, 0)); }, {}, {}},
        StepCase{"ContractSwitchedOff",
                 [](auto &w, auto &f) {
                     // Suspended would block by itself, so a valid result proves that the
                     // contract_compliance switch turns the check off.
                     f.contractStatus = u"Suspended"_s;
                     w.configs << validationSwitch(u"contract_compliance"_s, false);
                 },
                 {},
                 {}},
        StepCase{"ExpiredRecordWhenSwitchedOn",
                 [](auto &w, auto &) {
                     // The check has to be switched on here, because it is off unless a config
                     // enables it; the ComplianceOffByDefault row shows that.
                     w.configs << validationSwitch(u"compliance_check"_s, true);
                     // Two records have expired, DBS one day and Later five days before the shift.
                     // The message names DBS, so the order of the list decides, not the oldest
                     // expiry.
                     w.records << stepRecord(u"w1"_s, u"Valid one"_s, tue.addDays(90))
                               << stepRecord(u"w1"_s, u"DBS"_s, tue.addDays(-1))
                               << stepRecord(u"w1"_s, u"Later"_s, tue.addDays(-5));
                 },
                 {},
                 u"P1 Block: Expired compliance record (DBS)"_s},
        StepCase{"RecordExpiringThatDayStillCounts",
                 [](auto &w, auto &) {
                     w.configs << validationSwitch(u"compliance_check"_s, true);
                     // A record is good through its expiry day, and one without an expiry date
                     // does not block.
                     w.records << stepRecord(u"w1"_s, u"DBS"_s, tue) << stepRecord(u"w1"_s, u"Licence"_s, {});
                 },
                 {},
                 {}},
        StepCase{"AnotherWorkersRecord",
                 [](auto &w, auto &) {
                     w.configs << validationSwitch(u"compliance_check"_s, true);
                     // This record has expired but belongs to w2, so it must not count against w1.
                     w.records << stepRecord(u"w2"_s, u"DBS"_s, tue.addDays(-1));
                 },
                 {},
                 {}},
        StepCase{"ComplianceOffByDefault",
                 [](auto &w, auto &) { w.records << stepRecord(u"w1"_s, u"DBS"_s, tue.addDays(-1)); },
                 {},
                 {}},
        StepCase{"ContractBeforeEverythingElse",
                 [](auto &w, auto &f) {
                     // Three blocks apply at once: contract, leave and right to work. The contract
                     // reason comes back, which pins the order of the checks.
                     f.contractStatus = u"expired"_s;
                     f.holidays << validationAt(tue);
                     w.rightToWork << stepUncheckedStatus(u"w1"_s);
                 },
                 {},
                 u"P1 Block: Contract Expired"_s}));

// Legal limits on the worker: right to work, sponsorship and the night hours of under-eighteens.
// The rows that switch these rules off still expect the block.
class WorkerChecks : public testing::TestWithParam<StepCase>
{};
TEST_P(WorkerChecks, Blocks)
{
    expectCase(GetParam());
}
INSTANTIATE_TEST_SUITE_P(
    Validation, WorkerChecks,
    testing::Values(
        StepCase{"RightToWorkGap",
                 [](auto &w, auto &) { w.rightToWork << stepUncheckedStatus(u"w1"_s); },
                 {},
                 u"P1 Block: Right to work — No check recorded yet"_s},
        StepCase{"RightToWorkCannotBeSwitchedOff",
                 [](auto &w, auto &) {
                     // The status still blocks with its rule switched off, so a config cannot let
                     // an unchecked worker through.
                     w.rightToWork << stepUncheckedStatus(u"w1"_s);
                     w.configs << validationSwitch(u"right_to_work"_s, false);
                 },
                 {},
                 u"P1 Block: Right to work — No check recorded yet"_s},
        StepCase{"RightToWorkOverrideLifts",
                 [](auto &w, auto &) {
                     // The same unchecked status as in the rows above, so the override is the sole
                     // reason for the valid result.
                     RightToWorkStatus s = stepUncheckedStatus(u"w1"_s);
                     s.override_ = RightToWorkOverride{u"ECS positive"_s, validationAt(tue), validationAt(tue)};
                     w.rightToWork << s;
                 },
                 {},
                 {}},
        StepCase{"OtherWorkersStatus", [](auto &w, auto &) { w.rightToWork << stepUncheckedStatus(u"w2"_s); }, {}, {}},
        StepCase{"SponsorshipExpired",
                 [](auto &w, auto &) {
                     // The sponsored permission ended on 1 March, three days before the shift.
                     // Switching the sponsorship rule off makes no difference.
                     w.sponsorship << SponsorshipStatus{u"w1"_s, {{QDate(2025, 3, 1), std::nullopt}}, std::nullopt};
                     w.configs << validationSwitch(u"sponsorship"_s, false);
                 },
                 {},
                 u"P1 Block: Sponsorship — sponsored permission to work expired on 1 Mar 2025. If a statutory excuse "
                 u"is held — an in-time extension, or a positive verification from the Employer Checking Service — "
                 u"record a right-to-work override."_s},
        StepCase{"UnderEighteenAtNight",
                 [](auto &w, auto &f) {
                     // Born on 1 January 2009, the worker is 16 on the day of the shift. The Night
                     // shift blocks even with young_worker switched off, while the daytime row
                     // below passes with the same birth date.
                     f.dateOfBirth = validationAt(QDate(2009, 1, 1));
                     w.configs << validationSwitch(u"young_worker"_s, false);
                 },
                 u"client1_2025-03-04_Night"_s,
                 u"P1 Block: under 18 — no work between 11pm and 6am (Night runs into it)"_s},
        StepCase{"UnderEighteenDaytimePasses",
                 [](auto &, auto &f) { f.dateOfBirth = validationAt(QDate(2009, 1, 1)); },
                 u"client1_2025-03-04_Morning"_s,
                 {}}));

// Training and leave are matched against the days a shift touches, not just the day it starts.
// Training can be switched off; leave cannot.
class TrainingAndLeave : public testing::TestWithParam<StepCase>
{};
TEST_P(TrainingAndLeave, Blocks)
{
    expectCase(GetParam());
}
// A night starting on 3 March runs into 4 March and meets training or leave there, while a Morning
// shift on 3 March does not. "Nowhere" is no known pattern and has no times to run over midnight,
// so its own day alone is compared.
INSTANTIATE_TEST_SUITE_P(
    Validation, TrainingAndLeave,
    testing::Values(
        StepCase{"NightBeforeTrainingDayMeetsIt",
                 [](auto &w, auto &) {
                     // The worker is second in the staff list, so the whole list has to be
                     // searched.
                     w.trainings << stepTraining(u"Moving"_s, tue, {}, {u"w2"_s, u"w1"_s});
                 },
                 u"client1_2025-03-03_Night"_s, u"P1 Block: Employee on Training (Moving)"_s},
        StepCase{"DayShiftBeforeTrainingDay",
                 [](auto &w, auto &) { w.trainings << stepTraining(u"Moving"_s, tue, {}, {u"w1"_s}); },
                 u"client1_2025-03-03_Morning"_s,
                 {}},
        StepCase{"InsideATrainingRange",
                 [](auto &w, auto &) {
                     // The first training is on the right day but for w2, and must be passed over.
                     // The second runs from 2 to 6 March, so 4 March falls inside it though
                     // neither end is that day.
                     w.trainings << stepTraining(u"Other staff"_s, tue, {}, {u"w2"_s})
                                 << stepTraining(u"Course"_s, tue.addDays(-2), tue.addDays(2), {u"w1"_s});
                 },
                 {},
                 u"P1 Block: Employee on Training (Course)"_s},
        StepCase{"DayAfterTrainingRange",
                 [](auto &w, auto &) {
                     // The course runs from 2 to 3 March and is over when the shift's day begins.
                     w.trainings << stepTraining(u"Course"_s, tue.addDays(-2), tue.addDays(-1), {u"w1"_s});
                 },
                 {},
                 {}},
        StepCase{"TrainingSwitchedOff",
                 [](auto &w, auto &) {
                     w.trainings << stepTraining(u"Course"_s, tue, {}, {u"w1"_s});
                     w.configs << validationSwitch(u"training"_s, false);
                 },
                 {},
                 {}},
        StepCase{"LeaveTheNextMorningMeetsANightShift",
                 [](auto &w, auto &f) {
                     // The leave is on 4 March and the shift starts on 3 March. It still blocks,
                     // and the holiday switch does not lift it.
                     f.holidays << validationAt(tue);
                     w.configs << validationSwitch(u"holiday"_s, false);
                 },
                 u"client1_2025-03-03_Night"_s, u"P2 Block: On approved leave (holiday/sick)"_s},
        StepCase{"LeaveTheDayBefore", [](auto &, auto &f) { f.holidays << validationAt(tue.addDays(-1)); }, {}, {}},
        StepCase{"UnknownPatternUsesTheDayAlone", [](auto &, auto &f) { f.holidays << validationAt(tue); },
                 u"client1_2025-03-04_Nowhere"_s, u"P2 Block: On approved leave (holiday/sick)"_s}));

// The month is written as "2025-03", and the entries are keyed by date or weekday and pattern,
// with true for available. A second call for the same month would replace its entries, not add to
// them.
void stepAvailability(EmployeeModel::Fields &f, const QString &month, QMap<QString, bool> entries)
{
    f.availability.insert(month, std::move(entries));
}

// What a worker has submitted is read month by month. With nothing submitted for the shift's month
// the check passes; once the month exists, silence about the shift counts as unavailable. A key
// with the date is preferred to one with the weekday.
class Availability : public testing::TestWithParam<StepCase>
{};
TEST_P(Availability, Blocks)
{
    expectCase(GetParam());
}
INSTANTIATE_TEST_SUITE_P(
    Validation, Availability,
    testing::Values(
        StepCase{"NoMonthSubmitted",
                 [](auto &, auto &f) {
                     // The refusal is filed under April, so it says nothing about a shift in
                     // March.
                     stepAvailability(f, u"2025-04"_s, {{u"Tue_Early"_s, false}});
                 },
                 {},
                 {}},
        StepCase{"MonthWithoutEitherKey",
                 [](auto &, auto &f) {
                     // March has been submitted but has no entry for Tuesday's Early, neither by
                     // date nor by weekday, and that alone blocks.
                     stepAvailability(f, u"2025-03"_s, {{u"Wed_Early"_s, true}});
                 },
                 {},
                 u"P2 Block: 2025-03-04 Early is not in their submitted availability"_s},
        StepCase{"DateKeyTrueWinsOverWeekdayFalse",
                 [](auto &, auto &f) {
                     // The two keys contradict each other; the dated one decides, so a worker can
                     // make an exception to their usual week.
                     stepAvailability(f, u"2025-03"_s, {{u"2025-03-04_Early"_s, true}, {u"Tue_Early"_s, false}});
                 },
                 {},
                 {}},
        StepCase{"DateKeyFalse",
                 [](auto &, auto &f) {
                     stepAvailability(f, u"2025-03"_s, {{u"2025-03-04_Early"_s, false}});
                 },
                 {},
                 u"P2 Block: Unavailable on this date (Early)"_s},
        StepCase{"TheShiftIsNamedNotNumbered",
                 [](auto &w, auto &f) {
                     // This pattern's id and name differ, so the expected message proves that the
                     // name is shown. The availability entry and the slot key still use the id.
                     ShiftPattern::Fields p;
                     p.id = u"DGlfsXgnu0qH96ns87cg"_s;
                     p.name = u"Early shift"_s;
                     p.startTime = u"07:00"_s;
                     p.endTime = u"15:00"_s;
                     w.patterns << ShiftPattern(std::move(p));
                     stepAvailability(f, u"2025-03"_s, {{u"2025-03-04_DGlfsXgnu0qH96ns87cg"_s, false}});
                 },
                 u"client1_2025-03-04_DGlfsXgnu0qH96ns87cg"_s, u"P2 Block: Unavailable on this date (Early shift)"_s},
        StepCase{"WeekdayKeyFalse",
                 [](auto &, auto &f) {
                     // With no dated entry the weekday one decides, and the message quotes the key
                     // itself.
                     stepAvailability(f, u"2025-03"_s, {{u"Tue_Early"_s, false}});
                 },
                 {},
                 u"P2 Block: Unavailable (Tue_Early)"_s},
        StepCase{"NightRunsIntoAnUnavailableMorning",
                 [](auto &, auto &f) {
                     // The Night itself is accepted on Tuesday, so the block comes from Wednesday
                     // morning. Both Early and Morning are refused there, but the message names
                     // Early alone, since the Night does not reach into Morning.
                     stepAvailability(f, u"2025-03"_s,
                                      {{u"Tue_Night"_s, true}, {u"Wed_Early"_s, false}, {u"Wed_Morning"_s, false}});
                 },
                 u"client1_2025-03-04_Night"_s, u"P2 Block: Runs into Wed 5 Mar, when they are unavailable (Early)"_s},
        StepCase{"NightEndsAsTheNextPatternStarts",
                 [](auto &, auto &f) {
                     // The same night with Early now accepted. The refused Morning does not block,
                     // as the Night is over by the time it starts.
                     stepAvailability(f, u"2025-03"_s,
                                      {{u"Tue_Night"_s, true}, {u"Wed_Early"_s, true}, {u"Wed_Morning"_s, false}});
                 },
                 u"client1_2025-03-04_Night"_s,
                 {}},
        StepCase{"AvailabilitySwitchedOff",
                 [](auto &w, auto &f) {
                     stepAvailability(f, u"2025-03"_s, {{u"Tue_Early"_s, false}});
                     w.configs << validationSwitch(u"availability"_s, false);
                 },
                 {},
                 {}}));

// A client's important date can restrict the shift to certain roles, but just when its requirement
// ends in "only" and its dates cover the day.
class RoleRequirement : public testing::TestWithParam<StepCase>
{};
TEST_P(RoleRequirement, Blocks)
{
    expectCase(GetParam());
}
INSTANTIATE_TEST_SUITE_P(
    Validation, RoleRequirement,
    testing::Values(StepCase{"NurseOnlyBlocksACareAssistant",
                             [](auto &w, auto &f) {
                                 f.role = u"Care Assistant"_s;
                                 w.client =
                                     validationClient(u"client1"_s, u"General"_s, {}, {},
                                                      {stepImportantDate(u"Hospital visit"_s, u"Nurse Only"_s, tue)});
                             },
                             {},
                             u"P2 Block: Hospital visit requires Nurse Only"_s},
                    StepCase{"NurseOnlyPassesARegisteredNurse",
                             [](auto &w, auto &f) {
                                 // The role need not equal the required word: "Registered Nurse"
                                 // with blanks around it satisfies "nurse", whereas "Care
                                 // Assistant" above does not.
                                 f.role = u" Registered Nurse "_s;
                                 w.client =
                                     validationClient(u"client1"_s, u"General"_s, {}, {},
                                                      {stepImportantDate(u"Hospital visit"_s, u"Nurse Only"_s, tue)});
                             },
                             {},
                             {}},
                    StepCase{"RequirementWithoutOnly",
                             [](auto &w, auto &) {
                                 // The worker is a Carer, who would fail a nurse restriction.
                                 // Without the closing "only" the text is a remark and restricts
                                 // nobody.
                                 w.client = validationClient(u"client1"_s, u"General"_s, {}, {},
                                                             {stepImportantDate(u"Visit"_s, u"Nurse needed"_s, tue)});
                             },
                             {},
                             {}},
                    StepCase{"DateRangeOutsideTheDay",
                             [](auto &w, auto &) {
                                 // The restriction covers 1 to 3 March and has ended the day
                                 // before the shift.
                                 w.client = validationClient(u"client1"_s, u"General"_s, {}, {},
                                                             {stepImportantDate(u"Visit"_s, u"Nurse only"_s,
                                                                                tue.addDays(-3), tue.addDays(-1))});
                             },
                             {},
                             {}},
                    StepCase{"MetFirstDateThenUnmetSecond",
                             [](auto &w, auto &) {
                                 // The Carer satisfies A, but B covers 3 to 4 March and asks for a
                                 // driver or medic. Meeting one date must not end the search, so B
                                 // still blocks.
                                 w.client = validationClient(
                                     u"client1"_s, u"General"_s, {}, {},
                                     {stepImportantDate(u"A"_s, u"Carer or Nurse only"_s, tue),
                                      stepImportantDate(u"B"_s, u"Driver/Medic only"_s, tue.addDays(-1), tue)});
                             },
                             {},
                             u"P2 Block: B requires Driver/Medic only"_s}));

// A worker cannot hold two shifts at once. Equal day and pattern count as the same shift whatever
// the client or position, and other shifts are compared by their times.
class DoubleBooking : public testing::TestWithParam<StepCase>
{};
TEST_P(DoubleBooking, Blocks)
{
    expectCase(GetParam());
}
// The slot being filled is left out, so a worker already in it does not conflict with themselves.
// The Night of 3 March is found in the context map and overlaps the Early on 4 March. Two keys
// that both say "Tue" match just as two dated keys do.
INSTANTIATE_TEST_SUITE_P(
    Validation, DoubleBooking,
    testing::Values(
        StepCase{"SameDateAndPatternAtAnotherClient",
                 [](auto &w, auto &) { w.current.insert(u"client2_2025-03-04_Early"_s, stepSomeone(u"w1"_s)); },
                 {},
                 u"Conflict: Busy on another shift"_s},
        StepCase{"AnotherPositionOfTheSameShift",
                 [](auto &w, auto &) { w.current.insert(u"client1_2025-03-04_Early_1"_s, stepSomeone(u"w1"_s)); },
                 {},
                 u"Conflict: Busy on another shift"_s},
        StepCase{"NightBeforeOverlapsTheEarly",
                 [](auto &w, auto &) { w.context.insert(u"client2_2025-03-03_Night"_s, stepSomeone(u"w1"_s)); },
                 {},
                 u"Conflict: Overlaps with Night shift"_s},
        // No double booking, but no rest either: the rest rule refuses it, as it would across midnight.
        StepCase{"BackToBackShifts",
                 [](auto &w, auto &) { w.current.insert(u"client2_2025-03-04_Morning"_s, stepSomeone(u"w1"_s)); },
                 u"client1_2025-03-04_Late"_s, u"Rest Block: Only 0.0h rest around Morning shift (min 11h)"_s},
        StepCase{"ItsOwnSlot", [](auto &w, auto &) { w.current.insert(tueEarly, stepSomeone(u"w1"_s)); }, {}, {}},
        StepCase{"SomeoneElse",
                 [](auto &w, auto &) { w.current.insert(u"client2_2025-03-04_Early"_s, stepSomeone(u"w2"_s)); },
                 {},
                 {}},
        StepCase{"CannotBeSwitchedOff",
                 [](auto &w, auto &) {
                     // The same clash as in the first row, now with the rule switched off; the
                     // result must not change.
                     w.current.insert(u"client2_2025-03-04_Early"_s, stepSomeone(u"w1"_s));
                     w.configs << validationSwitch(u"double_booking"_s, false);
                 },
                 {},
                 u"Conflict: Busy on another shift"_s},
        StepCase{"LegacyWeekdayKeysShareTheBaseKey",
                 [](auto &w, auto &) { w.current.insert(u"client2_Tue_Early"_s, stepSomeone(u"w1"_s)); },
                 u"client1_Tue_Early"_s, u"Conflict: Busy on another shift"_s}));

// Working adjustments agreed with the worker, and the 11 hours of rest needed between shifts. The
// adjustment holds whatever its switch says, while the rest rule can be turned off.
class AdjustmentsAndRest : public testing::TestWithParam<StepCase>
{};
TEST_P(AdjustmentsAndRest, Blocks)
{
    expectCase(GetParam());
}
INSTANTIATE_TEST_SUITE_P(
    Validation, AdjustmentsAndRest,
    testing::Values(StepCase{"NoNightShiftsAgreed",
                             [](auto &w, auto &) {
                                 // The constraint is a hard block, so the Night is refused even
                                 // though reasonable_adjustments is switched off.
                                 w.constraints << stepConstraint(u"no_night_shifts"_s);
                                 w.configs << validationSwitch(u"reasonable_adjustments"_s, false);
                             },
                             u"client1_2025-03-04_Night"_s,
                             u"P1 Block: Agreed adjustment — no night shifts (this one runs into 23:00–06:00)"_s},
                    StepCase{"AnotherWorkersAdjustment",
                             [](auto &w, auto &) {
                                 // Built by hand because stepConstraint() ties its constraint to
                                 // w1, and this one has to belong to w2.
                                 AdjustmentConstraint::Fields f;
                                 f.staffId = u"w2"_s;
                                 f.constraintType = u"no_night_shifts"_s;
                                 w.constraints << AdjustmentConstraint(f);
                             },
                             u"client1_2025-03-04_Night"_s,
                             {}},
                    StepCase{
                        "TooLittleRestAfterALateClose",
                        [](auto &w, auto &) { w.context.insert(u"client2_2025-03-03_Close"_s, stepSomeone(u"w1"_s)); },
                        {},
                        u"Rest Block: Only 8.0h rest around Close shift (min 11h)"_s},
                    StepCase{"RestSwitchedOff",
                             [](auto &w, auto &) {
                                 // Close ends at 23:00 and Early begins 8 hours later, the gap
                                 // that blocks in the row above. Here the rest_period switch lifts
                                 // it.
                                 w.context.insert(u"client2_2025-03-03_Close"_s, stepSomeone(u"w1"_s));
                                 w.configs << validationSwitch(u"rest_period"_s, false);
                             },
                             {},
                             {}}));

// Milder findings, reported when no block applies: an agreed fixed pattern, a group that does not
// fit the client, and a shift that someone else leads.
class Warnings : public testing::TestWithParam<StepCase>
{};
TEST_P(Warnings, AreGatheredWhenNothingBlocks)
{
    expectCase(GetParam());
}
// A leader entry for "early" matches the slot's "Early", so the shift name is compared without
// regard to case.
INSTANTIATE_TEST_SUITE_P(
    Validation, Warnings,
    testing::Values(
        StepCase{"FixedPatternAndGroupMismatchJoined",
                 [](auto &w, auto &f) {
                     // Two warnings apply and are joined into one message, the adjustment first.
                     // The worker's General is a real category that differs from the client's
                     // Specialist, and that makes the mismatch.
                     w.constraints << stepConstraint(u"fixed_pattern"_s, false);
                     w.client = validationClient(u"client1"_s, u" Specialist "_s);
                     f.assignedGroups = {u"General"_s, u"Not a category"_s};
                 },
                 {},
                 u"Adjustment: this worker has an agreed fixed working pattern. P3 Warning: Group mismatch"_s,
                 ValidationSeverity::warning},
        StepCase{"GroupsOutsideTheCategoriesAreIgnored",
                 [](auto &w, auto &f) {
                     // The worker's one group is not a known category. It is dropped, and with no
                     // group left there is nothing to mismatch.
                     w.client = validationClient(u"client1"_s, u"Specialist"_s);
                     f.assignedGroups = {u"Not a category"_s};
                 },
                 {},
                 {}},
        StepCase{"GroupMatches",
                 [](auto &w, auto &f) {
                     // Blanks around the group name are ignored, so this counts as a match.
                     w.client = validationClient(u"client1"_s, u"Specialist"_s);
                     f.assignedGroups = {u" Specialist "_s};
                 },
                 {},
                 {}},
        StepCase{"NoClientNoGroupWarning",
                 [](auto &w, auto &f) {
                     // Without a client there is no category to hold the worker's group against.
                     // This also shows that validation accepts a missing client.
                     w.client.reset();
                     f.assignedGroups = {u"Specialist"_s};
                 },
                 {},
                 {}},
        StepCase{"SomeoneElseLeadsThisShift",
                 [](auto &w, auto &) { w.leaders << validationLeader(u"client1"_s, u"w2"_s, tue, u"early"_s); },
                 {},
                 u"P3 Warning: Not the assigned Team Leader"_s,
                 ValidationSeverity::warning},
        StepCase{"TheWorkerLeadsAnyShiftThatDay",
                 [](auto &w, auto &) {
                     // An entry with an empty shift name covers the whole day, so w1 is a leader
                     // too. One matching entry for the worker is enough, even though w2 comes
                     // first in the list.
                     w.leaders << validationLeader(u"client1"_s, u"w2"_s, tue, u"Early"_s)
                               << validationLeader(u"client1"_s, u"w1"_s, tue, QString());
                 },
                 {},
                 {}},
        StepCase{"TheClientsOwnLeader",
                 [](auto &w, auto &) {
                     // w1 is the leader set on the client itself, which spares them the warning
                     // although the day's entry names w2.
                     w.client = validationClient(u"client1"_s, u"General"_s, {}, u"w1"_s);
                     w.leaders << validationLeader(u"client1"_s, u"w2"_s, tue, u"Early"_s);
                 },
                 {},
                 {}},
        StepCase{"LeaderOfAnotherShiftOrDay",
                 [](auto &w, auto &) {
                     // Each of the three entries differs from the slot in one thing: the shift,
                     // the day or the client. None of them applies, so no leader is expected on
                     // this shift.
                     w.leaders << validationLeader(u"client1"_s, u"w2"_s, tue, u"Late"_s)
                               << validationLeader(u"client1"_s, u"w2"_s, tue.addDays(1), u"Early"_s)
                               << validationLeader(u"client2"_s, u"w2"_s, tue, u"Early"_s);
                 },
                 {},
                 {}},
        StepCase{"TeamLeaderSwitchedOff",
                 [](auto &w, auto &) {
                     // This entry would warn by itself, so the valid result comes from the switch.
                     w.leaders << validationLeader(u"client1"_s, u"w2"_s, tue, u"Early"_s);
                     w.configs << validationSwitch(u"team_leader"_s, false);
                 },
                 {},
                 {}}));

// On a shift of two or more staff the leader may hold another position of it; then nobody else is warned.
class TeamLeaderOnSharedShift : public testing::TestWithParam<StepCase>
{};
TEST_P(TeamLeaderOnSharedShift, WarnsOnlyWithoutTheLeader)
{
    expectCase(GetParam());
}
// These rows turn on two things: how many staff the client needs on Early, and who holds the
// shift's other positions while w1 is tried for one of them.
INSTANTIATE_TEST_SUITE_P(
    Validation, TeamLeaderOnSharedShift,
    testing::Values(StepCase{"LeaderHoldsTheFirstPosition",
                             [](auto &w, auto &) {
                                 // Two staff needed on Early make the shift shared. The leader w2
                                 // holds the first position, so w1 can take the second without a
                                 // warning.
                                 w.client = validationClient(u"client1"_s, u"General"_s, {{u"Early"_s, 2}});
                                 w.leaders << validationLeader(u"client1"_s, u"w2"_s, tue, u"Early"_s);
                                 w.current.insert(tueEarly, stepSomeone(u"w2"_s));
                             },
                             tueEarly + u"_1"_s,
                             {}},
                    StepCase{"LeaderNotOnTheShift",
                             [](auto &w, auto &) {
                                 w.client = validationClient(u"client1"_s, u"General"_s, {{u"Early"_s, 2}});
                                 w.leaders << validationLeader(u"client1"_s, u"w2"_s, tue, u"Early"_s);
                                 // The other position is filled, but by w3. Having company on the
                                 // shift is not enough; it has to be the leader.
                                 w.current.insert(tueEarly, stepSomeone(u"w3"_s));
                             },
                             tueEarly + u"_1"_s, u"P3 Warning: Not the assigned Team Leader"_s,
                             ValidationSeverity::warning},
                    StepCase{"LeaderInTheSlotBeingReplaced",
                             [](auto &w, auto &) {
                                 w.client = validationClient(u"client1"_s, u"General"_s, {{u"Early"_s, 2}});
                                 w.leaders << validationLeader(u"client1"_s, u"w2"_s, tue, u"Early"_s);
                                 // The leader sits in the very slot w1 is tried for and would be
                                 // displaced by the assignment, so they must not count as present.
                                 w.current.insert(tueEarly + u"_1"_s, stepSomeone(u"w2"_s));
                             },
                             tueEarly + u"_1"_s, u"P3 Warning: Not the assigned Team Leader"_s,
                             ValidationSeverity::warning},
                    StepCase{"SingleStaffShiftStillWarns",
                             [](auto &w, auto &) {
                                 // The client needs one person here, so the shift is not shared,
                                 // and the leader's booking in a second position does not lift the
                                 // warning.
                                 w.client = validationClient(u"client1"_s, u"General"_s, {{u"Early"_s, 1}});
                                 w.leaders << validationLeader(u"client1"_s, u"w2"_s, tue, u"Early"_s);
                                 w.current.insert(tueEarly + u"_1"_s, stepSomeone(u"w2"_s));
                             },
                             tueEarly, u"P3 Warning: Not the assigned Team Leader"_s, ValidationSeverity::warning}));

// The text has to end in "only", in any case, with something before it. The rest is split at "or",
// slashes and commas, then trimmed and put in lower case. Empty pieces are dropped, so "Nurse / ,
// only" gives just "nurse".
TEST(ValidationHelpers, RequiredRolesIn)
{
    const struct
    {
        QString requirement;
        QStringList roles;
    } cases[] = {
        {u"Nurse Only"_s, {u"nurse"_s}},
        {u"  Nurse or Senior Carer only  "_s, {u"nurse"_s, u"senior carer"_s}},
        {u"Driver/Nurse, Medic ONLY"_s, {u"driver"_s, u"nurse"_s, u"medic"_s}},
        {u"Nurse needed"_s, {}},
        {u"only"_s, {}},
        {u"Nurse / , only"_s, {u"nurse"_s}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(E::requiredRolesIn(c.requirement), c.roles) << c.requirement.toStdString();
}

// The status is compared as a whole after trimming, so "expired soon" does not block although it
// starts with a blocking word.
TEST(ValidationHelpers, ContractStatusBlocksScheduling)
{
    EXPECT_TRUE(E::contractStatusBlocksScheduling(u" Expired"_s));
    EXPECT_TRUE(E::contractStatusBlocksScheduling(u"suspended"_s));
    EXPECT_FALSE(E::contractStatusBlocksScheduling(u"Active"_s));
    EXPECT_FALSE(E::contractStatusBlocksScheduling(u"expired soon"_s));
}

// A booked shift is the same shift when its day and pattern joined by "_" read the same, wherever the "_" falls.
TEST(ValidationHelpers, DoubleBookingReadsDayAndPatternJoined)
{
    // The wanted shift reads "2025-03-04_Early_x" when joined. The booking carries another slot
    // id, "other" against "slot", so that it is not taken for the slot being filled.
    const auto busy = [&](const QString &dayText, const QString &patternId) {
        const QList<E::BookedSlot> booked{{u"other"_s, dayText, patternId}};
        return E::doubleBookingBlockReason(booked, tue, u"2025-03-04"_s, u"Early_x"_s, {}, nullptr, u"slot"_s);
    };
    EXPECT_EQ(busy(u"2025-03-04"_s, u"Early_x"_s), u"Busy on another shift"_s);
    // The day text has swallowed part of the pattern, yet "2025-03-04_Early" and "x" join to the
    // same text as the wanted shift.
    EXPECT_EQ(busy(u"2025-03-04_Early"_s, u"x"_s), u"Busy on another shift"_s);
    EXPECT_EQ(busy(u"2025-03-04_Early"_s, u"y"_s), std::nullopt);
    EXPECT_EQ(busy(u"2025-03-04"_s, u"Early_y"_s), std::nullopt);
    // An empty pattern still adds its "_", so the joined text is "2025-03-04_Early_x_" and does
    // not match.
    EXPECT_EQ(busy(u"2025-03-04_Early_x"_s, QString()), std::nullopt);
}

// The grid's keys for a day and pattern: four-digit years padded, one-digit months and days padded, and the
// day texts left empty for an invalid day.
TEST(ValidationHelpers, AvailabilityKeys)
{
    // The keys have to equal those stored with a worker's availability, so a change in padding
    // would make entries go unfound. Year 987 becomes "0987", while 12000 keeps its five digits.
    // An invalid day gives an empty month and leaves just "_Early" in both other keys.
    const struct
    {
        QDate day;
        QString month;
        QString dated;
        QString weekday;
    } cases[] = {
        {QDate(2025, 3, 4), u"2025-03"_s, u"2025-03-04_Early"_s, u"Tue_Early"_s},
        {QDate(2026, 12, 31), u"2026-12"_s, u"2026-12-31_Early"_s, u"Thu_Early"_s},
        {QDate(987, 11, 9), u"0987-11"_s, u"0987-11-09_Early"_s, u"Fri_Early"_s},
        {QDate(12000, 1, 1), u"12000-01"_s, u"12000-01-01_Early"_s, u"Sat_Early"_s},
        {QDate(), QString(), u"_Early"_s, u"_Early"_s},
    };
    for (const auto &c : cases) {
        const E::AvailabilityKeys keys = E::availabilityKeys(c.day, u"Early"_s);
        EXPECT_EQ(keys.month, c.month) << c.dated.toStdString();
        EXPECT_EQ(keys.dated, c.dated);
        EXPECT_EQ(keys.weekday, c.weekday) << c.dated.toStdString();
    }
}

// A single change applied to the index gives the same answer as an index built afresh from the changed rota.
TEST(ValidationIndex, SetAssignmentMatchesARebuild)
{
    ValidationWorld world = stepWorld();
    world.current.insert(u"client2_2025-03-04_Early"_s, stepSomeone(u"w1"_s));
    E::RotaValidationIndex index(world.inputs());
    const EmployeeModel w1 = *stepSomeone(u"w1"_s);
    // Establishes that the booking at client2 blocks first, so that the valid result after the
    // next change means something.
    EXPECT_EQ(index.validate(w1, &*world.client, tueEarly, {}).message, u"Conflict: Busy on another shift"_s);

    // Overwriting the slot has to release w1 as well as book w2; if the old booking lingered, the
    // conflict would still be reported.
    index.setAssignment(u"client2_2025-03-04_Early"_s, stepSomeone(u"w2"_s));
    EXPECT_EQ(index.validate(w1, &*world.client, tueEarly, {}), ValidationResult::valid());

    // Now the index has to gain a booking for w1: Close on 3 March ends at 23:00, 8 hours before
    // the Early under test.
    index.setAssignment(u"client3_2025-03-03_Close"_s, w1);
    // The same two changes are made to the plain map, where the first insert replaces w1 with w2.
    // The two sides must stay in step, or the comparison below would be between different rotas.
    world.current.insert(u"client2_2025-03-04_Early"_s, stepSomeone(u"w2"_s));
    world.current.insert(u"client3_2025-03-03_Close"_s, w1);
    const ValidationResult rebuilt = world.validate(w1, tueEarly);
    // Checked against the known message first, so that the equality below cannot pass merely
    // because both answers are valid.
    EXPECT_EQ(rebuilt.message, u"Rest Block: Only 8.0h rest around Close shift (min 11h)"_s);
    EXPECT_EQ(index.validate(w1, &*world.client, tueEarly, {}), rebuilt);
}

} // namespace TAVRIN_UNIT
} // namespace
