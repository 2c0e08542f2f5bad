/*
 * Turns a rota's assignments into text cells for two report layouts, a grid and a list. Both
 * builders first call staffBySlot, which folds the separate positions of one client, day and shift
 * pattern into one ordered list of names, and then look those lists up by a key that baseSlot
 * builds in the same layout. The grid keeps a cell for each combination, while the list drops the
 * unfilled ones. Grid headers and grid rows are built separately, so they line up only when given
 * the same days and patterns in the same order.
 */
#include "app/services/core/reports/rota_report_rows.h"

#include "app/models/employee_model.h"
#include "app/models/service_user_model.h"
#include "app/models/shift_pattern.h"
#include "app/services/core/reports/report_format.h"
#include "app/services/core/rota/slot_id.h"
#include "app/services/core/shift_type_vocabulary.h"

#include <QHash>

#include <algorithm>
#include <utility>

using namespace Qt::StringLiterals;

namespace rotareport {

namespace {

/// The staff names of every filled position, keyed by the first position's slot id, in position order.
QHash<QString, QStringList> staffBySlot(const RotaAssignments &assignments)
{
    // Names are collected with their position numbers first, because the sort below needs the
    // number and the result keeps only the name.
    QHash<QString, QList<std::pair<qint64, QString>>> positions;
    for (auto it = assignments.cbegin(); it != assignments.cend(); ++it) {
        // An assignment without a staff member, or with a key that does not parse as a slot id, is
        // left out, so a slot in the result has at least one name.
        if (!it.value())
            continue;
        const std::optional<RotaSlotId> slot = RotaSlotId::tryParse(it.key());
        if (!slot)
            continue;
        const QString base = slot->clientId + u'_' + slot->date + u'_' + slot->shiftPatternId;
        positions[base].append({slot->position, it.value()->name()});
    }
    QHash<QString, QStringList> names;
    names.reserve(positions.size());
    for (auto it = positions.begin(); it != positions.end(); ++it) {
        auto &list = it.value();
        // The comparison is numeric, so position 10 comes after position 2, which a sort of the
        // key texts would reverse.
        std::sort(list.begin(), list.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
        QStringList ordered;
        for (const auto &entry : list)
            ordered.append(entry.second);
        names.insert(it.key(), ordered);
    }
    return names;
}

QString baseSlot(const QString &clientId, const QString &day, const QString &patternId)
{
    // Must give the same text as the key in staffBySlot. If the two layouts differ, lookups find
    // nothing, the grid cells turn blank and the list loses its rows.
    return clientId + u'_' + day + u'_' + patternId;
}

} // namespace

QStringList buildRotaGridHeaders(const QList<QDate> &days, const QList<ShiftPattern> &patterns)
{
    QStringList headers{u"Service User"_s};
    for (const QDate &day : days) {
        const QString weekday = reportfmt::weekdayAbbreviation(day);
        // Two days and three patterns give 1 + 2 * 3 = 7 headers, with the patterns running
        // fastest.
        for (const ShiftPattern &pattern : patterns)
            headers.append(weekday + u' ' + (pattern.name().isEmpty() ? u"?"_s : pattern.name().left(1)));
    }
    return headers;
}

QList<PdfReportSection> buildRotaGridSections(const RotaAssignments &assignments,
                                              const QList<ServiceUserModel> &clients, const QList<QDate> &days,
                                              const QList<ShiftPattern> &patterns)
{
    const QHash<QString, QStringList> staff = staffBySlot(assignments);
    QStringList dayKeys;
    for (const QDate &day : days)
        dayKeys.append(day.toString(u"yyyy-MM-dd"_s));
    QList<PdfReportSection> sections;
    // Maps a location to its index in sections. An index stays valid when append moves the list's
    // storage, where a pointer or reference would not.
    QHash<QString, qsizetype> sectionOf;
    for (const ServiceUserModel &client : clients) {
        auto found = sectionOf.constFind(client.location());
        qsizetype index;
        if (found == sectionOf.cend()) {
            index = sections.size();
            sectionOf.insert(client.location(), index);
            sections.append(PdfReportSection{client.location(), {}});
        } else {
            index = *found;
        }
        ReportRow row{client.name()};
        // The nesting must match buildRotaGridHeaders. An unfilled slot yields an empty list and
        // so an empty cell, which keeps later cells under their own headers.
        for (const QString &day : std::as_const(dayKeys))
            for (const ShiftPattern &pattern : patterns)
                row.append(staff.value(baseSlot(client.id(), day, pattern.id())).join(u'\n'));
        sections[index].rows.append(std::move(row));
    }
    return sections;
}

QList<ReportRow> buildRotaListRows(const RotaAssignments &assignments, const QList<ServiceUserModel> &clients,
                                   const QList<QDate> &days, const QList<ShiftPattern> &patterns)
{
    const QHash<QString, QStringList> staff = staffBySlot(assignments);
    QList<ReportRow> rows;
    for (const QDate &day : days) {
        const QString key = day.toString(u"yyyy-MM-dd"_s);
        const QString label = reportfmt::dayAndDate(day);
        for (const ServiceUserModel &client : clients) {
            for (const ShiftPattern &pattern : patterns) {
                // A slot with two filled positions gives two rows that differ only in the name,
                // and an unfilled slot gives none.
                const auto found = staff.constFind(baseSlot(client.id(), key, pattern.id()));
                if (found == staff.cend())
                    continue;
                const QString type = shiftTypeLabel(pattern.shiftType());
                for (const QString &name : *found)
                    rows.append(ReportRow{label, client.name(), pattern.name(), type, name});
            }
        }
    }
    return rows;
}

} // namespace rotareport
