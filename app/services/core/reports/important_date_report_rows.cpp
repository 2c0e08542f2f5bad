/*
 * Turns important-date records into printed text rows: a sorted copy is walked once, and one row
 * of five cells comes out per record.
 */
#include "app/services/core/reports/important_date_report_rows.h"

#include "app/models/important_date_model.h"

#include <QLocale>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace reportrows {

namespace {

QString importantDateOrDash(const QString &text)
{
    // Text made only of whitespace counts as empty and gives "-".
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? u"-"_s : trimmed;
}

} // namespace

QList<ReportRow> buildImportantDatesReportRows(const QList<ImportantDateModel> &dates)
{
    QList<ImportantDateModel> sorted = dates;
    // Stable, so records with the same start keep the caller's order; the comparison uses date and
    // time, though the cell prints the date alone.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const ImportantDateModel &a, const ImportantDateModel &b) { return a.date() < b.date(); });
    // A fixed locale keeps English month names whatever the machine's own settings are.
    const QLocale english(QLocale::English, QLocale::UnitedKingdom);
    QList<ReportRow> rows;
    rows.reserve(sorted.size());
    for (const ImportantDateModel &d : sorted) {
        const QString when = d.endDate() ? english.toString(d.date().date(), u"d MMM"_s) + u" - "_s
                                               + english.toString(d.endDate()->date(), u"d MMM yyyy"_s)
                                         : english.toString(d.date().date(), u"d MMM yyyy"_s);
        rows.append(ReportRow{when, importantDateOrDash(d.type()), importantDateOrDash(d.requirement()),
                              importantDateOrDash(d.description()), QString::number(d.assignedStaffIds().size())});
    }
    return rows;
}

} // namespace reportrows
