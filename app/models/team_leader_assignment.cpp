/*
 * Builds one assignment from a stored document, with defaults for missing texts but none for the
 * date.
 */
#include "app/models/team_leader_assignment.h"

#include "app/models/doc_value.h"

using namespace Qt::StringLiterals;

TeamLeaderAssignment TeamLeaderAssignment::fromMap(const DocMap &data)
{
    const DocReader r(data, "TeamLeaderAssignment");
    TeamLeaderAssignment a;
    a.serviceUserId = r.string(u"service_user_id"_s);
    a.employeeId = r.string(u"employee_id"_s);
    const auto when = r.optTimestamp(u"assignment_date"_s);
    // The dereference below relies on fail not returning.
    if (!when)
        r.fail(u"assignment_date"_s, "a time stamp");
    a.assignmentDate = *when;
    a.shiftId = r.string(u"shift_id"_s, u"AM"_s);
    return a;
}
