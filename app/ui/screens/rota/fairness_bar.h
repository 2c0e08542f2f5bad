// The fairness bar under a staff card: the staff member's net hours in the rota on screen against their
// contract and their maximum, worked out for the whole staff list in one pass over the rota and kept per
// data revision, so a rebuild without a data change works nothing out again.
#pragma once

#include "app/services/core/rota/worker_shift_index.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>

class EmployeeModel;
class ShiftPattern;

enum class FairnessLevel {
    overMaximum,  ///< red
    overContract, ///< orange
    withinRange,  ///< green: at or above the minimum
    belowMinimum, ///< blue-grey
};

struct FairnessFigures
{
    double hours = 0;
    double fraction = 0; ///< of the maximum (48 when the maximum is 0), held between 0 and 1
    FairnessLevel level = FairnessLevel::belowMinimum;
    QString text; ///< "40.0h / contract 38h · max 48h"

    bool operator==(const FairnessFigures &) const = default;
};

FairnessFigures fairnessFor(const EmployeeModel &staff, double hours);
QColor fairnessColor(FairnessLevel level);

/// Net hours of every staff member over the assignments (no week start): the same figures as
/// calculateWeeklyHours gives one by one, from one pass over the rota.
QHash<QString, double> fairnessHours(const RotaAssignments &assignments, const QList<ShiftPattern> &shiftPatterns,
                                     const QMap<QString, int> &breakMinutesByPattern);

/// The hours of the rota of one data revision, worked out once per revision.
class FairnessCache
{
public:
    /// The hours for `revision`; the inputs are read only when the revision differs from the last one.
    const QHash<QString, double> &hours(quint64 revision, const RotaAssignments &assignments,
                                        const QList<ShiftPattern> &shiftPatterns,
                                        const QMap<QString, int> &breakMinutesByPattern);
    /// How many times the hours were worked out (a rebuild of the same revision adds none).
    int computations() const { return m_computations; }

private:
    std::optional<quint64> m_revision;
    QHash<QString, double> m_hours;
    int m_computations = 0;
};
