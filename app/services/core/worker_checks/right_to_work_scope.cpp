/*
 * Decides whether the duty to check a worker's right to work has reached them on a given day, and
 * which gap they then have. A contract basis or an employment type is looked up in a fixed table
 * of duty start dates. dutyStartFrom picks the table, workerInScope sets the date found against
 * the day and the engagement, and gapReason adds the facts of the check. A key that its table
 * lacks raises an exception that passes up through all of these, so a new key needs a table entry
 * first. The share code helpers stand apart from the scope rules.
 */
#include "app/services/core/worker_checks/right_to_work_scope.h"

using namespace Qt::StringLiterals;

namespace {

std::string scopeErrorText(const QString &key, const QString &advice)
{
    // The sum is made a QString before toStdString, because with Qt's string builder enabled
    // operator+ yields an expression type without that method.
    return QString(u'"' + key + u'"' + advice).toStdString();
}

// An empty dutyStart marks a known basis that the duty never reaches, which is a different answer
// from a basis with no entry at all.
struct ScopeBasisEntry
{
    QString basis;
    std::optional<QDate> dutyStart;
};

} // namespace

UnknownEmploymentTypeError::UnknownEmploymentTypeError(const QString &employmentType)
    : std::invalid_argument(scopeErrorText(employmentType,
                                           u" has no right-to-work scope rule. Add it to RightToWorkScope.inScopeFrom "
                                           u"with the date it came into scope, rather than defaulting it."_s))
{
}

// The text holds a dash outside ASCII, so it relies on toStdString writing UTF-8 and message()
// reading UTF-8 back.
UnknownContractBasisError::UnknownContractBasisError(const QString &contractBasis)
    : std::invalid_argument(scopeErrorText(
        contractBasis, u" is not one of the Code's contract bases. Add it to RightToWorkScope.inScopeFromBasis with "
                       u"the date it comes into scope — or null if the Scheme does not reach it — rather than "
                       u"defaulting it."_s))
{
}

// Each value here must also be a key in the table of inScopeFromBasis. An option offered without
// an entry there would make dutyStartFrom throw as soon as a worker carried it.
const QList<RtwContractBasisOption> &rtwContractBasisOptions()
{
    static const QList<RtwContractBasisOption> options{
        {u"contract_of_employment"_s, u"Contract of employment"_s, u"An employee. You owe the right-to-work check."_s},
        {u"workers_contract"_s, u"Worker's contract"_s,
         u"A worker rather than an employee — bank or casual. You owe the check from 1 October 2026."_s},
        {u"individual_sub_contractor"_s, u"Individual sub-contractor"_s,
         u"Contracted individually to do the work themselves. You owe the check from 1 October 2026."_s},
        {u"online_matching_service"_s, u"Engaged through an online matching service"_s,
         u"Matched to you through a platform. You owe the check from 1 October 2026."_s},
        {u"own_account"_s, u"Working on their own account"_s,
         u"Genuinely in business on their own account. Outside the Right to Work Scheme entirely."_s},
        {u"supplied_by_employment_business"_s, u"Supplied by an employment business"_s,
         u"An agency worker. The employment business is their employer for the Scheme and owes the check — but "
         u"your own exposure for them runs through extended liability, not through a check."_s},
    };
    return options;
}

std::optional<QString> rtwContractBasisLabel(const std::optional<QString> &contractBasis)
{
    if (!contractBasis)
        return std::nullopt;
    for (const RtwContractBasisOption &o : rtwContractBasisOptions())
        if (o.value == *contractBasis)
            return o.label;
    return contractBasis;
}

