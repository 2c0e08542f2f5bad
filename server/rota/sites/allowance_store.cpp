/*
 * Reads and writes an organisation's dated allowance rows, where a NULL amount marks the date from
 * which a shift type has no allowance.
 */
#include "server/rota/sites/allowance_store.h"

#include <QSqlQuery>

namespace backend::rota {

QList<AllowanceRate> AllowanceStore::rates(const QString &orgUid, const QString &shiftType)
{
    QSqlQuery q = m_db.exec(QStringLiteral("SELECT effective_from, allowance_pence FROM shift_type_allowances "
                                           "WHERE org_uid = ? AND shift_type = ? ORDER BY effective_from"),
                            {orgUid, shiftType});
    QList<AllowanceRate> out;
    // A NULL amount has to become nullopt here, because toLongLong() would turn it into 0, which
    // is a valid allowance.
    while (q.next())
        out << AllowanceRate{q.value(0).toString(),
                             q.value(1).isNull() ? std::nullopt : std::optional<qint64>(q.value(1).toLongLong())};
    return out;
}

void AllowanceStore::setRate(const QString &orgUid, const QString &shiftType, const QString &effectiveFrom,
                             qint64 pence, const QString &setBy)
{
    m_db.transaction([&] {
        // A second rate for the same date replaces the first, amount and setter alike.
        m_db.exec(QStringLiteral("INSERT OR REPLACE INTO shift_type_allowances (org_uid, shift_type, effective_from, "
                                 "allowance_pence, set_by) VALUES (?, ?, ?, ?, ?)"),
                  {orgUid, shiftType, effectiveFrom, pence, setBy});
    });
}

void AllowanceStore::clearFrom(const QString &orgUid, const QString &shiftType, const QString &today,
                               const QString &setBy)
{
    m_db.transaction([&] {
        m_db.exec(QStringLiteral(
                      "DELETE FROM shift_type_allowances WHERE org_uid = ? AND shift_type = ? AND effective_from > ?"),
                  {orgUid, shiftType, today});
        // Looked up after the delete: with rates from April and June, clearing in May drops June,
        // keeps April and adds a NULL row for May. If June was the only rate, nothing is left and
        // no clearing row is written.
        if (m_db.exec(QStringLiteral("SELECT 1 FROM shift_type_allowances WHERE org_uid = ? AND shift_type = ?"),
                      {orgUid, shiftType})
                .next())
            m_db.exec(
                QStringLiteral("INSERT OR REPLACE INTO shift_type_allowances (org_uid, shift_type, effective_from, "
                               "allowance_pence, set_by) VALUES (?, ?, ?, NULL, ?)"),
                {orgUid, shiftType, today, setBy});
    });
}

} // namespace backend::rota
