#include "app/services/core/rota/validation_index.h"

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
#include "app/services/core/rota/rota_load_logic.h"
#include "app/services/core/rota/scheduling_rules.h"
#include "app/services/core/rota/slot_id.h"
#include "app/services/core/rota/slot_regeneration.h"
#include "app/services/core/rota/young_worker_limits.h"
#include "app/services/core/sponsorship_statuses.h"

#include <QLocale>
#include <QSet>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace RotaRulesEngine {

namespace validation_detail {

/// One filled slot of a worker, its key read once.
struct ValidationKeyEntry
{
    QString slotId;
    QString dayAndPattern; ///< part 1 + "_" + part 2
    size_t slotIdHash = 0; ///< qHash of each, so that most comparisons end at a number
    size_t dayAndPatternHash = 0;
    QDate date; ///< invalid when part 1 is not a date
    const ShiftPattern *pattern = nullptr;
    std::optional<ShiftWindow> ownWindow; ///< the pattern's window from the slot's own midnight
    /// The slot as the weekly hours count it, once they first ask (the scheduler never does).
    mutable std::optional<RotaLoadLogic::WeekSlotHours> weekHours;
};

/// What one slot id reads as, kept so that moving a slot in and out of the rota reads it once.
struct ValidationSlotRead
{
    std::optional<ValidationKeyEntry> entry; ///< none for an id that is no slot id
    std::optional<WorkerShift> shift;        ///< none for an id without a date
};

struct ValidationWorkerEntry
{
    QList<ValidationKeyEntry> keys; ///< in slot-id order, as the assignment map holds them
    WorkerShiftIndex shifts;
    /// The worker's hours in each 7-day block (by the Julian day of its first day), added up over `keys` in
    /// their order as the weekly hours add them, so the sum is the same to the last bit; worked out when first
    /// asked and dropped whenever `keys` change.
    mutable QHash<qint64, double> blockHours;

    /// `byDayPattern` keeps what each day and pattern counts (a slot's hours follow its day and pattern alone),
    /// shared by every worker of the index.
    double hoursInBlock(const QDate &blockStart, const QMap<QString, int> &breakMinutesByPattern,
                        const QList<ShiftPattern> &shiftPatterns,
                        QHash<QString, RotaLoadLogic::WeekSlotHours> &byDayPattern) const
    {
        const qint64 key = blockStart.toJulianDay();
        if (const auto kept = blockHours.constFind(key); kept != blockHours.cend())
            return *kept;
        const QDate blockEnd = blockStart.addDays(7);
        double sum = 0;
        for (const ValidationKeyEntry &e : keys) {
            if (!e.weekHours) {
                auto known = byDayPattern.constFind(e.dayAndPattern);
                if (known == byDayPattern.cend())
                    known = byDayPattern.insert(
                        e.dayAndPattern, RotaLoadLogic::weekSlotHours(breakMinutesByPattern, e.slotId, shiftPatterns));
                e.weekHours = *known;
            }
            const RotaLoadLogic::WeekSlotHours &w = *e.weekHours;
            if (w.counts && !(w.day.isValid() && (w.day < blockStart || w.day >= blockEnd)))
                sum += w.hours;
        }
        blockHours.insert(key, sum);
        return sum;
    }
};

} // namespace validation_detail

using validation_detail::ValidationKeyEntry;
using validation_detail::ValidationSlotRead;
using validation_detail::ValidationWorkerEntry;

namespace {

/// A "yyyy-MM-dd" text as a date, read by hand for the usual digits-and-dashes form: the general parser is far
/// too slow to run on every assignment change. Anything else goes to the general parser, which has the last word.
QDate validationIndexDay(QStringView text)
{
    if (text.size() == 10 && text[4] == u'-' && text[7] == u'-') {
        int fields[3] = {0, 0, 0};
        const int starts[3] = {0, 5, 8};
        const int lengths[3] = {4, 2, 2};
        bool digits = true;
        for (int f = 0; f < 3 && digits; ++f)
            for (int i = 0; i < lengths[f]; ++i) {
                const QChar c = text[starts[f] + i];
                if (c < u'0' || c > u'9') {
                    digits = false;
                    break;
                }
                fields[f] = fields[f] * 10 + (c.unicode() - u'0');
            }
        if (digits)
            return QDate(fields[0], fields[1], fields[2]);
    }
    return QDate::fromString(text.toString(), u"yyyy-MM-dd"_s);
}

bool validationKeyBefore(const ValidationKeyEntry &a, const ValidationKeyEntry &b)
{
    return a.slotId < b.slotId;
}

} // namespace

