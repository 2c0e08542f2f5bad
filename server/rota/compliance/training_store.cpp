/*
 * Fetches the rows the credential-expiry report may need in a single query and leaves judging
 * their status to the caller.
 */
#include "server/rota/compliance/training_store.h"

namespace backend::rota {

std::vector<ExpiryCandidate> TrainingStore::expiryCandidates(const QString &orgUid, const QString &until)
{
    // The LEFT JOIN keeps records whose staff member is not found, with a null name. Dates are
    // compared as text, which follows the calendar in yyyy-MM-dd form. Ended records are left out.
    QSqlQuery q = m_db.exec(
        QStringLiteral("SELECT r.id, r.staff_id, s.full_name, r.\"type\", r.name, r.issue_date, r.expiry_date "
                       "FROM compliance_records r LEFT JOIN staff s ON s.org_uid = r.org_uid AND s.id = r.staff_id "
                       "WHERE r.org_uid = ? AND r.ended_at IS NULL AND (r.expiry_date IS NULL OR r.expiry_date <= ?) "
                       "ORDER BY r.rowid"),
        {orgUid, until});
    std::vector<ExpiryCandidate> out;
    while (q.next()) {
        ExpiryCandidate c;
        c.id = q.value(0).toString();
        c.staffId = q.value(1).toString();
        if (!q.value(2).isNull())
            c.staffName = q.value(2).toString();
        c.type = q.value(3).toString();
        c.name = q.value(4).toString();
        c.issueDate = q.value(5).toString();
        if (!q.value(6).isNull())
            c.expiryDate = q.value(6).toString();
        out.push_back(std::move(c));
    }
    return out;
}

} // namespace backend::rota
