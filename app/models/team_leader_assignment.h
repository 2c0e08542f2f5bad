// One team-leader assignment: which staff member leads a client's shift on a day (read only).
#pragma once

#include <QDateTime>
#include <QString>

class DocMap;

class TeamLeaderAssignment
{
public:
    QString serviceUserId;    ///< "service_user_id": the client's document id; "" when missing
    QString employeeId;       ///< "employee_id": the team leader's staff document id; "" when missing
    QDateTime assignmentDate; ///< "assignment_date": a stored time stamp as a local date-time; required
    QString shiftId;          ///< "shift_id": "AM" when missing

    /// Throws RecordTypeError naming "assignment_date" when it is missing or not a time stamp, or naming
    /// another key whose value is not a text. The document id is not kept.
    static TeamLeaderAssignment fromMap(const DocMap &data);
    static TeamLeaderAssignment fromSnapshot(const DocMap &data) { return fromMap(data); }

    bool operator==(const TeamLeaderAssignment &other) const = default;
};