/// The rule switches validation reads, looked up once.
struct ValidationSwitches
{
    bool availability = false;
    bool complianceCheck = false;
    bool contractCompliance = false;
    bool doubleBooking = false;
    bool groupMatch = false;
    bool holiday = false;
    bool reasonableAdjustments = false;
    bool rightToWork = false;
    bool roleRequirement = false;
    bool sponsorship = false;
    bool teamLeader = false;
    bool training = false;
    bool youngWorker = false;
};

struct RotaValidationIndex::Data
{
    Inputs in;
    ValidationSwitches on;
    RotaAssignments all;
    RulePriorities priorities;
    RestLimits restLimits;                                 ///< the organisation's, before any worker's adjustments
    QHash<QString, const ShiftPattern *> patternById;      ///< the first pattern of each id
    QHash<QString, std::optional<ShiftWindow>> windowById; ///< that pattern's window from its day's midnight
    QList<std::optional<ShiftWindow>> patternWindows;      ///< the same for each of in.shiftPatterns
    QHash<QString, ValidationSlotRead> slotReads;
    /// Each worker's entry stays where it is for the life of the index (see workerKey).
    QHash<QString, std::shared_ptr<ValidationWorkerEntry>> workers;
    QHash<QString, QList<const ComplianceRecordModel *>> recordsByStaff;
    QHash<QString, QList<const TrainingModel *>> trainingsByStaff;
    QHash<QString, QList<const RightToWorkStatus *>> rightToWorkByStaff;
    QHash<QString, QList<const SponsorshipStatus *>> sponsorshipByStaff;
    QHash<QString, QList<AdjustmentConstraint>> constraintsByStaff;
    QHash<QString, QList<const TeamLeaderAssignment *>> leadersByClient;
    /// client_day_pattern -> slot ids of all its positions; only the team leader warning reads it, so it is
    /// gathered from `all` when first asked and kept up to date from then on.
    mutable std::optional<QHash<QString, QStringList>> positionsByShift;
    /// A slot's availability keys and the later days its shift runs into follow its day and pattern alone: read
    /// once for each "{day}_{pattern}" rather than for every slot checked.
    mutable QHash<QString, AvailabilityKeys> availabilityKeysByDayPattern;
    /// readSlot's answer but for the id, its hash and the client, by "{day}_{pattern}".
    QHash<QString, RotaValidationIndex::Slot> slotOfDayPattern;
    mutable QHash<QString, QList<RotaValidationIndex::Slot::SpannedDay>> spannedDaysByDayPattern;
    /// What the weekly hours count of a slot and what it adds to them, by its day and pattern ("{day}_{pattern}"),
    /// once read: both follow the day and pattern alone.
    mutable QHash<QString, RotaLoadLogic::WeekSlotHours> weekHoursByDayPattern;
    mutable QHash<QString, double> slotHoursByDayPattern;

    /// The pieces of the slot ids read so far (days and patterns, "{day}_{pattern}", clients, days), each kept
    /// once: every slot read with the same piece shares the text rather than holding a copy of its own.
    QSet<QString> sharedTexts;

    bool rotaChanged = false;  ///< a slot was set since the index was built
    bool tookOverRota = false; ///< built with the rota part of an earlier index of the same rota

    /// The constructor's parts: the rule switches; the patterns; each worker's slots and shifts; the facts
    /// (records, statuses, constraints, leaders) by worker or client.
    void readRules();
    void readPatterns();
    void readRota();
    void readFacts();

    const ShiftPattern *pattern(const QString &id) const { return patternById.value(id, nullptr); }
    /// The same, looked up without copying the id out of the text it is a piece of.
    const ShiftPattern *pattern(QStringView id) const
    {
        return patternById.value(QString::fromRawData(id.data(), id.size()), nullptr);
    }

    QString sharedText(QStringView text)
    {
        const auto known = sharedTexts.constFind(QString::fromRawData(text.data(), text.size()));
        if (known != sharedTexts.cend())
            return *known;
        return *sharedTexts.insert(text.toString());
    }

    std::optional<ValidationKeyEntry> entryFor(const QString &slotId)
    {
        const std::optional<RotaSlotIdView> parts = RotaSlotIdView::tryParse(slotId);
        if (!parts)
            return std::nullopt;
        ValidationKeyEntry e;
        e.slotId = slotId;
        e.dayAndPattern = sharedText(parts->dayAndPattern());
        e.slotIdHash = qHash(e.slotId);
        e.dayAndPatternHash = qHash(e.dayAndPattern);
        e.date = validationIndexDay(parts->date);
        e.pattern = pattern(parts->shiftPatternId);
        if (e.pattern)
            e.ownWindow = windowById.value(e.pattern->id());
        return e;
    }

    const ValidationSlotRead &slotRead(const QString &slotId)
    {
        auto it = slotReads.constFind(slotId);
        if (it == slotReads.constEnd())
            it = slotReads.insert(
                slotId, ValidationSlotRead{entryFor(slotId), WorkerShiftIndex::shiftFor(slotId, in.shiftPatterns)});
        return it.value();
    }

