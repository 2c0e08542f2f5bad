// The indexed validation against the plain list-walking one, on seeded random rotas.
#include "tests/core/rota_validation/literal_validation.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>

using namespace Qt::StringLiterals;
namespace E = RotaRulesEngine;

namespace {
namespace TAVRIN_UNIT {

// Draws a whole rota and the later questions about it from one seeded generator. Every draw moves
// the sequence on, so adding or reordering one changes all that follows for that seed. build must
// run before worker or clientOf, which read the people it creates.
class RandomRota
{
public:
    explicit RandomRota(unsigned seed) : m_rng(seed) {}

    // Gives 0 to n - 1, so n must be at least 1.
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_rng); }
    // pick(100) gives 0 to 99, so chance(30) holds for the 30 values 0 to 29.
    bool chance(int percent) { return pick(100) < percent; }
    // The offset runs from -1 to 14, which gives 2 to 17 March 2025: one day before the week
    // start, that week, and the one after with a day to spare.
    QDate day() { return m_first.addDays(pick(16) - 1); }

    // Adds to the world and to the generator's own lists without clearing them, so it is meant for
    // one call on a new world. Workers come before the assignments, which pick from them.
    void build(ValidationWorld &w)
    {
        w.weekStart = QDate(2025, 3, 3);
        w.patterns << rotaTestPattern(u"Close"_s, u"15:00"_s, u"23:00"_s)
                   << rotaTestPattern(u"Sleep"_s, u"22:00"_s, u"07:00"_s, u"sleep_in"_s);
        if (chance(30))
            w.patterns << rotaTestPattern(u"Early"_s, u"06:00"_s, u"12:00"_s); // a second pattern of one id
        for (int i = 0; i < 20; ++i)
            m_workers << randomWorker(i);
        for (int i = 0; i < 4; ++i)
            m_clients << randomClient(i);

        const QStringList ruleKeys{u"contract_compliance"_s, u"compliance_check"_s, u"training"_s,    u"availability"_s,
                                   u"role_requirement"_s,    u"rest_period"_s,      u"group_match"_s, u"team_leader"_s,
                                   u"double_booking"_s,      u"holiday"_s};
        // About 40 in 100 rules get a row, and half of those rows switch the rule off. The others
        // get no row, so the default setting is exercised too, as it is for rules not in this
        // list, such as young_worker.
        for (const QString &key : ruleKeys)
            if (chance(40))
                w.configs << validationSwitch(key, chance(50));
        for (int i = 0; i < 120; ++i) {
            const QString slot = slotId();
            // About 15 in 100 entries are slots that exist but hold nobody, which the checks must
            // pass over.
            const std::optional<EmployeeModel> who =
                chance(85) ? std::optional(m_workers[pick(m_workers.size())]) : std::nullopt;
            (chance(30) ? w.context : w.current).insert(slot, who);
        }
        for (int i = 0; i < 6; ++i) {
            TrainingModel::Fields f;
            f.id = f.name = u"T"_s + QString::number(i);
            f.date = validationAt(day());
            if (chance(40))
                f.endDate = validationAt(f.date.date().addDays(pick(3)));
            // The three draws are independent, so one worker may be listed twice for a training.
            for (int k = 0; k < 3; ++k)
                f.assignedStaffIds << workerId(pick(20));
            w.trainings << TrainingModel(f);
        }
        for (int i = 0; i < 15; ++i) {
            ComplianceRecordModel::Fields f;
            f.id = f.name = u"R"_s + QString::number(i);
            f.staffId = workerId(pick(20));
            // The offset runs from -30 to 29 days around a random rota day, so records expire both
            // before and after the slots they are judged against. One in five has no expiry date.
            if (chance(80))
                f.expiryDate = validationAt(day().addDays(pick(60) - 30));
            w.records << ComplianceRecordModel(f);
        }
        // Eight draws over twenty workers leave many without a status and may give one worker
        // several.
        for (int i = 0; i < 8; ++i) {
            RightToWorkStatus s;
            s.employeeId = workerId(pick(20));
            s.employmentType = chance(70) ? u"permanent"_s : u"agency"_s;
            s.hasCurrentCheck = chance(60);
            s.statutoryExcuseEstablished = chance(80);
            if (chance(50))
                s.permissionEndsOn = day();
            if (chance(30))
                s.override_ = RightToWorkOverride{u"reason"_s, validationAt(day()), validationAt(day().addDays(3))};
            w.rightToWork << s;
        }
        for (int i = 0; i < 5; ++i)
            w.sponsorship << SponsorshipStatus{
                workerId(pick(20)),
                {SponsorshipWindow{day(), chance(30) ? std::optional(day()) : std::nullopt}},
                std::nullopt};
        const QStringList constraintTypes{u"no_night_shifts"_s,      u"max_shift_hours"_s,
                                          u"min_rest_hours"_s,       u"fixed_pattern"_s,
                                          u"max_consecutive_days"_s, u"excluded_shift_patterns"_s};
        for (int i = 0; i < 8; ++i) {
            AdjustmentConstraint::Fields f;
            f.id = u"A"_s + QString::number(i);
            f.staffId = workerId(pick(20));
            f.constraintType = constraintTypes[pick(constraintTypes.size())];
            // Each constraint gets a number from 4 to 13 and one pattern id whatever its type, so
            // the same code serves types that read a number and types that read patterns.
            f.numericValue = double(4 + pick(10));
            f.shiftPatternIds = QStringList{patternId()};
            f.effectiveFrom = day();
            f.isHardBlock = chance(60);
            w.constraints << AdjustmentConstraint(f);
        }
        // The pattern id is stored in lower case while slot ids spell it "Early", so matching a
        // leader to a slot is also tried across a difference in letter case.
        for (int i = 0; i < 10; ++i)
            w.leaders << validationLeader(clientId(pick(4)), workerId(pick(20)), day(),
                                          chance(20) ? QString() : patternId().toLower());
        w.breaks.insert(u"Early"_s, 30);
    }

