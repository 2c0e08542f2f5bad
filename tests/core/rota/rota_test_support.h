// Small builders shared by the rules-engine tests.
#pragma once

#include "app/models/shift_pattern.h"

#include <QString>

// Builds shift patterns, workers and slot ids from the few values a test cares about, using the id
// as the name too.
inline ShiftPattern rotaTestPattern(const QString &id, const QString &start, const QString &end,
                                    const QString &shiftType = QStringLiteral("standard"))
{
    ShiftPattern::Fields f;
    f.id = id;
    f.name = id;
    f.startTime = start;
    f.endTime = end;
    f.shiftType = shiftType;
    return ShiftPattern(std::move(f));
}

#include "app/models/employee_model.h"
#include "app/services/core/rota/worker_shift_index.h"

#include <QDate>

// Leaving out dateOfBirth keeps the field at its default, and a given date is stored as midnight
// of that day.
inline EmployeeModel rotaTestWorker(const QString &id, std::optional<QDate> dateOfBirth = std::nullopt)
{
    EmployeeModel::Fields f;
    f.id = id;
    f.name = id;
    if (dateOfBirth)
        f.dateOfBirth = QDateTime(*dateOfBirth, QTime(0, 0));
    return EmployeeModel(std::move(f));
}

/// "client1_yyyy-MM-dd_patternId" (plus "_position" when position > 0).
inline QString rotaTestSlot(const QDate &day, const QString &patternId, int position = 0,
                            const QString &clientId = QStringLiteral("client1"))
{
    QString id = clientId + u'_' + day.toString(Qt::ISODate) + u'_' + patternId;
    // Position 0 adds no suffix: pattern am on 3 March 2025 gives client1_2025-03-03_am, and
    // position 2 gives client1_2025-03-03_am_2.
    if (position > 0)
        id += u'_' + QString::number(position);
    return id;
}