    /// The window of the first pattern with `id` on `day`, measured from `baseDay`'s midnight: windowMinutes
    /// without reading the pattern's times again.
    static std::optional<ShiftWindow> shiftedWindow(const std::optional<ShiftWindow> &own, const QDate &baseDay,
                                                    const QDate &day)
    {
        if (!own)
            return std::nullopt;
        const double offset = double(calendarDaysBetween(baseDay, day)) * 1440;
        return ShiftWindow{own->start + offset, own->end + offset};
    }

    ValidationWorkerEntry &workerEntry(const QString &staffId)
    {
        auto it = workers.find(staffId);
        if (it == workers.end()) {
            it = workers.insert(staffId, std::make_shared<ValidationWorkerEntry>());
            it.value()->shifts = WorkerShiftIndex(staffId);
        }
        return *it.value();
    }

    /// Rules 1 to 4: contract, compliance records, right to work and sponsorship on the slot day.
    std::optional<QString> recordsBlock(const EmployeeModel &worker, const QDate &day) const
    {
        const QString &workerId = worker.id();
        // 1. Contract.
        if (on.contractCompliance) {
            if (const std::optional<QString> reason = contractStatusBlockReason(worker.contractStatus()))
                return u"P1 Block: "_s + *reason;
            if (worker.serviceEndDate() && day > worker.serviceEndDate()->date())
                return u"P1 Block: Service ended before this date"_s;
        }
        // 2. Compliance
        if (on.complianceCheck)
            for (const ComplianceRecordModel *r : listUnder(recordsByStaff, workerId))
                if (ComplianceStatus::computeStatus(day, *r) == ComplianceStatus::expired)
                    return u"P1 Block: Expired compliance record ("_s + r->name() + u')';
        // 3. Right to work.
        if (on.rightToWork)
            for (const RightToWorkStatus *s : listUnder(rightToWorkByStaff, workerId))
                if (const std::optional<QString> gap = s->blockReasonOn(day))
                    return u"P1 Block: Right to work — "_s + rightToWorkGapReasonLabel(*gap);
        // 4. Sponsorship.
        if (on.sponsorship)
            for (const SponsorshipStatus *s : listUnder(sponsorshipByStaff, workerId))
                if (const std::optional<QString> reason = s->blockReasonOn(day))
                    return u"P1 Block: Sponsorship — "_s + *reason;
        return std::nullopt;
    }

    /// The later days and patterns a shift in `window` from `day`'s midnight runs into, in the order availability
    /// checks them.
    QList<RotaValidationIndex::Slot::SpannedDay> spannedDays(const QDate &day,
                                                             const std::optional<ShiftWindow> &window) const
    {
        QList<RotaValidationIndex::Slot::SpannedDay> spanned;
        if (!window)
            return spanned;
        const auto daysSpanned = qint64(std::ceil(window->end / 1440));
        for (qint64 i = 1; i < daysSpanned; ++i) {
            const QDate later = addCalendarDays(day, i);
            for (qsizetype pi = 0; pi < in.shiftPatterns.size(); ++pi) {
                const std::optional<ShiftWindow> other = shiftedWindow(patternWindows[pi], day, later);
                if (!other || window->start >= other->end || other->start >= window->end)
                    continue;
                spanned << RotaValidationIndex::Slot::SpannedDay{later, pi,
                                                                 availabilityKeys(later, in.shiftPatterns[pi].id())};
            }
        }
        return spanned;
    }