    EmployeeModel worker() { return m_workers[pick(m_workers.size())]; }
    // Returns a pointer into the generator's own list, so it is valid while the generator lives
    // and its clients stay unchanged. It is null for c4, because slot ids draw from five client
    // ids and only four clients are built.
    const ServiceUserModel *clientOf(const QString &slotId) const
    {
        const QString id = slotId.section(u'_', 0, 0);
        for (const ServiceUserModel &c : m_clients)
            if (c.id() == id)
                return &c;
        return nullptr;
    }
    // Makes ids such as c2_2025-03-05_Night_1, along with rarer shapes: a weekday name for the
    // date, "Xyz" which is neither, and an id cut to two parts that the list walk accepts without
    // checks.
    QString slotId()
    {
        QString dayText = day().toString(u"yyyy-MM-dd"_s);
        if (chance(5))
            dayText = QStringList{u"Mon"_s, u"Tue"_s, u"Sun"_s, u"Xyz"_s}[pick(4)];
        QString id = clientId(pick(5)) + u'_' + dayText + u'_' + patternId();
        if (chance(30))
            id += u'_' + QString::number(1 + pick(2));
        // Replaces the id built so far, including any fourth part.
        if (chance(2))
            id = clientId(0) + u'_' + dayText;
        return id;
    }

private:
    static QString workerId(int i) { return u"w"_s + QString::number(i); }
    static QString clientId(int i) { return u"c"_s + QString::number(i); }
    QString patternId()
    {
        // Early, Morning, Late and Night come with the world and build adds Close and Sleep.
        // "Gone" is in no pattern list, so some slots have a pattern that cannot be found.
        return QStringList{u"Early"_s, u"Morning"_s, u"Late"_s, u"Night"_s, u"Close"_s, u"Sleep"_s, u"Gone"_s}[pick(7)];
    }

    // Contract, end date and birth date cases are kept to about one worker in ten. A block from an
    // early rule ends the validation, so frequent ones would hide the rules behind them.
    EmployeeModel randomWorker(int i)
    {
        EmployeeModel::Fields f;
        f.id = workerId(i);
        f.name = f.id;
        f.role = QStringList{u"Carer"_s, u"Senior Nurse"_s, u"Driver"_s}[pick(3)];
        if (chance(8))
            f.contractStatus = chance(50) ? u" Suspended"_s : u"expired"_s;
        if (chance(10))
            f.serviceEndDate = validationAt(day());
        if (chance(10))
            f.dateOfBirth = validationAt(QDate(2009, 1, 1));
        if (chance(30))
            f.holidays << validationAt(day());
        if (chance(40)) {
            // Keys take both forms, a date as in "2025-03-05_Early" or a weekday as in
            // "Wed_Early". A worker can hold both for one day with opposite answers, so which form
            // takes precedence matters to the comparison.
            QMap<QString, bool> month;
            for (int k = 0; k < 12; ++k) {
                const QDate d = day();
                month.insert(chance(50) ? d.toString(u"yyyy-MM-dd"_s) + u'_' + patternId()
                                        : QLocale::c().toString(d, u"ddd"_s) + u'_' + patternId(),
                             chance(70));
            }
            // One month key is enough, since every day drawn lies in March 2025.
            f.availability.insert(u"2025-03"_s, month);
        }
        if (chance(50))
            f.assignedGroups = {chance(50) ? u"General"_s : u"Specialist"_s, u" Weekend "_s};
        return EmployeeModel(f);
    }

