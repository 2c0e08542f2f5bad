/*
 * Builds one register row per employee and derives from those rows the verdict, the tile counts,
 * the filter and the sort order. buildRows comes first: it works out scope, gap and follow-up date
 * once, and the other row functions read those fields without recalculating them. They should
 * therefore be given the same day the rows were built for. The printed tables take another path,
 * straight from the checks and from the server's gaps summary, and share one column layout.
 */
#include "app/services/core/worker_checks/right_to_work_register.h"

#include "app/services/core/worker_checks/right_to_work_scope.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace RightToWorkRegister {

QList<RightToWorkRegisterRow> buildRows(const QList<EmployeeModel> &employees,
                                        const QList<RightToWorkCheckModel> &checks,
                                        const QList<RightToWorkOverrideRecord> &overrides,
                                        const QHash<QString, RightToWorkScopeFacts> &facts, const QDate &today)
{
    // The statuses are matched to employees by position below, so this list must hold one status
    // per employee in the same order.
    QList<RightToWorkStatus> statuses = rightToWorkStatusesFor(checks, employees, overrides, facts);
    // Maps each staff id to its first check in list order that is not withdrawn, and serves only
    // the follow-up date. The pointers refer to elements of `checks`, so the map must not outlive
    // that list.
    QHash<QString, const RightToWorkCheckModel *> current;
    current.reserve(checks.size());
    for (const RightToWorkCheckModel &c : checks)
        if (!c.isWithdrawn() && !current.contains(c.staffId))
            current.insert(c.staffId, &c);

    QList<RightToWorkRegisterRow> rows;
    rows.reserve(employees.size());
    for (qsizetype i = 0; i < employees.size(); ++i) {
        // The status is moved out of `statuses`, so read it through the row from here on. The
        // references taken below point into `row` and end their use before the row itself is moved
        // into the list.
        RightToWorkRegisterRow row{.employee = employees.at(i), .status = std::move(statuses[i])};
        const RightToWorkStatus &s = row.status;
        row.contractBasis = s.contractBasis;
        row.engagementStart = s.engagementStart;
        const std::optional<QString> &basis = s.contractBasis;
        const std::optional<QString> &type = s.employmentType;
        // An unknown basis is never replaced by the employment type.
        if (basis) {
            // There are two levels here: whether the basis has an entry, and whether that entry
            // holds a duty date. A known basis without a date leaves hasScopeRule true and
            // dutyStart empty, which verdict() reads as no check owed.
            const auto entry = RightToWorkScope::inScopeFromBasis(*basis);
            row.hasScopeRule = entry.has_value();
            if (entry)
                row.dutyStart = *entry;
        } else if (type && !type->isEmpty()) {
            // For an employment type there is only one level: no date means no rule.
            row.dutyStart = RightToWorkScope::inScopeFrom(*type);
            row.hasScopeRule = row.dutyStart.has_value();
        }
        // Testing hasScopeRule first keeps a worker with an unknown basis out of scope, whatever
        // the employment type would say.
        row.inScopeToday = row.hasScopeRule && RightToWorkScope::workerInScope(type, today, basis, row.engagementStart);
        row.gapToday = s.gapReasonOn(today);
        if (const auto it = current.constFind(row.employee.id()); it != current.cend())
            row.followUpDue = it.value()->followUpDueOn;
        rows << std::move(row);
    }
    return rows;
}

// True when the status reports no gap although no check is on record. verdict() needs this to
// avoid showing such a row as having a valid check.
bool undecided(const RightToWorkRegisterRow &row)
{
    return row.inScopeToday && !row.gapToday && !row.status.hasCurrentCheck;
}

bool expiringSoon(const RightToWorkRegisterRow &row, const QDate &today)
{
    // The sixtieth day is included: on 01 Mar 2026 a follow-up due 30 Apr 2026 counts and one due
    // 01 May does not. There is no lower limit, so an earlier date counts too as long as the row
    // has no gap.
    return row.inScopeToday && !row.gapToday && row.status.hasCurrentCheck && row.followUpDue
           && *row.followUpDue <= today.addDays(60);
}

