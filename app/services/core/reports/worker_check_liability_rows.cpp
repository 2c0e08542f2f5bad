/*
 * Builds the header texts and the rows for extended liability arrangements. Rows are sorted
 * through pointers, so the caller's list keeps its order, and each is then written as eight cells
 * matching extendedLiabilityHeaders. The two cell helpers take their fallback text from the
 * caller, because an empty value means something different in each column.
 */
#include "app/services/core/reports/worker_check_liability_rows.h"

#include "app/models/worker_checks/extended_liability_records.h"
#include "app/services/core/reports/report_format.h"

#include <QLocale>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace reportrows {

namespace {

QString liabilityRowDate(const std::optional<QDate> &day, const QString &format, const QString &none)
{
    // The C locale gives English month names whatever the machine's language. Without a valid date
    // the caller's text is used: a dash for the start, "Still current" for the end.
    return day && day->isValid() ? QLocale::c().toString(*day, format) : none;
}

QString liabilityRowKinds(const QStringList &keys, const QString &none)
{
    if (keys.isEmpty())
        return none;
    QStringList lines;
    for (const QString &key : keys)
        lines << reportfmt::humaniseEnum(key);
    return lines.join(u'\n');
}

} // namespace

QStringList extendedLiabilityHeaders()
{
    // The order here must match the cells in buildExtendedLiabilityRows; a column added to one
    // must be added to the other.
    return {u"Counterparty"_s, u"Role"_s,  u"Description"_s, u"Status"_s,
            u"Started"_s,      u"Ended"_s, u"Evidenced"_s,   u"STILL MISSING"_s};
}

QList<ReportRow> buildExtendedLiabilityRows(const QList<ExtendedLiabilityArrangement> &arrangements,
                                            const QString &dateFormat)
{
    QList<const ExtendedLiabilityArrangement *> order;
    order.reserve(arrangements.size());
    for (const ExtendedLiabilityArrangement &a : arrangements)
        order << &a;
    // An arrangement missing three requirements comes before one missing one, and two that miss
    // one each are ordered by name. Equal names keep the order given.
    std::stable_sort(order.begin(), order.end(), [](const auto *l, const auto *r) {
        if (l->missingRequirements.size() != r->missingRequirements.size())
            return l->missingRequirements.size() > r->missingRequirements.size();
        return l->counterpartyName < r->counterpartyName;
    });
    QList<ReportRow> rows;
    rows.reserve(order.size());
    for (const ExtendedLiabilityArrangement *a : std::as_const(order)) {
        QString status = reportfmt::humaniseEnum(a->status);
        // The note is trimmed first, so one made only of spaces adds no trailing dash to the
        // status.
        if (const QString note = a->statusNote.trimmed(); !note.isEmpty())
            status += u" — "_s + note;
        rows << ReportRow{reportfmt::orDash(a->counterpartyName),
                          reportfmt::humaniseEnum(a->counterpartyRole),
                          reportfmt::orDash(a->description),
                          status,
                          liabilityRowDate(a->startedOn, dateFormat, u"-"_s),
                          liabilityRowDate(a->endedOn, dateFormat, u"Still current"_s),
                          liabilityRowKinds(a->recordedRequirements, u"Nothing recorded"_s),
                          liabilityRowKinds(a->missingRequirements, u"Nothing missing"_s)};
    }
    return rows;
}

} // namespace reportrows
