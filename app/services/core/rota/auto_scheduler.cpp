#include "app/services/core/rota/auto_scheduler.h"

#include "app/models/important_date_model.h"
#include "app/services/core/rota/candidate_ranking.h"
#include "app/services/core/rota/candidate_score.h"
#include "app/services/core/rota/rule_priorities.h"
#include "app/services/core/rota/shift_length.h"
#include "app/services/core/rota/slot_id.h"
#include "app/services/core/rota/validation_index.h"
#include "app/services/core/rota/young_worker_limits.h"
#include "app/services/core/sector_vocabulary.h"
#include "app/services/core/text_notifier.h"

#include <QDebug>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <vector>

using namespace Qt::StringLiterals;

namespace AutoScheduler {

namespace {

constexpr int schedulerNoScore = -99999;

/// One slot of the run, its id read once. What the candidate scans and the second pass read of every slot comes first,
/// as numbers, and fits one cache line; the texts and validation's reading of the id (some hundreds of bytes), which
/// only a check or a score of the slot reads, follow.
struct alignas(64) SchedulerSlot
{
    double hours = 0; ///< for staff without live-in minutes
    const ServiceUserModel *client = nullptr;
    QDate date;
    int bucket = 0;
    int shift = 0;      ///< the slot's client, day and pattern: its positions share their fixed blocks
    int dayPattern = 0; ///< the slot's day and pattern: the slots of all clients share the blocks of the records
    int checkedDay = 0; ///< the day validation reads from the slot id, as a number: the records' blocks follow it
    int branch = -1;    ///< the client's site as a number; -1 for none
    int index = -1;     ///< unique among the run's slots
    /// The day and pattern as validation's rules that read the rota take it from the slot id, as a number;
    /// -1 when validation reads no slot from the id.
    int ruleKey = -1;
    bool important = false;
    /// Validation reads the same day from the slot id as the score, so a candidate validation lets in can be
    /// scored from its fixed and hours points alone.
    bool sameDayForValidation = true;
    QString id;
    RotaSlotId key;
    std::optional<QString> clientBranchId;
    std::optional<RotaRulesEngine::RotaValidationIndex::Slot> checked; ///< as validation reads it
};

/// The slot as the score reads it, made when asked: the score is read for the few chosen candidates only, so
/// the run's slots do not each keep a copy of it.
RotaRulesEngine::CandidateScorer::Slot scorerSlot(const SchedulerSlot &slot)
{
    return RotaRulesEngine::CandidateScorer::Slot{slot.client, slot.clientBranchId, slot.key.shiftPatternId,
                                                  slot.date,   slot.key.date,       slot.id};
}

/// One staff member of the run, in id order. What the candidate scan reads of every candidate comes first, as
/// numbers, and fits one cache line; what only a validation or a full score reads of them follows.
struct alignas(64) SchedulerStaff
{
    qint64 maxMinutes = 0;    ///< their weekly maximum in whole minutes, as the max-hours check compares it
    qint64 minMinutes = 0;    ///< their weekly minimum in whole minutes
    qint64 targetMinutes = 0; ///< the weekly hours above which they are over contract, in whole minutes
    int hoursRow = 0;         ///< shared by entries with the same id
    int liveInRow = -1;       ///< their row of kept live-in slot hours; -1 without live-in minutes
    int branch = -1;          ///< the site as a number, shared with the slots; -1 for none
    int role = 0;             ///< their role, trimmed and in lower case, as a number
    int place = -1;           ///< their place of service, trimmed, as a number; -1 when empty
    int groupsFrom = 0;       ///< their groups, trimmed, as numbers in the run's m_staffGroups
    int groupsTo = 0;
    bool mayBeYoung = false; ///< under 18 on some day of the run: the under-18 check may change its answer
    /// No agreed adjustment: the rules that read the rota (the under-18 limits among them) then read only their
    /// shifts and the slot's day and pattern, so their answer is kept until their shifts change.
    bool rotaVerdictKept = false;
    bool generalLeader = false;
    // Read by validation and the full score only.
    const EmployeeModel *member = nullptr;
    RotaRulesEngine::RotaValidationIndex::WorkerKey validationKey = nullptr; ///< their shifts in validation
    std::optional<QString> branchId;
    std::optional<int> liveInMinutes;
};

/// What the score reads of one shift (a client, day and pattern), shared by its positions, as numbers.
struct SchedulerShift
{
    const SchedulerSlot *slot = nullptr; ///< one of its slots
    /// What the score reads of the shift alone: the same for each of its positions, so kept here once rather
    /// than with every slot.
    RotaRulesEngine::CandidateScorer::SlotFacts facts;
    bool covering = false; ///< some important date of the client covers the day
    int group = -1;        ///< the client's group when it is a category, as a number
    int location = -1;     ///< the client's location, trimmed, as a number; -1 when empty
    int branch = -1;       ///< the client's site as a number
    int specialFrom = 0;   ///< its staff with a preference of their own, in m_special
    int specialTo = 0;
};

/// A staff member with a preference of their own on one shift.
struct SchedulerSpecial
{
    enum : quint8 { nominated = 1, leader = 2, regular = 4, keyWorker = 8 };
    int staff = -1;
    quint8 flags = 0;
};

struct SchedulerCandidate
{
    int staff = -1;
    CandidateScore score;
};

using SchedulerPoints = RotaRulesEngine::CandidateScorer::Points;

/// A move the swap pass tries: a staff member's shifts (by version) less one of their run slots (by index),
/// asked about a day and pattern (by validation's number for it).
struct SchedulerTrial
{
    int version = 0;
    int slot = 0;
    int ruleKey = 0;

    bool operator==(const SchedulerTrial &) const = default;
};

size_t qHash(const SchedulerTrial &trial, size_t seed = 0)
{
    return qHashMulti(seed, trial.version, trial.slot, trial.ruleKey);
}

/// Why the staff checked for one slot were refused, by reason text. The kept fixed texts are counted by their
/// index, which saves reading each text into a hash.
struct SchedulerRefusals
{
    std::vector<int> kept; ///< by index into the run's fixed texts
    QHash<QString, int> other;

    Q_ALWAYS_INLINE void addKept(int text, int times = 1)
    {
        if (size_t(text) >= kept.size())
            kept.resize(size_t(text) + 1, 0);
        kept[size_t(text)] += times;
    }
    void add(const QString &reason) { ++other[reason]; }
    void clear()
    {
        std::fill(kept.begin(), kept.end(), 0);
        other.clear();
    }
    QHash<QString, int> counts(const QStringList &texts) const
    {
        QHash<QString, int> all = other;
        for (size_t i = 0; i < kept.size(); ++i)
            if (kept[i] > 0)
                all[texts[qsizetype(i)]] += kept[i];
        return all;
    }
};

using CandidateRanking::ranksBelow;

bool acceptsPoints(const SchedulerPoints &points)
{
    return points.floorTotal > minAcceptableScore;
}

class SchedulerRun
{
public:
    SchedulerRun(const Inputs &in, const RunControl *control)
        : m_in(in)
        , m_control(control)
        , m_scorer(RotaRulesEngine::CandidateScorer::Inputs{
              in.adjustmentConstraints, in.trainings, in.breakMinutesByPattern, in.complianceRecords,
              in.defaultOvertimeThresholdHours, in.priorityConfigs, in.rightToWorkStatuses, in.shiftPatterns,
              in.sponsorshipStatuses, in.teamLeaderAssignments,
              in.workerWord ? *in.workerWord : SectorVocabulary::instance().worker().value()})
        , m_validation(RotaRulesEngine::RotaValidationIndex::Inputs{
              in.adjustmentConstraints, in.trainings, in.breakMinutesByPattern, in.complianceRecords,
              in.contextAssignments, in.assignments, in.priorityConfigs, in.rightToWorkStatuses, in.shiftPatterns,
              in.sponsorshipStatuses, in.teamLeaderAssignments, in.weekStart})
        , m_rules(m_scorer.priorities())
        , m_maxHoursOn(m_rules.isEnabled(u"max_hours"_s))
        , m_siteMatchOn(m_rules.isEnabled(u"site_match"_s))
    {
    }