    // Staffing is given for Early (1 to 3) and Night (1 to 2) only. The other patterns read as 0
    // and so never reach the two people that let another slot's leader lift the warning.
    ServiceUserModel randomClient(int i)
    {
        QList<ImportantDateModel> dates;
        if (chance(50)) {
            ImportantDateModel::Fields f;
            f.type = u"Visit"_s;
            f.requirement = chance(60) ? u"Nurse only"_s : u"Driver or Carer only"_s;
            f.date = validationAt(day());
            f.endDate = validationAt(f.date.date().addDays(pick(3)));
            dates << ImportantDateModel(f);
        }
        return validationClient(clientId(i), chance(50) ? u"General"_s : u"Specialist"_s,
                                {{u"Early"_s, 1 + pick(3)}, {u"Night"_s, 1 + pick(2)}},
                                chance(20) ? std::optional(workerId(pick(20))) : std::nullopt, dates);
    }

    std::mt19937 m_rng;
    QDate m_first{2025, 3, 3};
    QList<EmployeeModel> m_workers;
    QList<ServiceUserModel> m_clients;
};

// Asks both implementations the same 120 questions for each of 40 seeds, 4800 in all. The index is
// built once per seed and then only updated, so a slip in its upkeep shows up in later rounds as
// well as one in its first reading.
TEST(ValidationDifferential, IndexedAnswersEqualTheListWalk)
{
    int cases = 0;
    int blocked = 0;
    int warned = 0;
    for (unsigned seed = 1; seed <= 40; ++seed) {
        RandomRota random(seed);
        ValidationWorld world;
        random.build(world);
        E::RotaValidationIndex index(world.inputs());
        for (int round = 0; round < 120; ++round) {
            // Now and then change one slot of the current rota, in the index and in the plain inputs alike.
            if (random.chance(15)) {
                const QString slot = random.slotId();
                const std::optional<EmployeeModel> who =
                    random.chance(70) ? std::optional(random.worker()) : std::nullopt;
                // Both sides must get the same change, or every later round of this seed would
                // compare two different rotas.
                world.current.insert(slot, who);
                index.setAssignment(slot, who);
            }
            const QString slot = random.slotId();
            const EmployeeModel worker = random.worker();
            // A copy, so that the client and hours of this round do not carry over into the next.
            // The list walk reads them from the world, while the index takes them as arguments.
            ValidationWorld view = world;
            const ServiceUserModel *client = random.clientOf(slot);
            view.client = client ? std::optional(*client) : std::nullopt;
            if (random.chance(30))
                view.weeklyHours = double(random.pick(60));
            const ValidationResult expected = literalValidateAssignment(view, worker, slot);
            // A mismatch ends the whole test here, and the message names the seed and round needed
            // to find the case again.
            ASSERT_EQ(index.validate(worker, client, slot, view.weeklyHours), expected)
                << "seed " << seed << " round " << round << " worker " << worker.id().toStdString() << " slot "
                << slot.toStdString() << " expected " << expected.message.toStdString();
            ++cases;
            blocked += expected.severity == ValidationSeverity::block;
            warned += expected.severity == ValidationSeverity::warning;
        }
    }
    // The random rotas must reach blocks, warnings and clean answers, or the comparison proves little.
    EXPECT_GT(blocked, cases / 10);
    // With 4800 cases the line above asks for more than 480 blocks; warnings and plain valid
    // answers need only occur.
    EXPECT_GT(warned, 0);
    EXPECT_GT(cases - blocked - warned, 0);
}

