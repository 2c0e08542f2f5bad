/*
 * Turns a rota into net hours per staff member, and those hours into a bar's fill, level, text and
 * colour. FairnessCache::hours calls fairnessHours only when the data revision changes, and one of
 * its values is what fairnessFor takes. Only the cache keeps data between calls; the colour is
 * read from the current theme each time.
 */
#include "app/ui/screens/rota/fairness_bar.h"

#include "app/models/employee_model.h"
#include "app/models/shift_pattern.h"
#include "app/services/core/reports/report_format.h"
#include "app/services/core/rota/weekly_hours.h"
#include "app/ui/theme/shell_theme.h"

#include <algorithm>

using namespace Qt::StringLiterals;

FairnessFigures fairnessFor(const EmployeeModel &staff, double hours)
{
    // With a contract of 38, a maximum of 48 and 40 hours worked, the fraction is 40 / 48, about
    // 0.83, and the level is overContract.
    FairnessFigures f;
    f.hours = hours;
    const double scale = staff.maxHours() > 0 ? staff.maxHours() : 48.0;
    f.fraction = std::clamp(hours / scale, 0.0, 1.0);
    // Tested from the highest limit down, so the order matters; the upper two are strict, and
    // hours equal to the contract are not yet over it.
    if (hours > staff.maxHours())
        f.level = FairnessLevel::overMaximum;
    else if (hours > staff.contractHours())
        f.level = FairnessLevel::overContract;
    else if (hours >= staff.minHours())
        f.level = FairnessLevel::withinRange;
    else
        f.level = FairnessLevel::belowMinimum;
    // Contracts and limits as written (37.5 stays 37.5): rounded, a 37.5-hour contract would read 38.
    f.text = QString::number(hours, 'f', 1) + u"h / contract "_s + reportfmt::formatReportNumber(staff.contractHours())
             + u"h \u00B7 max "_s + reportfmt::formatReportNumber(staff.maxHours()) + u"h"_s;
    return f;
}

QColor fairnessColor(FairnessLevel level)
{
    switch (level) {
    case FairnessLevel::overMaximum:
        return ShellTheme::current().rotaBlock;
    case FairnessLevel::overContract:
        return ShellTheme::current().rotaDraft;
    case FairnessLevel::withinRange:
        return ShellTheme::current().rotaPublish;
    case FairnessLevel::belowMinimum:
        // Leaves the switch for the slate colour below, which also answers a value outside the
        // enum.
        break;
    }
    return ShellTheme::current().slate;
}

QHash<QString, double> fairnessHours(const RotaAssignments &assignments, const QList<ShiftPattern> &shiftPatterns,
                                     const QMap<QString, int> &breakMinutesByPattern)
{
    // Grouping first means the rota is walked once, not once per staff member. Empty slots are
    // skipped, so someone without a shift has no entry in the result.
    QHash<QString, QStringList> slotsByStaff;
    for (auto it = assignments.cbegin(); it != assignments.cend(); ++it)
        if (it.value())
            slotsByStaff[it.value()->id()].append(it.key());
    QHash<QString, double> hours;
    hours.reserve(slotsByStaff.size());
    for (auto it = slotsByStaff.cbegin(); it != slotsByStaff.cend(); ++it)
        hours.insert(it.key(), RotaRulesEngine::weeklyHoursOfSlots(breakMinutesByPattern, it.value(), shiftPatterns,
                                                                   std::nullopt));
    return hours;
}

const QHash<QString, double> &FairnessCache::hours(quint64 revision, const RotaAssignments &assignments,
                                                   const QList<ShiftPattern> &shiftPatterns,
                                                   const QMap<QString, int> &breakMinutesByPattern)
{
    // The empty m_revision differs from every number, so the first call computes even for revision
    // 0. The other arguments are not compared: a change to patterns or breaks needs a new revision
    // to show.
    if (m_revision != revision) {
        m_hours = fairnessHours(assignments, shiftPatterns, breakMinutesByPattern);
        m_revision = revision;
        ++m_computations;
    }
    return m_hours;
}