    std::optional<ScheduleResult> run();

private:
    double slotHoursFor(const SchedulerSlot &slot, const SchedulerStaff &staff)
    {
        return staff.liveInRow < 0 ? slot.hours : liveInSlotHours(slot, staff);
    }
    double liveInSlotHours(const SchedulerSlot &slot, const SchedulerStaff &staff);
    /// Hours are kept for the weeks of the run's slots only, which are all that is ever asked for.
    size_t hoursCell(const SchedulerStaff &staff, int bucket) const
    {
        Q_ASSERT(bucket >= m_firstBucket && bucket < m_firstBucket + m_bucketCount);
        return size_t(staff.hoursRow) * size_t(m_bucketCount) + size_t(bucket - m_firstBucket);
    }
    double &hoursOf(const SchedulerStaff &staff, int bucket) { return m_hours[hoursCell(staff, bucket)]; }
    double hoursIn(const SchedulerStaff &staff, int bucket) const { return m_hours[hoursCell(staff, bucket)]; }
    enum class Precheck {
        refused,       ///< by their hours, site or a fixed block
        rotaRulesLeft, ///< only the rules that read the rota are left; the points are known
        unknown,       ///< evaluate must check everything
    };
    /// The checks of evaluate that do not read the rota, with the points should the rest pass.
    /// `listed`: they are among candidatesFor(slot), whose contract, records, training, leave and availability
    /// pass.
    /// `projectedMinutes`: their projected weekly hours in whole minutes.
    Q_ALWAYS_INLINE Precheck precheck(const SchedulerStaff &staff, int staffIndex, const SchedulerSlot &slot,
                                      qint64 projectedMinutes, SchedulerRefusals *refusals, SchedulerPoints *points,
                                      bool listed = false) const;
    /// The rules that read the rota, for a candidate whose other rules passed.
    bool checkRotaRules(const SchedulerStaff &staff, const SchedulerSlot &slot, double projectedHours,
                        SchedulerRefusals *refusals) const;
    struct Found
    {
        int staff = -1;
        SchedulerPoints points;
        double before = 0; ///< their hours in the slot's week before it
    };
    struct Pending
    {
        SchedulerPoints points;
        double before = 0;
        int staff = -1;
        bool validated = false; ///< every rule already passed
    };
    /// The best replacement for a run slot when its holder moves away, kept by the swap pass.
    struct KeptReplacement
    {
        bool present = false;
        std::optional<Found> best; ///< before the acceptable-score test
        int holder = -1;
        size_t seenSwaps = 0; ///< the swaps of m_swaps taken in: the staff of later ones changed since
    };
    /// The best candidate for `slot` among all staff but position `skip`, as a scan of all staff in order
    /// keeping the first best would find it; a candidate whose total is at or below the no-score mark is
    /// never taken. Refusals are counted and `anyScored` set for every candidate checked, which is every
    /// candidate when none is found.
    std::optional<Found> bestCandidate(const SchedulerSlot &slot, size_t skip, SchedulerRefusals *refusals,
                                       bool *anyScored);
    /// The candidates of one of candidatesFor's lists still worth reading: those found refused for their hours
    /// are dropped and counted. All slots of a list share their day and pattern, so their hours and week, and
    /// hours only grow until a swap takes some away, which builds every list again.
    struct OpenCandidates
    {
        bool built = false;
        std::vector<int> staff; ///< in staff order
        int full = 0;           ///< dropped for their hours
    };
    /// The same among `staff` (positions in staff order) only. With `open`, among its staff only, dropping those
    /// the hours refuse; `staff` is then the list it came from.
    std::optional<Found> bestAmong(const SchedulerSlot &slot, const std::vector<int> &staff, size_t skip,
                                   SchedulerRefusals *refusals, bool *anyScored, OpenCandidates *open = nullptr);
    // The ranking of candidatesFor's lists (see candidate_ranking.h); a profile is what fixedPointsWith reads
    // of a staff member (see m_profileOf).
    using RankEntry = CandidateRanking::RankEntry;
    using RankedProfile = CandidateRanking::RankedProfile;
    using RankedList = CandidateRanking::RankedList;
    using RankedMembership = CandidateRanking::RankedMembership;
    using MergeHead = CandidateRanking::MergeHead;
    /// The staff member's entry in `list` whether it belongs there or not.
    RankEntry rankKey(const RankedList &list, int position) const;
    /// The staff member's entry in `list`, or none while the ranking leaves them out: the hours refuse them,
    /// they hold another slot of the list's day and pattern, or the rules that read the rota are known to
    /// refuse them then.
    std::optional<RankEntry> rankEntry(const RankedList &list, int position) const;
    /// Marks the entries of the staff of hours row `row` in the ranked lists `which` accepts as stale and runs
    /// `change`; syncRanked puts them back where they belong, or out, before the list is next read. Everything
    /// an entry's place and presence read changes this way.
    template<typename Which, typename Change>
    void rerank(int row, const Which &which, const Change &change);
    /// Puts the stale entries of `list` in their places (see rerank).
    void syncRanked(RankedList &list);
    /// Takes out of the ranked lists those whose refusal by the rules that read the rota was kept since the
    /// last call.
    void rankKeptRefusals();
    /// candidatesFor's list `key`, ranked; `slot` is one of its slots.
    RankedList &rankedList(size_t key, const SchedulerSlot &slot);
    /// What bestAmong finds among candidatesFor's list `key` for `slot`, from the ranked list; none when the
    /// ranked list cannot answer for the slot (its hours are not the list's).
    std::optional<std::optional<Found>> rankedBest(const SchedulerSlot &slot, size_t key, size_t skip);
    /// Adds `delta` to the hours of `staff` (and of every entry with their id) in week `bucket`, keeping the
    /// ranked lists in order.
    void changeHours(const SchedulerStaff &staff, int bucket, double delta);
    /// Some staff member's hours went down: every list is read whole again.
    void reopenCandidates()
    {
        for (OpenCandidates &open : m_open)
            open.built = false;
    }
    /// The staff who may take `slot` at all, in staff order: everybody but those whose site, contract,
    /// records, training, leave or availability refuse them on the slot's day and pattern whatever the rota
    /// holds. None when the slot's day is not read the same way by validation, which then checks everybody.
    const std::vector<int> *candidatesFor(const SchedulerSlot &slot);
    /// The points of a candidate, or none when a rule refuses them (counted in `refusals` when given).
    std::optional<SchedulerPoints> evaluate(const SchedulerStaff &staff, int staffIndex, const SchedulerSlot &slot,
                                            double projectedHours, SchedulerRefusals *refusals) const;
    /// The labelled score of a candidate that evaluate scored, for the reason shown with the proposal.
    CandidateScore fullScore(const SchedulerStaff &staff, const SchedulerSlot &slot, double projectedHours) const;
    int fixedTextIndex(const QString &reason) const
    {
        auto known = m_fixedTextIndex.constFind(reason);
        if (known == m_fixedTextIndex.constEnd()) {
            known = m_fixedTextIndex.insert(reason, int(m_fixedTexts.size()));
            m_fixedTexts << reason;
        }
        return known.value();
    }
    /// Refused for `slot` by their site, contract, records, training, leave, availability or role whatever the
    /// rota and the hours hold, as far as that is known.
    bool refusedWhateverTheRota(const SchedulerSlot &slot, int staffIndex) const
    {
        const SchedulerStaff &staff = m_staff[size_t(staffIndex)];
        if (m_siteMatchOn && staff.branch >= 0 && slot.branch >= 0 && staff.branch != slot.branch)
            return true;
        if (slot.sameDayForValidation && slot.checked)
            return recordsBlock(staff, staffIndex, slot) >= 0 || dayBlock(staff, staffIndex, slot) >= 0
                   || roleBlock(staff, slot) >= 0;
        return m_otherFixedBlocks.contains(otherCell(slot, staffIndex));
    }
    /// The first block of the contract and records, of training, leave and availability, and of the role, each
    /// worked out once (per day and pattern, or per shift and role) as an index into m_fixedTexts; -1 for none.
    /// The slot must be one validation reads on the same day as the score.
    int recordsBlock(const SchedulerStaff &staff, int staffIndex, const SchedulerSlot &slot) const
    {
        int &records = m_recordBlocks[size_t(slot.checkedDay) * m_staff.size() + size_t(staffIndex)];
        if (records == -2)
            records = blockText(m_validation.recordsBlock(*staff.member, *slot.checked));
        return records;
    }
    int dayBlock(const SchedulerStaff &staff, int staffIndex, const SchedulerSlot &slot) const
    {
        int &day = m_dayBlocks[size_t(slot.dayPattern) * m_staff.size() + size_t(staffIndex)];
        if (day == -2)
            readDayBlocks(staff, staffIndex);
        return day;
    }
    /// Works out dayBlock for every day and pattern of the run at once for one staff member: their training,
    /// leave and availability are read while they are at hand, rather than once for each day and pattern in
    /// a pass over everybody.
    void readDayBlocks(const SchedulerStaff &staff, int staffIndex) const
    {
        for (size_t dayPattern = 0; dayPattern < m_dayPatternSlots.size(); ++dayPattern)
            if (const SchedulerSlot *slot = m_dayPatternSlots[dayPattern]) {
                int &day = m_dayBlocks[dayPattern * m_staff.size() + size_t(staffIndex)];
                if (day == -2)
                    day = blockText(m_validation.dayBlock(*staff.member, *slot->checked));
            }
    }
    Q_ALWAYS_INLINE int roleBlock(const SchedulerStaff &staff, const SchedulerSlot &slot) const
    {
        int &role = m_roleBlocks[size_t(slot.shift) * m_roleTexts.size() + size_t(staff.role)];
        if (role == -2)
            role = blockText(m_validation.roleBlock(*staff.member, slot.client, *slot.checked));
        return role;
    }
    int blockText(const std::optional<QString> &block) const
    {
        if (!block)
            return -1;
        // The same few messages come back for many staff and days: each is read into its plain form once.
        auto known = m_blockTexts.constFind(*block);
        if (known == m_blockTexts.constEnd())
            known = m_blockTexts.insert(*block, fixedTextIndex(plainBlockReason(*block)));
        return known.value();
    }
    /// The key of a staff position on a slot that validation reads otherwise than the score.
    qint64 otherCell(const SchedulerSlot &slot, int staffIndex) const
    {
        return qint64(slot.shift) * qint64(m_staff.size()) + staffIndex;
    }
    /// Reads what the score's preferences and hours compare into numbers: the staff's, and each of the run's
    /// `shiftCount` shifts'.
    void readPreferences(qsizetype shiftCount);
    /// The points of the score that read neither the rota nor the hours (the important dates and preferences),
    /// for a staff member that validation lets into the slot: the scorer's fixedPoints, from numbers.
    Q_ALWAYS_INLINE SchedulerPoints fixedPointsOf(const SchedulerStaff &staff, int staffIndex,
                                                  const SchedulerSlot &slot) const;
    /// The same for a staff member whose own preference flags on the slot's shift are `flags`.
    Q_ALWAYS_INLINE SchedulerPoints fixedPointsWith(const SchedulerStaff &staff, const SchedulerSlot &slot,
                                                    quint8 flags) const;
    /// Sets m_specialFlags to the flags of shift number `shiftNumber`'s staff.
    void markSpecials(int shiftNumber) const;
    /// The scorer's hoursPoints, from their projected weekly hours in whole minutes.
    Q_ALWAYS_INLINE SchedulerPoints hoursPointsOf(const SchedulerStaff &staff, qint64 projectedMinutes) const
    {
        const RotaRulesEngine::CandidateScorer::Weights &w = m_weights;
        SchedulerPoints points;
        if (w.minHours > 0 && projectedMinutes < staff.minMinutes)
            points.add(w.minHours, true);
        if (w.maxHours > 0 && projectedMinutes > staff.maxMinutes)
            points.add(-w.maxHours, true);
        if (w.contract > 0) {
            if (projectedMinutes > staff.targetMinutes)
                points.add(-w.contract, false);
            else
                points.add(w.contract / 2, true);
        }
        return points;
    }
    /// The staff member holds a slot of `u`'s day and pattern other than the slot S (its index `sIndex`, its
    /// day and pattern `sRuleKey`), so that the double-booking rule refuses them for `u` once S is taken from
    /// them, whatever else the rules say.
    bool busyElsewhereWithout(const SchedulerStaff &staff, const SchedulerSlot &u, int sRuleKey, int sIndex) const
    {
        if (!m_holdersKnown || !m_doubleBookingOn || u.ruleKey < 0)
            return false;
        int held = m_busy[ruleCell(staff, u)];
        if (m_holderRow[size_t(u.index)] == staff.hoursRow)
            --held;
        if (sRuleKey == u.ruleKey && m_holderRow[size_t(sIndex)] == staff.hoursRow)
            --held;
        return held > 0;
    }
    static constexpr int rotaRefusalUnknown = -2;
    static constexpr int rotaRefusalBusy = -1;
    /// How the rules that read the rota answer for a candidate whose other rules passed, as far as that is
    /// known without reading them: busy elsewhere that day and pattern, a kept refusal (an index into
    /// m_fixedTexts), or unknown (they may pass).
    int knownRotaRefusal(const SchedulerStaff &staff, const SchedulerSlot &slot) const
    {
        if (busyElsewhere(staff, slot))
            return rotaRefusalBusy;
        if (slot.checked && m_holdersKnown && staff.rotaVerdictKept && slot.ruleKey >= 0
            && m_holderRow[size_t(slot.index)] != staff.hoursRow) {
            const RotaVerdict &kept = m_rotaVerdicts[ruleCell(staff, slot)];
            if (kept.version == m_shiftVersion[size_t(staff.hoursRow)] && kept.reason >= 0)
                return kept.reason;
        }
        return rotaRefusalUnknown;
    }
    /// The staff member holds another slot of the same day and pattern, so the double-booking rule refuses
    /// them for `slot` whatever else the rules that read the rota say.
    bool busyElsewhere(const SchedulerStaff &staff, const SchedulerSlot &slot) const
    {
        if (!m_holdersKnown || !m_doubleBookingOn || slot.ruleKey < 0)
            return false;
        int held = m_busy[ruleCell(staff, slot)];
        if (m_holderRow[size_t(slot.index)] == staff.hoursRow)
            --held; // the slot itself is no other shift
        return held > 0;
    }
    size_t ruleCell(const SchedulerStaff &staff, const SchedulerSlot &slot) const
    {
        return size_t(slot.ruleKey) * m_hoursRows + size_t(staff.hoursRow);
    }
    /// Keeps the holders and busyElsewhere's counts as the run moves `slot` to the staff of hours row `row`
    /// (-1: nobody); the rota rules' kept answers for the staff whose shifts change are dropped.
    void setHolder(const SchedulerSlot &slot, int row)
    {
        int &holder = m_holderRow[size_t(slot.index)];
        // The one who loses the slot: their rankings change on the slot's day and pattern, and wherever a
        // refusal found since their shifts last lost one left them out (it may not hold without this one).
        if (holder >= 0) {
            const int r = holder;
            const int epoch = m_refusalEpoch[size_t(r)];
            rerank(
                r,
                [this, &slot, r, epoch](const RankedList &list) {
                    return list.ruleKey == slot.ruleKey || refusedUnder(list.ruleKey, r, epoch);
                },
                [&] {
                    m_shiftVersion[size_t(r)] = ++m_versionClock;
                    m_refusalEpoch[size_t(r)] = ++m_versionClock;
                    if (slot.ruleKey >= 0)
                        --m_busy[size_t(slot.ruleKey) * m_hoursRows + size_t(r)];
                });
        }
        holder = row;
        // The one who gains it: every refusal that left them out still holds, so only the slot's day and
        // pattern change.
        if (holder >= 0)
            rerank(
                holder, [&slot](const RankedList &list) { return list.ruleKey == slot.ruleKey; },
                [&] {
                    m_shiftVersion[size_t(holder)] = ++m_versionClock;
                    if (slot.ruleKey >= 0)
                        ++m_busy[size_t(slot.ruleKey) * m_hoursRows + size_t(holder)];
                });
    }
    /// A refusal of the rules that read the rota is kept for hours row `row` on day and pattern `ruleKey`, found
    /// under refusal epoch `epoch` of their shifts (see m_refusalEpoch).
    bool refusedUnder(int ruleKey, int row, int epoch) const
    {
        const RotaVerdict &kept = m_rotaVerdicts[size_t(ruleKey) * m_hoursRows + size_t(row)];
        return kept.reason >= 0 && kept.epoch == epoch;
    }
    /// Gives hours row `row` the version `version` and refusal epoch `epoch` of its shifts again, as a tried
    /// move is taken back.
    void restoreVersion(int row, int version, int epoch)
    {
        const int now = m_refusalEpoch[size_t(row)];
        rerank(
            row,
            [&](const RankedList &list) {
                return refusedUnder(list.ruleKey, row, now) || refusedUnder(list.ruleKey, row, epoch);
            },
            [&] {
                m_shiftVersion[size_t(row)] = version;
                m_refusalEpoch[size_t(row)] = epoch;
            });
    }
    /// The rules that read the rota are known to refuse `staff` for `u` because one of their shifts overlaps it,
    /// by a refusal kept since their shifts last lost one: that shift lies within a day of U, so giving up a shift
    /// further away leaves them refused (by the double-booking rule, or one checked before it).
    bool refusedByAnOverlap(const SchedulerStaff &staff, const SchedulerSlot &u) const
    {
        if (!m_holdersKnown || !u.checked || !u.sameDayForValidation || u.ruleKey < 0
            || m_holderRow[size_t(u.index)] == staff.hoursRow)
            return false;
        const RotaVerdict &kept = m_rotaVerdicts[ruleCell(staff, u)];
        return kept.reason >= 0 && kept.epoch == m_refusalEpoch[size_t(staff.hoursRow)]
               && m_fixedTexts[kept.reason].startsWith(u"conflict: Overlaps with "_s);
    }
    /// Validation reads `s` on a day more than one day from `u`'s: no window of the one can overlap the other.
    static bool farFrom(const SchedulerSlot &s, const SchedulerSlot &u)
    {
        return s.checked && u.checked && std::abs(s.checked->day.daysTo(u.checked->day)) > 1;
    }
    void assign(const QString &slotId, int staff);
    void unassign(const QString &slotId, int staff);
    /// One of the slots this run gave a staff member, with what the swap pass reads of it before anything else,
    /// so that its scan of every candidate's slots reads them in a row rather than each slot's whole record.
    struct RunSlot
    {
        int slot = -1; ///< its index
        int fill = 0;  ///< its number in the fill order
        int bucket = 0;
        int ruleKey = -1;
        int listKey = -1; ///< the key of its candidatesFor list; -1 for none
        /// knownWithoutReplacement's answer, kept beside the rest the scan reads (see noteKept).
        quint32 withoutReplacement = 0;
        double hours = 0; ///< for staff without live-in minutes
    };
    /// Gives run slot `slot` to staff position `staff`, keeping their run slots in fill order.
    void addRunSlot(int staff, int slot)
    {
        const SchedulerSlot &s = *m_slotAt[size_t(slot)];
        const RunSlot entry{slot, m_fillOrder[size_t(slot)], s.bucket, s.ruleKey, listKeyOf(s), 0, s.hours};
        std::vector<RunSlot> &own = m_runSlots[size_t(staff)];
        own.insert(std::upper_bound(own.begin(), own.end(), entry,
                                    [](const RunSlot &a, const RunSlot &b) { return a.fill < b.fill; }),
                   entry);
    }
    void removeRunSlot(int staff, int slot)
    {
        std::vector<RunSlot> &own = m_runSlots[size_t(staff)];
        own.erase(std::find_if(own.begin(), own.end(), [slot](const RunSlot &r) { return r.slot == slot; }));
    }
    KeptReplacement &keptAt(int slot) { return m_replacementCache[size_t(slot)]; }
    /// The kept replacement for run slot `held` is known to be nobody acceptable, and every swap since moved only
    /// staff that its list leaves out (whom evaluate refuses for it whatever their shifts and hours):
    /// keptReplacement would answer none without reading anything.
    bool knownWithoutReplacement(const RunSlot &held) const
    {
        const size_t noted = held.withoutReplacement;
        if (noted == 0)
            return false;
        if (noted == m_swaps.size() + 1)
            return true;
        return held.listKey >= 0 && m_lastSwapFor[size_t(held.listKey)] + 1 < qsizetype(noted);
    }
    /// Swap `w` moved somebody whom list `listKey` does not leave out (see forgetSwapState).
    bool swapReaches(size_t w, int listKey) const
    {
        return listKey < 0 || (m_swapLists[w * m_swapListWords + size_t(listKey) / 64] >> (size_t(listKey) % 64)) & 1u;
    }
    /// The key of `slot`'s candidatesFor list; -1 when it has none.
    int listKeyOf(const SchedulerSlot &slot) const
    {
        if (!slot.sameDayForValidation || !slot.checked)
            return -1;
        return slot.dayPattern * m_siteKeys + (m_siteMatchOn ? slot.branch + 1 : 0);
    }
    /// Keeps knownWithoutReplacement's answer for run slot `held` in its entry, as the number of swaps it holds
    /// for (plus one; 0 for no such answer): the swap pass asks it for every run slot of every candidate, in the
    /// order it reads their entries, and a later swap makes it stale without touching it. A slot that changes
    /// holder gets a new entry, without an answer.
    void noteKept(RunSlot &held)
    {
        const KeptReplacement &kept = m_replacementCache[size_t(held.slot)];
        held.withoutReplacement =
            kept.present && kept.seenSwaps == m_swaps.size() && !(kept.best && acceptsPoints(kept.best->points))
                ? quint32(m_swaps.size() + 1)
                : 0;
    }
    void forgetKept(int slot) { keptAt(slot) = KeptReplacement{}; }
    std::optional<SchedulerCandidate> bestReplacement(const SchedulerSlot &s, size_t holder, size_t staffCount);
    /// The best acceptable replacement for run slot `held` of staff position `holder`, kept between calls.
    std::optional<Found> keptReplacement(RunSlot &held, size_t holder);
    /// Forgets what the swap pass keeps between unfilled slots that a swap changed: `x` moved out of `sId`,
    /// which `r` took over. Only their own shifts and hours changed, so a kept best replacement stays the best
    /// of everybody else and is only compared with theirs again, unless it was one of them. The swap is
    /// written down once; each kept replacement reads the swaps since its own the next time it is asked for
    /// (keptReplacement), rather than every kept one being told of every swap.
    /// Each swap also writes down the candidatesFor lists that do not leave out `x` or `r` (and every list
    /// not ranked yet): only a kept replacement on one of those can change with it.
    void forgetSwapState(int x, int r, int sIndex)
    {
        forgetKept(sIndex);
        const size_t w = m_swaps.size();
        m_swaps.emplace_back(x, r);
        m_swapLists.resize((w + 1) * m_swapListWords, 0);
        const auto reaches = [&](size_t key) {
            m_swapLists[w * m_swapListWords + key / 64] |= quint64(1) << (key % 64);
            m_lastSwapFor[key] = qsizetype(w);
        };
        // A ranked list's members are its candidatesFor list; a list not ranked yet is taken as reached.
        for (size_t key = 0; key < m_ranked.size(); ++key)
            if (!m_ranked[key].built)
                reaches(key);
        for (const int moved : {x, r})
            for (const RankedMembership &m : m_memberships[size_t(moved)])
                reaches(size_t(m.key));
    }
    bool cancelled() const { return m_control && m_control->cancelRequested && m_control->cancelRequested(); }
    void report(double fraction) const
    {
        if (m_control && m_control->progress)
            m_control->progress(fraction);
    }