    /// Rules 6 to 8: training, approved leave and availability, which read the slot's day and pattern.
    std::optional<QString> dayBlock(const EmployeeModel &worker, const RotaValidationIndex::Slot &slot) const
    {
        const QDate &day = slot.day;
        const QString &patternId = slot.shiftPatternId;
        const std::optional<ShiftWindow> &window = slot.window;
        const QString &workerId = worker.id();
        // 6. Training.
        if (on.training)
            for (const TrainingModel *t : listUnder(trainingsByStaff, workerId)) {
                const QDate from = t->date().date();
                const QDate to = t->endDate() ? t->endDate()->date() : from;
                if (overlapsDayRange(day, window, from, to))
                    return u"P1 Block: Employee on Training ("_s + t->name() + u')';
            }
        // 7. Approved leave.
        if (on.holiday)
            for (const QDateTime &leave : worker.holidays())
                if (overlapsDayRange(day, window, leave.date(), leave.date()))
                    return u"P2 Block: On approved leave (holiday/sick)"_s;
        // 8. Availability, on the slot day and on any later day the shift runs into.
        if (on.availability) {
            if (!slot.availabilityKeys) {
                auto known = availabilityKeysByDayPattern.constFind(slot.dayAndPattern);
                if (known == availabilityKeysByDayPattern.cend())
                    known = availabilityKeysByDayPattern.insert(slot.dayAndPattern, availabilityKeys(day, patternId));
                slot.availabilityKeys = *known;
            }
            if (availabilityRefuses(worker, *slot.availabilityKeys)) {
                // Worded only once it refuses: the name is looked up off the hot path.
                QString name;
                for (const ShiftPattern &p : in.shiftPatterns)
                    if (p.id() == patternId) {
                        name = p.name();
                        break;
                    }
                return u"P2 Block: "_s
                       + availabilityBlockReason(worker, day, *slot.availabilityKeys, patternId, name)
                             .value_or(QString());
            }
            if (!slot.spannedDays) {
                auto known = spannedDaysByDayPattern.constFind(slot.dayAndPattern);
                if (known == spannedDaysByDayPattern.cend())
                    known = spannedDaysByDayPattern.insert(slot.dayAndPattern, spannedDays(day, window));
                slot.spannedDays = *known;
            }
            for (const RotaValidationIndex::Slot::SpannedDay &later : *slot.spannedDays)
                if (availabilityRefuses(worker, later.keys))
                    return u"P2 Block: Runs into "_s + QLocale::c().toString(later.day, u"ddd d MMM"_s)
                           + u", when they are unavailable ("_s + in.shiftPatterns[later.pattern].name() + u')';
        }
        return std::nullopt;
    }

    /// Rule 9: the role requirements of the client's important dates covering the slot day.
    std::optional<QString> roleBlock(const EmployeeModel &worker, const ServiceUserModel *client,
                                     const QDate &day) const
    {
        // 9. Role requirements of the client's important dates.
        if (client && on.roleRequirement) {
            std::optional<QString> role; // read only when a date asks for roles
            for (const ImportantDateModel &date : client->importantDates()) {
                const QDate from = date.date().date();
                const QDate to = date.endDate() ? date.endDate()->date() : from;
                if (day < from || day > to)
                    continue;
                const QStringList roles = requiredRolesIn(date.requirement());
                if (roles.isEmpty())
                    continue;
                if (!role)
                    role = worker.role().trimmed().toLower();
                const bool met =
                    std::any_of(roles.cbegin(), roles.cend(), [&](const QString &r) { return role->contains(r); });
                if (!met)
                    return u"P2 Block: "_s + date.type() + u" requires "_s + date.requirement();
            }
        }
        return std::nullopt;
    }

    static void addPosition(QHash<QString, QStringList> &positions, const QString &slotId)
    {
        // The first position's id is its shift's key itself.
        if (const std::optional<RotaSlotIdView> parts = RotaSlotIdView::tryParse(slotId))
            positions[parts->position == 0 ? slotId : parts->shift().toString()] << slotId;
    }

    /// The positions of every shift, gathered on first use (the order within a shift is not read).
    const QHash<QString, QStringList> &positions() const
    {
        if (!positionsByShift) {
            QHash<QString, QStringList> gathered;
            for (auto it = all.cbegin(); it != all.cend(); ++it)
                addPosition(gathered, it.key());
            positionsByShift = std::move(gathered);
        }
        return *positionsByShift;
    }
};

void RotaValidationIndex::Data::readRules()
{
    priorities = RulePriorities::fromConfigs(in.priorityConfigs);
    restLimits = organisationRestLimits(priorities);
    on.availability = priorities.isEnabled(u"availability"_s);
    on.complianceCheck = priorities.isEnabled(u"compliance_check"_s);
    on.contractCompliance = priorities.isEnabled(u"contract_compliance"_s);
    on.doubleBooking = priorities.isEnabled(u"double_booking"_s);
    on.groupMatch = priorities.isEnabled(u"group_match"_s);
    on.holiday = priorities.isEnabled(u"holiday"_s);
    on.reasonableAdjustments = priorities.isEnabled(u"reasonable_adjustments"_s);
    on.rightToWork = priorities.isEnabled(u"right_to_work"_s);
    on.roleRequirement = priorities.isEnabled(u"role_requirement"_s);
    on.sponsorship = priorities.isEnabled(u"sponsorship"_s);
    on.teamLeader = priorities.isEnabled(u"team_leader"_s);
    on.training = priorities.isEnabled(u"training"_s);
    on.youngWorker = priorities.isEnabled(u"young_worker"_s);
}

void RotaValidationIndex::Data::readPatterns()
{
    const QDate anyDay(2000, 1, 3);
    for (const ShiftPattern &p : in.shiftPatterns) {
        patternWindows << windowMinutes(anyDay, anyDay, p);
        if (!patternById.contains(p.id())) {
            patternById.insert(p.id(), &p);
            windowById.insert(p.id(), patternWindows.last());
        }
    }
}

