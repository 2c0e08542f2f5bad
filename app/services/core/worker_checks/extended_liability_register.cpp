/*
 * Supplies the choices, wording and form checks for a register of contract arrangements and the
 * requirements recorded against them. The choice tables are built once and handed out by
 * reference, and stored values are turned back into labels through them or through the model's
 * label functions. Other functions build lines from one record, or filter a detail down to the
 * records not withdrawn. requirementValid and scopeValid decide whether a draft is complete, and
 * intervalValue is shared so that a typed interval is read in one way. workerRows joins local
 * staff to their server ids and recorded contract bases.
 */
#include "app/services/core/worker_checks/extended_liability_register.h"

#include "app/models/employee_model.h"
#include "app/services/core/worker_checks/right_to_work_scope.h"

#include <QLocale>

using namespace Qt::StringLiterals;

namespace ExtendedLiabilityRegister {

namespace {

// These two values are used both in the scopeAnswers table and in answerTitle, so an answer that
// is offered is also recognised when read back.
const QString kInChain = u"in_chain_of_contracts"_s;
const QString kEndUser = u"end_user_only"_s;

QString liabilityChoiceLabel(const QList<Choice> &choices, const QString &value)
{
    for (const Choice &c : choices)
        if (c.value == value)
            return c.label;
    // A value missing from the table is shown as it stands, so it stays visible instead of
    // becoming blank.
    return value;
}

} // namespace

const QList<Choice> &counterpartyRoles()
{
    // The labels come from the same function that other code can use for a stored role, so only
    // the explanations are written here. The table is a local static, so the returned reference
    // stays valid between calls.
    static const QList<Choice> table{
        {u"labour_supplier"_s, extendedLiabilityCounterpartyRoleLabel(u"labour_supplier"_s),
         u"An agency or employment business that supplies workers to you."_s},
        {u"client_in_chain"_s, extendedLiabilityCounterpartyRoleLabel(u"client_in_chain"_s),
         u"Somebody you deliver work or services to onwards, as one link in a chain of contracts."_s}};
    return table;
}

const QList<Choice> &requirementKinds()
{
    static const QList<Choice> table{
        {u"written_statement"_s, extendedLiabilityRequirementKindLabel(u"written_statement"_s),
         u"Audit rights, no onward subcontracting without consent, enforcement rights, and duties to co-operate."_s},
        {u"substitution_controls"_s, extendedLiabilityRequirementKindLabel(u"substitution_controls"_s),
         u"A check on every substitute, never delegated to the worker, and no substitute works before "
         u"verification."_s},
        {u"identity_verification"_s, extendedLiabilityRequirementKindLabel(u"identity_verification"_s),
         u"ID passes, facial verification, biometric or attendance systems, or re-verification of identity at "
         u"set intervals."_s}};
    return table;
}

const QList<Choice> &idvMethods()
{
    // The lambda runs once, on the first call. The methods get an empty explanation, so only their
    // labels carry text.
    static const QList<Choice> table = [] {
        QList<Choice> out;
        for (const QString &v : {u"id_pass"_s, u"facial_verification"_s, u"biometric_attendance"_s,
                                 u"periodic_reverification"_s, u"other"_s})
            out << Choice{v, extendedLiabilityIdvMethodLabel(v), QString()};
        return out;
    }();
    return table;
}

const QList<Choice> &scopeAnswers()
{
    static const QList<Choice> table{
        {kInChain, u"We are part of a chain of contracts"_s,
         u"You are under a contract to provide these work or services onwards to a third party."_s},
        {kEndUser, u"We act solely as an end-user or client"_s,
         u"You are the end of the chain — you receive the work or services and do not provide them onwards."_s}};
    return table;
}

const QList<Choice> &substitutionValues()
{
    // "unanswered" is a value of its own, which keeps an open question apart from a contract that
    // does not permit substitution.
    static const QList<Choice> table{{u"unanswered"_s, u"Not answered"_s, QString()},
                                     {u"permitted"_s, u"The contract permits substitution"_s, QString()},
                                     {u"not_permitted"_s, u"The contract does not permit substitution"_s, QString()}};
    return table;
}

QString day(const QDate &date)
{
    // The day always has two digits, as in "04 Mar 2024", and the C locale keeps the month names
    // English.
    return QLocale::c().toString(date, u"dd MMM yyyy"_s);
}

QString cardDateLine(const ExtendedLiabilityArrangement &arrangement)
{
    // The end date is tested first, so an ended arrangement shows only that date, even when its
    // start is recorded too.
    if (arrangement.endedOn)
        return u"Ended "_s + day(*arrangement.endedOn);
    if (!arrangement.startedOn)
        return u"No start date recorded"_s;
    return u"Started "_s + day(*arrangement.startedOn);
}

std::optional<QString> missingLine(const ExtendedLiabilityArrangement &arrangement)
{
    // No value means that nothing is missing, so the caller can leave the line out altogether.
    if (arrangement.missingRequirements.isEmpty())
        return std::nullopt;
    QStringList labels;
    for (const QString &kind : arrangement.missingRequirements)
        labels << extendedLiabilityRequirementKindLabel(kind);
    return u"No current record: "_s + labels.join(u", "_s);
}

QString arrangementsHeading(qsizetype count)
{
    return u"Arrangements ("_s + QString::number(count) + u')';
}

QString printSubtitle(const QList<ExtendedLiabilityArrangement> &arrangements)
{
    const qsizetype n = arrangements.size();
    // Counts arrangements and not missing requirements. Three arrangements, one of which lacks two
    // kinds, give "3 arrangements · 1 with requirements NOT yet evidenced".
    qsizetype k = 0;
    for (const ExtendedLiabilityArrangement &a : arrangements)
        if (!a.missingRequirements.isEmpty())
            ++k;
    QString out = QString::number(n) + u" arrangement"_s + (n == 1 ? QString() : u"s"_s);
    if (k > 0)
        out += u" · "_s + QString::number(k) + u" with requirements NOT yet evidenced"_s;
    return out;
}

AnswerTitle answerTitle(const QString &answer)
{
    // The second member of the result is false for the two known answers and true only when the
    // answer could not be recognised.
    if (answer == kInChain)
        return {u"Recorded as part of a chain of contracts"_s, false};
    if (answer == kEndUser)
        return {u"Recorded as an end-user or client only"_s, false};
    // Reading an unknown or missing answer as "end-user only" would take the arrangement out of scope on a
    // value nobody gave: say so instead.
    return {u"Answer not recognised: "_s + (answer.isEmpty() ? u"(none)"_s : answer), true};
}

QString substitutionLabel(const QString &value)
{
    return liabilityChoiceLabel(substitutionValues(), value);
}

QString answeredLine(const ExtendedLiabilityScopeAnswerRecord &answer)
{
    return u"Answered by "_s + answer.answeredByName + u" · "_s + day(answer.answeredOn);
}

QList<ExtendedLiabilityScopeAnswerRecord> currentAnswers(const ExtendedLiabilityArrangementDetail &detail)
{
    QList<ExtendedLiabilityScopeAnswerRecord> out;
    // Withdrawn answers are left out, and several may remain; they keep the order they have in the
    // detail.
    for (const ExtendedLiabilityScopeAnswerRecord &a : detail.scopeAnswers)
        if (!a.withdrawnAt)
            out << a;
    return out;
}

QList<ExtendedLiabilityRequirementRecord> currentRecordsOf(const ExtendedLiabilityArrangementDetail &detail,
                                                           const QString &kind)
{
    QList<ExtendedLiabilityRequirementRecord> out;
    // A record must be both not withdrawn and of exactly this kind. An empty result means that no
    // current record covers the requirement.
    for (const ExtendedLiabilityRequirementRecord &r : detail.requirements)
        if (!r.withdrawnAt && r.requirement == kind)
            out << r;
    return out;
}

QString inPlaceLine(const ExtendedLiabilityRequirementRecord &record)
{
    return u"In place since "_s + day(record.inPlaceSince) + u" · recorded by "_s + record.recordedByName;
}

QString intervalLine(qint64 hours)
{
    return u"Every "_s + QString::number(hours) + u" hours"_s;
}

std::optional<qint64> intervalValue(const QString &text, const std::optional<QString> &method)
{
    // The method decides whether an interval applies at all, so text left in the box after a
    // switch to another method is ignored, whatever it says.
    if (!method || !extendedLiabilityRequiresInterval(*method))
        return std::nullopt;
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    // Only text that is not a whole number is turned away here. Zero and negative numbers pass
    // through, and requirementValid is what refuses them.
    if (!ok)
        return std::nullopt;
    return value;
}

bool requirementValid(const RequirementDraft &draft)
{
    // A description and the name of the recorder are needed for every kind, so they are checked
    // before the kind is looked at.
    if (draft.description.trimmed().isEmpty() || draft.recordedBy.trimmed().isEmpty())
        return false;
    // The remaining checks concern identity verification alone; other kinds are complete at this
    // point, whatever the method and interval fields hold.
    if (draft.kind != u"identity_verification"_s)
        return true;
    // This must precede the next test, which dereferences the method.
    if (!draft.method)
        return false;
    if (!extendedLiabilityRequiresInterval(*draft.method))
        return true;
    const std::optional<qint64> hours = intervalValue(draft.intervalText, draft.method);
    // The optional is tested before it is read. "12" passes, while an empty box, "abc" and "0" all
    // fail.
    return hours && *hours >= 1;
}

bool scopeValid(const ScopeDraft &draft)
{
    // The answer only has to be present; its value is not compared with the scopeAnswers table.
    // Text made up of blanks counts as missing.
    return draft.answer && !draft.basisNote.trimmed().isEmpty() && !draft.answeredBy.trimmed().isEmpty();
}

QList<WorkerRow> workerRows(const QList<EmployeeModel> &staff,
                            const std::function<std::optional<QString>(const QString &)> &serverIdOf,
                            const QMap<QString, std::optional<QString>> &bases)
{
    QList<WorkerRow> rows;
    rows.reserve(staff.size());
    for (const EmployeeModel &e : staff) {
        const std::optional<QString> serverId = serverIdOf(e.id());
        // Staff without a server id are left out, so the result may be shorter than the staff
        // list. The others keep their order.
        if (!serverId || serverId->isEmpty())
            continue;
        // The bases are looked up by server id, not by the local id that is also stored in the
        // row. A worker absent from the map gets no basis, just like one whose entry is empty.
        rows << WorkerRow{*serverId, e.id(), e.name(), bases.value(*serverId, std::nullopt)};
    }
    return rows;
}

QString basisLabel(const std::optional<QString> &basis)
{
    // Wherever the label function gives nothing, the text says so openly instead of leaving a gap.
    return rtwContractBasisLabel(basis).value_or(u"Not recorded"_s);
}

QString suppliedCountLine(qint64 count)
{
    return QString::number(count) + u" recorded as supplied by an employment business."_s;
}

} // namespace ExtendedLiabilityRegister