    const Inputs &m_in;
    const RunControl *m_control;
    RotaRulesEngine::CandidateScorer m_scorer;
    RotaRulesEngine::RotaValidationIndex m_validation;
    const RulePriorities &m_rules;
    const bool m_maxHoursOn;
    const bool m_siteMatchOn;

    std::vector<SchedulerStaff> m_staff;
    std::vector<int> m_everybody; ///< every staff position, in order
    /// Hours worked by hours row and week of the run (m_bucketCount weeks from m_firstBucket), row after row.
    std::vector<double> m_hours;
    int m_firstBucket = 0;
    int m_bucketCount = 0;
    /// The candidates of each day and pattern by the slot's site (its number + 1, or 0 for none or when sites
    /// are not matched); built on first use.
    std::vector<std::vector<int>> m_candidates;
    std::vector<char> m_candidatesBuilt;
    /// The staff left out of each of those lists, in staff order, with the refusal that left them out as an index
    /// into m_fixedTexts: their site's, or else the first block of their contract and records, or else of training,
    /// leave and availability. Should their hours not refuse them first, that is what precheck counts, except for
    /// somebody who may be under 18 and is left out by training, leave or availability: the under-18 limits,
    /// which read the rota, are checked before those.
    /// One staff member a list leaves out, with what counting their refusal reads of them, so that the count
    /// over everybody left out (for each slot that stays empty) reads this list alone, not every staff row.
    struct LeftOut
    {
        int staff = -1;
        int reason = -1;
        bool youngFirst = false;
        bool liveIn = false;   ///< their slot hours follow the slot (live-in minutes)
        int hoursRow = 0;      ///< their row of hours
        qint64 maxMinutes = 0; ///< their weekly maximum in whole minutes
    };
    LeftOut leftOut(size_t staff, int reason, bool youngFirst) const
    {
        const SchedulerStaff &s = m_staff[staff];
        return LeftOut{int(staff), reason, youngFirst, s.liveInRow >= 0, s.hoursRow, s.maxMinutes};
    }
    std::vector<std::vector<LeftOut>> m_leftOut;
    std::vector<RankedList> m_ranked; ///< by the same key
    /// By staff position: what fixedPointsWith reads of them (role, team-leader standing, place of service, site
    /// and groups) as a number, shared by every staff member who reads the same.
    std::vector<int> m_profileOf;
    std::vector<int> m_profileStaff;                          ///< by profile: one of its staff positions
    std::vector<std::vector<RankedMembership>> m_memberships; ///< by staff position, in the ranked lists built
    std::vector<std::vector<int>> m_rowStaff;                 ///< by hours row: the staff positions that share it
    std::vector<int> m_profileIndex;                          ///< rankedList's working table, by profile
    std::vector<MergeHead> m_merge;                           ///< rankedBest's working heap
    /// Hours rows and day-and-pattern numbers of the rota rules' refusals kept since rankedBest last read them.
    mutable std::vector<std::pair<int, int>> m_keptRefusals;
    std::vector<OpenCandidates> m_open; ///< by the same key
    int m_siteKeys = 1;                 ///< site numbers + 1
    /// Staff id -> filled slots of all assignments; their shifts are shared from m_validation.
    QHash<QString, RotaRulesEngine::ScoreWorkerShifts> m_own;
    RotaRulesEngine::ScoreWorkerShifts &ownShifts(const QString &staffId)
    {
        auto own = m_own.find(staffId);
        if (own == m_own.end()) {
            own = m_own.insert(staffId, {});
            own->sharedShifts = &RotaRulesEngine::RotaValidationIndex::workerShifts(m_validation.workerKey(staffId));
        }
        return own.value();
    }
    /// The run's slots in the order they were read (each slot's index is its place), and where each id is. The
    /// table is reserved for every slot id before the first is read, so slots never move.
    std::vector<SchedulerSlot> m_slots;
    QHash<QString, int> m_slotIndex;
    const SchedulerSlot *slotOf(const QString &id) const
    {
        const auto at = m_slotIndex.constFind(id);
        return at == m_slotIndex.constEnd() ? nullptr : &m_slots[size_t(at.value())];
    }
    /// By live-in row and slot index: the slot's hours for staff with live-in minutes, NaN until worked out.
    std::vector<std::vector<double>> m_liveInHours;
    /// For the few slots that validation reads on another day than the score (or not at all), by otherCell:
    /// blocks that no assignment or hours can lift (contract, records, right to work, sponsorship, training,
    /// leave, availability, role) as an index into m_fixedTexts, kept only for staff who cannot be under 18 in
    /// the run as validation reports them before anything that depends on the rota except the under-18 check;
    /// and the staff whom validation showed that those same rules pass, so that later validations check only
    /// the rules that read the rota.
    mutable QHash<qint64, int> m_otherFixedBlocks;
    mutable QSet<qint64> m_otherFixedPasses;
    /// By day and pattern, then staff position: the first block of training, leave and availability as an
    /// index into m_fixedTexts; -1 when they pass, -2 when not known yet.
    mutable std::vector<int> m_dayBlocks;
    /// The same for the contract and records alone, which validation checks before the under-18 limits, so
    /// that they hold for every staff member.
    mutable std::vector<int> m_recordBlocks;
    /// By day and pattern: its first slot that validation reads on the same day as the score, whose day and
    /// pattern dayBlock reads for all of them; none when it has no such slot.
    std::vector<const SchedulerSlot *> m_dayPatternSlots;
    /// By shift, then role number: the first role requirement of the client's important dates that the role
    /// does not meet, the same way; and whether the score's role penalty applies (-1 when not known yet).
    mutable std::vector<int> m_roleBlocks;
    mutable std::vector<signed char> m_roleShortfalls;
    // The score's preferences as numbers: the weights, the shifts, each shift's staff with a preference of their
    // own (by staff position), the staff's groups, and the texts behind the numbers that are compared as text.
    RotaRulesEngine::CandidateScorer::Weights m_weights;
    std::vector<SchedulerShift> m_shifts;
    std::vector<SchedulerSpecial> m_special;
    mutable std::vector<quint8> m_specialFlags; ///< by staff position, for the shift m_flagsShift
    mutable int m_flagsShift = -1;
    std::vector<int> m_staffGroups;
    QStringList m_roleTexts;
    QStringList m_placeTexts;
    QStringList m_locationTexts;
    /// By place and location number: whether they match ignoring case; -1 when not known yet.
    mutable std::vector<signed char> m_placeMatches;
    mutable QStringList m_fixedTexts;
    mutable QHash<QString, int> m_fixedTextIndex;
    mutable QHash<QString, int> m_blockTexts; ///< block message -> its plain form's index into m_fixedTexts
    int m_maxHoursText = 0;                   ///< the refusal texts of the hours and the site, in m_fixedTexts
    int m_siteText = 0;
    bool m_assignmentsEmpty = true;
    /// By day-and-pattern number and hours row: how many slots of the rota that staff member holds then.
    std::vector<int> m_busy;
    std::vector<int> m_holderRow; ///< by slot index: the hours row of the slot's holder, -1 for nobody
    size_t m_hoursRows = 0;
    bool m_holdersKnown = false; ///< holders and counts follow the rota validation reads
    bool m_doubleBookingOn = false;
    /// The answer of the rules that read the rota for a staff member and a day and pattern, while their shifts
    /// stay as they were (see SchedulerStaff::rotaVerdictKept); for staff with an agreed adjustment only a
    /// refusal that reads nothing but their shifts, under its epoch (see checkRotaRules).
    struct RotaVerdict
    {
        int version = -1; ///< of the staff member's shifts when worked out; -1 for never
        int reason = -1;  ///< the refusal as an index into m_fixedTexts; -1 when they pass
        int epoch = -1;   ///< their refusal epoch when worked out
    };
    mutable std::vector<RotaVerdict> m_rotaVerdicts; ///< by day-and-pattern number and hours row
    /// By hours row: a number never used before whenever their shifts change, so that a swap tried and taken
    /// back can give the staff member their earlier number and the answers kept under it again.
    std::vector<int> m_shiftVersion;
    /// By hours row: a number never used before whenever one of their shifts is taken away (given back with
    /// their version when a tried move is taken back). Each rule that reads the rota refuses for something
    /// among the worker's other shifts (one on the same day and pattern or overlapping, too little rest, too
    /// long a run of days, too many hours for an under-18), which more shifts can only add to: a refusal found
    /// under an epoch holds while the epoch lasts, whatever shifts were added since. Only the reason it is
    /// counted under may change, so counted refusals are read under the version alone.
    std::vector<int> m_refusalEpoch;
    int m_versionClock = 0;

