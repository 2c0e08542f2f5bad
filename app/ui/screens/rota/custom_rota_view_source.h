// Where the custom rota view reads and hands its results: staff, clients and the organisation from the
// document store, the shift patterns and the published rota of every client from the rota server, and the
// printer and the calendar file, behind one seam that tests replace with a scripted source.
#pragma once

#include "app/base/service_holder.h"
#include "app/services/core/rota/worker_shift_index.h"

#include <QDate>
#include <QList>
#include <QString>

namespace QCoro {
template<typename T>
class Task;
}
class EmployeeModel;
class OrganizationModel;
class ServiceUserModel;
class ShiftPattern;
struct RotaPrintInput;

class CustomRotaViewSource
{
public:
    virtual ~CustomRotaViewSource() = default;

    /// The server's patterns, or the two built-in ones when it has none.
    virtual QCoro::Task<QList<ShiftPattern>> getShiftPatterns() = 0;
    /// The published rota of every client over the days from..to, in one map by slot id.
    virtual QCoro::Task<RotaAssignments> getRotaForAllSites(QList<ServiceUserModel> clients, QDate from,
                                                            QList<EmployeeModel> staff, QDate to) = 0;
    /// Lays out the staff allocation list and hands it to the print dialog as "Custom_Rota.pdf".
    virtual QCoro::Task<void> printList(RotaPrintInput input) = 0;
    /// Builds "my_rota.ics" and shares it; false, sharing nothing, when there are no shifts.
    virtual QCoro::Task<bool> exportCalendar(QList<MyShift> shifts, QString staffId, QString staffName,
                                             QString subject) = 0;

    static CustomRotaViewSource &instance();
    static ServiceHolder<CustomRotaViewSource> &holder();
};