void RotaValidationIndex::Data::readRota()
{
    for (auto it = all.cbegin(); it != all.cend(); ++it) {
        if (!it.value())
            continue;
        if (std::optional<ValidationKeyEntry> e = entryFor(it.key())) {
            std::shared_ptr<ValidationWorkerEntry> &w = workers[it.value()->id()];
            if (!w)
                w = std::make_shared<ValidationWorkerEntry>();
            w->keys << std::move(*e);
        }
    }
    // The slots of one day and pattern are one shift but for their ids: each is read once.
    QHash<QString, std::optional<WorkerShift>> shiftOfDayPattern;
    for (auto it = workers.begin(); it != workers.end(); ++it) {
        ValidationWorkerEntry &worker = *it.value();
        worker.shifts = WorkerShiftIndex(it.key());
        for (const ValidationKeyEntry &e : std::as_const(worker.keys)) {
            auto kept = shiftOfDayPattern.constFind(e.dayAndPattern);
            if (kept == shiftOfDayPattern.cend())
                kept =
                    shiftOfDayPattern.insert(e.dayAndPattern, WorkerShiftIndex::shiftFor(e.slotId, in.shiftPatterns));
            if (*kept) {
                WorkerShift shift = **kept;
                shift.slotId = e.slotId;
                worker.shifts.add(std::move(shift));
            }
        }
    }
}

void RotaValidationIndex::Data::readFacts()
{
    for (const ComplianceRecordModel &r : in.complianceRecords)
        recordsByStaff[r.staffId()] << &r;
    for (const TrainingModel &t : in.trainings) {
        QStringList seen;
        for (const QString &id : t.assignedStaffIds()) {
            if (seen.contains(id))
                continue;
            seen << id;
            trainingsByStaff[id] << &t;
        }
    }
    for (const RightToWorkStatus &s : in.rightToWorkStatuses)
        rightToWorkByStaff[s.employeeId] << &s;
    for (const SponsorshipStatus &s : in.sponsorshipStatuses)
        sponsorshipByStaff[s.employeeId] << &s;
    for (const AdjustmentConstraint &c : in.adjustmentConstraints)
        constraintsByStaff[c.staffId()] << c;
    for (const TeamLeaderAssignment &a : in.teamLeaderAssignments)
        leadersByClient[a.serviceUserId] << &a;
}

RotaValidationIndex::RotaValidationIndex(Inputs inputs) : d(std::make_unique<Data>())
{
    d->in = std::move(inputs);
    d->all = mergeAssignments(d->in.contextAssignments, d->in.currentAssignments);
    d->readRules();
    d->readPatterns();
    d->readRota();
    d->readFacts();
}

RotaValidationIndex::RotaValidationIndex(Inputs inputs, RotaValidationIndex &&previous) : d(std::make_unique<Data>())
{
    Data &was = *previous.d;
    // The same rota is the very same assignments (shared, not merely equal: a change to either map would have
    // copied it), with the same patterns, breaks and week, and no slot of the old index set since. The old
    // pattern list must be its own, as its shifts and slot reads point into it.
    const bool sameRota = !was.rotaChanged && inputs.currentAssignments.isSharedWith(was.in.currentAssignments)
                          && inputs.contextAssignments.isSharedWith(was.in.contextAssignments)
                          && inputs.weekStart == was.in.weekStart
                          && inputs.breakMinutesByPattern == was.in.breakMinutesByPattern
                          && inputs.shiftPatterns == was.in.shiftPatterns && was.in.shiftPatterns.isDetached();
    d->in = std::move(inputs);
    d->readRules();
    if (sameRota) {
        d->in.shiftPatterns = std::move(was.in.shiftPatterns);
        d->all = std::move(was.all);
        d->slotReads = std::move(was.slotReads);
        d->workers = std::move(was.workers);
        d->positionsByShift = std::move(was.positionsByShift);
        d->availabilityKeysByDayPattern = std::move(was.availabilityKeysByDayPattern);
        d->spannedDaysByDayPattern = std::move(was.spannedDaysByDayPattern);
        d->slotOfDayPattern = std::move(was.slotOfDayPattern);
        d->weekHoursByDayPattern = std::move(was.weekHoursByDayPattern);
        d->slotHoursByDayPattern = std::move(was.slotHoursByDayPattern);
        d->sharedTexts = std::move(was.sharedTexts);
        d->tookOverRota = true;
        d->readPatterns();
    } else {
        d->all = mergeAssignments(d->in.contextAssignments, d->in.currentAssignments);
        d->readPatterns();
        d->readRota();
    }
    d->readFacts();
}

bool RotaValidationIndex::tookOverRota() const
{
    return d->tookOverRota;
}

RotaValidationIndex::~RotaValidationIndex() = default;

const RotaAssignments &RotaValidationIndex::allAssignments() const
{
    return d->all;
}

