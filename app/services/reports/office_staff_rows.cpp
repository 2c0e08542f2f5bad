/*
 * Sorts a copy of the accounts and turns each one into a row of display text, in the column order
 * the header gives.
 */
#include "app/services/reports/office_staff_rows.h"

#include "app/services/core/reports/report_format.h"
#include "app/models/office_staff_model.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace reportrows {

QList<ReportRow> buildOfficeStaffRows(const QList<OfficeStaffModel> &accounts)
{
    QList<OfficeStaffModel> sorted = accounts;
    // The comparison is case-sensitive ("Zoe" before "adam"), and accounts that tie on both keys
    // come in no fixed order.
    std::sort(sorted.begin(), sorted.end(), [](const OfficeStaffModel &a, const OfficeStaffModel &b) {
        if (a.isAdmin != b.isAdmin)
            return a.isAdmin;
        return a.username < b.username;
    });
    QList<ReportRow> rows;
    for (const OfficeStaffModel &a : sorted) {
        // The flag is tested before the admin right, so an account with the flag alone gets the
        // explanatory text.
        const QString sensitive = !a.canViewSensitiveHr ? u"No"_s
                                  : a.isAdmin           ? u"Yes"_s
                                                        : u"Set, but has no effect without admin access"_s;
        rows.append({reportfmt::orDash(a.username), reportfmt::orDash(a.displayName), reportfmt::orDash(a.role),
                     a.isAdmin ? u"YES"_s : u"No"_s, sensitive, a.mustChangePassword ? u"Yes"_s : u"No"_s});
    }
    return rows;
}

} // namespace reportrows