    QMap<QString, EmployeeModel> m_proposals;
    std::vector<int> m_fillOrder; ///< by slot index: its number in the order this run filled slots; -1 for none
    int m_nextFill = 0;
    std::vector<std::vector<RunSlot>> m_runSlots; ///< by staff position: the slots this run gave them, in fill order
    std::vector<const SchedulerSlot *> m_slotAt;  ///< by slot index
    // The swap pass asks the same questions for every unfilled slot, and the answers change only with a
    // swap: the best replacement for a run slot when its holder moves away (which depends on nobody but the
    // other staff, so not on where the holder goes).
    std::vector<KeptReplacement> m_replacementCache; ///< by slot index
    std::vector<std::pair<int, int>> m_swaps;        ///< the staff each swap moved out and in, in order
    /// By swap, a bit for each candidatesFor list key: the swap moved somebody the list does not leave out.
    std::vector<quint64> m_swapLists;
    size_t m_swapListWords = 1;
    std::vector<qsizetype> m_lastSwapFor; ///< by list key: the last such swap; -1 for none
    /// Whether the rules that read the rota let a staff member in on a day and pattern once one of their run
    /// slots is taken from them, by the version of their shifts before, that slot and the day and pattern.
    QHash<SchedulerTrial, bool> m_trialVerdicts;
    bool m_uniqueStaffIds = true; ///< replacements are kept only when no two staff entries share an id
    QMap<QString, QString> m_reasons;
    QList<SchedulerWarning> m_warnings;
    std::vector<Pending> m_pending; ///< bestCandidate's working list, kept to save allocations
    std::vector<int> m_busyPending; ///< its staff refused unread as busy elsewhere
    /// bestAmong's candidates whom the rules that read the rota are known to refuse, with the refusal.
    struct Aside
    {
        int staff = -1;
        int reason = 0; ///< an index into m_fixedTexts, or rotaRefusalBusy
    };
    std::vector<Aside> m_refusedAside;
};

void SchedulerRun::readPreferences(qsizetype shiftCount)
{
    m_weights = m_scorer.weights();
    const auto number = [](QHash<QString, int> &numbers, QStringList *texts, const QString &text) {
        const auto known = numbers.constFind(text);
        if (known != numbers.constEnd())
            return known.value();
        if (texts)
            *texts << text;
        return numbers.insert(text, int(numbers.size())).value();
    };
    QHash<QString, int> roles, places, locations, groups;
    QHash<QString, std::vector<int>> positionsById;
    for (size_t i = 0; i < m_staff.size(); ++i) {
        SchedulerStaff &staff = m_staff[i];
        const EmployeeModel &member = *staff.member;
        positionsById[member.id()].push_back(int(i));
        staff.minMinutes = RotaRulesEngine::wholeMinutes(member.minHours());
        staff.targetMinutes = RotaRulesEngine::wholeMinutes(m_scorer.contractTarget(member));
        staff.role = number(roles, &m_roleTexts, member.role().trimmed().toLower());
        if (const QString place = member.placeOfService().trimmed(); !place.isEmpty())
            staff.place = number(places, &m_placeTexts, place);
        staff.generalLeader = member.isGeneralTeamLeader();
        staff.groupsFrom = int(m_staffGroups.size());
        for (const QString &group : member.assignedGroups())
            m_staffGroups.push_back(number(groups, nullptr, group.trimmed()));
        staff.groupsTo = int(m_staffGroups.size());
    }
    // Profiles: the staff whose fixed points agree on every shift whenever the shift does not name them.
    std::map<std::vector<int>, int> profiles;
    m_profileOf.assign(m_staff.size(), 0);
    m_profileStaff.clear();
    for (size_t i = 0; i < m_staff.size(); ++i) {
        const SchedulerStaff &staff = m_staff[i];
        std::vector<int> key{staff.role, staff.generalLeader ? 1 : 0, staff.place, staff.branch};
        const size_t groupsAt = key.size();
        key.insert(key.end(), m_staffGroups.cbegin() + staff.groupsFrom, m_staffGroups.cbegin() + staff.groupsTo);
        std::sort(key.begin() + qsizetype(groupsAt), key.end());
        key.erase(std::unique(key.begin() + qsizetype(groupsAt), key.end()), key.end());
        const auto [at, added] = profiles.try_emplace(std::move(key), int(profiles.size()));
        if (added)
            m_profileStaff.push_back(int(i));
        m_profileOf[i] = at->second;
    }
    m_shifts.assign(size_t(shiftCount), {});
    for (const SchedulerSlot &s : m_slots) {
        SchedulerShift &shift = m_shifts[size_t(s.shift)];
        if (!shift.slot)
            shift.slot = &s;
    }
    std::vector<SchedulerSpecial> found;
    for (SchedulerShift &shift : m_shifts) {
        const SchedulerSlot &slot = *shift.slot;
        shift.facts = m_scorer.slotFacts(scorerSlot(slot));
        const RotaRulesEngine::CandidateScorer::SlotFacts &facts = shift.facts;
        const ServiceUserModel &client = *slot.client;
        shift.covering = !facts.covering.isEmpty();
        if (!facts.group.isEmpty())
            shift.group = number(groups, nullptr, facts.group);
        if (!facts.location.isEmpty())
            shift.location = number(locations, &m_locationTexts, facts.location);
        shift.branch = slot.branch;
        found.clear();
        const auto mark = [&](const QString &id, quint8 flag) {
            const auto positions = positionsById.constFind(id);
            if (positions != positionsById.constEnd())
                for (const int position : positions.value())
                    found.push_back(SchedulerSpecial{position, flag});
        };
        for (const ImportantDateModel *date : facts.covering)
            for (const QString &id : date->assignedStaffIds())
                mark(id, SchedulerSpecial::nominated);
        if (const std::optional<QString> &leader = client.teamLeaderId(); leader && !leader->isEmpty())
            mark(*leader, SchedulerSpecial::leader);
        for (const TeamLeaderAssignment &a : *facts.leaders)
            if (RotaRulesEngine::tlMatchesSlot(a, client.id(), slot.date, slot.key.shiftPatternId))
                mark(a.employeeId, SchedulerSpecial::leader);
        for (const QString &id : client.assignedStaffIds())
            mark(id, SchedulerSpecial::regular);
        if (client.keyWorkerStaffId())
            mark(*client.keyWorkerStaffId(), SchedulerSpecial::keyWorker);
        std::sort(found.begin(), found.end(),
                  [](const SchedulerSpecial &a, const SchedulerSpecial &b) { return a.staff < b.staff; });
        shift.specialFrom = int(m_special.size());
        for (const SchedulerSpecial &e : found) {
            if (int(m_special.size()) > shift.specialFrom && m_special.back().staff == e.staff)
                m_special.back().flags |= e.flags;
            else
                m_special.push_back(e);
        }
        shift.specialTo = int(m_special.size());
    }
    m_specialFlags.assign(m_staff.size(), 0);
    m_roleBlocks.assign(m_shifts.size() * size_t(m_roleTexts.size()), -2);
    m_roleShortfalls.assign(m_roleBlocks.size(), -1);
    m_placeMatches.assign(size_t(m_placeTexts.size()) * size_t(m_locationTexts.size()), -1);
}

double SchedulerRun::liveInSlotHours(const SchedulerSlot &slot, const SchedulerStaff &staff)
{
    std::vector<double> &row = m_liveInHours[size_t(staff.liveInRow)];
    if (row.empty())
        row.assign(m_slots.size(), std::numeric_limits<double>::quiet_NaN());
    double &hours = row[size_t(slot.index)];
    if (std::isnan(hours))
        hours = calculateSlotHours(slot.id, m_in.shiftPatterns, m_in.breakMinutesByPattern, staff.liveInMinutes);
    return hours;
}

/// A block of the rules that read the rota which reads nothing but the worker's shifts and the slot's day and
/// pattern: a double booking or overlap, too little rest or too long a run of days, the under-18 limits (not an
/// agreed adjustment, which reads the client, the site and the hours).
bool readsOnlyTheirShifts(const QString &message)
{
    return message.startsWith(u"Conflict: "_s) || message.startsWith(u"Rest Block: "_s)
           || message.startsWith(u"P1 Block: under 18"_s);
}

/// A block message that no change to the rota or the hours can lift.
bool schedulerFixedBlock(const QString &message)
{
    return (message.startsWith(u"P1 Block: "_s) || message.startsWith(u"P2 Block: "_s))
           && !message.startsWith(u"P1 Block: under 18"_s) && !message.startsWith(u"P1 Block: Agreed adjustment"_s);
}

inline SchedulerRun::Precheck SchedulerRun::precheck(const SchedulerStaff &staff, int staffIndex,
                                                     const SchedulerSlot &slot, qint64 projectedMinutes,
                                                     SchedulerRefusals *refusals, SchedulerPoints *points,
                                                     bool listed) const
{
    // exceedsMaxHours and blockedByBranch, with the switches and sites read once per run.
    if (m_maxHoursOn && projectedMinutes > staff.maxMinutes) {
        if (refusals)
            refusals->addKept(m_maxHoursText);
        return Precheck::refused;
    }
    if (m_siteMatchOn && staff.branch >= 0 && slot.branch >= 0 && staff.branch != slot.branch) {
        if (refusals)
            refusals->addKept(m_siteText);
        return Precheck::refused;
    }
    if (slot.sameDayForValidation && slot.checked) {
        // Validation's first block among the rules that read no rota is the first of these, most of them
        // shared by every client's slot of that day and pattern. Only the under-18 limits, which read the rota,
        // come between the records and the rest.
        if (const int records = listed ? -1 : recordsBlock(staff, staffIndex, slot); records >= 0) {
            if (refusals)
                refusals->addKept(records);
            return Precheck::refused;
        }
        int found = listed ? -1 : dayBlock(staff, staffIndex, slot);
        if (found < 0)
            found = roleBlock(staff, slot);
        if (found >= 0) {
            if (staff.mayBeYoung && refusals)
                if (const std::optional<QString> young = m_validation.youngWorkerBlock(*staff.member, *slot.checked)) {
                    // Checked before these, and read from the rota.
                    refusals->add(plainBlockReason(*young));
                    return Precheck::refused;
                }
            if (refusals)
                refusals->addKept(found);
            return Precheck::refused;
        }
        // Should validation let them in, the score's checks of the rota find nothing: what is left are the
        // points fixed for this shift and worker, and those of the hours.
        *points = fixedPointsOf(staff, staffIndex, slot) + hoursPointsOf(staff, projectedMinutes);
        return Precheck::rotaRulesLeft;
    }
    const qint64 cell = otherCell(slot, staffIndex);
    if (const auto fixed = m_otherFixedBlocks.constFind(cell); fixed != m_otherFixedBlocks.constEnd()) {
        if (refusals)
            refusals->addKept(fixed.value());
        return Precheck::refused;
    }
    if (!slot.sameDayForValidation || !m_otherFixedPasses.contains(cell))
        return Precheck::unknown;
    *points = fixedPointsOf(staff, staffIndex, slot) + hoursPointsOf(staff, projectedMinutes);
    return Precheck::rotaRulesLeft;
}

inline void SchedulerRun::markSpecials(int shiftNumber) const
{
    if (m_flagsShift == shiftNumber)
        return;
    // The flags of one shift's staff at a time, by staff position: a scan asks about one shift.
    if (m_flagsShift >= 0) {
        const SchedulerShift &before = m_shifts[size_t(m_flagsShift)];
        for (int e = before.specialFrom; e < before.specialTo; ++e)
            m_specialFlags[size_t(m_special[size_t(e)].staff)] = 0;
    }
    const SchedulerShift &shift = m_shifts[size_t(shiftNumber)];
    for (int e = shift.specialFrom; e < shift.specialTo; ++e)
        m_specialFlags[size_t(m_special[size_t(e)].staff)] = m_special[size_t(e)].flags;
    m_flagsShift = shiftNumber;
}

inline SchedulerPoints SchedulerRun::fixedPointsOf(const SchedulerStaff &staff, int staffIndex,
                                                   const SchedulerSlot &slot) const
{
    // One staff member's flags are read from the shift's few special staff directly, rather than every flag
    // of another shift being cleared and this one's set: a run of single reads rarely stays on one shift.
    quint8 flags = 0;
    if (m_flagsShift == slot.shift) {
        flags = m_specialFlags[size_t(staffIndex)];
    } else {
        const SchedulerShift &shift = m_shifts[size_t(slot.shift)];
        for (int e = shift.specialFrom; e < shift.specialTo; ++e)
            if (m_special[size_t(e)].staff == staffIndex)
                flags = m_special[size_t(e)].flags; // the last, as markSpecials leaves it
    }
    const SchedulerPoints points = fixedPointsWith(staff, slot, flags);
    Q_ASSERT([&] {
        const SchedulerPoints read =
            m_scorer.fixedPoints(*staff.member, staff.branchId, scorerSlot(slot), m_shifts[size_t(slot.shift)].facts);
        return read.total == points.total && read.floorTotal == points.floorTotal;
    }());
    return points;
}

inline SchedulerPoints SchedulerRun::fixedPointsWith(const SchedulerStaff &staff, const SchedulerSlot &slot,
                                                     quint8 flags) const
{
    const RotaRulesEngine::CandidateScorer::Weights &w = m_weights;
    const SchedulerShift &shift = m_shifts[size_t(slot.shift)];
    int points = 0;
    if (shift.covering) {
        points += w.importantDate;
        if (w.preferred > 0 && (flags & SchedulerSpecial::nominated))
            points += w.preferred;
        if (w.rolePenalty != 0) {
            signed char &short_ = m_roleShortfalls[size_t(slot.shift) * m_roleTexts.size() + size_t(staff.role)];
            if (short_ < 0)
                short_ = RotaRulesEngine::CandidateScorer::roleShortfall(shift.facts, m_roleTexts[staff.role]) ? 1 : 0;
            if (short_)
                points += w.rolePenalty;
        }
    }
    if (w.leader > 0) {
        if (flags & SchedulerSpecial::leader)
            points += w.leader;
        else if (staff.generalLeader)
            points += w.leader / 2;
    }
    if (w.group > 0 && shift.group >= 0
        && std::find(m_staffGroups.cbegin() + staff.groupsFrom, m_staffGroups.cbegin() + staff.groupsTo, shift.group)
               != m_staffGroups.cbegin() + staff.groupsTo)
        points += w.group;
    if (w.continuity > 0 && (flags & SchedulerSpecial::regular))
        points += w.continuity;
    if (w.keyWorker > 0 && (flags & SchedulerSpecial::keyWorker))
        points += w.keyWorker;
    if (w.location > 0 && staff.place >= 0 && shift.location >= 0) {
        signed char &match =
            m_placeMatches[size_t(staff.place) * size_t(m_locationTexts.size()) + size_t(shift.location)];
        if (match < 0)
            match =
                m_placeTexts[staff.place].compare(m_locationTexts[shift.location], Qt::CaseInsensitive) == 0 ? 1 : 0;
        if (match)
            points += w.location;
    }
    if (w.site > 0 && staff.branch >= 0 && shift.branch >= 0 && staff.branch == shift.branch)
        points += w.site;
    return SchedulerPoints{points, points};
}

std::optional<SchedulerPoints> SchedulerRun::evaluate(const SchedulerStaff &staff, int staffIndex,
                                                      const SchedulerSlot &slot, double projectedHours,
                                                      SchedulerRefusals *refusals) const
{
    SchedulerPoints points;
    const Precheck pre =
        precheck(staff, staffIndex, slot, RotaRulesEngine::wholeMinutes(projectedHours), refusals, &points);
    if (pre == Precheck::refused)
        return std::nullopt;
    if (pre == Precheck::rotaRulesLeft)
        return checkRotaRules(staff, slot, projectedHours, refusals) ? std::optional(points) : std::nullopt;
    // A slot that validation reads on another day than the score, or not at all.
    const EmployeeModel &member = *staff.member;
    const qint64 cell = otherCell(slot, staffIndex);
    const bool passed = m_otherFixedPasses.contains(cell);
    const ValidationResult check =
        passed ? m_validation.validateRotaRules(member, slot.client, slot.id, projectedHours, slot.clientBranchId)
               : m_validation.validate(member, slot.client, slot.id, projectedHours, slot.clientBranchId);
    if (!passed && RotaRulesEngine::RotaValidationIndex::fixedRulesPassed(check))
        m_otherFixedPasses.insert(cell);
    if (check.severity == ValidationSeverity::block) {
        const QString reason = plainBlockReason(check.message);
        if (!staff.mayBeYoung && schedulerFixedBlock(check.message))
            m_otherFixedBlocks.insert(cell, fixedTextIndex(reason));
        if (refusals)
            refusals->add(reason);
        return std::nullopt;
    }
    if (!slot.sameDayForValidation) {
        const CandidateScore score = fullScore(staff, slot, projectedHours);
        return SchedulerPoints{score.total(), score.floorTotal()};
    }
    return fixedPointsOf(staff, staffIndex, slot) + hoursPointsOf(staff, RotaRulesEngine::wholeMinutes(projectedHours));
}

bool SchedulerRun::checkRotaRules(const SchedulerStaff &staff, const SchedulerSlot &slot, double projectedHours,
                                  SchedulerRefusals *refusals) const
{
    if (!slot.checked)
        return true; // validation lets an id that is no slot id through
    if (m_holdersKnown && staff.rotaVerdictKept && slot.ruleKey >= 0
        && m_holderRow[size_t(slot.index)] != staff.hoursRow) {
        // Every slot of the day and pattern that they do not hold gets the same answer.
        RotaVerdict &kept = m_rotaVerdicts[ruleCell(staff, slot)];
        const int version = m_shiftVersion[size_t(staff.hoursRow)];
        const int epoch = m_refusalEpoch[size_t(staff.hoursRow)];
        if (kept.version != version) {
            // Still refused, as only shifts were added since; which rule refuses now is read only when counted.
            if (!refusals && kept.reason >= 0 && kept.epoch == epoch)
                return false;
            const std::optional<QString> block = m_validation.rotaRulesBlock(
                *staff.member, slot.client, *slot.checked, projectedHours, slot.clientBranchId, staff.validationKey);
            Q_ASSERT(!(kept.reason >= 0 && kept.epoch == epoch) || block);
            kept.reason = blockText(block);
            kept.version = version;
            kept.epoch = epoch;
            if (kept.reason >= 0)
                m_keptRefusals.emplace_back(staff.hoursRow, slot.ruleKey);
        }
        if (kept.reason < 0)
            return true;
        if (refusals)
            refusals->addKept(kept.reason);
        return false;
    }
    // With an agreed adjustment their answer may follow the client and the hours, but a refusal of the rules
    // that read only their shifts and the day and pattern (double booking, rest, the under-18 limits) refuses
    // them for every slot of the day and pattern they do not hold: an adjustment checked before the rest can
    // only refuse them too. Such a refusal holds like a kept one while their shifts only grow, and leaves them
    // out of the rankings; what is counted is still read afresh, as the adjustment may come first elsewhere.
    const bool refusalKept = m_holdersKnown && slot.ruleKey >= 0 && m_holderRow[size_t(slot.index)] != staff.hoursRow;
    RotaVerdict *const kept = refusalKept ? &m_rotaVerdicts[ruleCell(staff, slot)] : nullptr;
    const int epoch = m_refusalEpoch[size_t(staff.hoursRow)];
    if (kept && !refusals && kept->reason >= 0 && kept->epoch == epoch)
        return false;
    const std::optional<QString> block = m_validation.rotaRulesBlock(
        *staff.member, slot.client, *slot.checked, projectedHours, slot.clientBranchId, staff.validationKey);
    Q_ASSERT(!(kept && kept->reason >= 0 && kept->epoch == epoch) || block);
    if (!block)
        return true;
    // A block of the rota rules is never a fixed one; it is counted by its plain text's number, which each
    // message is read into once, rather than worded and hashed again for every refusal.
    if (kept && !(kept->reason >= 0 && kept->epoch == epoch) && readsOnlyTheirShifts(*block)) {
        kept->reason = blockText(block);
        kept->epoch = epoch;
        m_keptRefusals.emplace_back(staff.hoursRow, slot.ruleKey);
    }
    if (refusals)
        refusals->addKept(blockText(block));
    return false;
}

const std::vector<int> *SchedulerRun::candidatesFor(const SchedulerSlot &slot)
{
    if (!slot.sameDayForValidation || !slot.checked)
        return nullptr;
    const size_t key = size_t(slot.dayPattern) * size_t(m_siteKeys) + (m_siteMatchOn ? size_t(slot.branch + 1) : 0);
    std::vector<int> &list = m_candidates[key];
    if (m_candidatesBuilt[key])
        return &list;
    // Exactly those that precheck refuses before anything of the rota or the hours is read, whichever shift of
    // the day and pattern it is asked about.
    std::vector<LeftOut> &leftOut = m_leftOut[key];
    for (size_t i = 0; i < m_staff.size(); ++i) {
        const SchedulerStaff &staff = m_staff[i];
        if (m_siteMatchOn && staff.branch >= 0 && slot.branch >= 0 && staff.branch != slot.branch) {
            leftOut.push_back(this->leftOut(i, m_siteText, false));
            continue;
        }
        if (const int records = recordsBlock(staff, int(i), slot); records >= 0) {
            leftOut.push_back(this->leftOut(i, records, false));
            continue;
        }
        if (const int day = dayBlock(staff, int(i), slot); day >= 0) {
            leftOut.push_back(this->leftOut(i, day, staff.mayBeYoung));
            continue;
        }
        list.push_back(int(i));
    }
    m_candidatesBuilt[key] = 1;
    return &list;
}

SchedulerRun::RankEntry SchedulerRun::rankKey(const RankedList &list, int position) const
{
    const SchedulerStaff &staff = m_staff[size_t(position)];
    const double before = hoursIn(staff, list.bucket);
    return RankEntry{hoursPointsOf(staff, RotaRulesEngine::wholeMinutes(before + list.hours)).total, before, position};
}

std::optional<SchedulerRun::RankEntry> SchedulerRun::rankEntry(const RankedList &list, int position) const
{
    const SchedulerStaff &staff = m_staff[size_t(position)];
    const double before = hoursIn(staff, list.bucket);
    const qint64 minutes = RotaRulesEngine::wholeMinutes(before + list.hours);
    if (m_maxHoursOn && minutes > staff.maxMinutes)
        return std::nullopt;
    const size_t cell = size_t(list.ruleKey) * m_hoursRows + size_t(staff.hoursRow);
    if (m_doubleBookingOn && m_busy[cell] > 0)
        return std::nullopt;
    // A refusal kept under their present refusal epoch, with or without an agreed adjustment.
    if (const RotaVerdict &kept = m_rotaVerdicts[cell];
        kept.epoch == m_refusalEpoch[size_t(staff.hoursRow)] && kept.reason >= 0)
        return std::nullopt;
    return RankEntry{hoursPointsOf(staff, minutes).total, before, position};
}

template<typename Which, typename Change>
void SchedulerRun::rerank(int row, const Which &which, const Change &change)
{
    // Each entry's key before the change finds it when the list is next read (syncRanked): no entry moves
    // until then. An entry already stale keeps the key it was found stale under, which is where it stands.
    for (const int position : m_rowStaff[size_t(row)]) {
        std::vector<RankedMembership> &memberships = m_memberships[size_t(position)];
        for (size_t j = 0; j < memberships.size(); ++j) {
            RankedMembership &m = memberships[j];
            if (m.profile < 0 || m.stale)
                continue;
            RankedList &list = m_ranked[size_t(m.key)];
            if (!which(list))
                continue;
            m.stale = true;
            list.stale.push_back(CandidateRanking::StaleEntry{position, int(j), m.profile, rankKey(list, position)});
        }
    }
    change();
}

void SchedulerRun::syncRanked(RankedList &list)
{
    // Every other entry stands at its own key (the stale ones at the key they were found stale under), so each
    // is found and moved in turn.
    for (const CandidateRanking::StaleEntry &e : list.stale) {
        CandidateRanking::replaceEntry(list.profiles[size_t(e.profile)].entries, e.before, rankEntry(list, e.position));
        m_memberships[size_t(e.position)][size_t(e.membership)].stale = false;
    }
    list.stale.clear();
}

void SchedulerRun::rankKeptRefusals()
{
    for (const auto &[row, ruleKey] : m_keptRefusals)
        rerank(
            row, [ruleKey = ruleKey](const RankedList &list) { return list.ruleKey == ruleKey; }, [] {});
    m_keptRefusals.clear();
}

SchedulerRun::RankedList &SchedulerRun::rankedList(size_t key, const SchedulerSlot &slot)
{
    RankedList &list = m_ranked[key];
    if (list.built)
        return list;
    list.built = true;
    list.bucket = slot.bucket;
    list.hours = slot.hours;
    list.ruleKey = slot.ruleKey;
    m_profileIndex.assign(m_profileStaff.size(), -1);
    for (const int position : m_candidates[key]) {
        if (m_staff[size_t(position)].liveInRow >= 0) {
            list.irregular.push_back(position);
            m_memberships[size_t(position)].push_back(RankedMembership{int(key), -1});
            continue;
        }
        int &index = m_profileIndex[size_t(m_profileOf[size_t(position)])];
        if (index < 0) {
            index = int(list.profiles.size());
            list.profiles.push_back(RankedProfile{m_profileOf[size_t(position)], {}});
        }
        m_memberships[size_t(position)].push_back(RankedMembership{int(key), index});
        if (const std::optional<RankEntry> entry = rankEntry(list, position))
            list.profiles[size_t(index)].entries.push_back(*entry);
    }
    CandidateRanking::sortProfiles(list);
    return list;
}

std::optional<std::optional<SchedulerRun::Found>> SchedulerRun::rankedBest(const SchedulerSlot &slot, size_t key,
                                                                           size_t skip)
{
    // The rankings follow the holders, and leave out whoever holds another slot of the day and pattern; the
    // slot's own holder is no other slot, so it must be nobody or the one skipped.
    if (!m_holdersKnown || slot.ruleKey < 0)
        return std::nullopt;
    if (const int holder = m_holderRow[size_t(slot.index)];
        holder >= 0 && !(m_rowStaff[size_t(holder)].size() == 1 && size_t(m_rowStaff[size_t(holder)][0]) == skip))
        return std::nullopt;
    RankedList &list = rankedList(key, slot);
    if (list.hours != slot.hours || list.bucket != slot.bucket || list.ruleKey != slot.ruleKey)
        return std::nullopt;
    rankKeptRefusals();
    syncRanked(list);
    markSpecials(slot.shift);
    // bestAmong's order: the highest total, then the fewest hours before the slot, then the earliest in staff
    // order. Within a profile the totals follow the hours points, so the profiles' heads merge in that order.
    const auto ranksLower = [](const MergeHead &a, const MergeHead &b) {
        return CandidateRanking::mergeRanksLower(a, b);
    };
    std::vector<MergeHead> &heads = m_merge;
    heads.clear();
    const auto push = [&](const MergeHead &head) {
        heads.push_back(head);
        std::push_heap(heads.begin(), heads.end(), ranksLower);
    };
    // The first of a profile's entries from `n` whose points are its fixed points: neither skipped nor named by
    // the shift (those are read alone).
    const auto pushProfile = [&](int profile, size_t n, const SchedulerPoints &fixed) {
        const std::vector<RankEntry> &entries = list.profiles[size_t(profile)].entries;
        while (n < entries.size()
               && (size_t(entries[n].staff) == skip || m_specialFlags[size_t(entries[n].staff)] != 0))
            ++n;
        if (n < entries.size())
            push(MergeHead{fixed.total + entries[n].hoursPoints, entries[n].before, entries[n].staff, profile, n,
                           fixed});
    };
    for (size_t p = 0; p < list.profiles.size(); ++p) {
        const RankedProfile &profile = list.profiles[p];
        if (profile.entries.empty())
            continue;
        const SchedulerStaff &like = m_staff[size_t(m_profileStaff[size_t(profile.profile)])];
        if (roleBlock(like, slot) >= 0)
            continue; // the role block follows the role, which the profile holds
        pushProfile(int(p), 0, fixedPointsWith(like, slot, 0));
    }
    // One read alone, as bestAmong reads a candidate of the list.
    const auto single = [&](int position) {
        if (size_t(position) == skip)
            return;
        const SchedulerStaff &staff = m_staff[size_t(position)];
        const double before = hoursIn(staff, slot.bucket);
        const qint64 minutes = RotaRulesEngine::wholeMinutes(before + slotHoursFor(slot, staff));
        if (m_maxHoursOn && minutes > staff.maxMinutes)
            return;
        if (knownRotaRefusal(staff, slot) != rotaRefusalUnknown)
            return;
        SchedulerPoints points;
        if (precheck(staff, position, slot, minutes, nullptr, &points, true) != Precheck::refused)
            push(MergeHead{points.total, before, position, -1, 0, points});
    };
    const SchedulerShift &shift = m_shifts[size_t(slot.shift)];
    for (int e = shift.specialFrom; e < shift.specialTo; ++e) {
        const int position = m_special[size_t(e)].staff;
        const std::vector<RankedMembership> &in = m_memberships[size_t(position)];
        if (std::any_of(in.cbegin(), in.cend(), [&](const RankedMembership &m) { return m.key == int(key); }))
            single(position);
    }
    for (const int position : list.irregular)
        if (m_specialFlags[size_t(position)] == 0)
            single(position);

    while (!heads.empty()) {
        std::pop_heap(heads.begin(), heads.end(), ranksLower);
        const MergeHead head = heads.back();
        heads.pop_back();
        if (head.total <= schedulerNoScore)
            return std::optional<Found>(); // scored, but never taken, and nobody left scores more
        const SchedulerStaff &staff = m_staff[size_t(head.staff)];
        if (head.profile < 0) {
            if (checkRotaRules(staff, slot, head.before + slotHoursFor(slot, staff), nullptr))
                return std::optional<Found>(Found{head.staff, head.points, head.before});
            continue;
        }
        if (knownRotaRefusal(staff, slot) == rotaRefusalUnknown
            && checkRotaRules(staff, slot, head.before + slot.hours, nullptr))
            return std::optional<Found>(Found{
                head.staff, head.points + hoursPointsOf(staff, RotaRulesEngine::wholeMinutes(head.before + list.hours)),
                head.before});
        pushProfile(head.profile, head.next + 1, head.points);
    }
    return std::optional<Found>();
}

void SchedulerRun::changeHours(const SchedulerStaff &staff, int bucket, double delta)
{
    rerank(
        staff.hoursRow, [bucket](const RankedList &list) { return list.bucket == bucket; },
        [&] { hoursOf(staff, bucket) += delta; });
}

std::optional<SchedulerRun::Found> SchedulerRun::bestCandidate(const SchedulerSlot &slot, size_t skip,
                                                               SchedulerRefusals *refusals, bool *anyScored)
{
    const std::vector<int> *candidates = candidatesFor(slot);
    if (!candidates)
        return bestAmong(slot, m_everybody, skip, refusals, anyScored);
    // Those left out would all be refused before anything is scored: the best among the rest is the best of
    // everybody, and nobody left out ever scores. Only a slot that stays empty shows everybody's refusals, so
    // theirs are counted then, as the scan of everybody would have counted them.
    const size_t key = size_t(candidates - m_candidates.data());
    // The ranked list finds the same best without scoring everybody. Only a slot that stays empty needs
    // everybody's refusals, which the scan below counts.
    if (const std::optional<std::optional<Found>> ranked = rankedBest(slot, key, skip)) {
        const std::optional<Found> &found = *ranked;
        if (!refusals || (found && acceptsPoints(found->points))) {
            if (anyScored && found)
                *anyScored = true;
            return found;
        }
    }
    OpenCandidates *open = nullptr;
    if (m_maxHoursOn) {
        open = &m_open[key];
        if (!open->built) {
            open->staff = *candidates;
            open->full = 0;
            open->built = true;
        }
    }
    std::optional<Found> best = bestAmong(slot, *candidates, skip, refusals, anyScored, open);
    if (!refusals || (best && acceptsPoints(best->points)))
        return best;
    const size_t bucketCell = size_t(slot.bucket - m_firstBucket);
    for (const LeftOut &out : m_leftOut[key]) {
        if (size_t(out.staff) == skip)
            continue;
        const double before = m_hours[size_t(out.hoursRow) * size_t(m_bucketCount) + bucketCell];
        if (out.youngFirst || out.liveIn) {
            const SchedulerStaff &staff = m_staff[size_t(out.staff)];
            const double projected = before + slotHoursFor(slot, staff);
            if (out.youngFirst) {
                SchedulerPoints points;
                [[maybe_unused]] const Precheck pre =
                    precheck(staff, out.staff, slot, RotaRulesEngine::wholeMinutes(projected), refusals, &points);
                Q_ASSERT(pre == Precheck::refused);
                continue;
            }
            if (m_maxHoursOn && RotaRulesEngine::wholeMinutes(projected) > staff.maxMinutes)
                refusals->addKept(m_maxHoursText);
            else
                refusals->addKept(out.reason);
            continue;
        }
        if (m_maxHoursOn && RotaRulesEngine::wholeMinutes(before + slot.hours) > out.maxMinutes) {
            refusals->addKept(m_maxHoursText);
        } else {
            refusals->addKept(out.reason);
        }
    }
    return best;
}

std::optional<SchedulerRun::Found> SchedulerRun::bestAmong(const SchedulerSlot &slot, const std::vector<int> &staffList,
                                                           size_t skip, SchedulerRefusals *refusals, bool *anyScored,
                                                           OpenCandidates *open)
{
    // The best is the highest total, then the fewest hours before the slot, then the earliest in staff order.
    // A candidate's total is known before the rules that read the rota are checked, so those are checked in
    // that order and only until somebody passes them: that is the one a scan of everybody would pick.
    std::vector<Pending> &pending = m_pending;
    pending.clear();
    m_refusedAside.clear();
    const bool listed = &staffList != &m_everybody; // candidatesFor's list
    std::vector<int> *const scan = open ? &open->staff : nullptr;
    const size_t scanSize = scan ? scan->size() : staffList.size();
    size_t stillOpen = 0;
    for (size_t n = 0; n < scanSize; ++n) {
        const int position = scan ? (*scan)[n] : staffList[n];
        const size_t i = size_t(position);
        const SchedulerStaff &staff = m_staff[i];
        const double before = hoursIn(staff, slot.bucket);
        // Their projected hours in whole minutes, worked out once here for everybody without live-in minutes.
        const qint64 minutes = staff.liveInRow < 0 ? RotaRulesEngine::wholeMinutes(before + slot.hours) : -1;
        if (scan) {
            // Refused for their hours here, as precheck would find before anything else, and until a swap.
            if (i != skip && staff.liveInRow < 0 && minutes > staff.maxMinutes) {
                ++open->full;
                continue;
            }
            (*scan)[stillOpen++] = position;
        }
        if (i == skip)
            continue;
        // Among candidatesFor's, the rules that read the rota are all precheck leaves to read. Somebody they
        // are already known to refuse here would only be refused when their turn came: they are kept aside,
        // and read only should their refusal be counted.
        if (listed)
            if (const int known = knownRotaRefusal(staff, slot); known != rotaRefusalUnknown) {
                if (refusals)
                    m_refusedAside.push_back(Aside{int(i), known});
                continue;
            }
        const double projected = before + (staff.liveInRow < 0 ? slot.hours : slotHoursFor(slot, staff));
        SchedulerPoints points;
        switch (precheck(staff, int(i), slot, staff.liveInRow < 0 ? minutes : RotaRulesEngine::wholeMinutes(projected),
                         refusals, &points, listed)) {
        case Precheck::refused:
            break;
        case Precheck::rotaRulesLeft:
            pending.push_back(Pending{points, before, int(i), false});
            break;
        case Precheck::unknown:
            if (const std::optional<SchedulerPoints> scored = evaluate(staff, int(i), slot, projected, refusals))
                pending.push_back(Pending{*scored, before, int(i), true});
            break;
        }
    }
    if (scan) {
        scan->resize(stillOpen);
        // Everybody dropped so far, for the hours they still have: a slot that stays empty shows them all.
        if (refusals && open->full > 0)
            refusals->addKept(m_maxHoursText, open->full);
    }
    const auto ranksLower = [](const Pending &a, const Pending &b) {
        return ranksBelow(a.points.total, a.before, a.staff, b.points.total, b.before, b.staff);
    };
    std::make_heap(pending.begin(), pending.end(), ranksLower);
    std::optional<Found> best;
    // Somebody busy elsewhere that day and pattern is refused unread; their reason is read only should the
    // slot stay empty, when every refusal is counted.
    std::vector<int> &busy = m_busyPending;
    busy.clear();
    for (auto end = pending.end(); end != pending.begin(); --end) {
        std::pop_heap(pending.begin(), end, ranksLower);
        const Pending &p = *(end - 1);
        const SchedulerStaff &staff = m_staff[size_t(p.staff)];
        if (!p.validated && busyElsewhere(staff, slot)) {
            if (refusals)
                busy.push_back(p.staff);
            continue;
        }
        if (!p.validated && !checkRotaRules(staff, slot, p.before + slotHoursFor(slot, staff), refusals))
            continue;
        if (anyScored)
            *anyScored = true;
        if (p.points.total <= schedulerNoScore)
            continue; // scored, but never taken
        best = Found{p.staff, p.points, p.before};
        break;
    }
    if (refusals && (!best || !acceptsPoints(best->points))) {
        // Those kept aside: refused before anything of the rota is read, or their turn came before the best.
        const Pending taken = best ? Pending{best->points, best->before, best->staff, false} : Pending{};
        for (const Aside &aside : m_refusedAside) {
            const SchedulerStaff &staff = m_staff[size_t(aside.staff)];
            const double before = hoursIn(staff, slot.bucket);
            SchedulerPoints points;
            if (precheck(staff, aside.staff, slot, RotaRulesEngine::wholeMinutes(before + slotHoursFor(slot, staff)),
                         refusals, &points, true)
                == Precheck::refused)
                continue;
            if (best && !ranksLower(taken, Pending{points, before, aside.staff, false}))
                continue;
            if (aside.reason == rotaRefusalBusy)
                busy.push_back(aside.staff);
            else
                refusals->addKept(aside.reason);
        }
    }
    if (refusals && (!best || !acceptsPoints(best->points)))
        for (const int position : busy) {
            const SchedulerStaff &staff = m_staff[size_t(position)];
            [[maybe_unused]] const bool passed =
                checkRotaRules(staff, slot, hoursIn(staff, slot.bucket) + slotHoursFor(slot, staff), refusals);
            Q_ASSERT(!passed);
        }
    return best;
}

CandidateScore SchedulerRun::fullScore(const SchedulerStaff &staff, const SchedulerSlot &slot,
                                       double projectedHours) const
{
    static const RotaRulesEngine::ScoreWorkerShifts noShifts;
    const auto own = m_own.constFind(staff.member->id());
    // Their shifts are the validation index's: it keeps them as the run changes the rota.
    return m_scorer.score(*staff.member, staff.branchId, projectedHours, scorerSlot(slot),
                          own == m_own.constEnd() ? noShifts : own.value(),
                          m_assignmentsEmpty && m_in.contextAssignments.isEmpty());
}

void SchedulerRun::assign(const QString &slotId, int staff)
{
    const EmployeeModel &member = *m_staff[size_t(staff)].member;
    m_validation.setAssignment(slotId, member);
    RotaRulesEngine::ScoreWorkerShifts &own = ownShifts(member.id());
    // Every slot the run assigns is one of its own, read once: its booking goes straight into the worker's
    // list, in the order ScoreWorkerShifts::add keeps (by slot id); the index has just taken its shift.
    const SchedulerSlot *slot = slotOf(slotId);
    if (!slot) {
        m_holdersKnown = false; // not a slot of the run: nothing kept by slot follows it
        own.add(slotId, m_in.shiftPatterns);
    } else {
        setHolder(*slot, m_staff[size_t(staff)].hoursRow);
        const RotaRulesEngine::BookedSlot booked{slot->id, slot->key.date, slot->key.shiftPatternId};
        own.booked.insert(std::upper_bound(own.booked.begin(), own.booked.end(), booked,
                                           [](const RotaRulesEngine::BookedSlot &a,
                                              const RotaRulesEngine::BookedSlot &b) { return a.slotId < b.slotId; }),
                          booked);
    }
    m_assignmentsEmpty = false;
}

void SchedulerRun::unassign(const QString &slotId, int staff)
{
    m_validation.setAssignment(slotId, std::nullopt);
    if (const SchedulerSlot *slot = slotOf(slotId))
        setHolder(*slot, -1);
    else
        m_holdersKnown = false;
    ownShifts(m_staff[size_t(staff)].member->id()).remove(slotId, m_in.shiftPatterns);
}

std::optional<SchedulerRun::Found> SchedulerRun::keptReplacement(RunSlot &held, size_t holder)
{
    const int slotIndex = held.slot;
    const int listKey = held.listKey;
    // The slot's record is read only when something is worked out for it.
    const SchedulerSlot &s = *m_slotAt[size_t(slotIndex)];
    KeptReplacement *kept = &keptAt(slotIndex);
    const size_t swaps = m_swaps.size();
    // A swap since that moved the kept best themselves makes it worth nothing: it is found again.
    if (kept->present && kept->best)
        for (size_t w = kept->seenSwaps; w < swaps; ++w)
            if (m_swaps[w].first == kept->best->staff || m_swaps[w].second == kept->best->staff) {
                forgetKept(slotIndex);
                break;
            }
    if (!kept->present) {
        std::optional<Found> best = bestCandidate(s, holder, nullptr, nullptr);
        kept = &keptAt(slotIndex);
        kept->present = true;
        kept->best = best;
        kept->holder = int(holder);
        kept->seenSwaps = swaps;
    } else if (kept->seenSwaps < swaps) {
        // The staff of each swap since, in the order of the swaps, out before in; evaluate refuses both of a
        // swap that the slot's list leaves out. On a slot with a list, the one a swap moved in only gained a
        // slot, and with it hours and shifts: their hours points can only fall, their hours before the slot
        // only rise, and each rule that reads the rota refuses for something among their shifts (see
        // m_refusalEpoch), so they rank no higher than before and cannot overtake the kept best (who, had they
        // been moved, was forgotten above). Whoever a later swap moved out is read there.
        Q_ASSERT(listKey == listKeyOf(s));
        for (size_t w = kept->seenSwaps; w < swaps; ++w)
            for (const int d : {m_swaps[w].first, m_swaps[w].second}) {
                if (!swapReaches(w, listKey))
                    break;
                if (d == kept->holder || (listKey >= 0 && d == m_swaps[w].second && d != m_swaps[w].first))
                    continue;
                const SchedulerStaff &staff = m_staff[size_t(d)];
                const double before = hoursIn(staff, s.bucket);
                const std::optional<SchedulerPoints> points =
                    evaluate(staff, d, s, before + slotHoursFor(s, staff), nullptr);
                if (!points || points->total <= schedulerNoScore)
                    continue;
                const std::optional<Found> &best = kept->best;
                const bool better =
                    !best || ranksBelow(best->points.total, best->before, best->staff, points->total, before, d);
                if (better)
                    kept->best = Found{d, *points, before};
            }
        kept->seenSwaps = swaps;
    }
    noteKept(held);
    if (!kept->best || !acceptsPoints(kept->best->points))
        return std::nullopt;
    return kept->best;
}

std::optional<SchedulerCandidate> SchedulerRun::bestReplacement(const SchedulerSlot &s, size_t holder,
                                                                size_t staffCount)
{
    Q_UNUSED(staffCount);
    const std::optional<Found> found = bestCandidate(s, holder, nullptr, nullptr);
    if (!found || !acceptsPoints(found->points))
        return std::nullopt;
    const int best = found->staff;
    const double bestHours = found->before;
    const SchedulerStaff &chosen = m_staff[size_t(best)];
    return SchedulerCandidate{best, fullScore(chosen, s, bestHours + slotHoursFor(s, chosen))};
}

std::optional<ScheduleResult> SchedulerRun::run()
{
    const Inputs &in = m_in;
    m_assignmentsEmpty = in.assignments.isEmpty();
    m_maxHoursText = fixedTextIndex(u"already at their maximum hours for the week"_s);
    m_siteText = fixedTextIndex(u"not attached to this site"_s);

    // Sites as numbers, so that comparing two is cheap.
    QHash<QString, int> branchNumbers;
    const auto branchNumber = [&](const QString &site) {
        const auto known = branchNumbers.constFind(site);
        return known != branchNumbers.constEnd() ? known.value()
                                                 : branchNumbers.insert(site, int(branchNumbers.size())).value();
    };

    // Staff in id order; entries with the same id share one row of hours.
    std::vector<const EmployeeModel *> byId;
    for (const EmployeeModel &e : in.staff)
        byId.push_back(&e);
    std::stable_sort(byId.begin(), byId.end(),
                     [](const EmployeeModel *a, const EmployeeModel *b) { return a->id() < b->id(); });
    QHash<QString, int> hoursRowById;
    for (const EmployeeModel *e : byId) {
        SchedulerStaff s;
        s.member = e;
        s.branchId = branchOf(e->id(), in.staffBranchIds);
        s.validationKey = m_validation.workerKey(e->id());
        if (s.branchId)
            s.branch = branchNumber(*s.branchId);
        if (const auto live = in.liveInDailyMinutes.constFind(e->id()); live != in.liveInDailyMinutes.constEnd()) {
            s.liveInMinutes = live.value();
            s.liveInRow = int(m_liveInHours.size());
            m_liveInHours.emplace_back();
        }
        const auto row = hoursRowById.constFind(e->id());
        s.hoursRow = row != hoursRowById.constEnd() ? row.value() : int(hoursRowById.size());
        if (row == hoursRowById.constEnd())
            hoursRowById.insert(e->id(), s.hoursRow);
        m_everybody.push_back(int(m_staff.size()));
        m_staff.push_back(s);
    }
    std::vector<QHash<int, double>> worked(size_t(hoursRowById.size()));
    m_uniqueStaffIds = size_t(hoursRowById.size()) == m_staff.size();

    // The pattern ids, and the pieces of slot ids read so far, kept once each: every booking and slot shares
    // these texts instead of holding copies of its own.
    QSet<QString> pieces;
    for (const ShiftPattern &p : in.shiftPatterns)
        pieces.insert(p.id());
    const auto sharedPiece = [&pieces](QStringView text) {
        const auto known = pieces.constFind(QString::fromRawData(text.data(), text.size()));
        return known != pieces.cend() ? *known : *pieces.insert(text.toString());
    };

    // Hours already worked, by staff member and week, from the rota and its context.
    // The index's merged rota, read before the run assigns anything (a second merged copy would cost as much again).
    const RotaAssignments &all = m_validation.allAssignments();
    for (auto it = all.cbegin(); it != all.cend(); ++it) {
        if (!it.value())
            continue;
        const QString &staffId = it.value()->id();
        const auto row = hoursRowById.constFind(staffId);
        if (row != hoursRowById.constEnd()) {
            const auto live = in.liveInDailyMinutes.constFind(staffId);
            const std::optional<int> minutes =
                live == in.liveInDailyMinutes.constEnd() ? std::nullopt : std::optional(live.value());
            worked[size_t(row.value())][weekBucketFor(slotDate(it.key(), in.weekStart), in.weekStart)] +=
                calculateSlotHours(it.key(), in.shiftPatterns, in.breakMinutesByPattern, minutes);
        }
        // As SlotKeyParts::split reads the id, its pieces shared rather than copied for every booking.
        if (const std::optional<RotaSlotIdView> key = RotaSlotIdView::tryParse(it.key()))
            ownShifts(staffId).booked << RotaRulesEngine::BookedSlot{it.key(), sharedPiece(key->date),
                                                                     sharedPiece(key->shiftPatternId)};
    }

    // The slots, read once, then ordered: important first, then by date, client id and list position.
    QHash<QString, const ServiceUserModel *> clientById;
    for (const ServiceUserModel &c : in.clients)
        if (!clientById.contains(c.id()))
            clientById.insert(c.id(), &c);
    QStringList kept;
    m_slots.reserve(size_t(in.slotIds.size()));
    m_slotIndex.reserve(in.slotIds.size());
    QHash<QString, const ShiftPattern *> knownPatterns;
    for (const ShiftPattern &p : in.shiftPatterns)
        if (!knownPatterns.contains(p.id()))
            knownPatterns.insert(p.id(), &p);
    QHash<QString, double> hoursByDayPattern;
    for (const QString &id : in.slotIds) {
        std::optional<RotaSlotId> key = RotaSlotId::tryParse(id);
        if (!key) {
            m_warnings << SchedulerWarning{u"?"_s, u"Malformed slot id '"_s + id + u"' — skipped"_s, QString(),
                                           ValidationSeverity::warning};
            qDebug().noquote() << u"Malformed slot id '"_s + id
                                      + u"' (expected {clientId}_{yyyy-MM-dd}_{shiftId}) — skipped"_s;
            continue;
        }
        if (!m_slotIndex.contains(id)) {
            SchedulerSlot s;
            s.id = id;
            s.key = *std::move(key);
            s.date = slotDate(s.key, in.weekStart);
            s.bucket = weekBucketFor(s.date, in.weekStart);
            s.client = clientById.value(s.key.clientId, &unknownClient());
            if (s.client->id() == s.key.clientId)
                s.key.clientId = s.client->id();
            s.key.date = sharedPiece(s.key.date);
            s.important = isSlotImportant(s.key, clientById.value(s.key.clientId, nullptr), in.weekStart);
            s.clientBranchId = branchOf(s.client->id(), in.clientBranchIds);
            if (s.clientBranchId)
                s.branch = branchNumber(*s.clientBranchId);
            // A slot's hours follow its date and pattern alone; a pattern that is not known is left to
            // calculateSlotHours each time, which reports it.
            if (const auto pattern = knownPatterns.constFind(s.key.shiftPatternId); pattern != knownPatterns.cend()) {
                s.key.shiftPatternId = pattern.value()->id();
                const QString hoursKey = s.key.date + QChar(0x1f) + s.key.shiftPatternId;
                auto known = hoursByDayPattern.constFind(hoursKey);
                if (known == hoursByDayPattern.constEnd())
                    known = hoursByDayPattern.insert(
                        hoursKey, calculateSlotHours(id, in.shiftPatterns, in.breakMinutesByPattern));
                s.hours = known.value();
            } else {
                s.hours = calculateSlotHours(id, in.shiftPatterns, in.breakMinutesByPattern);
            }
            s.sameDayForValidation = RotaRulesEngine::slotDayFor(s.key.date, in.weekStart) == s.date;
            s.checked = m_validation.readSlot(id);
            if (s.checked) {
                // The same pieces of the same id: one copy of each text between the two reads.
                s.checked->clientId = s.key.clientId;
                s.checked->dayText = s.key.date;
                if (s.checked->shiftPatternId == s.key.shiftPatternId && !s.checked->pattern)
                    s.checked->shiftPatternId = s.key.shiftPatternId;
            }
            s.index = int(m_slots.size());
            m_slotIndex.insert(id, s.index);
            m_slots.push_back(std::move(s));
        }
        kept << id;
    }
    QHash<QString, int> shiftIndex;
    QHash<QString, int> dayPatternIndex;
    QHash<qint64, int> checkedDayIndex; // by Julian day
    QDate firstDay;
    for (SchedulerSlot &s : m_slots) {
        const QString shiftKey = s.key.clientId + QChar(0x1f) + s.key.date + QChar(0x1f) + s.key.shiftPatternId;
        const auto known = shiftIndex.constFind(shiftKey);
        s.shift = known != shiftIndex.constEnd() ? known.value() : int(shiftIndex.size());
        if (known == shiftIndex.constEnd())
            shiftIndex.insert(shiftKey, s.shift);
        const QString dayPatternKey = s.key.date + QChar(0x1f) + s.key.shiftPatternId;
        const auto knownDay = dayPatternIndex.constFind(dayPatternKey);
        s.dayPattern = knownDay != dayPatternIndex.constEnd() ? knownDay.value() : int(dayPatternIndex.size());
        if (knownDay == dayPatternIndex.constEnd())
            dayPatternIndex.insert(dayPatternKey, s.dayPattern);
        if (s.checked) {
            const qint64 julian = s.checked->day.toJulianDay();
            const auto knownChecked = checkedDayIndex.constFind(julian);
            s.checkedDay = knownChecked != checkedDayIndex.constEnd()
                               ? knownChecked.value()
                               : checkedDayIndex.insert(julian, int(checkedDayIndex.size())).value();
        }
        if (!firstDay.isValid() || s.date < firstDay)
            firstDay = s.date;
    }
    // The hours of the weeks the slots fall in, as one flat table.
    int lastBucket = 0;
    for (auto it = m_slots.cbegin(); it != m_slots.cend(); ++it) {
        if (it == m_slots.cbegin() || it->bucket < m_firstBucket)
            m_firstBucket = it->bucket;
        if (it == m_slots.cbegin() || it->bucket > lastBucket)
            lastBucket = it->bucket;
    }
    m_bucketCount = m_slots.empty() ? 0 : lastBucket - m_firstBucket + 1;
    m_hours.assign(worked.size() * size_t(m_bucketCount), 0.0);
    for (size_t row = 0; row < worked.size(); ++row)
        for (auto it = worked[row].cbegin(); it != worked[row].cend(); ++it)
            if (it.key() >= m_firstBucket && it.key() <= lastBucket)
                m_hours[row * size_t(m_bucketCount) + size_t(it.key() - m_firstBucket)] = it.value();
    m_siteKeys = int(branchNumbers.size()) + 1;
    m_candidates.assign(size_t(dayPatternIndex.size()) * size_t(m_siteKeys), {});
    m_candidatesBuilt.assign(m_candidates.size(), 0);
    m_leftOut.assign(m_candidates.size(), {});
    m_open.assign(m_candidates.size(), {});
    m_ranked.assign(m_candidates.size(), {});
    m_memberships.assign(m_staff.size(), {});
    m_rowStaff.assign(size_t(hoursRowById.size()), {});
    for (size_t i = 0; i < m_staff.size(); ++i)
        m_rowStaff[size_t(m_staff[i].hoursRow)].push_back(int(i));
    m_dayBlocks.assign(size_t(dayPatternIndex.size()) * m_staff.size(), -2);
    m_dayPatternSlots.assign(size_t(dayPatternIndex.size()), nullptr);
    for (const SchedulerSlot &slot : m_slots)
        if (slot.sameDayForValidation && slot.checked && !m_dayPatternSlots[size_t(slot.dayPattern)])
            m_dayPatternSlots[size_t(slot.dayPattern)] = &slot;
    m_recordBlocks.assign(size_t(std::max<qsizetype>(checkedDayIndex.size(), 1)) * m_staff.size(), -2);
    readPreferences(qsizetype(shiftIndex.size()));
    // Who holds each slot of the run and how many slots of each day and pattern every staff member holds,
    // read as validation's rules that read the rota take day and pattern from a slot id.
    {
        QHash<QString, int> ruleKeys;
        for (SchedulerSlot &slot : m_slots) {
            if (!slot.checked)
                continue;
            const auto known = ruleKeys.constFind(slot.checked->dayAndPattern);
            slot.ruleKey = known != ruleKeys.constEnd()
                               ? known.value()
                               : ruleKeys.insert(slot.checked->dayAndPattern, int(ruleKeys.size())).value();
        }
        m_hoursRows = size_t(hoursRowById.size());
        m_busy.assign(size_t(ruleKeys.size()) * m_hoursRows, 0);
        m_rotaVerdicts.assign(m_busy.size(), {});
        m_shiftVersion.assign(m_hoursRows, 0);
        m_refusalEpoch.assign(m_hoursRows, 0);
        m_holderRow.assign(size_t(m_slots.size()), -1);
        m_fillOrder.assign(size_t(m_slots.size()), -1);
        m_replacementCache.assign(size_t(m_slots.size()), {});
        m_swapListWords = std::max<size_t>(1, (m_candidates.size() + 63) / 64);
        m_lastSwapFor.assign(m_candidates.size(), -1);
        m_runSlots.assign(m_staff.size(), {});
        m_slotAt.assign(size_t(m_slots.size()), nullptr);
        for (const SchedulerSlot &slot : m_slots)
            m_slotAt[size_t(slot.index)] = &slot;
        for (auto it = all.cbegin(); it != all.cend(); ++it) {
            if (!it.value())
                continue;
            const int row = hoursRowById.value(it.value()->id(), -1);
            if (row < 0)
                continue;
            if (const SchedulerSlot *slot = slotOf(it.key()))
                m_holderRow[size_t(slot->index)] = row;
            const std::optional<RotaRulesEngine::SlotKeyParts> parts = RotaRulesEngine::SlotKeyParts::split(it.key());
            if (!parts)
                continue;
            const int key = ruleKeys.value(parts->dayText + u'_' + parts->shiftPatternId, -1);
            if (key >= 0)
                ++m_busy[size_t(key) * m_hoursRows + size_t(row)];
        }
        m_holdersKnown = true;
        m_doubleBookingOn = m_validation.priorities().isEnabled(u"double_booking"_s);
    }
    for (SchedulerStaff &staff : m_staff) {
        staff.maxMinutes = RotaRulesEngine::wholeMinutes(staff.member->maxHours());
        const std::optional<QDateTime> &born = staff.member->dateOfBirth();
        if (born) {
            const std::optional<int> age = RotaRulesEngine::ageOn(born->date(), firstDay);
            staff.mayBeYoung = !age || *age < 18;
        }
    }
    {
        QSet<QString> adjusted;
        for (const AdjustmentConstraint &c : in.adjustmentConstraints)
            adjusted.insert(c.staffId());
        for (SchedulerStaff &staff : m_staff)
            staff.rotaVerdictKept = !adjusted.contains(staff.member->id());
    }
    std::vector<const SchedulerSlot *> order;
    for (const QString &id : std::as_const(kept))
        order.push_back(slotOf(id));
    std::stable_sort(order.begin(), order.end(), [](const SchedulerSlot *a, const SchedulerSlot *b) {
        if (a->important != b->important)
            return a->important;
        if (a->date != b->date)
            return a->date < b->date;
        return a->key.clientId < b->key.clientId;
    });

    // First pass: the best acceptable candidate for every empty slot.
    const size_t staffCount = m_staff.size();
    SchedulerRefusals refusals; // one slot's at a time
    for (size_t n = 0; n < order.size(); ++n) {
        if (cancelled())
            return std::nullopt;
        report(0.9 * double(n) / double(order.size()));
        const SchedulerSlot &slot = *order[n];
        const auto held = in.assignments.constFind(slot.id);
        if ((held != in.assignments.constEnd() && held.value()) || m_proposals.contains(slot.id))
            continue;
        refusals.clear();
        bool anyScored = false;
        const std::optional<Found> found = bestCandidate(slot, staffCount, &refusals, &anyScored);
        const int best = found ? found->staff : -1;
        const SchedulerPoints bestPoints = found ? found->points : SchedulerPoints{};
        const double bestHours = found ? found->before : 0.0;
        if (best < 0 || !acceptsPoints(bestPoints)) {
            m_warnings << SchedulerWarning{
                slot.client->name(), unfilledReason(refusals.counts(m_fixedTexts), qsizetype(staffCount), anyScored),
                slot.id, ValidationSeverity::warning};
            continue;
        }
        const SchedulerStaff &chosen = m_staff[size_t(best)];
        const CandidateScore score = fullScore(chosen, slot, bestHours + slotHoursFor(slot, chosen));
        Q_ASSERT(score.total() == bestPoints.total && score.floorTotal() == bestPoints.floorTotal);
        m_proposals.insert(slot.id, *chosen.member);
        m_fillOrder[size_t(slot.index)] = m_nextFill++;
        addRunSlot(best, slot.index);
        m_reasons.insert(slot.id, score.summary());
        changeHours(chosen, slot.bucket, slotHoursFor(slot, chosen));
        assign(slot.id, best);
    }

    // Second pass: move one of this run's own assignments to free somebody for an unfilled slot.
    const QList<SchedulerWarning> unfilled = m_warnings;
    for (qsizetype w = 0; w < unfilled.size(); ++w) {
        if (cancelled())
            return std::nullopt;
        report(0.9 + 0.1 * double(w) / double(unfilled.size()));
        const SchedulerWarning &warning = unfilled[w];
        if (warning.slotId.isEmpty())
            continue;
        const SchedulerSlot &u = *slotOf(warning.slotId);
        bool swapped = false;
        // Only those who may take U at all, in staff order: no move of theirs can free them for U past a block
        // that reads neither the rota nor the hours.
        const std::vector<int> *mayTakeU = candidatesFor(u);
        const size_t xCount = mayTakeU ? mayTakeU->size() : staffCount;
        for (size_t n = 0; n < xCount && !swapped; ++n) {
            const size_t xi = mayTakeU ? size_t((*mayTakeU)[n]) : n;
            const int x = int(xi);
            const SchedulerStaff &staffX = m_staff[xi];
            if (refusedWhateverTheRota(u, x))
                continue;
            // In fill order; only a swap changes them, after which the scan of X stops. Tried moves that are
            // taken back leave X's hours as they were.
            std::vector<RunSlot> &given = m_runSlots[xi];
            const double withU = hoursIn(staffX, u.bucket) + slotHoursFor(u, staffX);
            for (size_t g = 0; g < given.size(); ++g) {
                RunSlot &held = given[g];
                // Nobody would take S over (see below), whatever else the checks of X say.
                if (m_uniqueStaffIds && knownWithoutReplacement(held))
                    continue;
                const double projectedX =
                    withU
                    - (held.bucket == u.bucket
                           ? (staffX.liveInRow < 0 ? held.hours : slotHoursFor(*m_slotAt[size_t(held.slot)], staffX))
                           : 0.0);
                if (m_maxHoursOn && RotaRulesEngine::wholeMinutes(projectedX) > staffX.maxMinutes)
                    continue; // refused for their hours whatever S holds
                if (busyElsewhereWithout(staffX, u, held.ruleKey, held.slot))
                    continue; // still on another slot of U's day and pattern without S
                // Taking a tried move back leaves X's shifts exactly as they were, under their earlier version;
                // the answer of the rules that read the rota for X without S on U's day and pattern is kept under
                // that version, as it is for every unfilled slot of that day and pattern. Nothing else of
                // evaluate can refuse X then: their hours, site and fixed blocks were checked above.
                const int versionX = m_shiftVersion[size_t(staffX.hoursRow)];
                const int epochX = m_refusalEpoch[size_t(staffX.hoursRow)];
                const auto takeBack = [&] { restoreVersion(staffX.hoursRow, versionX, epochX); };
                const bool verdictKept =
                    u.sameDayForValidation && u.checked && staffX.rotaVerdictKept && u.ruleKey >= 0 && m_holdersKnown;
                const SchedulerTrial trial{versionX, held.slot, u.ruleKey};
                if (verdictKept)
                    if (const auto known = m_trialVerdicts.constFind(trial);
                        known != m_trialVerdicts.constEnd() && !known.value())
                        continue;
                // Who would take S over reads only the other staff, not where X is: when nobody would, nothing
                // moves whatever X scores for U.
                if (m_uniqueStaffIds && !keptReplacement(held, xi))
                    continue;
                const SchedulerSlot &s = *m_slotAt[size_t(held.slot)];
                // A shift of X's that overlaps U refuses them whatever they give up more than a day from U: the
                // move is not tried.
                if (farFrom(s, u) && refusedByAnOverlap(staffX, u))
                    continue;
                unassign(s.id, x);
                const std::optional<SchedulerPoints> pointsX = evaluate(staffX, x, u, projectedX, nullptr);
                if (verdictKept)
                    m_trialVerdicts.insert(trial, pointsX.has_value());
                if (!pointsX || !acceptsPoints(*pointsX)) {
                    assign(s.id, x);
                    takeBack();
                    continue;
                }
                const CandidateScore scoreX = fullScore(staffX, u, projectedX);
                assign(u.id, x);
                std::optional<SchedulerCandidate> best;
                if (m_uniqueStaffIds) {
                    if (const std::optional<Found> found = keptReplacement(held, xi)) {
                        const SchedulerStaff &staffR = m_staff[size_t(found->staff)];
                        best = SchedulerCandidate{found->staff,
                                                  fullScore(staffR, s, found->before + slotHoursFor(s, staffR))};
                    }
                } else {
                    best = bestReplacement(s, xi, staffCount);
                }
                if (!best) {
                    unassign(u.id, x);
                    assign(s.id, x);
                    takeBack();
                    continue;
                }
                const int r = best->staff;
                const SchedulerStaff &staffR = m_staff[size_t(r)];
                m_proposals.insert(u.id, *staffX.member);
                m_proposals.insert(s.id, *staffR.member);
                if (m_fillOrder[size_t(u.index)] < 0)
                    m_fillOrder[size_t(u.index)] = m_nextFill++;
                assign(s.id, r);
                removeRunSlot(x, s.index);
                addRunSlot(x, u.index);
                addRunSlot(r, s.index);
                changeHours(staffX, s.bucket, -slotHoursFor(s, staffX));
                reopenCandidates();
                changeHours(staffX, u.bucket, slotHoursFor(u, staffX));
                changeHours(staffR, s.bucket, slotHoursFor(s, staffR));
                m_reasons.insert(u.id, scoreX.summary() + u" · Swapped in to fill an otherwise unfillable slot"_s);
                m_reasons.insert(s.id, best->score.summary());
                m_warnings.removeOne(warning);
                forgetSwapState(x, r, s.index);
                swapped = true;
                break;
            }
        }
    }
    report(1.0);
    return ScheduleResult{m_proposals, m_warnings, m_reasons};
}

} // namespace

ScheduleResult generateSchedule(const Inputs &inputs)
{
    return *SchedulerRun(inputs, nullptr).run();
}

std::optional<ScheduleResult> generateSchedule(const Inputs &inputs, const RunControl &control)
{
    return SchedulerRun(inputs, &control).run();
}

namespace {

// The inputs of a regeneration: the slots to solve (duplicates taken once, in list order), each counted as
// empty.
Inputs regenerationInputs(const Inputs &inputs, const QStringList &slotIds)
{
    Inputs narrowed = inputs;
    narrowed.slotIds.clear();
    QSet<QString> seen;
    for (const QString &id : slotIds) {
        if (seen.contains(id))
            continue;
        seen.insert(id);
        narrowed.slotIds << id;
        narrowed.assignments.remove(id);
    }
    return narrowed;
}

} // namespace

ScheduleResult regenerateSlots(const Inputs &inputs, const QStringList &slotIds)
{
    return generateSchedule(regenerationInputs(inputs, slotIds));
}

std::optional<ScheduleResult> regenerateSlots(const Inputs &inputs, const QStringList &slotIds,
                                              const RunControl &control)
{
    return generateSchedule(regenerationInputs(inputs, slotIds), control);
}

bool exceedsMaxHours(const EmployeeModel &staffMember, const RulePriorities &priorities, double hours)
{
    return priorities.isEnabled(u"max_hours"_s)
           && RotaRulesEngine::exceedsMaxWeeklyHours(hours, staffMember.maxHours());
}

bool blockedByBranch(const EmployeeModel &staffMember, const ServiceUserModel &client,
                     const QHash<QString, QString> &clientBranchIds, const RulePriorities &priorities,
                     const QHash<QString, QString> &staffBranchIds)
{
    if (!priorities.isEnabled(u"site_match"_s))
        return false;
    const std::optional<QString> staffBranch = branchOf(staffMember.id(), staffBranchIds);
    const std::optional<QString> clientBranch = branchOf(client.id(), clientBranchIds);
    return staffBranch && clientBranch && *staffBranch != *clientBranch;
}

std::optional<QString> branchOf(const QString &id, const QHash<QString, QString> &branches)
{
    const auto it = branches.constFind(id);
    if (it == branches.constEnd())
        return std::nullopt;
    return it.value();
}

QString plainBlockReason(const QString &message)
{
    // Drops a leading "P", digits, " Block:" and the white space after it.
    qsizetype from = 0;
    if (message.startsWith(u'P')) {
        qsizetype at = 1;
        while (at < message.size() && message[at].isDigit())
            ++at;
        if (at > 1 && QStringView(message).mid(at).startsWith(u" Block:")) {
            at += 7;
            while (at < message.size() && message[at].isSpace())
                ++at;
            from = at;
        }
    }
    QString text = message.mid(from).trimmed();
    if (text.isEmpty())
        return u"blocked by a rota rule"_s;
    const qsizetype stop = text.indexOf(u". "_s);
    if (stop > 0)
        text.truncate(stop);
    text[0] = text[0].toLower();
    return text;
}

QString unfilledReason(const QHash<QString, int> &refusals, qsizetype staffCount, bool anyScored)
{
    if (staffCount == 0)
        return u"Nobody could take this shift: there are no staff to choose from."_s;
    if (anyScored)
        return u"Nobody could take this shift: the only people available scored below the minimum this rota "
               "accepts. Loosen a priority in Priority Settings, or assign somebody by hand."_s;
    if (refusals.isEmpty())
        return u"Nobody could take this shift, and no reason was recorded."_s;
    QList<std::pair<QString, int>> counted;
    for (auto it = refusals.cbegin(); it != refusals.cend(); ++it)
        counted.append({it.key(), it.value()});
    std::sort(counted.begin(), counted.end(), [](const auto &a, const auto &b) {
        return a.second != b.second ? a.second > b.second : a.first < b.first;
    });
    QStringList shown;
    for (qsizetype i = 0; i < counted.size() && i < 3; ++i)
        shown << QString::number(counted[i].second) + u' ' + counted[i].first;
    QString text = shown.join(u"; "_s);
    if (const qsizetype more = counted.size() - 3; more > 0)
        text += u", and "_s + QString::number(more) + u" other reason"_s + (more == 1 ? QString() : u"s"_s);
    return u"Nobody could take this shift: "_s + text + u'.';
}

const ServiceUserModel &unknownClient()
{
    static const ServiceUserModel placeholder = [] {
        ServiceUserModel::Fields f;
        f.id = f.name = u"?"_s;
        f.group = u"General"_s;
        return ServiceUserModel(std::move(f));
    }();
    return placeholder;
}

} // namespace AutoScheduler