const QList<ShiftPattern> &RotaValidationIndex::shiftPatterns() const
{
    return d->in.shiftPatterns;
}

const RulePriorities &RotaValidationIndex::priorities() const
{
    return d->priorities;
}

void RotaValidationIndex::setAssignment(const QString &slotId, const std::optional<EmployeeModel> &worker)
{
    d->rotaChanged = true;
    std::optional<QString> before;
    if (const auto existing = d->all.find(slotId); existing != d->all.end()) {
        if (existing.value())
            before = existing.value()->id();
        existing.value() = worker;
    } else {
        d->all.insert(slotId, worker);
        if (d->positionsByShift)
            Data::addPosition(*d->positionsByShift, slotId);
    }

    const ValidationSlotRead &read = d->slotRead(slotId);
    const std::optional<ValidationKeyEntry> &entry = read.entry;
    if (!entry)
        return;
    // Both lists are kept in a total order (slot id last), so putting one shift in or taking it out leaves
    // them as a rebuild from the rota would.
    if (before) {
        ValidationWorkerEntry &w = d->workerEntry(*before);
        // The hashes first: most of the worker's other ids are as long as this one, and comparing their
        // texts would read each of them.
        w.keys.removeIf(
            [&](const ValidationKeyEntry &e) { return e.slotIdHash == entry->slotIdHash && e.slotId == slotId; });
        w.shifts.remove(slotId);
        w.blockHours.clear();
    }
    if (worker) {
        ValidationWorkerEntry &w = d->workerEntry(worker->id());
        w.keys.insert(std::upper_bound(w.keys.begin(), w.keys.end(), *entry, validationKeyBefore), *entry);
        w.blockHours.clear();
        if (read.shift)
            w.shifts.add(*read.shift);
    }
}

ValidationResult RotaValidationIndex::validate(const EmployeeModel &worker, const ServiceUserModel *client,
                                               const QString &slotId, const std::optional<double> &weeklyHours,
                                               const std::optional<QString> &clientBranchId) const
{
    const std::optional<Slot> slot = readSlot(slotId);
    if (!slot)
        return ValidationResult::valid();
    return validateChecks(worker, client, *slot, weeklyHours, clientBranchId, false);
}

ValidationResult RotaValidationIndex::validateRotaRules(const EmployeeModel &worker, const ServiceUserModel *client,
                                                        const QString &slotId, const std::optional<double> &weeklyHours,
                                                        const std::optional<QString> &clientBranchId) const
{
    const std::optional<Slot> slot = readSlot(slotId);
    if (!slot)
        return ValidationResult::valid();
    return validateChecks(worker, client, *slot, weeklyHours, clientBranchId, true);
}

std::optional<QString> RotaValidationIndex::rotaRulesBlock(const EmployeeModel &worker, const ServiceUserModel *client,
                                                           const Slot &slot, const std::optional<double> &weeklyHours,
                                                           const std::optional<QString> &clientBranchId,
                                                           WorkerKey key) const
{
    ValidationResult check = validateChecks(worker, client, slot, weeklyHours, clientBranchId, true, false, key);
    if (check.severity != ValidationSeverity::block)
        return std::nullopt;
    return std::move(check.message);
}

bool RotaValidationIndex::fixedRulesPassed(const ValidationResult &result)
{
    return result.severity != ValidationSeverity::block || result.message.startsWith(u"Conflict: "_s)
           || result.message.startsWith(u"Rest Block: "_s)
           || result.message.startsWith(u"P1 Block: Agreed adjustment"_s);
}

double RotaValidationIndex::weeklyHoursAfterTaking(const QString &staffId, const QString &slotId,
                                                   const std::optional<QString> &slotHolderId) const
{
    double slotHours = 0;
    const std::optional<RotaSlotIdView> parts = RotaSlotIdView::tryParse(slotId);
    // A pattern that is not known is left to calculateSlotHours each time, which reports it.
    if (parts && d->pattern(QString::fromRawData(parts->shiftPatternId.data(), parts->shiftPatternId.size()))) {
        const QStringView dayAndPattern = parts->dayAndPattern();
        // Looked up without copying the text out of the id; copied only when first kept.
        auto known =
            d->slotHoursByDayPattern.constFind(QString::fromRawData(dayAndPattern.data(), dayAndPattern.size()));
        if (known == d->slotHoursByDayPattern.cend())
            known = d->slotHoursByDayPattern.insert(
                dayAndPattern.toString(),
                AutoScheduler::calculateSlotHours(slotId, d->in.shiftPatterns, d->in.breakMinutesByPattern));
        slotHours = *known;
    } else {
        slotHours = AutoScheduler::calculateSlotHours(slotId, d->in.shiftPatterns, d->in.breakMinutesByPattern);
    }
    double week = 0;
    if (const auto worker = d->workers.constFind(staffId); worker != d->workers.cend())
        week = worker.value()->hoursInBlock(RotaLoadLogic::weekBlockStartOf(slotId, d->in.weekStart),
                                            d->in.breakMinutesByPattern, d->in.shiftPatterns, d->weekHoursByDayPattern);
    return slotHolderId == staffId ? week : week + slotHours;
}