// The order of the tests matters, as later branches rely on earlier ones: *dutyStart is read only
// after its absence has returned, and the gap label only once a gap is known to exist.
RightToWorkCard::StatusLine verdict(const RightToWorkRegisterRow &row, const QDate &today)
{
    using RightToWorkCard::cardDate;
    using RightToWorkCard::Tone;
    const std::optional<QString> &type = row.status.employmentType;
    if (!row.contractBasis && (!type || type->isEmpty()))
        return {Tone::muted, u"help_outline"_s,
                u"No employment type recorded — this app cannot say whether a check is required."_s};
    if (!row.hasScopeRule)
        return {Tone::muted, u"help_outline"_s, u"This app has no scope rule for this employment type."_s};
    if (!row.dutyStart)
        return {Tone::muted, u"info_outline"_s,
                u"Recorded as \""_s + rtwContractBasisLabel(row.contractBasis).value_or(QString())
                    + u"\" — this organisation owes no right to work check for them under the Scheme."_s};
    if (!row.inScopeToday) {
        // Tells an engagement that began before the duty date from one whose category has yet to
        // come into scope. Starting on the duty date itself does not count as before.
        if (row.engagementStart && row.engagementStart->date() < *row.dutyStart)
            return {Tone::muted, u"schedule"_s,
                    u"Engaged on "_s + cardDate(row.engagementStart->date())
                        + u", before this category came into scope on "_s + cardDate(*row.dutyStart) + u"."_s};
        return {Tone::muted, u"schedule"_s, u"Comes into scope on "_s + cardDate(*row.dutyStart) + u"."_s};
    }
    if (!row.gapToday) {
        // Asked before the success lines, since a row without a check would otherwise reach the
        // last of them.
        if (undecided(row))
            return {Tone::muted, u"help_outline"_s,
                    u"The employment type on the server differs from the staff record, so this app cannot say "
                    u"whether a check is required."_s};
        // Comes before the general follow-up line, which would also match these rows and hide the
        // warning.
        if (expiringSoon(row, today))
            return {Tone::warning, u"hourglass"_s, u"Follow-up check due "_s + cardDate(*row.followUpDue) + u"."_s};
        if (row.followUpDue)
            return {Tone::success, u"check_circle"_s,
                    u"A valid check is on record. Follow-up due "_s + cardDate(*row.followUpDue) + u"."_s};
        return {Tone::success, u"check_circle"_s, u"A valid check is on record."_s};
    }
    // A gap that does not block shifts is shown as covered by an override.
    if (!row.status.blockReasonOn(today))
        return {Tone::warning, u"shield"_s,
                rightToWorkGapReasonLabel(*row.gapToday) + u" An override is on record, so shifts are not blocked."_s};
    return {Tone::error, u"error_outline"_s, rightToWorkGapReasonLabel(*row.gapToday)};
}

QList<RightToWorkRegisterRow> filtered(const QList<RightToWorkRegisterRow> &rows, const QString &employmentType)
{
    // "all" is a reserved value that turns the filter off. Any other value is compared with the
    // type in the status, so a row with no type matches none of them, not even empty text.
    if (employmentType == u"all"_s)
        return rows;
    QList<RightToWorkRegisterRow> kept;
    for (const RightToWorkRegisterRow &row : rows)
        if (row.status.employmentType == employmentType)
            kept << row;
    return kept;
}

