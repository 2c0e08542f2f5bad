/*
 * Turns the map of assignments into display rows, and a pair of dates into a list of days. A map
 * key is taken apart into client id, date and pattern id; the filters are checked against those
 * parts and the staff record, and ids are swapped for names through lookup tables built for the
 * call. Nothing is kept between calls.
 */
#include "app/ui/screens/rota/custom_rota_view_rows.h"

#include "app/models/employee_model.h"
#include "app/models/service_user_model.h"
#include "app/models/shift_pattern.h"
#include "app/services/core/date_text.h"

#include <QHash>

#include <algorithm>

using namespace Qt::StringLiterals;

QList<CustomRotaRow> customRotaRows(const RotaAssignments &assignments, const QList<ServiceUserModel> &clients,
                                    const QList<ShiftPattern> &shiftPatterns, const CustomRotaFilters &filters,
                                    const QString &clientWord)
{
    QHash<QString, const ServiceUserModel *> clientById;
    for (const ServiceUserModel &c : clients)
        clientById.insert(c.id(), &c);
    // With a repeated pattern id the first pattern wins here, while insert() lets the last client
    // win above. Both tables point into the caller's lists.
    QHash<QString, const ShiftPattern *> patternById;
    for (const ShiftPattern &p : shiftPatterns)
        if (!patternById.contains(p.id()))
            patternById.insert(p.id(), &p);
    const QString unknownClient = u"Unknown "_s + clientWord;

    QList<CustomRotaRow> rows;
    for (auto it = assignments.cbegin(); it != assignments.cend(); ++it) {
        if (!it.value())
            continue;
        const EmployeeModel &staff = *it.value();
        // A key such as "c1_2025-03-04_p2_1" gives c1, 4 March 2025 and p2; a fourth part stays
        // only in slotId.
        const QStringList parts = it.key().split(u'_');
        if (parts.size() < 3)
            continue;
        const QDate date = DateText::parse(parts[1], DateText::IsoDay);
        if (!date.isValid() || date < filters.start || date > filters.end)
            continue;
        if ((filters.staffId && *filters.staffId != staff.id()) || (filters.clientId && *filters.clientId != parts[0])
            || (filters.shiftPatternId && *filters.shiftPatternId != parts[2]))
            continue;
        CustomRotaRow row;
        row.slotId = it.key();
        row.date = date;
        const ServiceUserModel *client = clientById.value(parts[0]);
        row.clientName = client ? client->name() : unknownClient;
        const ShiftPattern *pattern = patternById.value(parts[2]);
        row.shiftName = pattern ? pattern->name() : parts[2];
        row.staffName = staff.name();
        row.colorValue = staff.colorValue();
        rows.append(row);
    }
    // Only the dates are compared, so it takes a stable sort to keep the map's order within a day.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const CustomRotaRow &a, const CustomRotaRow &b) { return a.date < b.date; });
    return rows;
}

QList<QDate> customRotaDays(const QDate &start, const QDate &end)
{
    QList<QDate> days;
    if (!start.isValid() || !end.isValid() || end < start)
        return days;
    for (QDate d = start; d <= end; d = d.addDays(1))
        days.append(d);
    return days;
}