// Builds a new index out of an old one and checks two things: that it keeps the old reading only
// when the rota is the same, and that its answers are right either way. Each seed goes through the
// three kinds of change twice.
TEST(ValidationDifferential, NewFactsOverTheSameRotaKeepItsReadingAndAnswerAsAFreshIndex)
{
    const QStringList ruleKeys{u"availability"_s, u"double_booking"_s, u"training"_s,   u"team_leader"_s,
                               u"rest_period"_s,  u"holiday"_s,        u"group_match"_s};
    int takenOver = 0;
    for (unsigned seed = 1; seed <= 20; ++seed) {
        RandomRota random(seed);
        ValidationWorld world;
        random.build(world);
        auto index = std::make_unique<E::RotaValidationIndex>(world.inputs());
        for (int step = 0; step < 6; ++step) {
            // What the page does before new facts arrive: it validates, which fills the index's reading of the
            // rota (slot reads, availability keys, weekly hours).
            for (int k = 0; k < 30; ++k) {
                const QString slot = random.slotId();
                const EmployeeModel worker = random.worker();
                // The answers are thrown away; the calls matter for what they leave behind in the
                // index.
                index->validate(worker, random.clientOf(slot), slot, std::nullopt);
                index->weeklyHoursAfterTaking(worker.id(), slot, std::nullopt);
            }
            // 0: the same rota; 1: a slot of the rota changed (a new map); 2: a slot set in the old index alone,
            // so the old reading no longer matches the inputs.
            const int change = step % 3;
            const QString changed = random.slotId();
            const std::optional<EmployeeModel> who = random.chance(70) ? std::optional(random.worker()) : std::nullopt;
            if (change == 1)
                world.current.insert(changed, who);
            // The world is left alone here, so this slot must not show in any later answer. If the
            // old reading were kept, it would.
            if (change == 2)
                index->setAssignment(changed, who);
            // The new facts: the rules switched otherwise, a training more.
            world.configs.clear();
            for (const QString &key : ruleKeys)
                world.configs << validationSwitch(key, random.chance(60));
            TrainingModel::Fields training;
            training.id = training.name = u"New"_s + QString::number(step);
            training.date = validationAt(random.day());
            training.assignedStaffIds << random.worker().id();
            // Trainings are added and not cleared, so their number grows by one with each step.
            world.trainings << TrainingModel(training);

            // The new index is fully built from the old one before the assignment destroys the old
            // one, so the old object is still alive while it is being moved from.
            index = std::make_unique<E::RotaValidationIndex>(world.inputs(), std::move(*index));
            EXPECT_EQ(index->tookOverRota(), change == 0) << "seed " << seed << " step " << step;
            takenOver += index->tookOverRota();
            // Serves as the reference for weekly hours, for which the list walk has no
            // counterpart. It has taken nothing over and been asked nothing before.
            const E::RotaValidationIndex fresh(world.inputs());
            for (int round = 0; round < 60; ++round) {
                const QString slot = random.slotId();
                const EmployeeModel worker = random.worker();
                ValidationWorld view = world;
                const ServiceUserModel *client = random.clientOf(slot);
                view.client = client ? std::optional(*client) : std::nullopt;
                const ValidationResult expected = literalValidateAssignment(view, worker, slot);
                ASSERT_EQ(index->validate(worker, client, slot, std::nullopt), expected)
                    << "seed " << seed << " step " << step << " round " << round << " slot " << slot.toStdString();
                std::optional<QString> holder;
                // The holder stays empty both when the slot is missing and when it is there
                // without a worker. Only the current map is searched, not the context.
                if (const auto held = world.current.constFind(slot); held != world.current.cend() && *held)
                    holder = (*held)->id();
                ASSERT_EQ(index->weeklyHoursAfterTaking(worker.id(), slot, holder),
                          fresh.weeklyHoursAfterTaking(worker.id(), slot, holder))
                    << "seed " << seed << " step " << step << " slot " << slot.toStdString();
            }
            // The index taken over goes on changing as one built afresh would.
            const QString later = random.slotId();
            const std::optional<EmployeeModel> next = std::optional(random.worker());
            world.current.insert(later, next);
            // Follows the same change in the world, and the question after it is about this very
            // slot, so a reading left stale by the takeover would be noticed at once.
            index->setAssignment(later, next);
            const EmployeeModel worker = random.worker();
            ValidationWorld view = world;
            const ServiceUserModel *client = random.clientOf(later);
            view.client = client ? std::optional(*client) : std::nullopt;
            ASSERT_EQ(index->validate(worker, client, later, std::nullopt),
                      literalValidateAssignment(view, worker, later))
                << "seed " << seed << " step " << step << " slot " << later.toStdString();
            // The next step starts from an index of the rota as it now is, untouched since.
            index = std::make_unique<E::RotaValidationIndex>(world.inputs());
        }
    }
    // Change 0 comes at steps 0 and 3, so 20 seeds should give 40 takeovers; with none, the test
    // would only have compared fresh readings.
    EXPECT_GT(takenOver, 0);
}

} // namespace TAVRIN_UNIT
} // namespace