namespace {

// This overload and the next let the templates below read a row the same way whether the list
// holds rows or pointers to them.
const RightToWorkRegisterRow &registerRowOf(const RightToWorkRegisterRow &row)
{
    return row;
}

// The pointer is followed unchecked, so lists of pointers must hold no null.
const RightToWorkRegisterRow &registerRowOf(const RightToWorkRegisterRow *row)
{
    return *row;
}

// The counts overlap and are not meant to add up: each row expiring soon is also a valid check,
// and an undecided row is in scope but counts as neither valid nor missing.
template<typename Rows>
RightToWorkTiles tilesOver(const Rows &rows, const QDate &today)
{
    RightToWorkTiles t;
    for (const auto &held : rows) {
        const RightToWorkRegisterRow &row = registerRowOf(held);
        if (row.inScopeToday)
            ++t.inScope;
        if (row.inScopeToday && !row.gapToday && row.status.hasCurrentCheck)
            ++t.validCheck;
        if (expiringSoon(row, today))
            ++t.expiringSoon;
        if (row.gapToday)
            ++t.noValidCheck;
    }
    // Whatever is not in scope lands here, rows without a scope rule included: 10 rows with 7 in
    // scope give 3.
    t.outOfScope = int(rows.size()) - t.inScope;
    return t;
}

template<typename Rows>
void sortOver(Rows &rows, const QDate &today)
{
    // Most urgent first: gaps, then follow-ups due soon, then the rest in scope, then everyone
    // else. A gap for "Zoe" therefore stands above a follow-up due soon for "Adam".
    const auto rank = [&today](const RightToWorkRegisterRow &row) {
        if (row.gapToday)
            return 0;
        if (expiringSoon(row, today))
            return 1;
        return row.inScopeToday ? 2 : 3;
    };
    // Each row's rank and lower-cased name are worked out once, not at every comparison.
    struct Key
    {
        int rank;
        QString name;
        qsizetype at;
    };
    QList<Key> keys;
    keys.reserve(rows.size());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const RightToWorkRegisterRow &row = registerRowOf(rows.at(i));
        keys << Key{rank(row), row.employee.name().toLower(), i};
    }
    // Being stable, the sort leaves rows of equal rank and name in the order they came in.
    std::stable_sort(keys.begin(), keys.end(), [](const Key &a, const Key &b) {
        if (a.rank != b.rank)
            return a.rank < b.rank;
        return a.name < b.name;
    });
    Rows sorted;
    sorted.reserve(rows.size());
    // Each position occurs in exactly one key, so no row is moved from twice. The keys had to be
    // complete before this, because a moved-from row no longer has a usable name. For a list of
    // pointers only the pointers change place.
    for (const Key &key : std::as_const(keys))
        sorted << std::move(rows[key.at]);
    rows = std::move(sorted);
}

} // namespace

RightToWorkTiles tiles(const QList<RightToWorkRegisterRow> &rows, const QDate &today)
{
    return tilesOver(rows, today);
}

RightToWorkTiles tiles(const QList<const RightToWorkRegisterRow *> &rows, const QDate &today)
{
    return tilesOver(rows, today);
}

void sortRows(QList<RightToWorkRegisterRow> &rows, const QDate &today)
{
    sortOver(rows, today);
}

void sortRows(QList<const RightToWorkRegisterRow *> &rows, const QDate &today)
{
    sortOver(rows, today);
}

// With 12 checks and a summary of 3 gaps among 40 workers this gives "12 checks · 3 of 40 workers
// in scope without a valid check". Without a summary only the count is shown, as in "1 check".
QString printSubtitle(qsizetype checkCount, const std::optional<RightToWorkGapsSummary> &summary)
{
    QString text = QString::number(checkCount) + u" check"_s + (checkCount == 1 ? QString() : u"s"_s);
    if (summary)
        text += u" · "_s + QString::number(summary->gaps) + u" of "_s + QString::number(summary->workersInScope)
                + u" workers in scope without a valid check"_s;
    return text;
}

} // namespace RightToWorkRegister

#include "app/services/core/worker_checks/right_to_work_labels.h"

