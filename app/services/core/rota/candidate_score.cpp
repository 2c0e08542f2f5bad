/*
 * Scores how well one worker suits one rota slot, as a list of labelled point components whose sum
 * ranks the candidates. A CandidateScorer is built once from its inputs, indexing them by worker,
 * client and pattern, and is then only read. From there two paths run: score() gathers every
 * penalty, preference and hours finding with its wording, while fixedPoints() and hoursPoints()
 * give the preference and hours parts as bare numbers. Both paths must agree, so preferences share
 * one template and the hours rules are mirrored by hand. ScoreWorkerShifts supplies the worker's
 * own bookings for the double-booking, rest and young-worker checks.
 */
#include "app/services/core/rota/candidate_score.h"

#include "app/models/worker_checks/adjustment_models.h"
#include "app/models/compliance/compliance_record_model.h"
#include "app/models/employee_model.h"
#include "app/models/important_date_model.h"
#include "app/models/priority_config.h"
#include "app/models/service_user_model.h"
#include "app/models/shift_pattern.h"
#include "app/models/team_leader_assignment.h"
#include "app/models/compliance/training_model.h"
#include "app/services/core/compliance_status.h"
#include "app/services/core/right_to_work_statuses.h"
#include "app/services/core/rota/adjustment_rules.h"
#include "app/services/core/rota/list_under.h"
#include "app/services/core/rota/rest_periods.h"
#include "app/services/core/rota/scheduling_rules.h"
#include "app/services/core/rota/shift_length.h"
#include "app/services/core/rota/slot_id.h"
#include "app/services/core/rota/young_worker_limits.h"
#include "app/services/core/sector_vocabulary.h"
#include "app/services/core/sponsorship_statuses.h"
#include "app/services/core/text_notifier.h"

#include <QLocale>
#include <QStringList>

#include <algorithm>

using namespace Qt::StringLiterals;

// The ranking figure, which includes components kept out of the floor. With +200 and an
// over-contract -300, this gives -100 while floorTotal() gives 200.
int CandidateScore::total() const
{
    int sum = 0;
    for (const ScoreComponent &c : components)
        sum += c.points;
    return sum;
}

// The figure acceptsScore() compares with the minimum. Skipping the components not marked
// countsTowardFloor keeps a worker over their contracted hours acceptable, though they still rank
// lower by total().
int CandidateScore::floorTotal() const
{
    int sum = 0;
    for (const ScoreComponent &c : components)
        if (c.countsTowardFloor)
            sum += c.points;
    return sum;
}

QString CandidateScore::summary() const
{
    // An empty list needs its own text, and returning here also keeps front() below from being
    // reached without a first element.
    if (components.isEmpty())
        return u"No scoring factors applied"_s;
    // Written into one text: the scheduler words the reason of every slot it fills.
    QString text;
    // A rough 32 characters per component, to avoid regrowing the text; a longer result is still
    // correct.
    text.reserve(components.size() * 32);
    QString number;
    for (const ScoreComponent &c : components) {
        // Comparing addresses finds the first component, so the separator goes between components
        // and not before the first.
        if (&c != &components.front())
            text += u" · ";
        text += c.label;
        // Only the plus sign is written by hand, because setNum() brings its own minus: "Same site
        // +50", but "On approved leave -5000".
        text += c.points >= 0 ? QStringView(u" +") : QStringView(u" ");
        text += number.setNum(c.points);
    }
    return text;
}

