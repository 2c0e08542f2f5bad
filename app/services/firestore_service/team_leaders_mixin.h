// Team-leader assignments, read by date range for the rota planner.
#pragma once

#include "app/services/firestore_service/firestore_service_base.h"

#include <QDateTime>
#include <QList>

namespace QCoro {
template<typename T>
class Task;
}
class TeamLeaderAssignment;

class TeamLeadersMixin : public virtual FirestoreServiceBase
{
public:
    /// The assignments whose "assignment_date" lies in [start, end], both ends included (at most 10 s);
    /// logs "Error fetching assignments for date range" and re-raises.
    QCoro::Task<QList<TeamLeaderAssignment>> fetchAssignmentsForDateRange(QDateTime start, QDateTime end);
};
