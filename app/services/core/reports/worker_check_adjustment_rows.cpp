/*
 * Builds text rows for workplace adjustments, the constraints that follow from them, and the
 * completeness of worker records. Adjustments are sorted newest first and completeness rows put
 * workers with gaps at the top, both through lists of pointers that leave the caller's data
 * unsorted; constraints keep the order given. Small helpers turn unset dates and empty lists into
 * a dash, and put several values on separate lines within one cell.
 */
#include "app/services/core/reports/worker_check_adjustment_rows.h"

#include "app/models/worker_checks/adjustment_models.h"
#include "app/models/worker_checks/asc_wds_export_records.h"
#include "app/models/worker_checks/asc_wds_record.h"
#include "app/models/worker_checks/workplace_adjustment_records.h"
#include "app/services/core/reports/report_format.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

QString adjustmentRowDate(const std::optional<QDate> &date, const QString &format)
{
    // A date that is set but invalid is treated like a missing one, as its text would otherwise be
    // an empty cell.
    return date && date->isValid() ? date->toString(format) : u"-"_s;
}

QString adjustmentRowLines(const QStringList &items, bool humanise)
{
    if (items.isEmpty())
        return u"-"_s;
    QStringList lines;
    lines.reserve(items.size());
    // With humanise set, items are taken as stored keys and put into words; otherwise they are
    // printed as written, as the warnings are.
    for (const QString &item : items)
        lines << (humanise ? reportfmt::humaniseEnum(item) : item);
    return lines.join(u'\n');
}

// The fields a worker lacks by their labels on the card; a key the card does not know in words.
QString missingFieldLines(const QStringList &keys)
{
    if (keys.isEmpty())
        return u"-"_s;
    QStringList lines;
    for (const QString &key : keys) {
        // An empty label marks a key that AscWdsRecord does not know. The key is then put into
        // words, so the gap still shows on the page.
        const QString label = AscWdsRecord::labelOf(key);
        lines << (label.isEmpty() ? reportfmt::humaniseEnum(key) : label);
    }
    return lines.join(u'\n');
}

} // namespace

namespace reportrows {

QList<ReportRow> buildWorkplaceAdjustmentRows(const QList<WorkplaceAdjustment> &adjustments, const QString &dateFormat)
{
    QList<const WorkplaceAdjustment *> order;
    order.reserve(adjustments.size());
    for (const WorkplaceAdjustment &a : adjustments)
        order << &a;
    // Sorted by request date, latest first. The sort is stable, so requests made on the same day
    // keep the order given.
    std::stable_sort(order.begin(), order.end(), [](const WorkplaceAdjustment *a, const WorkplaceAdjustment *b) {
        return a->requestedOn > b->requestedOn;
    });
    QList<ReportRow> rows;
    rows.reserve(order.size());
    for (const WorkplaceAdjustment *a : std::as_const(order)) {
        // The day count and the past-target flag are both read from the record and not worked out
        // here, so they are only as current as the record. A request past its target gets the
        // target's label after the number.
        QString days = QString::number(a->daysSinceRequested);
        if (a->pastResponseTarget)
            days += u" \u2014 past "_s + a->responseTargetLabel;
        // The nine cells follow the header order documented for this function; moving one shifts
        // values under the wrong heading.
        rows << ReportRow{reportfmt::orDash(a->staffName),
                          reportfmt::orDash(a->summary),
                          a->requestedOn.toString(dateFormat),
                          reportfmt::orDash(a->requestedBy),
                          reportfmt::humaniseEnum(a->status),
                          adjustmentRowDate(a->decisionOn, dateFormat),
                          adjustmentRowDate(a->reviewDueOn, dateFormat),
                          days,
                          adjustmentRowDate(a->retainUntil, dateFormat)};
    }
    return rows;
}

QList<ReportRow> buildAdjustmentConstraintRows(const QList<AdjustmentConstraint> &constraints)
{
    QList<ReportRow> rows;
    rows.reserve(constraints.size());
    for (const AdjustmentConstraint &c : constraints) {
        // Sites come first, then shift patterns, both as ids. An absent list counts the same as an
        // empty one, and only when both yield nothing does the row read as applying everywhere.
        QStringList appliesTo = c.siteIds().value_or(QStringList());
        appliesTo << c.shiftPatternIds().value_or(QStringList());
        // The value has two fixed decimals, so 4 prints "4.00" and 37.5 prints "37.50". A
        // constraint without a number prints a dash.
        rows << ReportRow{reportfmt::orDash(c.staffName()), reportfmt::humaniseEnum(c.constraintType()),
                          c.numericValue() ? QString::number(*c.numericValue(), 'f', 2) : u"-"_s,
                          appliesTo.isEmpty() ? u"All sites and shifts"_s : appliesTo.join(u", "_s),
                          reportfmt::orDash(c.summary())};
    }
    return rows;
}

QList<ReportRow> buildAscWdsCompletenessRows(const QList<AscWdsWorkerCompleteness> &workers)
{
    QList<const AscWdsWorkerCompleteness *> order;
    order.reserve(workers.size());
    for (const AscWdsWorkerCompleteness &w : workers)
        order << &w;
    // Whether fields are missing decides first, and the name only orders workers within each of
    // the two groups. How many fields are missing plays no part: a worker lacking one and a worker
    // lacking five are ordered by name.
    std::stable_sort(order.begin(), order.end(),
                     [](const AscWdsWorkerCompleteness *a, const AscWdsWorkerCompleteness *b) {
                         const bool aMissing = !a->missingFields.isEmpty();
                         const bool bMissing = !b->missingFields.isEmpty();
                         if (aMissing != bMissing)
                             return aMissing;
                         return a->fullName < b->fullName;
                     });
    QList<ReportRow> rows;
    rows.reserve(order.size());
    for (const AscWdsWorkerCompleteness *w : std::as_const(order)) {
        // "Yes" rests on the same test as the sort, so the "No" rows form one block at the top.
        rows << ReportRow{reportfmt::orDash(w->fullName), w->missingFields.isEmpty() ? u"Yes"_s : u"No"_s,
                          missingFieldLines(w->missingFields), adjustmentRowLines(w->warnings, false)};
    }
    return rows;
}

} // namespace reportrows
