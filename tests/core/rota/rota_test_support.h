// Small builders shared by the rules-engine tests.
#pragma once

#include "app/models/shift_pattern.h"

#include <QString>

inline ShiftPattern rotaTestPattern(const QString &id, const QString &start, const QString &end,
                                    const QString &shiftType = QStringLiteral("standard"))
{
    ShiftPattern::Fields f;
    f.id = id;
    f.name = id + QStringLiteral(" shift");
    f.startTime = start;
    f.endTime = end;
    f.shiftType = shiftType;
    return ShiftPattern(std::move(f));
}
