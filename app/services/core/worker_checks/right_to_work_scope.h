// From which day the statutory duty to check a worker's right to work reaches them, and which gap a worker
// in scope has on a day. Pure rules over keys and calendar dates.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>
#include <stdexcept>

/// The duty reached employees on this day.
inline const QDate kIana2006CommencementOn{2008, 2, 29};
/// The duty reaches contractor, agency, bank, casual and self-employed workers from this day.
inline const QDate kRightToWorkScopeExpansionOn{2026, 10, 1};

/// An employment type without a scope rule.
class UnknownEmploymentTypeError : public std::invalid_argument
{
public:
    explicit UnknownEmploymentTypeError(const QString &employmentType);
    QString message() const { return QString::fromUtf8(what()); }
};

/// A contract basis without a scope rule.
class UnknownContractBasisError : public std::invalid_argument
{
public:
    explicit UnknownContractBasisError(const QString &contractBasis);
    QString message() const { return QString::fromUtf8(what()); }
};

/// One of the contract categories that decide who owes the check.
struct RtwContractBasisOption
{
    QString value{};
    QString label{};
    QString description{};
};

/// The contract bases, in the order they are offered.
const QList<RtwContractBasisOption> &rtwContractBasisOptions();
/// None for none; the label of a known basis; any other text as given.
std::optional<QString> rtwContractBasisLabel(const std::optional<QString> &contractBasis);

namespace RightToWorkScope {

inline const QDate &always = kIana2006CommencementOn;

/// Duty start by employment type; none when the type has no rule.
std::optional<QDate> inScopeFrom(const QString &employmentType);
/// Duty start by contract basis; outer none when the basis has no rule, inner none when the duty never starts.
std::optional<std::optional<QDate>> inScopeFromBasis(const QString &contractBasis);

/// The duty start of a type; throws UnknownEmploymentTypeError when it has no rule.
QDate scopeStartFor(const QString &employmentType);
/// The basis decides whenever present (none for bases the duty never reaches; UnknownContractBasisError for a
/// basis without a rule); otherwise scopeStartFor of the type (UnknownEmploymentTypeError with an empty key
/// when there is no type either).
std::optional<QDate> dutyStartFrom(const std::optional<QString> &contractBasis,
                                   const std::optional<QString> &employmentType);
/// In scope on the day when the duty has started and the engagement (when known) began on or after its start:
/// a worker engaged before their category came into scope stays out of scope. Errors of dutyStartFrom pass.
bool workerInScope(const std::optional<QString> &employmentType, const QDate &day,
                   const std::optional<QString> &contractBasis, const std::optional<QDateTime> &engagementStartedOn);
/// The duty start is on or after the expansion day; false when the duty never starts.
bool cameInAtTheExpansion(const std::optional<QString> &employmentType, const std::optional<QString> &contractBasis);

/// A worker's facts as the gap rule reads them; dates are calendar dates.
struct GapFacts
{
    std::optional<QString> contractBasis{};
    std::optional<QString> employmentType{};
    std::optional<QDateTime> engagementStart{};
    std::optional<QDate> followUpDueOn{};
    bool hasCurrentCheck = false;
    std::optional<QDate> permissionEndsOn{};
    bool statutoryExcuseEstablished = false;
};

/// The gap reason key on the day, or none when out of scope or without a gap. Errors of dutyStartFrom pass.
std::optional<QString> gapReason(const QDate &day, const GapFacts &facts);

/// The ASCII letters and digits of a typed share code, upper case ("w12 345 678" gives "W12345678").
QString normaliseShareCode(const std::optional<QString> &code);
/// Nine characters beginning "W" once normalised, typed with nothing but ASCII letters, digits and blanks.
bool shareCodeIsWellFormed(const std::optional<QString> &code);
/// The last day a share code generated on `generatedOn` is valid: 90 calendar days later.
QDate shareCodeExpiresOn(const QDate &generatedOn);

} // namespace RightToWorkScope
