// What the extended liability register says about its records, as plain texts: the choices of its forms
// with their labels and descriptions, the arrangement card's lines, the scope-answer and requirement
// cards, the interval the requirement form reads, the agency-worker rows and the printed subtitle. The
// screen lays these out; the wording lives here.
#pragma once

#include "app/models/worker_checks/extended_liability_records.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class EmployeeModel;

namespace ExtendedLiabilityRegister {

/// One choice of a form: the value sent, its label, and a description where the form shows one.
struct Choice
{
    QString value{};
    QString label{};
    QString description{};
};

const QList<Choice> &counterpartyRoles();
const QList<Choice> &requirementKinds();
const QList<Choice> &idvMethods();
const QList<Choice> &scopeAnswers();
const QList<Choice> &substitutionValues();

/// "05 Mar 2026": two-digit day, English month, whatever the locale.
QString day(const QDate &date);

// --- arrangements -----------------------------------------------------------------------------------

/// "Ended <day>" when ended; otherwise "No start date recorded", or "Started <day>".
QString cardDateLine(const ExtendedLiabilityArrangement &arrangement);
/// "No current record: " and the labels of the missing kinds joined by ", "; none when nothing is missing.
std::optional<QString> missingLine(const ExtendedLiabilityArrangement &arrangement);
QString arrangementsHeading(qsizetype count);
/// "3 arrangements · 2 with requirements NOT yet evidenced"; "1 arrangement"; "0 arrangements".
QString printSubtitle(const QList<ExtendedLiabilityArrangement> &arrangements);

// --- scope answers ----------------------------------------------------------------------------------

/// The semibold line of an answer's card; `unrecognised` is set when the value is neither of the two,
/// which the card shows in the error colour.
struct AnswerTitle
{
    QString text{};
    bool unrecognised = false;
};
AnswerTitle answerTitle(const QString &answer);
/// The label of a substitution value, or the value itself when it is not one of the three.
QString substitutionLabel(const QString &value);
QString answeredLine(const ExtendedLiabilityScopeAnswerRecord &answer);
QList<ExtendedLiabilityScopeAnswerRecord> currentAnswers(const ExtendedLiabilityArrangementDetail &detail);

// --- requirements -----------------------------------------------------------------------------------

/// The current records of one kind, in the server's order.
QList<ExtendedLiabilityRequirementRecord> currentRecordsOf(const ExtendedLiabilityArrangementDetail &detail,
                                                           const QString &kind);
QString inPlaceLine(const ExtendedLiabilityRequirementRecord &record);
/// "Every 48 hours".
QString intervalLine(qint64 hours);
/// The trimmed text as a whole number, only for a method that asks for an interval; none otherwise and
/// for text that is not a whole number ("1.5", "abc", "").
std::optional<qint64> intervalValue(const QString &text, const std::optional<QString> &method);

/// What the requirement form holds; `valid` says whether it may be recorded.
struct RequirementDraft
{
    QString kind{};
    QString description{};
    QString recordedBy{};
    QString reference{};
    std::optional<QString> method{};
    QString intervalText{};
};
bool requirementValid(const RequirementDraft &draft);

/// What the scope-answer form holds.
struct ScopeDraft
{
    std::optional<QString> answer{};
    QString basisNote{};
    QString answeredBy{};
};
bool scopeValid(const ScopeDraft &draft);

// --- agency workers ---------------------------------------------------------------------------------

/// One worker of the Agency workers section.
struct WorkerRow
{
    QString staffId{}; ///< the server's
    QString employeeId{};
    QString name{};
    std::optional<QString> basis{};
};

/// The staff in the given order, each with the server id `serverIdOf` resolved (those without one are
/// left out) and the basis held for that id.
QList<WorkerRow> workerRows(const QList<EmployeeModel> &staff,
                            const std::function<std::optional<QString>(const QString &)> &serverIdOf,
                            const QMap<QString, std::optional<QString>> &bases);
/// The label of a recorded basis, "Not recorded" for none.
QString basisLabel(const std::optional<QString> &basis);
/// "5 recorded as supplied by an employment business."
QString suppliedCountLine(qint64 count);

} // namespace ExtendedLiabilityRegister
