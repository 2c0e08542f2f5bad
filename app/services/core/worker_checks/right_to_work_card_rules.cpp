/*
 * Turns one worker's loaded checks, overrides and scope facts into a status and a one-line
 * verdict. The caller picks the check that counts with currentCheck and hands it to statusFor and
 * statusLine, which do not look for it themselves. statusLine first settles whether a scope rule
 * exists at all, then whether the worker is in scope on the given day, and only then asks the
 * status for gaps and blocks. Nothing is kept between calls, and the day is passed in.
 */
#include "app/services/core/worker_checks/right_to_work_card_rules.h"

#include "app/services/core/worker_checks/right_to_work_scope.h"

#include <QLocale>
#include <QSet>

using namespace Qt::StringLiterals;

namespace RightToWorkCard {

namespace {

// Tests only whether the lookup has an entry. A basis whose entry carries no duty date is still
// known; statusLine explains that case near its end.
bool knownBasis(const std::optional<QString> &basis)
{
    return basis && RightToWorkScope::inScopeFromBasis(*basis).has_value();
}

std::optional<QString> effectiveType(const std::optional<QString> &staffRecordType,
                                     const std::optional<RightToWorkScopeFacts> &facts)
{
    // Only presence is tested, so a type held in the facts wins over the staff record's even when
    // its text is empty.
    if (facts && facts->employmentType)
        return facts->employmentType;
    return staffRecordType;
}

QString quoted(const QString &text)
{
    return u'"' + text + u'"';
}

} // namespace

QString cardDate(const QDate &day)
{
    return QLocale::c().toString(day, u"dd MMM yyyy"_s);
}

// Works in two passes, because a superseding check may stand before or after the one it replaces.
// If B supersedes A and B is withdrawn, A is in the set and B fails the withdrawn test, so the
// result is none. Dates are not compared: list order decides between several candidates.
std::optional<RightToWorkCheckModel> currentCheck(const QList<RightToWorkCheckModel> &checks)
{
    QSet<QString> superseded;
    for (const RightToWorkCheckModel &check : checks)
        if (check.supersedesId && !check.supersedesId->isEmpty())
            superseded.insert(*check.supersedesId);
    for (const RightToWorkCheckModel &check : checks)
        if (!check.isWithdrawn() && !superseded.contains(check.id))
            return check;
    return std::nullopt;
}

QList<RightToWorkCheckModel> earlierChecks(const QList<RightToWorkCheckModel> &checks)
{
    // With no current check the whole list is returned, withdrawn and superseded checks included.
    const std::optional<RightToWorkCheckModel> current = currentCheck(checks);
    QList<RightToWorkCheckModel> rest;
    for (const RightToWorkCheckModel &check : checks)
        if (!current || check.id != current->id)
            rest << check;
    return rest;
}

RightToWorkStatus statusFor(const QString &employeeId, const std::optional<QString> &staffRecordType,
                            const std::optional<RightToWorkScopeFacts> &facts,
                            const std::optional<RightToWorkCheckModel> &current,
                            const QList<RightToWorkOverrideRecord> &overrides)
{
    RightToWorkStatus status;
    status.employeeId = employeeId;
    status.employmentType = effectiveType(staffRecordType, facts);
    // Without facts the start and basis keep their defaults, just as the excuse and the dates
    // below do without a current check.
    if (facts) {
        status.engagementStart = facts->startDate;
        status.contractBasis = facts->rtwContractBasis;
    }
    status.hasCurrentCheck = current.has_value();
    if (current) {
        status.statutoryExcuseEstablished = current->statutoryExcuseEstablished;
        status.permissionEndsOn = current->permissionExpiresOn;
        status.followUpDueOn = current->followUpDueOn;
    }
    // Only a live override reaches the status; otherwise override_ stays as constructed, and gaps
    // are judged without one.
    if (const auto live = liveRightToWorkOverride(overrides))
        status.override_ = live->toEngineOverride();
    return status;
}

StatusLine statusLine(const std::optional<QString> &staffRecordType, const std::optional<RightToWorkScopeFacts> &facts,
                      const std::optional<RightToWorkCheckModel> &current,
                      const QList<RightToWorkOverrideRecord> &overrides, const QDate &today)
{
    const std::optional<QString> type = effectiveType(staffRecordType, facts);
    const std::optional<QString> recordedBasis = facts ? facts->rtwContractBasis : std::nullopt;
    // From here on `basis` holds only a basis with a rule, while `recordedBasis` keeps the raw
    // text for the messages. A recorded but empty basis does not stop at the next test, so the
    // employment type may still decide.
    const std::optional<QString> basis = knownBasis(recordedBasis) ? recordedBasis : std::nullopt;
    const std::optional<QDateTime> start = facts ? facts->startDate : std::nullopt;

    // A basis this app has no rule for decides nothing, and the type must not decide in its place.
    if (recordedBasis && !recordedBasis->isEmpty() && !basis)
        return {Tone::muted, u"help_outline"_s,
                u"This app has no scope rule for the contract basis "_s + quoted(*recordedBasis) + u"."_s};
    if (!basis && (!type || type->isEmpty()))
        return {Tone::muted, u"help_outline"_s,
                u"No employment type recorded, so this app cannot say whether a check is required. Set one on the "
                u"staff record."_s};
    // Reading *type relies on the test above, which has already returned when there is neither a
    // known basis nor a type.
    if (!basis && !RightToWorkScope::inScopeFrom(*type))
        return {Tone::muted, u"help_outline"_s,
                u"This app has no scope rule for the employment type "_s + quoted(employmentTypeLabel(type)) + u"."_s};

    if (RightToWorkScope::workerInScope(type, today, basis, start)) {
        const RightToWorkStatus status = statusFor(QString(), staffRecordType, facts, current, overrides);
        const std::optional<QString> gap = status.gapReasonOn(today);
        // A gap that does not block is read as covered by an override. This has to come before the
        // plain gap test, which would otherwise show the error line for it too.
        if (gap && !status.blockReasonOn(today))
            return {Tone::warning, u"shield"_s,
                    rightToWorkGapReasonLabel(*gap) + u" An override is on record, so shifts are not blocked."_s};
        if (gap)
            return {Tone::error, u"error_outline"_s, rightToWorkGapReasonLabel(*gap)};
        if (!current) // only a recorded check makes the line green
            return {Tone::error, u"error_outline"_s, rightToWorkGapReasonLabel(u"never_checked"_s)};
        if (!current->followUpDueOn)
            return {Tone::success, u"check_circle"_s, u"A valid check is on record, with no follow-up date."_s};
        return {Tone::success, u"check_circle"_s,
                u"A valid check is on record. The follow-up check falls due on "_s + cardDate(*current->followUpDueOn)
                    + u"."_s};
    }

    // Reached only when the worker is not in scope today. No date here means the category carries
    // no duty at all; a date means the duty depends on when the engagement began or has still to
    // start.
    const std::optional<QDate> dutyStart = RightToWorkScope::dutyStartFrom(basis, type);
    if (!dutyStart)
        return {Tone::muted, u"info_outline"_s,
                u"Recorded as "_s + quoted(rtwContractBasisLabel(recordedBasis).value_or(QString()))
                    + u", so this organisation owes no right to work check for them under the Scheme. Any exposure for "
                      u"an agency worker is recorded on the Extended Liability screen instead."_s};
    // The comparison is strict: someone engaged on the very day the duty starts does not get this
    // line.
    if (start && start->date() < *dutyStart)
        return {Tone::muted, u"schedule"_s,
                u"Engaged on "_s + cardDate(start->date()) + u", before this category came into scope on "_s
                    + cardDate(*dutyStart) + u", so no civil penalty can be imposed for this engagement."_s};
    return {Tone::muted, u"schedule"_s,
            employmentTypeLabel(type) + u" workers come into scope on "_s + cardDate(*dutyStart) + u"."_s};
}

} // namespace RightToWorkCard
