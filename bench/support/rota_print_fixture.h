// The large fixtures the report benches share: people's names and a four-week rota of 240 clients.
#pragma once

#include "app/models/employee_model.h"
#include "app/models/service_user_model.h"
#include "app/models/shift_pattern.h"
#include "app/services/reports/rota_pdf_service.h"

#include <QDate>
#include <QString>
#include <QStringList>

namespace benchsupport {

using namespace Qt::StringLiterals;

/// "Amelia Hughes", "Oliver Hughes", … with a number after the first hundred.
inline const char *const benchFirstNames[] = {"Amelia", "Oliver", "Isla",   "George", "Ava",
                                              "Noah",   "Mia",    "Arthur", "Freya",  "Leo"};
inline const char *const benchLastNames[] = {"Hughes", "Price",  "Doyle",  "Evans", "Patel",
                                             "Khan",   "Murphy", "Wright", "Shaw",  "Ali"};

// Takes the first name from the units digit, the last name from the tens and the suffix from the
// hundreds, so no two numbers share a name: 123 gives "George Doyle 1". `i` must not be negative,
// or the array index would be too.
inline QString benchPersonName(int i)
{
    return QString::fromLatin1(benchFirstNames[i % 10]) + u' ' + QString::fromLatin1(benchLastNames[(i / 10) % 10])
           + (i >= 100 ? u" "_s + QString::number(i / 100) : QString());
}

/// The four-week rota the report and print-hold benches print: 240 clients, 3 patterns, a fifth of the shifts with a
/// second position.
inline RotaPrintInput fourWeekRota()
{
    RotaPrintInput f;
    for (int d = 0; d < 28; ++d)
        f.days.append(QDate(2026, 3, 2).addDays(d));
    // The values go in by position, so the night has to spell out the default colour to reach the
    // one after it.
    f.shiftPatterns = {ShiftPattern({u"am"_s, u"Morning"_s, u"07:00"_s, u"14:00"_s}),
                       ShiftPattern({u"pm"_s, u"Afternoon"_s, u"14:00"_s, u"21:00"_s}),
                       ShiftPattern({u"nt"_s, u"Night"_s, u"21:00"_s, u"07:00"_s, ShiftPattern::defaultColorValue,
                                     u"waking_night"_s})};
    QList<EmployeeModel> staff;
    for (int s = 0; s < 700; ++s) {
        EmployeeModel::Fields e;
        e.id = u"e%1"_s.arg(s);
        e.name = benchPersonName(s);
        staff.append(EmployeeModel(e));
    }
    // The last entry is empty on purpose of coverage: clients 4, 9, 14 and so on, 48 of the 240,
    // have no location.
    const QStringList locations{u"North House"_s, u"South Lodge"_s, u"East Wing"_s, u"Riverside"_s, u""_s};
    int n = 0;
    for (int c = 0; c < 240; ++c) {
        ServiceUserModel::Fields cf;
        cf.id = u"c%1"_s.arg(c);
        // The offset starts the clients at "Client Amelia Hughes 3", the suffixes running from 3
        // to 5.
        cf.name = u"Client "_s + benchPersonName(c + 300);
        cf.location = locations[c % locations.size()];
        f.clients.append(ServiceUserModel(cf));
        for (const QDate &day : std::as_const(f.days)) {
            const QString key = day.toString(u"yyyy-MM-dd"_s);
            for (const ShiftPattern &p : std::as_const(f.shiftPatterns)) {
                const QString slot = cf.id + u'_' + key + u'_' + p.id();
                // 700 is a multiple of 7, so first positions cycle through 100 of the staff: e0,
                // e7, up to e693, then e0 again.
                f.assignments.insert(slot, staff[(n * 7) % 700]);
                // The + 3 keeps the second person different from the first: n = 5 puts e35 in
                // "c0_2026-03-03_nt" and e38 in "c0_2026-03-03_nt_1".
                if (n % 5 == 0)
                    f.assignments.insert(slot + u"_1"_s, staff[(n * 7 + 3) % 700]);
                // Runs on across patterns, days and clients; as 5 and 3 share no factor, the
                // second positions rotate through all three patterns.
                ++n;
            }
        }
    }
    return f;
}

} // namespace benchsupport
