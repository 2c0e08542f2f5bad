// The organisation's flat allowances per shift type, kept as dated rates: one row per type and date it
// takes effect; a row without an amount means the type is not configured from that date on.
#pragma once

#include "server/core/sql_database.h"

#include <QList>
#include <QString>

#include <optional>

namespace backend::rota {

struct AllowanceRate
{
    QString effectiveFrom;       ///< "yyyy-MM-dd"
    std::optional<qint64> pence; ///< none: a clearing row
};

class AllowanceStore
{
public:
    explicit AllowanceStore(SqlDatabase &db) : m_db(db) {}

    /// The dated rates of one shift type, oldest first.
    QList<AllowanceRate> rates(const QString &orgUid, const QString &shiftType);
    /// Sets (or replaces) the rate that takes effect on `effectiveFrom`.
    void setRate(const QString &orgUid, const QString &shiftType, const QString &effectiveFrom, qint64 pence,
                 const QString &setBy);
    /// Clears the type from `today` on: drops every change scheduled after it and, when the type has any
    /// rate, writes a clearing row for today. Earlier rates stay as history.
    void clearFrom(const QString &orgUid, const QString &shiftType, const QString &today, const QString &setBy);

private:
    SqlDatabase &m_db;
};

} // namespace backend::rota