RotaValidationIndex::WorkerKey RotaValidationIndex::workerKey(const QString &staffId)
{
    return &d->workerEntry(staffId);
}

const WorkerShiftIndex &RotaValidationIndex::workerShifts(WorkerKey key)
{
    return key->shifts;
}

std::optional<RotaValidationIndex::Slot> RotaValidationIndex::readSlot(const QString &slotId) const
{
    const std::optional<RotaSlotIdView> parts = RotaSlotIdView::tryParse(slotId);
    if (!parts)
        return std::nullopt;
    // Everything but the id and the client follows the day and pattern (the day's text holds no "_", so
    // "{day}_{pattern}" names one of each): read once for each of them.
    const QStringView dayAndPattern = parts->dayAndPattern();
    auto known = d->slotOfDayPattern.constFind(QString::fromRawData(dayAndPattern.data(), dayAndPattern.size()));
    if (known == d->slotOfDayPattern.cend()) {
        Slot read;
        read.dayText = d->sharedText(parts->date);
        read.day = slotDayFor(read.dayText, d->in.weekStart);
        read.pattern = d->pattern(parts->shiftPatternId);
        if (read.pattern) {
            read.shiftPatternId = read.pattern->id(); // shared with the pattern rather than a copy of its own
            read.window = d->windowById.value(read.shiftPatternId);
        } else {
            read.shiftPatternId = parts->shiftPatternId.toString();
        }
        read.dayAndPattern = d->sharedText(dayAndPattern);
        read.dayAndPatternHash = qHash(read.dayAndPattern);
        known = d->slotOfDayPattern.insert(read.dayAndPattern, std::move(read));
    }
    Slot slot = *known;
    slot.slotId = slotId;
    slot.clientId = d->sharedText(parts->clientId);
    slot.slotIdHash = qHash(slot.slotId);
    return slot;
}

std::optional<QString> RotaValidationIndex::recordsBlock(const EmployeeModel &worker, const Slot &slot) const
{
    return d->recordsBlock(worker, slot.day);
}

std::optional<QString> RotaValidationIndex::dayBlock(const EmployeeModel &worker, const Slot &slot) const
{
    return d->dayBlock(worker, slot);
}

std::optional<QString> RotaValidationIndex::roleBlock(const EmployeeModel &worker, const ServiceUserModel *client,
                                                      const Slot &slot) const
{
    return d->roleBlock(worker, client, slot.day);
}

std::optional<QString> RotaValidationIndex::youngWorkerBlock(const EmployeeModel &worker, const Slot &slot) const
{
    if (!d->on.youngWorker)
        return std::nullopt;
    static const ValidationWorkerEntry noShifts;
    const auto workerIt = d->workers.constFind(worker.id());
    const ValidationWorkerEntry &own = workerIt == d->workers.constEnd() ? noShifts : *workerIt.value();
    if (const std::optional<QString> reason = youngWorkerBlockReason(
            d->in.breakMinutesByPattern, worker, slot.day, own.shifts, slot.pattern, slot.slotId, &slot.youngHours))
        return u"P1 Block: "_s + *reason;
    return std::nullopt;
}