namespace RightToWorkRegister {

// Gives ten cells per check, in the column order that printedGapRows also follows; a column added
// or moved here must change there too. No check is filtered out, so withdrawn ones are listed as
// well.
QList<QStringList> printedRows(const QList<RightToWorkCheckModel> &checks, const QHash<QString, QString> &names)
{
    using RightToWorkCard::cardDate;
    const QString dash = u"-"_s;
    const auto orDash = [&dash](const QString &text) { return text.trimmed().isEmpty() ? dash : text.trimmed(); };
    // A date that is present but invalid prints as a dash, the same as none.
    const auto day = [&dash](const std::optional<QDate> &d) { return d && d->isValid() ? cardDate(*d) : dash; };
    // Sorts pointers so that the caller's list is neither copied nor reordered.
    QList<const RightToWorkCheckModel *> order;
    order.reserve(checks.size());
    for (const RightToWorkCheckModel &c : checks)
        order << &c;
    std::stable_sort(order.begin(), order.end(), [](const RightToWorkCheckModel *a, const RightToWorkCheckModel *b) {
        // Checks made on the same day keep their list order, and one without a date comes last.
        return a->checkedOn > b->checkedOn; // newest first
    });
    QList<QStringList> rows;
    rows.reserve(order.size());
    for (const RightToWorkCheckModel *c : std::as_const(order)) {
        // A share code is printed masked, with the day it was generated; otherwise the document type.
        const QString evidence =
            !maskedShareCode(c->shareCode).isEmpty()
                ? maskedShareCode(c->shareCode) + u" (generated "_s + day(c->shareCodeGeneratedOn) + u")"_s
            : c->documentType ? orDash(rightToWorkDocumentTypeLabel(c->documentType))
                              : dash;
        // The provider's reference is printed only behind a name, as "name / reference"; without a
        // name the cell stays a dash.
        QString idsp = dash;
        if (c->idspName && !c->idspName->trimmed().isEmpty()) {
            idsp = c->idspName->trimmed();
            if (c->idspReference && !c->idspReference->trimmed().isEmpty())
                idsp += u" / "_s + c->idspReference->trimmed();
        }
        // An id missing from `names` yields empty text, which orDash turns into a dash.
        rows << QStringList{orDash(names.value(c->staffId)),
                            orDash(rightToWorkCheckTypeLabel(c->checkType)),
                            day(c->checkedOn),
                            evidence,
                            orDash(rightToWorkPermissionTypeLabel(c->permissionType)),
                            day(c->permissionExpiresOn),
                            day(c->followUpDueOn),
                            idsp,
                            orDash(rightToWorkOutcomeLabel(c->outcome)),
                            c->statutoryExcuseEstablished ? u"Established"_s : u"NOT established"_s};
    }
    return rows;
}

QString printedGapsTitle(const RightToWorkGapsSummary &summary)
{
    QString title = u"Workers in scope without a valid check ("_s + QString::number(summary.gaps) + u" of "_s
                    + QString::number(summary.workersInScope);
    // With a valid date the bracket reads "(3 of 40, as at 05 Mar 2026)"; otherwise it closes
    // after the counts.
    if (summary.asOf.isValid())
        title += u", as at "_s + RightToWorkCard::cardDate(summary.asOf);
    return title + u")"_s;
}

// Fills the ten columns of printedRows for workers who lack a valid check. Cells that describe a
// check are dashes, and the last one carries the reason for the gap.
QList<QStringList> printedGapRows(const RightToWorkGapsSummary &summary)
{
    using RightToWorkCard::cardDate;
    const QString dash = u"-"_s;
    const auto day = [&dash](const std::optional<QDate> &d) { return d && d->isValid() ? cardDate(*d) : dash; };
    QList<QStringList> rows;
    // A blank name falls back to the staff id, so the row can still be traced to a worker.
    for (const RightToWorkGap &gap : summary.detail)
        rows << QStringList{gap.fullName.trimmed().isEmpty() ? gap.staffId : gap.fullName.trimmed(),
                            dash,
                            dash,
                            dash,
                            dash,
                            day(gap.permissionExpiresOn),
                            day(gap.followUpDueOn),
                            dash,
                            u"No valid check"_s,
                            u"NOT established — "_s + rightToWorkGapReasonLabel(gap.reason)};
    // The summary's count may exceed the workers it details: 7 gaps with 5 detailed add one row,
    // "2 more not named by the server". The subtraction is signed, so a detail list longer than
    // the count goes negative and adds nothing.
    const qint64 unnamed = summary.gaps - qint64(summary.detail.size());
    if (unnamed > 0)
        rows << QStringList{QString::number(unnamed) + u" more not named by the server"_s,
                            dash,
                            dash,
                            dash,
                            dash,
                            dash,
                            dash,
                            dash,
                            dash,
                            dash};
    return rows;
}

} // namespace RightToWorkRegister