namespace RightToWorkScope {

std::optional<QDate> inScopeFrom(const QString &employmentType)
{
    static const QList<std::pair<QString, QDate>> table{
        {u"permanent"_s, always},
        {u"fixed_term"_s, kIana2006CommencementOn},
        {u"zero_hours"_s, kIana2006CommencementOn},
        {u"low_hours"_s, kIana2006CommencementOn},
        {u"agency"_s, kRightToWorkScopeExpansionOn},
        {u"bank"_s, kRightToWorkScopeExpansionOn},
        {u"casual"_s, kRightToWorkScopeExpansionOn},
        {u"contractor"_s, kRightToWorkScopeExpansionOn},
        {u"self_employed"_s, kRightToWorkScopeExpansionOn},
    };
    for (const auto &[type, start] : table)
        if (type == employmentType)
            return start;
    return std::nullopt;
}

std::optional<std::optional<QDate>> inScopeFromBasis(const QString &contractBasis)
{
    static const QList<ScopeBasisEntry> table{
        {u"contract_of_employment"_s, kIana2006CommencementOn},
        {u"workers_contract"_s, kRightToWorkScopeExpansionOn},
        {u"individual_sub_contractor"_s, kRightToWorkScopeExpansionOn},
        {u"online_matching_service"_s, kRightToWorkScopeExpansionOn},
        {u"own_account"_s, std::nullopt},
        {u"supplied_by_employment_business"_s, std::nullopt},
    };
    // Returning dutyStart wraps it in the outer optional, so "own_account" gives a filled outer
    // value with nothing inside. Only falling out of the loop gives an empty outer value, which
    // dutyStartFrom turns into an exception.
    for (const ScopeBasisEntry &e : table)
        if (e.basis == contractBasis)
            return e.dutyStart;
    return std::nullopt;
}

QDate scopeStartFor(const QString &employmentType)
{
    const std::optional<QDate> start = inScopeFrom(employmentType);
    if (!start)
        throw UnknownEmploymentTypeError(employmentType);
    return *start;
}

std::optional<QDate> dutyStartFrom(const std::optional<QString> &contractBasis,
                                   const std::optional<QString> &employmentType)
{
    // The type is not even looked up when a basis is present: "contractor" with
    // "contract_of_employment" starts on 29 February 2008, not 1 October 2026.
    if (contractBasis) {
        const std::optional<std::optional<QDate>> entry = inScopeFromBasis(*contractBasis);
        if (!entry)
            throw UnknownContractBasisError(*contractBasis);
        return *entry;
    }
    return scopeStartFor(employmentType.value_or(QString()));
}

bool workerInScope(const std::optional<QString> &employmentType, const QDate &day,
                   const std::optional<QString> &contractBasis, const std::optional<QDateTime> &engagementStartedOn)
{
    const std::optional<QDate> start = dutyStartFrom(contractBasis, employmentType);
    // The start day itself is in scope, since only earlier days are turned away.
    if (!start || day < *start)
        return false;
    // An unknown engagement date counts as in scope, so missing data cannot hide a gap. With a
    // known date, a casual worker engaged on 30 September 2026 stays out on every later day, while
    // one engaged on 1 October 2026 is in.
    if (!engagementStartedOn)
        return true;
    return engagementStartedOn->date() >= *start;
}

bool cameInAtTheExpansion(const std::optional<QString> &employmentType, const std::optional<QString> &contractBasis)
{
    const std::optional<QDate> start = dutyStartFrom(contractBasis, employmentType);
    return start && *start >= kRightToWorkScopeExpansionOn;
}

// The tests run in a fixed order and the first match wins, so a worker has one reason at most. A
// check without an excuse whose permission has also run out reports "no_statutory_excuse".
std::optional<QString> gapReason(const QDate &day, const GapFacts &f)
{
    if (!workerInScope(f.employmentType, day, f.contractBasis, f.engagementStart))
        return std::nullopt;
    if (!f.hasCurrentCheck)
        return cameInAtTheExpansion(f.employmentType, f.contractBasis) ? u"newly_in_scope"_s : u"never_checked"_s;
    if (!f.statutoryExcuseEstablished)
        return u"no_statutory_excuse"_s;
    // A date equal to the day already counts: permission ending on 3 March is a gap on 3 March.
    // The follow-up test below treats its date the same way.
    if (f.permissionEndsOn && *f.permissionEndsOn <= day)
        return u"expired_permission"_s;
    if (f.followUpDueOn && *f.followUpDueOn <= day)
        return u"follow_up_overdue"_s;
    return std::nullopt;
}

QString normaliseShareCode(const std::optional<QString> &code)
{
    if (!code)
        return QString();
    QString out;
    for (const QChar c : *code)
        if ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9'))
            out += c;
    return out.toUpper();
}

bool shareCodeIsWellFormed(const std::optional<QString> &code)
{
    if (!code || code->isEmpty())
        return false;
    const QString normalised = normaliseShareCode(code);
    if (normalised.size() != 9 || !normalised.startsWith(u'W'))
        return false;
    // Normalising drops stray characters, so the raw text is tested as well. "W12-345-678"
    // normalises to nine characters but is refused here for its hyphens, while "w12 345 678"
    // passes.
    for (const QChar c : *code)
        if (!((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c.isSpace()))
            return false;
    return true;
}

QDate shareCodeExpiresOn(const QDate &generatedOn)
{
    // The day of generation is not counted: a code generated on 1 January 2026 gives 1 April 2026.
    return generatedOn.addDays(90);
}

} // namespace RightToWorkScope
