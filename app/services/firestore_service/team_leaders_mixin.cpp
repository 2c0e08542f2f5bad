/*
 * Reads team-leader assignments with one range query, filtered by the store.
 */
#include "app/services/firestore_service/team_leaders_mixin.h"

#include "app/models/doc_value.h"
#include "app/models/team_leader_assignment.h"
#include "platform/cloud/document_query.h"
#include "platform/cloud/document_store.h"

#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;

QCoro::Task<QList<TeamLeaderAssignment>> TeamLeadersMixin::fetchAssignmentsForDateRange(QDateTime start, QDateTime end)
{
    try {
        DocumentQuery query(orgCollection(u"team_leader_assignments"_s));
        // Both bounds are converted to UTC: midnight on Monday at UTC+1 is queried as 23:00 on
        // Sunday. An end set to midnight leaves out the rest of that day, so callers wanting the
        // whole day must pass its last moment.
        query.where(u"assignment_date"_s, DocumentQuery::Op::GreaterThanOrEqual, DocValue(start.toUTC()))
            .where(u"assignment_date"_s, DocumentQuery::Op::LessThanOrEqual, DocValue(end.toUTC()));
        const auto docs = co_await store().runQuery(query, readTimeoutMs);
        QList<TeamLeaderAssignment> out;
        for (const DocumentSnapshot &d : docs)
            out.append(TeamLeaderAssignment::fromSnapshot(d.data));
        co_return out;
    } catch (...) {
        logCurrent(u"Error fetching assignments for date range"_s);
        throw;
    }
}