ValidationResult RotaValidationIndex::validateChecks(const EmployeeModel &worker, const ServiceUserModel *client,
                                                     const Slot &slot, const std::optional<double> &weeklyHours,
                                                     const std::optional<QString> &clientBranchId, bool fixedPassed,
                                                     bool gatherWarnings, WorkerKey knownOwn) const
{
    const QString &slotId = slot.slotId;
    const QDate &day = slot.day;
    const ValidationSwitches &on = d->on;
    const QString &patternId = slot.shiftPatternId;
    const ShiftPattern *slotPattern = slot.pattern;
    const std::optional<ShiftWindow> &window = slot.window;
    const QString &workerId = worker.id();
    static const ValidationWorkerEntry noShifts;
    const ValidationWorkerEntry *ownEntry = knownOwn;
    if (!ownEntry) {
        const auto workerIt = d->workers.constFind(workerId);
        ownEntry = workerIt == d->workers.constEnd() ? &noShifts : workerIt.value().get();
    }
    const ValidationWorkerEntry &own = *ownEntry;

    // Rules 1 to 4 and 6 to 9 read only the worker, the slot's client, day and pattern, and the records.
    if (!fixedPassed)
        if (std::optional<QString> block = d->recordsBlock(worker, day))
            return ValidationResult::blocked(*std::move(block));
    // 5. Under-18 limits.
    if (on.youngWorker)
        if (const std::optional<QString> reason = youngWorkerBlockReason(
                d->in.breakMinutesByPattern, worker, day, own.shifts, slotPattern, slotId, &slot.youngHours))
            return ValidationResult::blocked(u"P1 Block: "_s + *reason);
    if (!fixedPassed) {
        if (std::optional<QString> block = d->dayBlock(worker, slot))
            return ValidationResult::blocked(*std::move(block));
        if (std::optional<QString> block = d->roleBlock(worker, client, day))
            return ValidationResult::blocked(*std::move(block));
    }
    // 10. Double booking: the same day and pattern elsewhere, or an overlapping shift within a day.
    if (on.doubleBooking) {
        const QString &baseKey = slot.dayAndPattern;
        for (const ValidationKeyEntry &e : own.keys) {
            if (e.slotIdHash == slot.slotIdHash && e.slotId == slotId)
                continue;
            if (e.dayAndPatternHash == slot.dayAndPatternHash && e.dayAndPattern == baseKey)
                return ValidationResult::blocked(u"Conflict: Busy on another shift"_s);
            if (!window || !e.date.isValid() || !e.pattern)
                continue;
            const qint64 apart = calendarDaysBetween(day, e.date);
            if (apart < -1 || apart > 1)
                continue;
            const std::optional<ShiftWindow> other = Data::shiftedWindow(e.ownWindow, day, e.date);
            if (other && window->start < other->end && other->start < window->end)
                return ValidationResult::blocked(u"Conflict: Overlaps with "_s + e.pattern->name() + u" shift"_s);
        }
    }
    // 11. Agreed workplace adjustments.
    QList<AdjustmentConstraint> live;
    if (on.reasonableAdjustments)
        live = AdjustmentRules::liveFor(day, d->constraintsByStaff.value(workerId), workerId);
    const AdjustmentOutcome outcome =
        adjustmentOutcomeFor(client, clientBranchId, live, weeklyHours, patternId, d->in.shiftPatterns, window);
    if (outcome.isBlocked())
        return ValidationResult::blocked(u"P1 Block: Agreed adjustment — "_s
                                         + outcome.blockReason().value_or(QString()));
    // 12. Rest periods and consecutive days.
    const RestLimits limits = effectiveRestLimits(d->restLimits, live);
    if (limits.applies)
        if (const std::optional<QString> reason = restPeriodBlockReason(own.shifts, day, limits.maxConsecutiveDays,
                                                                        limits.minRestHours, slotPattern, slotId))
            return ValidationResult::blocked(u"Rest Block: "_s + *reason);

    if (!gatherWarnings)
        return ValidationResult::valid();
    QStringList warnings;
    for (const QString &w : outcome.warnings)
        warnings << u"Adjustment: "_s + w;
    if (client && on.groupMatch) {
        const QString group = client->group().trimmed();
        QStringList groups;
        for (const QString &g : worker.assignedGroups())
            if (const QString t = g.trimmed(); SchedulingRuleCatalog::isClientGroupCategory(t))
                groups << t;
        if (!group.isEmpty() && !groups.isEmpty() && !groups.contains(group))
            warnings << u"P3 Warning: Group mismatch"_s;
    }
    if (client && on.teamLeader) {
        const QList<const TeamLeaderAssignment *> leaders = d->leadersByClient.value(client->id());
        QList<TeamLeaderAssignment> clientLeaders;
        for (const TeamLeaderAssignment *a : leaders)
            clientLeaders << *a;
        const bool someLeaderSet = std::any_of(clientLeaders.cbegin(), clientLeaders.cend(), [&](const auto &a) {
            return tlMatchesSlot(a, client->id(), day, patternId);
        });
        if (someLeaderSet && !isTeamLeaderFor(worker, *client, day, patternId, clientLeaders)) {
            // On a shift of several staff the leader may hold another position: no warning then.
            bool leaderOnShift = false;
            if (client->shiftStaffingRequirements().value(patternId, 0) >= 2)
                for (const QString &position :
                     d->positions().value(slot.clientId + u'_' + slot.dayText + u'_' + slot.shiftPatternId)) {
                    if (position == slotId)
                        continue;
                    const auto held = d->all.constFind(position);
                    const std::optional<EmployeeModel> *holder = held == d->all.constEnd() ? nullptr : &held.value();
                    if (holder && *holder && isTeamLeaderFor(**holder, *client, day, patternId, clientLeaders)) {
                        leaderOnShift = true;
                        break;
                    }
                }
            if (!leaderOnShift)
                warnings << u"P3 Warning: Not the assigned Team Leader"_s;
        }
    }
    if (warnings.isEmpty())
        return ValidationResult::valid();
    return ValidationResult::warning(warnings.join(u". "_s));
}

} // namespace RotaRulesEngine
