/*
 * Supplies a fixed list of notices about changes in employment law and works out where each stands
 * on a given day. The wording and dates are constant, while the status is not stored but derived
 * from the date passed in, so a notice moves from coming to in force without any edit. Ordering
 * works on a copy of the list and uses the same status test, putting what is still to come ahead
 * of what already applies.
 */
#include "app/services/core/compliance/regulatory_change_feed.h"

#include "app/services/core/leave/leave_year.h"
#include "app/services/core/worker_checks/right_to_work_scope.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

/// The date the Fair Work Agency began inspecting.
const QDate kRegulatoryFeedFairWorkAgencyOn{2026, 4, 7};

// Values are given by position, so their order must follow RegulatoryNotice. Two effective dates
// are named constants shared with the code that includes them, but the displayed date text is
// written out separately: changing a date means changing both. The last notice has no date and is
// marked as not yet fixed.
QList<RegulatoryNotice> regulatoryFeedNotices()
{
    return {
        {u"Annual leave records became a statutory duty"_s,
         u"Every employer must now keep, for each worker and each leave year, a record of the leave they were "
         u"entitled to, what they took, and how their holiday pay was worked out. Failing to keep it is a "
         u"criminal offence under the amended regulation 29."_s,
         u"Working Time Regulations 1998, reg. 16B (as amended); reg. 29 as amended"_s,
         u"Produce a record for each worker for each completed leave year, and keep it for six years. The Leave "
         u"Records screen produces one from the leave and pay this app already holds, and names any period it "
         u"could not evidence rather than filling the gap."_s,
         u"In force since 6 April 2026"_s, kReg16BInForceOn, false, u"Leave Records"_s},
        {u"The Fair Work Agency began inspecting"_s,
         u"The Fair Work Agency can inspect a workplace and require an employer to produce evidence of "
         u"compliance, including the annual leave records regulation 16B requires."_s,
         u"Employment Rights Act 2025"_s,
         u"Be able to produce the records on request. The Compliance Centre exports a Fair Work Agency pack as "
         u"CSV files covering the leave records, shift offers, cancellations and notice evidence this app "
         u"holds."_s,
         u"Inspecting since 7 April 2026"_s, kRegulatoryFeedFairWorkAgencyOn, false, u"Compliance Centre"_s},
        {u"The right-to-work duty reaches more workers"_s,
         u"From this date the duty to check a right to work extends beyond employees to contractors, agency, "
         u"bank, casual and self-employed workers. An employer that did not check those categories before the "
         u"date did nothing wrong; from the date onwards, the check is what establishes a statutory excuse."_s,
         u"Immigration, Asylum and Nationality Act 2006, s.15"_s,
         u"Identify which of your workers the widened duty reaches, and record a check for each. The Right to "
         u"Work screen filters by employment type for exactly this, and separates \"never checked\" from "
         u"\"newly in scope\"."_s,
         u"Applies from 1 October 2026"_s, kRightToWorkScopeExpansionOn, false, u"Right to Work"_s},
        {u"Guaranteed hours: coming in 2027, threshold not yet set"_s,
         u"The Employment Rights Act 2025 guaranteed-hours provisions are expected during 2027. The "
         u"commencement date has not been fixed, and the weekly hours level that decides who qualifies has not "
         u"been set in regulations."_s,
         u"Employment Rights Act 2025"_s,
         u"Nothing is due yet. The reference period and low-hours level under Admin Settings follow a stated "
         u"government position rather than laid regulations, so review them once the regulations are made. The "
         u"guaranteed-hours calculator in the Compliance Centre runs against whatever those settings say."_s,
         u"Expected during 2027 — date not yet fixed"_s, std::nullopt, true, u"Admin Settings"_s},
    };
}

} // namespace

RegulatoryNoticeStatus RegulatoryNotice::statusOn(const QDateTime &asOf) const
{
    // Either sign of an open date is enough. This test also has to come first, because the
    // comparison below reads the date and needs it to be there.
    if (dateNotYetFixed || !effectiveDate)
        return RegulatoryNoticeStatus::awaitingDetail;
    // The effective date itself counts as in force: the notice dated 7 April 2026 is commencing on
    // 6 April and in force on 7 April.
    return asOf.date() < *effectiveDate ? RegulatoryNoticeStatus::commencing : RegulatoryNoticeStatus::inForce;
}

const QList<RegulatoryNotice> &RegulatoryChangeFeed::notices()
{
    static const QList<RegulatoryNotice> all = regulatoryFeedNotices();
    return all;
}

// A notice awaiting detail counts as still to come, just as one with a future date does.
bool RegulatoryChangeFeed::stillToCome(const RegulatoryNotice &notice, const QDateTime &asOf)
{
    return notice.statusOn(asOf) != RegulatoryNoticeStatus::inForce;
}

// Sorts by three rules in turn: not yet in force before in force, dated before undated, then by
// date. On 1 June 2026, taking the dates as the notices word them, the order is right to work (1
// October), guaranteed hours (no date), Fair Work Agency (7 April), annual leave records (6
// April).
QList<RegulatoryNotice> RegulatoryChangeFeed::orderedFor(const QDateTime &asOf)
{
    QList<RegulatoryNotice> out = notices();
    std::stable_sort(out.begin(), out.end(), [&](const RegulatoryNotice &a, const RegulatoryNotice &b) {
        const bool aInForce = a.statusOn(asOf) == RegulatoryNoticeStatus::inForce;
        const bool bInForce = b.statusOn(asOf) == RegulatoryNoticeStatus::inForce;
        if (aInForce != bInForce)
            return !aInForce;
        if (a.effectiveDate.has_value() != b.effectiveDate.has_value())
            return a.effectiveDate.has_value();
        // Both are undated here and rank as equal. The comparison must then be false both ways, as
        // the sort requires, and stability keeps them in table order.
        if (!a.effectiveDate)
            return false;
        // The direction depends on the group: among notices in force the most recent comes first,
        // among those to come the soonest does. Both notices are in the same group by this point,
        // so testing one of them is enough.
        return aInForce ? *a.effectiveDate > *b.effectiveDate : *a.effectiveDate < *b.effectiveDate;
    });
    return out;
}
