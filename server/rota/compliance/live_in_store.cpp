/*
 * Describes how live-in agreements are stored and checked, and finds the minutes in force on a
 * day. The record store gets the table, its fields and liveInCheck through agreementKind, while
 * the two lookups run their own SQL. Dates are "yyyy-MM-dd" texts throughout, and both the check
 * and the day query depend on those sorting as dates do.
 */
#include "server/rota/compliance/live_in_store.h"

#include "server/rota/record_store.h"
#include "server/rota/rota_http.h"

#include <QSqlQuery>

#include <nlohmann/json.hpp>

namespace backend::rota {

namespace {

// The agreed minutes and the order of the dates ("yyyy-MM-dd" texts compare as dates).
void liveInCheck(const RotaJson &, RotaJson &record, const RotaJson *)
{
    // Read without a type test, which relies on the field being declared a required, non-null
    // Integer below. The upper bound is a whole day, 24 x 60 = 1440.
    const qint64 minutes = record["agreed_daily_minutes"].get<qint64>();
    if (minutes < 1 || minutes > 1440)
        throw RotaRefusal(422,
                          QStringLiteral("\"agreed_daily_minutes\" must be a whole number of minutes from 1 to 1440."));
    const QString agreedOn = textOf(record, "agreed_on");
    const QString from = textOf(record, "effective_from");
    const QString to = textOf(record, "effective_to");
    if (from < agreedOn)
        throw RotaRefusal(422,
                          QStringLiteral("An agreement cannot take effect before it was made. A daily average "
                                         "agreement must be entered into before the pay reference period it covers."));
    // An empty end date means the agreement is still open. Equal dates pass, giving an agreement
    // of one day.
    if (!to.isEmpty() && to < from)
        throw RotaRefusal(422, QStringLiteral("The end date cannot be before the start date."));
}

} // namespace

const RecordKind &LiveInStore::agreementKind()
{
    // Of the fields a client may send, "effective_to" alone is not CreateOnly, so ending an
    // agreement is the one change a patch can make; other terms need a new agreement.
    static const RecordKind kind{
        .table = "live_in_agreements",
        .notFound = "Live-in agreement not found.",
        .fields = {RecordField::server("staff_id"),
                   {.key = "agreed_daily_minutes",
                    .type = FieldType::Integer,
                    .required = true,
                    .nullable = false,
                    .write = FieldWrite::CreateOnly},
                   {.key = "agreed_on",
                    .type = FieldType::Date,
                    .required = true,
                    .nullable = false,
                    .write = FieldWrite::CreateOnly},
                   {.key = "effective_from",
                    .type = FieldType::Date,
                    .required = true,
                    .nullable = false,
                    .write = FieldWrite::CreateOnly},
                   {.key = "effective_to", .type = FieldType::Date},
                   {.key = "notes", .type = FieldType::Text, .write = FieldWrite::CreateOnly},
                   RecordField::stamp("created_at"),
                   RecordField::server("created_by"),
                   RecordField::stamp("updated_at")},
        .order = {{"effective_from", false}},
        .migrations =
            {{1,
              {QStringLiteral("CREATE INDEX live_in_agreements_by_staff ON live_in_agreements (org_uid, staff_id)"),
               QStringLiteral(
                   "CREATE INDEX live_in_agreements_by_day ON live_in_agreements (org_uid, effective_from)")}}},
        .check = liveInCheck,
    };
    return kind;
}

std::optional<QString> LiveInStore::staffIdForEmployee(const QString &orgUid, const QString &employeeId)
{
    QSqlQuery q = m_db.exec(QStringLiteral("SELECT id FROM staff WHERE org_uid = ? AND firestore_employee_id = ?"),
                            {orgUid, employeeId});
    if (!q.next())
        return std::nullopt;
    return q.value(0).toString();
}

QHash<QString, qint64> LiveInStore::dailyMinutes(const QString &orgUid, const QString &day)
{
    // Both end days count. Rows come oldest first so that the newest is inserted last: with 480
    // minutes from 1 January and 600 from 1 March, both open, 28 February gives 480 and 10 March
    // gives 600.
    QSqlQuery q = m_db.exec(QStringLiteral("SELECT staff_id, agreed_daily_minutes FROM live_in_agreements "
                                           "WHERE org_uid = ? AND effective_from <= ? "
                                           "AND (effective_to IS NULL OR effective_to >= ?) "
                                           "ORDER BY effective_from, rowid"),
                            {orgUid, day, day});
    QHash<QString, qint64> out;
    while (q.next())
        out.insert(q.value(0).toString(), q.value(1).toLongLong()); // later rows replace earlier ones
    return out;
}

} // namespace backend::rota
