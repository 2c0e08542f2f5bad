// A staff member's shifts as a calendar file, shared as "my_rota.ics".
#pragma once

#include "app/services/core/rota/worker_shift_index.h"

#include <QList>
#include <QString>

namespace QCoro {
template<typename T>
class Task;
}

class IcsExportService
{
public:
    /// False, building nothing, for no shifts; otherwise the calendar is built (stamped now) and shared.
    static QCoro::Task<bool> exportAndShare(QList<MyShift> shifts, QString staffId, QString staffName, QString subject);
    /// The calendar text, stamped with the current time.
    static QString buildIcs(const QList<MyShift> &shifts, const QString &staffId, const QString &staffName);
};
