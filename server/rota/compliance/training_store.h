// The credential-expiry report's read of the compliance records: only the records that can be on the
// report (no expiry date, or one on or before the end of the look-ahead), only the keys it shows, with
// the staff member's name, in one bound statement. The records themselves are plain records
// (complianceRecordKind() of training_routes.h).
#pragma once

#include "server/core/sql_database.h"

#include <QString>

#include <optional>
#include <vector>

namespace backend::rota {

struct ExpiryCandidate
{
    QString id;
    QString staffId;
    std::optional<QString> staffName; ///< none when the staff member is not the organisation's
    QString type;
    QString name;
    QString issueDate;                 ///< "yyyy-MM-dd"
    std::optional<QString> expiryDate; ///< "yyyy-MM-dd"
};

class TrainingStore
{
public:
    explicit TrainingStore(SqlDatabase &db) : m_db(db) {}

    /// The organisation's records without an expiry date or with one on or before `until`
    /// ("yyyy-MM-dd"), in creation order.
    std::vector<ExpiryCandidate> expiryCandidates(const QString &orgUid, const QString &until);

private:
    SqlDatabase &m_db;
};

} // namespace backend::rota