namespace RotaRulesEngine {

namespace {

// The sizes matter against the scheduler's floor of -1000: after one soft penalty of -5000, a
// candidate needs more than 4000 points of bonuses to be accepted, and after one hard penalty more
// than 9000. Raising rule weights towards those figures would let bonuses outweigh a penalty.
constexpr int scoreHardPenalty = -10000;
constexpr int scoreSoftPenalty = -5000;
constexpr int scoreImportantDateBonus = 500;

// The order that add() searches by. The booked list has to stay sorted this way, or a binary
// search over it would put entries in the wrong place.
bool scoreBookedBefore(const BookedSlot &a, const BookedSlot &b)
{
    return a.slotId < b.slotId;
}

/// The maximum as the label shows it: the shortest decimal form, with at least one decimal.
QString scoreLimitText(double value)
{
    // The shortest form drops the decimals of a whole number, so 40 becomes "40" and then "40.0"
    // below, while 37.5 is left as it is. Infinity and not-a-number get no suffix.
    QString text = QString::number(value, 'f', QLocale::FloatingPointShortest);
    if (!text.contains(u'.') && !text.contains(u'e') && !text.contains(u"inf"_s) && !text.contains(u"nan"_s))
        text += u".0"_s;
    return text;
}

} // namespace

// Walks the whole rota once and keeps the filled slots held by this worker. A key that does not
// split into its parts is left out of both the booked list and the shift index.
ScoreWorkerShifts ScoreWorkerShifts::build(const RotaAssignments &allAssignments, const QString &staffId,
                                           const QList<ShiftPattern> &shiftPatterns)
{
    ScoreWorkerShifts own;
    own.shifts = WorkerShiftIndex(staffId);
    for (auto it = allAssignments.cbegin(); it != allAssignments.cend(); ++it) {
        if (!it.value() || it.value()->id() != staffId)
            continue;
        if (std::optional<SlotKeyParts> key = SlotKeyParts::split(it.key())) {
            // Entries are appended in the order the assignments are walked, so the sorted order
            // add() needs comes from the keys arriving in ascending order.
            own.booked << BookedSlot{it.key(), std::move(key->dayText), std::move(key->shiftPatternId)};
            own.shifts.add(it.key(), shiftPatterns);
        }
    }
    return own;
}

// Records a new booking without a fresh walk of the rota. A slot id that cannot be split changes
// nothing; one already present is not detected and would be entered a second time.
void ScoreWorkerShifts::add(const QString &slotId, const QList<ShiftPattern> &shiftPatterns)
{
    std::optional<SlotKeyParts> key = SlotKeyParts::split(slotId);
    if (!key)
        return;
    const BookedSlot entry{slotId, std::move(key->dayText), std::move(key->shiftPatternId)};
    booked.insert(std::upper_bound(booked.begin(), booked.end(), entry, scoreBookedBefore), entry);
    // With shared shifts the index is not this object's to extend, so only the booked list grows.
    if (!sharedShifts)
        shifts.add(slotId, shiftPatterns);
}

// Drops every booked entry with this id, so a slot added twice goes in one call; an id that is not
// booked leaves the list as it was.
void ScoreWorkerShifts::remove(const QString &slotId, const QList<ShiftPattern> &shiftPatterns)
{
    Q_UNUSED(shiftPatterns);
    booked.removeIf([&](const BookedSlot &b) { return b.slotId == slotId; });
    shifts.remove(slotId);
}

// The scorer's inputs and the indexes made from them. Many index values are pointers to elements
// of the lists in `in`, so those lists must not be changed or detached once the constructor has
// run.
struct CandidateScorer::Data
{
    Inputs in;
    RulePriorities priorities;
    RestLimits restLimits; ///< the organisation's, before any worker's adjustments
    struct PatternEntry
    {
        // Points into the scorer's own copy of the patterns.
        const ShiftPattern *pattern = nullptr;
        std::optional<ShiftWindow> window; ///< from its own day's midnight, the same on every day
    };
    QHash<QString, PatternEntry> patternById; ///< the first pattern of each id
    /// Team-leader assignments by client id: only those of the slot's client can match it.
    QHash<QString, QList<TeamLeaderAssignment>> leadersByClient;
    QHash<QString, QList<const ComplianceRecordModel *>> recordsByStaff;
    QHash<QString, QList<const TrainingModel *>> trainingsByStaff;
    QHash<QString, QList<const RightToWorkStatus *>> rightToWorkByStaff;
    QHash<QString, QList<const SponsorshipStatus *>> sponsorshipByStaff;
    QHash<QString, QList<AdjustmentConstraint>> constraintsByStaff;
    // Rule switches and weights, read once.
    bool contractOn = false, trainingOn = false, complianceOn = false, rightToWorkOn = false, sponsorshipOn = false,
         adjustmentsOn = false, youngOn = false, holidayOn = false, availabilityOn = false, doubleBookingOn = false,
         roleOn = false;
    // A weight of 0 switches its preference off, since each scoring step first tests for a weight
    // above 0.
    int preferredWeight = 0, leaderWeight = 0, groupWeight = 0, continuityWeight = 0, keyWorkerWeight = 0,
        locationWeight = 0, siteWeight = 0, minWeight = 0, maxWeight = 0, contractWeight = 0;
    QString regularLabel;
};

// Does the work that is the same for every slot and worker: groups the records by the id they are
// looked up under and reads each rule switch and weight, so scoring needs no scan of the full
// lists and no rule lookup by name.
CandidateScorer::CandidateScorer(Inputs inputs) : d(std::make_unique<Data>())
{
    // The inputs have to be moved in before any index is built, because the pointers taken below
    // must refer to this copy and not to the parameter, which ends with the constructor.
    d->in = std::move(inputs);
    const Inputs &in = d->in;
    d->priorities = RulePriorities::fromConfigs(in.priorityConfigs);
    d->restLimits = organisationRestLimits(d->priorities);
    // The date itself does not matter: it serves as both the base day and the slot day, so the
    // window comes out counted from its own midnight.
    const QDate anyDay(2000, 1, 3);
    // When two patterns share an id the first one wins, and later ones never replace it.
    for (const ShiftPattern &p : in.shiftPatterns)
        if (!d->patternById.contains(p.id()))
            d->patternById.insert(p.id(), Data::PatternEntry{&p, windowMinutes(anyDay, anyDay, p)});
    for (const TeamLeaderAssignment &a : in.teamLeaderAssignments)
        d->leadersByClient[a.serviceUserId] << a;
    for (const ComplianceRecordModel &r : in.complianceRecords)
        d->recordsByStaff[r.staffId()] << &r;
    for (const TrainingModel &t : in.trainings) {
        // A training that lists the same person twice must be indexed under them once; otherwise
        // one course would cost them -20000 instead of -10000.
        QStringList seen;
        for (const QString &id : t.assignedStaffIds()) {
            if (seen.contains(id))
                continue;
            seen << id;
            d->trainingsByStaff[id] << &t;
        }
    }
    for (const RightToWorkStatus &s : in.rightToWorkStatuses)
        d->rightToWorkByStaff[s.employeeId] << &s;
    for (const SponsorshipStatus &s : in.sponsorshipStatuses)
        d->sponsorshipByStaff[s.employeeId] << &s;
    for (const AdjustmentConstraint &c : in.adjustmentConstraints)
        d->constraintsByStaff[c.staffId()] << c;

    const RulePriorities &rules = d->priorities;
    d->contractOn = rules.isEnabled(u"contract_compliance"_s);
    d->trainingOn = rules.isEnabled(u"training"_s);
    d->complianceOn = rules.isEnabled(u"compliance_check"_s);
    d->rightToWorkOn = rules.isEnabled(u"right_to_work"_s);
    d->sponsorshipOn = rules.isEnabled(u"sponsorship"_s);
    d->adjustmentsOn = rules.isEnabled(u"reasonable_adjustments"_s);
    d->youngOn = rules.isEnabled(u"young_worker"_s);
    d->holidayOn = rules.isEnabled(u"holiday"_s);
    d->availabilityOn = rules.isEnabled(u"availability"_s);
    d->doubleBookingOn = rules.isEnabled(u"double_booking"_s);
    d->roleOn = rules.isEnabled(u"role_requirement"_s);
    d->preferredWeight = rules.magnitude(u"preferred_staff"_s);
    d->leaderWeight = rules.magnitude(u"team_leader"_s);
    d->groupWeight = rules.magnitude(u"group_match"_s);
    d->continuityWeight = rules.magnitude(u"continuity"_s);
    d->keyWorkerWeight = rules.magnitude(u"key_worker"_s);
    d->locationWeight = rules.magnitude(u"location_match"_s);
    d->siteWeight = rules.magnitude(u"site_match"_s);
    d->minWeight = rules.magnitude(u"min_hours"_s);
    d->maxWeight = rules.magnitude(u"max_hours"_s);
    d->contractWeight = rules.magnitude(u"contract_target"_s);
    // Built once here because only the worker word varies, and that is fixed for the scorer's
    // lifetime.
    d->regularLabel = u"Regular "_s + in.workerWord.toLower() + u" for this client"_s;
}

// Defined here, where Data is a complete type, because the unique_ptr holding it needs that to
// delete it.
CandidateScorer::~CandidateScorer() = default;

const RulePriorities &CandidateScorer::priorities() const
{
    return d->priorities;
}

const QList<ShiftPattern> &CandidateScorer::shiftPatterns() const
{
    return d->in.shiftPatterns;
}

/// One slot and worker as the pieces of the score read them.
struct CandidateScorer::Context
{
    // The context only refers to what it was given, so the worker, branch, slot and facts must
    // outlive it. Its users build it as a local and drop it before returning.
    const EmployeeModel &worker;
    const std::optional<QString> &workerBranchId;
    const Slot &slot;
    const SlotFacts &facts;
    const ShiftPattern *slotPattern;
    const std::optional<ShiftWindow> &window;
};

CandidateScorer::Context CandidateScorer::context(const EmployeeModel &worker,
                                                  const std::optional<QString> &workerBranchId, const Slot &slot,
                                                  const SlotFacts &facts) const
{
    return Context{worker, workerBranchId, slot, facts, facts.pattern, facts.window};
}

// Works out what depends on the slot alone, so that one result can serve many workers. The slot's
// client must be set, as it is dereferenced unchecked. The pattern and leaders point into the
// scorer, so the facts must not outlive it. An unknown pattern id leaves the pattern null and the
// window empty.
CandidateScorer::SlotFacts CandidateScorer::slotFacts(const Slot &slot) const
{
    const Data &x = *d;
    SlotFacts facts;
    if (const auto pattern = x.patternById.constFind(slot.shiftPatternId); pattern != x.patternById.constEnd()) {
        facts.pattern = pattern->pattern;
        facts.window = pattern->window;
    }
    const ServiceUserModel &client = *slot.client;
    for (const ImportantDateModel &date : client.importantDates()) {
        const QDate from = date.date().date();
        // A date without an end covers just its own day. Both ends are included: 24 to 26 December
        // covers a slot on the 24th, 25th and 26th.
        const QDate to = date.endDate() ? date.endDate()->date() : from;
        if (!(slot.day < from) && !(slot.day > to))
            facts.covering << &date;
    }
    const QString group = client.group().trimmed();
    // A group that is not a recognised category leaves the fact empty, which preferences() reads
    // as no group to match.
    if (!group.isEmpty() && SchedulingRuleCatalog::isClientGroupCategory(group))
        facts.group = group;
    facts.location = client.location().trimmed();
    // Static, so that a client without leaders still gets a valid pointer: preferences()
    // dereferences it without a null test.
    static const QList<TeamLeaderAssignment> noLeaders;
    const auto leaders = x.leadersByClient.constFind(client.id());
    facts.leaders = leaders == x.leadersByClient.constEnd() ? &noLeaders : &leaders.value();
    return facts;
}

// Adds a hard penalty for each finding in the worker's records. Trainings and compliance records
// count one by one, so two overlapping trainings and one expired record come to -30000, while
// right to work and sponsorship add at most one each.
void CandidateScorer::addRecordPenalties(const Context &c, QList<ScoreComponent> &out) const
{
    const Data &x = *d;
    const EmployeeModel &worker = c.worker;
    const QDate &day = c.slot.day;
    const QString &workerId = worker.id();
    if (x.contractOn) {
        if (const std::optional<QString> reason = contractStatusBlockReason(worker.contractStatus()))
            out << ScoreComponent{*reason, scoreHardPenalty};
        // The last day of service can still be worked: with an end date of 10 June, a slot on the
        // 10th passes and one on the 11th is penalised.
        if (worker.serviceEndDate() && day > worker.serviceEndDate()->date())
            out << ScoreComponent{u"Service ended"_s, scoreHardPenalty};
    }
    if (x.trainingOn)
        for (const TrainingModel *t : listUnder(x.trainingsByStaff, workerId)) {
            const QDate from = t->date().date();
            // A training without an end date is taken as lasting one day.
            const QDate to = t->endDate() ? t->endDate()->date() : from;
            if (overlapsDayRange(day, c.window, from, to))
                out << ScoreComponent{u"On training ("_s + t->name() + u')', scoreHardPenalty};
        }
    if (x.complianceOn)
        for (const ComplianceRecordModel *r : listUnder(x.recordsByStaff, workerId))
            if (ComplianceStatus::computeStatus(day, *r) == ComplianceStatus::expired)
                out << ScoreComponent{u"Expired compliance record ("_s + r->name() + u')', scoreHardPenalty};
    if (x.rightToWorkOn)
        for (const RightToWorkStatus *s : listUnder(x.rightToWorkByStaff, workerId))
            if (const std::optional<QString> gap = s->blockReasonOn(day)) {
                out << ScoreComponent{u"Right to work: "_s + rightToWorkGapReasonLabel(*gap), scoreHardPenalty};
                // One gap is enough; further statuses would only repeat the penalty.
                break;
            }
    if (x.sponsorshipOn)
        for (const SponsorshipStatus *s : listUnder(x.sponsorshipByStaff, workerId))
            if (const std::optional<QString> reason = s->blockReasonOn(day)) {
                out << ScoreComponent{u"Sponsorship: "_s + *reason, scoreHardPenalty};
                break;
            }
}

// Adds the soft penalties for time off. Leave and unavailability are separate findings, so a
// worker with both loses 10000.
void CandidateScorer::addLeavePenalties(const Context &c, QList<ScoreComponent> &out) const
{
    const Data &x = *d;
    const EmployeeModel &worker = c.worker;
    const QDate &day = c.slot.day;
    if (x.holidayOn)
        for (const QDateTime &leave : worker.holidays())
            if (overlapsDayRange(day, c.window, leave.date(), leave.date())) {
                out << ScoreComponent{u"On approved leave"_s, scoreSoftPenalty};
                // Stops at the first match, so a shift touching two leave days is still penalised
                // once.
                break;
            }
    // Either test leads to the same single component; the second looks past the slot's own day and
    // runs only when the first finds nothing.
    if (x.availabilityOn
        && (markedUnavailable(worker, day, c.slot.shiftPatternId)
            || laterDayUnavailability(worker, day, c.window, x.in.shiftPatterns)))
        out << ScoreComponent{u"Marked unavailable"_s, scoreSoftPenalty};
}

// Finds the points that do not depend on weekly hours and hands each to `found` as a label maker
// and a number. Passing a callable lets fixedPoints() skip building text, and one shared body
// keeps its points equal to those in score(). A new preference that reads the worker's hours would
// break that split and belongs with the hours rules.
template<typename Found>
void CandidateScorer::preferences(const Context &c, Found &&found) const
{
    const Data &x = *d;
    const EmployeeModel &worker = c.worker;
    const Slot &slot = c.slot;
    const ServiceUserModel &client = *slot.client;
    const QDate &day = slot.day;
    const QString &workerId = worker.id();

    // The client's important dates covering the slot day.
    const QList<const ImportantDateModel *> &covering = c.facts.covering;
    if (!covering.isEmpty()) {
        // Given once however many dates cover the day, and to every worker alike. It therefore
        // does not change who ranks first, but it does lift each floor total by 500.
        found([&] { return QString(u"Important date ("_s + covering.first()->type() + u')'); },
              scoreImportantDateBonus);
        // A nomination on any covering date counts, and being named on several still earns the
        // weight once.
        if (x.preferredWeight > 0
            && std::any_of(covering.cbegin(), covering.cend(),
                           [&](const ImportantDateModel *date) { return date->assignedStaffIds().contains(workerId); }))
            found([&] { return QString(u"Nominated for this date"_s); }, x.preferredWeight);
        // The one penalty found here, so fixedPoints() can be strongly negative. The role is
        // trimmed and lower-cased first because roleShortfall() compares it as given.
        if (x.roleOn)
            if (const ImportantDateModel *date = roleShortfall(c.facts, worker.role().trimmed().toLower()))
                found([&] { return QString(u"Role does not meet \""_s + date->requirement() + u'"'); },
                      scoreHardPenalty);
    }

    // Preferences, by their ladder weights.
    if (x.leaderWeight > 0) {
        // The two leader awards exclude each other: the slot's own leader gets the full weight, a
        // general leader half of it in whole numbers, so 75 gives 37.
        if (isTeamLeaderFor(worker, client, day, slot.shiftPatternId, *c.facts.leaders))
            found([&] { return QString(u"Team Leader for this slot"_s); }, x.leaderWeight);
        else if (worker.isGeneralTeamLeader())
            found([&] { return QString(u"General Team Leader"_s); }, x.leaderWeight / 2);
    }
    if (x.groupWeight > 0) {
        // A worker's group equal to the client's is a category as well.
        const QString &group = c.facts.group;
        if (!group.isEmpty()) {
            const bool member = std::any_of(worker.assignedGroups().cbegin(), worker.assignedGroups().cend(),
                                            [&](const QString &g) { return g.trimmed() == group; });
            if (member)
                found([&] { return QString(u"Group match ("_s + group + u')'); }, x.groupWeight);
        }
    }
    if (x.continuityWeight > 0 && client.assignedStaffIds().contains(workerId))
        found([&] { return QString(x.regularLabel); }, x.continuityWeight);
    if (x.keyWorkerWeight > 0 && client.keyWorkerStaffId() && *client.keyWorkerStaffId() == workerId)
        found([&] { return QString(u"Key worker for this client"_s); }, x.keyWorkerWeight);
    if (x.locationWeight > 0) {
        const QString place = worker.placeOfService().trimmed();
        const QString &location = c.facts.location;
        // Both places must be filled in, or two blank ones would count as a match. Unlike the
        // group comparison, this one ignores case.
        if (!place.isEmpty() && !location.isEmpty() && place.compare(location, Qt::CaseInsensitive) == 0)
            found([&] { return QString(u"Location match ("_s + client.location() + u')'); }, x.locationWeight);
    }
    // An unknown site on either side earns nothing, so two unknown sites are not taken as the
    // same.
    if (x.siteWeight > 0 && c.workerBranchId && slot.clientBranchId && *c.workerBranchId == *slot.clientBranchId)
        found([&] { return QString(u"Same site"_s); }, x.siteWeight);
}

void CandidateScorer::addPreferences(const Context &c, QList<ScoreComponent> &out) const
{
    preferences(c, [&](auto &&label, int points) { out << ScoreComponent{label(), points}; });
}

// Adds the findings that follow from weekly hours. hoursPoints() repeats these conditions without
// labels, so a change to either must be made in both, or the ranking would disagree with the score
// shown.
void CandidateScorer::addHours(const EmployeeModel &worker, double weeklyHours, QList<ScoreComponent> &out) const
{
    const Data &x = *d;
    if (x.minWeight > 0 && belowMinWeeklyHours(weeklyHours, worker.minHours()))
        out << ScoreComponent{u"Under minimum hours"_s, x.minWeight};
    if (x.maxWeight > 0 && exceedsMaxWeeklyHours(weeklyHours, worker.maxHours()))
        out << ScoreComponent{u"Over max hours ("_s + QString::number(weeklyHours, 'f', 1) + u" > "_s
                                  + scoreLimitText(worker.maxHours()) + u')',
                              -x.maxWeight};
    if (x.contractWeight > 0) {
        // The worker's own threshold comes first, then the organisation's default, then the
        // contract hours. With no own threshold, a default of 40 and a contract of 37.5, the
        // target is 40.
        const double target = worker.overtimeThresholdHours().value_or(
            x.in.defaultOvertimeThresholdHours.value_or(worker.contractHours()));
        if (exceedsContractHours(weeklyHours, target))
            out << ScoreComponent{u"Above contracted hours"_s, -x.contractWeight, false};
        else
            out << ScoreComponent{u"Within contracted hours"_s, x.contractWeight / 2};
    }
}

// Gives the full, worded score. No check stops the others, so a worker can collect several
// penalties, and summary() lists the components in the order they are added here: penalties,
// preferences, then hours.
CandidateScore CandidateScorer::score(const EmployeeModel &worker, const std::optional<QString> &workerBranchId,
                                      double weeklyHours, const Slot &slot, const ScoreWorkerShifts &own,
                                      bool assignmentsEmpty) const
{
    const Data &x = *d;
    const SlotFacts facts = slotFacts(slot);
    const Context c = context(worker, workerBranchId, slot, facts);
    const QDate &day = slot.day;
    CandidateScore score;
    QList<ScoreComponent> &out = score.components;

    // Penalties: every finding of the hard checks, each as its own component.
    addRecordPenalties(c, out);
    // Stays empty when the adjustments rule is off. The same list feeds the rest limits further
    // down, so switching the rule off also takes the worker's adjustments out of those.
    QList<AdjustmentConstraint> live;
    if (x.adjustmentsOn)
        live = AdjustmentRules::liveFor(day, x.constraintsByStaff.value(worker.id()), worker.id());
    const AdjustmentOutcome outcome = adjustmentOutcomeFor(slot.client, slot.clientBranchId, live, weeklyHours,
                                                           slot.shiftPatternId, x.in.shiftPatterns, c.window);
    for (const AdjustmentBlock &block : outcome.blocks)
        out << ScoreComponent{u"Agreed adjustment: "_s + block.reason, scoreHardPenalty};
    // Not tied to assignmentsEmpty, unlike the double-booking and rest checks, so it also runs for
    // a worker on an empty rota.
    if (x.youngOn)
        if (const std::optional<QString> reason = youngWorkerBlockReason(x.in.breakMinutesByPattern, worker, day,
                                                                         own.shiftIndex(), c.slotPattern, slot.slotId))
            out << ScoreComponent{*reason, scoreHardPenalty};
    addLeavePenalties(c, out);
    // With no assignments anywhere there is nothing to clash with, so the check is skipped. A
    // clash costs the soft penalty, half of what a broken rest period costs.
    if (x.doubleBookingOn && !assignmentsEmpty)
        if (const std::optional<QString> reason = doubleBookingBlockReason(
                own.booked, day, slot.dayText, slot.shiftPatternId, x.in.shiftPatterns, c.slotPattern, slot.slotId))
            out << ScoreComponent{*reason, scoreSoftPenalty};
    // Starts from the organisation's limits and applies this worker's live adjustments, so the
    // result has to be worked out per worker and day.
    const RestLimits limits = effectiveRestLimits(x.restLimits, live);
    if (limits.applies && !assignmentsEmpty)
        if (const std::optional<QString> reason = restPeriodBlockReason(
                own.shiftIndex(), day, limits.maxConsecutiveDays, limits.minRestHours, c.slotPattern, slot.slotId))
            out << ScoreComponent{*reason, scoreHardPenalty};

    addPreferences(c, out);
    addHours(worker, weeklyHours, out);
    return score;
}

// The preference part of score() without its text: the label makers are passed over uncalled. The
// facts must come from slotFacts() for the same slot. Together with hoursPoints() this equals the
// full total only when none of the record, adjustment, young-worker, leave, double-booking or rest
// checks finds anything.
CandidateScorer::Points CandidateScorer::fixedPoints(const EmployeeModel &worker,
                                                     const std::optional<QString> &workerBranchId, const Slot &slot,
                                                     const SlotFacts &facts) const
{
    const Context c = context(worker, workerBranchId, slot, facts);
    Points points;
    preferences(c, [&](auto &&, int found) { points.add(found, true); });
    return points;
}

// For 45 hours against a maximum of 40 and a target of 37.5, with a maximum weight of 80 and a
// contract weight of 100, the total part is -180 and the floor part -80, as the contract deduction
// is added with false.
CandidateScorer::Points CandidateScorer::hoursPoints(const EmployeeModel &worker, double weeklyHours) const
{
    // The same findings as addHours, as points only: no label is built.
    const Data &x = *d;
    Points points;
    if (x.minWeight > 0 && belowMinWeeklyHours(weeklyHours, worker.minHours()))
        points.add(x.minWeight, true);
    if (x.maxWeight > 0 && exceedsMaxWeeklyHours(weeklyHours, worker.maxHours()))
        points.add(-x.maxWeight, true);
    if (x.contractWeight > 0) {
        const double target = worker.overtimeThresholdHours().value_or(
            x.in.defaultOvertimeThresholdHours.value_or(worker.contractHours()));
        if (exceedsContractHours(weeklyHours, target))
            points.add(-x.contractWeight, false);
        else
            points.add(x.contractWeight / 2, true);
    }
    return points;
}

// Hands out the raw weights for callers that do their own sums. The halves for a general team
// leader and for staying within contracted hours are not applied, and the maximum-hours and
// contract weights are positive although scoring subtracts them.
CandidateScorer::Weights CandidateScorer::weights() const
{
    const Data &x = *d;
    Weights w;
    w.importantDate = scoreImportantDateBonus;
    w.preferred = x.preferredWeight;
    w.leader = x.leaderWeight;
    w.group = x.groupWeight;
    w.continuity = x.continuityWeight;
    w.keyWorker = x.keyWorkerWeight;
    w.location = x.locationWeight;
    w.site = x.siteWeight;
    w.minHours = x.minWeight;
    w.maxHours = x.maxWeight;
    w.contract = x.contractWeight;
    // Already negative, unlike the weights above, and 0 when the role rule is off, so it can be
    // added without testing the switch.
    w.rolePenalty = x.roleOn ? scoreHardPenalty : 0;
    return w;
}

// The same order of fallbacks as in addHours() and hoursPoints(); the three have to change
// together.
double CandidateScorer::contractTarget(const EmployeeModel &worker) const
{
    return worker.overtimeThresholdHours().value_or(
        d->in.defaultOvertimeThresholdHours.value_or(worker.contractHours()));
}

// Returns the first covering date whose required roles the worker does not meet, or null when
// there is none. One matching role is enough, and it may be just part of the worker's: "senior
// carer" meets "carer". The role is expected trimmed and lower-cased.
const ImportantDateModel *CandidateScorer::roleShortfall(const SlotFacts &facts, const QString &role)
{
    for (const ImportantDateModel *date : std::as_const(facts.covering)) {
        const QStringList roles = requiredRolesIn(date->requirement());
        // The empty test is needed because any_of() is false for an empty list, which would turn a
        // date that asks for no role into a shortfall for everybody.
        if (roles.isEmpty()
            || std::any_of(roles.cbegin(), roles.cend(), [&](const QString &r) { return role.contains(r); }))
            continue;
        return date;
    }
    return nullptr;
}

// Scores a single worker and slot from plain lists. It indexes the inputs and walks the rota on
// each call, so code that scores many candidates does better to keep one CandidateScorer.
CandidateScore calculateCandidateScoreDetailed(
    const QList<AdjustmentConstraint> &adjustmentConstraints, const QList<TrainingModel> &trainings,
    const QMap<QString, int> &breakMinutesByPattern, const EmployeeModel &worker,
    const std::optional<QString> &workerBranchId, double weeklyHours, const ServiceUserModel &client,
    const std::optional<QString> &clientBranchId, const QList<ComplianceRecordModel> &complianceRecords,
    const RotaAssignments &contextAssignments, const RotaAssignments &currentAssignments,
    const std::optional<double> &defaultOvertimeThresholdHours, const QList<PriorityConfig> &priorityConfigs,
    const QList<RightToWorkStatus> &rightToWorkStatuses, const QString &shiftPatternId,
    const QList<ShiftPattern> &shiftPatterns, const QDate &slotDay, const QList<SponsorshipStatus> &sponsorshipStatuses,
    const QString &slotId, const QList<TeamLeaderAssignment> &teamLeaderAssignments,
    const std::optional<QString> &workerWord)
{
    // The fields are filled by position, so this order must follow the declaration of Inputs and
    // not the parameter list above. Without a worker word it reads the process-wide vocabulary, so
    // a call from a worker thread has to pass one.
    const CandidateScorer scorer(CandidateScorer::Inputs{
        adjustmentConstraints, trainings, breakMinutesByPattern, complianceRecords, defaultOvertimeThresholdHours,
        priorityConfigs, rightToWorkStatuses, shiftPatterns, sponsorshipStatuses, teamLeaderAssignments,
        workerWord ? *workerWord : SectorVocabulary::instance().worker().value()});
    // Loaded assignments outside the window are merged in so that clashes and rest periods across
    // its edge are seen.
    const RotaAssignments all = mergeAssignments(contextAssignments, currentAssignments);
    const std::optional<SlotKeyParts> parts = SlotKeyParts::split(slotId);
    CandidateScorer::Slot slot;
    slot.client = &client;
    slot.clientBranchId = clientBranchId;
    slot.shiftPatternId = shiftPatternId;
    slot.day = slotDay;
    // A slot id that does not split still gets a day text, written from the slot day in the C
    // locale so that the user's language cannot alter it.
    slot.dayText = parts ? parts->dayText : QLocale::c().toString(slotDay, u"yyyy-MM-dd"_s);
    slot.slotId = slotId;
    return scorer.score(worker, workerBranchId, weeklyHours, slot,
                        ScoreWorkerShifts::build(all, worker.id(), shiftPatterns),
                        contextAssignments.isEmpty() && currentAssignments.isEmpty());
}

} // namespace RotaRulesEngine
