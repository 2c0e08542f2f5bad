/*
 * Keeps records of any described kind in SQLite tables and serves them over HTTP. A RecordKind
 * lists fields, filters, order and migrations; the table, the SQL, the checks on bodies and the
 * routes are derived from it. A request goes from its route to a RecordStore built for that call,
 * narrowed to a parent when the path names one, then to a read or write limited to one org_uid.
 * Values move between JSON and a bound SQL form through paired switches over FieldType. The table
 * must be migrated before a store uses it, and bad requests leave as RotaRefusal exceptions.
 */
#include "server/rota/record_store.h"

#include "app/models/record_error.h"
#include "app/models/wire_json.h"
#include "server/core/json_input.h"
#include "server/core/json_text_writer.h"
#include "server/core/token_signer.h"
#include "server/rota/rota_http.h"
#include "server/rota/rota_server.h"
#include "server/rota/rota_store.h"

#include <QDateTime>
#include <QMutex>
#include <QRegularExpression>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace backend::rota {

namespace {

// Bounds the bound values of one list query.
constexpr qsizetype kRecordMaxFilterValues = 100;
// kRecordMaxValueDepth bounds the objects and lists a record keeps whole. Every walk over them (writing them
// out, copying them, reading them back) recurses once a level, so they are bounded before any of these.

// Table and column names come from descriptors, never from outside; this keeps a typo from reaching SQL.
QString recordIdentifier(const char *name)
{
    // Accepts 1 to 63 characters starting with a lower-case letter: "shift_notes" passes, "Shift"
    // and "2nd" throw. Names are pasted into SQL text because a placeholder can only stand for a
    // value. The error is a logic_error, not a RotaRefusal, since the descriptor is at fault and
    // not the request.
    static const QRegularExpression plain(QStringLiteral("^[a-z][a-z0-9_]{0,62}$"));
    const QString text = QString::fromLatin1(name);
    if (!plain.match(text).hasMatch())
        throw std::logic_error("a record kind names a table or key that is not a plain identifier");
    return text;
}

// Flags are kept as 0 or 1, documents and lists as JSON text, dates as text. A date written
// yyyy-MM-dd sorts as text in calendar order, which is what lets AtLeast and AtMost compare the
// column directly. The switch has no default, so a compiler can warn when a new FieldType is not
// handled here.
const char *recordColumnType(FieldType type)
{
    switch (type) {
    case FieldType::Integer:
    case FieldType::Flag:
        return "INTEGER";
    case FieldType::Number:
        return "REAL";
    case FieldType::Text:
    case FieldType::Date:
    case FieldType::Instant:
    case FieldType::Document:
    case FieldType::List:
        return "TEXT";
    }
    return "TEXT";
}

// The words a refusal uses for what it wanted. Query values ask with nullable false, because a
// query string has no way to write null.
const char *recordExpected(FieldType type, bool nullable)
{
    switch (type) {
    case FieldType::Text:
        return nullable ? "a text or null" : "a text";
    case FieldType::Integer:
        return nullable ? "a whole number or null" : "a whole number";
    case FieldType::Number:
        return nullable ? "a number or null" : "a number";
    case FieldType::Flag:
        return nullable ? "true, false or null" : "true or false";
    case FieldType::Date:
        return nullable ? "a date (yyyy-MM-dd) or null" : "a date (yyyy-MM-dd)";
    case FieldType::Instant:
        return nullable ? "a date and time with its offset (ISO 8601) or null"
                        : "a date and time with its offset (ISO 8601)";
    case FieldType::Document:
        return nullable ? "an object or null" : "an object";
    case FieldType::List:
        return nullable ? "a list or null" : "a list";
    }
    return "a value";
}

// A stamp needs both the name and FieldWrite::Server. A field called updated_at that callers may
// write is therefore treated like any other field.
bool recordStamp(const RecordField &field, const char *name)
{
    return field.write == FieldWrite::Server && qstrcmp(field.key, name) == 0;
}

// The length is tested before parsing, so "2024-05-01T10:00" (16 characters) is no date here,
// whatever the parser would make of it.
std::optional<QDate> recordExactDate(const QString &text)
{
    if (text.size() != 10)
        return std::nullopt;
    return wire::parseIsoDate(text);
}

// An instant with its zone given; a reading without one would depend on this machine's zone.
std::optional<QDateTime> recordInstant(const QString &text)
{
    // LocalTime is how Qt marks a reading that carried no offset: "2024-05-01T10:00:00" gives
    // nothing, while the same text ending in "Z" or "+02:00" can pass.
    const auto instant = wire::parseIsoDateTime(text);
    if (!instant || instant->timeSpec() == Qt::LocalTime)
        return std::nullopt;
    return instant;
}

// The stored form of a value already read (JSON null for none).
QVariant recordSqlValue(const RecordField &field, const RotaJson &value)
{
    // A null variant of a definite type, which Qt binds as SQL NULL. Below this line the value
    // must already suit the field, since get throws when, say, a string stands where a number is
    // due.
    if (value.is_null())
        return QVariant(QMetaType::fromType<QString>());
    switch (field.type) {
    case FieldType::Integer:
        return QVariant(value.get<qint64>());
    case FieldType::Number:
        return QVariant(value.get<double>());
    case FieldType::Flag:
        // Kept as a number because the column is INTEGER and the HiddenUnlessTrue filter compares
        // it with 0.
        return QVariant(value.get<bool>() ? 1 : 0);
    case FieldType::Document:
    case FieldType::List:
        return QVariant(QString::fromStdString(value.dump()));
    case FieldType::Text:
    case FieldType::Date:
    case FieldType::Instant:
        return QVariant(QString::fromStdString(value.get<std::string>()));
    }
    return {};
}

// The reverse of recordSqlValue, used when a row is read. The two switches must change together,
// or a value would come back as something other than what was stored. Any nonzero number reads as
// true.
RotaJson recordJsonValue(const RecordField &field, const QVariant &stored)
{
    if (stored.isNull())
        return RotaJson();
    switch (field.type) {
    case FieldType::Integer:
        return RotaJson(stored.toLongLong());
    case FieldType::Number:
        return RotaJson(stored.toDouble());
    case FieldType::Flag:
        return RotaJson(stored.toLongLong() != 0);
    case FieldType::Document:
    case FieldType::List: {
        // Values written before their depth was bounded went through a body of at most 64 levels.
        RotaJson parsed = readJson(stored.toByteArray(), kDefaultMaxJsonDepth);
        // Text that does not parse becomes null, so one unreadable document does not stop the rest
        // of its row, or the list holding it, from being read.
        return parsed.is_discarded() ? RotaJson() : parsed;
    }
    case FieldType::Text:
    case FieldType::Date:
    case FieldType::Instant:
        return RotaJson(stored.toString().toStdString());
    }
    return RotaJson();
}

// A query value read as its field's type, in its stored form.
QVariant recordQueryValue(const RecordField &field, const char *queryKey, const QString &text)
{
    // The cases below dereference their optional straight after calling refuse, so they rely on
    // refuseWrongType throwing and not returning.
    const auto refuse = [&]() { refuseWrongType(queryKey, recordExpected(field.type, false)); };
    switch (field.type) {
    case FieldType::Integer: {
        const auto n = wire::parseDecimal(text, true);
        if (!n)
            refuse();
        return QVariant(*n);
    }
    case FieldType::Number: {
        // A JSON number as written: no sign but "-", no blanks around it.
        static const QRegularExpression number(QStringLiteral(R"(^-?(0|[1-9]\d*)(\.\d+)?([eE][+-]?\d+)?$)"));
        bool ok = number.match(text).hasMatch();
        const double n = ok ? text.toDouble(&ok) : 0.0;
        if (!ok || !std::isfinite(n))
            refuse();
        return QVariant(n);
    }
    case FieldType::Flag:
        if (text != QLatin1String("true") && text != QLatin1String("false"))
            refuse();
        return QVariant(text == QLatin1String("true") ? 1 : 0);
    case FieldType::Date: {
        const auto date = recordExactDate(text);
        if (!date)
            refuse();
        // Written out by the same function that readRecordField uses for stored dates, so the SQL
        // comparison, which is between texts, sees one spelling on both sides. Instants below
        // follow the same rule.
        return QVariant(wire::formatDate(*date));
    }
    case FieldType::Instant: {
        const auto instant = recordInstant(text);
        if (!instant)
            refuse();
        return QVariant(wire::formatInstant(*instant));
    }
    case FieldType::Text:
    case FieldType::Document:
    case FieldType::List:
        // The limit is the one readRecordField puts on a Text value, counted in UTF-16 units, so a
        // character outside the basic plane counts as two. Documents and lists are compared as
        // their stored JSON text.
        if (text.size() > field.maxLength)
            refuse();
        return QVariant(text);
    }
    return QVariant(text);
}

// A bound as the refusal writes it: whole numbers without a fraction.
QString recordBoundText(double bound)
{
    // Below 9.0e15, just under 2^53, a double holds whole numbers exactly and the cast to qint64
    // cannot overflow. 40.0 is written "40" and 0.25 stays "0.25".
    if (std::fabs(bound) < 9.0e15 && bound == std::trunc(bound))
        return QString::number(qint64(bound));
    return QString::number(bound, 'g', 15);
}

// Both ends are allowed. Infinity and NaN are refused even when the field sets no bounds, and this
// is the only case that reaches the last message.
void recordCheckRange(const RecordField &field, double value)
{
    if (std::isfinite(value) && value >= field.least && value <= field.most)
        return;
    const QString key = QString::fromLatin1(field.key);
    // A bound left at the lowest or highest double means there is none, and the message names only
    // real ones: least 0 and most 24 gives "must be from 0 to 24.", least 0 alone gives "must be 0
    // or more."
    const bool low = field.least != std::numeric_limits<double>::lowest();
    const bool high = field.most != std::numeric_limits<double>::max();
    QString message;
    if (low && high)
        message = QStringLiteral("\"%1\" must be from %2 to %3.")
                      .arg(key, recordBoundText(field.least), recordBoundText(field.most));
    else if (low)
        message = QStringLiteral("\"%1\" must be %2 or more.").arg(key, recordBoundText(field.least));
    else if (high)
        message = QStringLiteral("\"%1\" must be %2 or less.").arg(key, recordBoundText(field.most));
    else
        message = QStringLiteral("\"%1\" must be a finite number.").arg(key);
    refuseFieldValue(field.key, message);
}

// Stops at the first key that is not a field of the kind. "id" is added by the store and not
// looked up here, so a body that carries it is refused unless the kind lists it as a field.
void recordRefuseUnknownKeys(const RecordKind &kind, const RotaJson &body)
{
    for (auto it = body.begin(); it != body.end(); ++it)
        if (!kind.field(QString::fromStdString(it.key())))
            throw RotaRefusal(400, QStringLiteral("Unknown field \"%1\".").arg(QString::fromStdString(it.key())));
}

// Kinds of one file migrate one at a time, whichever thread's connection gets there first.
QMutex &recordMigrationMutex()
{
    // Built on first use, which C++ makes thread safe, so callers need no set-up step.
    static QMutex mutex;
    return mutex;
}

// The version is derived, not declared: fields since 1 and 3 with a migration at 2 give 3. A new
// column or migration therefore needs a number above the present result, because migrate skips the
// versions a database has already recorded.
int recordKindVersion(const RecordKind &kind)
{
    int newest = 1;
    for (const RecordField &field : kind.fields)
        newest = std::max(newest, field.since);
    for (const Migration &m : kind.migrations)
        newest = std::max(newest, m.version);
    return newest;
}

} // namespace

// Reads the value of one field present in a body, in its stored form; refuses with 400 naming the key.
RotaJson readRecordField(const RecordField &field, const RotaJson &body)
{
    // at throws when the key is absent, so create and patch test contains before they come here.
    const RotaJson &raw = body.at(field.key);
    const char *expected = recordExpected(field.type, field.nullable);
    // Null is settled before the switch, so each case below has a value. A nullable field may
    // still be required; create and patch test for that after this returns.
    if (raw.is_null()) {
        if (!field.nullable)
            refuseWrongType(field.key, expected);
        return RotaJson();
    }
    return readMember(field.key, expected, [&]() -> RotaJson {
        const wire::JsonReader reader(body);
        switch (field.type) {
        case FieldType::Text: {
            const QString text = reader.requireString(field.key);
            if (text.size() > field.maxLength)
                throw RotaRefusal(400, QStringLiteral("\"%1\" must be at most %2 characters.")
                                           .arg(QString::fromLatin1(field.key))
                                           .arg(field.maxLength));
            checkBodyText(field.key, text);
            return RotaJson(text.toStdString());
        }
        case FieldType::Integer: {
            const qint64 n = reader.requireInt(field.key);
            recordCheckRange(field, double(n));
            return RotaJson(n);
        }
        case FieldType::Number: {
            const double n = reader.requireNumber(field.key);
            recordCheckRange(field, n);
            return RotaJson(n);
        }
        case FieldType::Flag:
            return RotaJson(reader.requireBool(field.key));
        case FieldType::Date: {
            const auto date = recordExactDate(reader.requireString(field.key));
            if (!date)
                refuseWrongType(field.key, expected);
            // The rewritten text is what gets stored and also what create and patch answer with,
            // so a caller sees the normal form and not its own spelling.
            return RotaJson(wire::formatDate(*date).toStdString());
        }
        case FieldType::Instant: {
            const auto instant = recordInstant(reader.requireString(field.key));
            if (!instant)
                refuseWrongType(field.key, expected);
            return RotaJson(wire::formatInstant(*instant).toStdString());
        }
        case FieldType::Document:
        case FieldType::List: {
            const RotaJson &value =
                field.type == FieldType::Document ? reader.requireObject(field.key) : reader.requireArray(field.key);
            // The depth is measured without recursion; only a value within it is written out.
            if (jsonTreeDepth(value, kRecordMaxValueDepth) > kRecordMaxValueDepth)
                throw RotaRefusal(400, QStringLiteral("\"%1\" must be nested at most %2 levels deep.")
                                           .arg(QString::fromLatin1(field.key))
                                           .arg(kRecordMaxValueDepth));
            // Measured on the compact form, which is also the text recordSqlValue stores, so
            // blanks in the request do not count: { "a" : 1 } is 7 bytes, {"a":1}.
            if (qsizetype(value.dump().size()) > field.maxDocumentBytes)
                throw RotaRefusal(400, QStringLiteral("\"%1\" must be at most %2 bytes of JSON.")
                                           .arg(QString::fromLatin1(field.key))
                                           .arg(field.maxDocumentBytes));
            checkBodyTexts(field.key, value);
            return value;
        }
        }
        return RotaJson();
    });
}

// The match is exact, including case, and null means the kind has no such field. The pointer leads
// into the kind's own list, and stores and queries keep it, so the kind must outlive them and its
// fields must not be changed meanwhile.
const RecordField *RecordKind::field(const QString &key) const
{
    for (const RecordField &f : fields)
        if (key == QLatin1String(f.key))
            return &f;
    return nullptr;
}

// Moves one table from its recorded version to the newest, one transaction for each version. If
// version 3 fails, 2 stays recorded and the next run begins again at 3. The mutex is held
// throughout, so a second thread reads the version only after the first has finished with it.
void RecordStore::migrate(SqlDatabase &db, const RecordKind &kind)
{
    const QMutexLocker lock(&recordMigrationMutex());
    const QString table = recordIdentifier(kind.table);
    db.exec(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS record_kinds (table_name TEXT PRIMARY KEY, version INTEGER NOT NULL)"));
    QSqlQuery q = db.exec(QStringLiteral("SELECT version FROM record_kinds WHERE table_name = ?"), {table});
    // No row means the table was never made: 0 lets the loop begin at version 1, which creates it.
    const int current = q.next() ? q.value(0).toInt() : 0;
    // Ends the SELECT before the transactions below write; left open, it could keep its read lock
    // on the database.
    q.finish();
    const int newest = recordKindVersion(kind);
    const auto indexFor = [&](const RecordField &field) {
        const QString column = recordIdentifier(field.key);
        // org_uid comes first because list always tests it for equality, and the filtered column
        // then narrows within that organisation. Table "shifts" with field "day" gets the index
        // shifts_by_day.
        return QStringLiteral("CREATE INDEX IF NOT EXISTS %1_by_%2 ON %1 (org_uid, %2)").arg(table, column);
    };
    for (int version = current + 1; version <= newest; ++version) {
        db.transaction([&] {
            QStringList added;
            if (version == 1) {
                QStringList columns = {QStringLiteral("id TEXT PRIMARY KEY"), QStringLiteral("org_uid TEXT NOT NULL")};
                // Only fields of version 1 or lower go into a new table. Later ones arrive by the
                // ALTER step of their own version, so a fresh database and an old one take the
                // same path. Field columns carry no NOT NULL; create and patch enforce what is
                // required.
                for (const RecordField &field : kind.fields)
                    if (field.since <= 1)
                        columns << recordIdentifier(field.key) + QLatin1Char(' ')
                                       + QLatin1String(recordColumnType(field.type));
                db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (%2)")
                            .arg(table, columns.join(QStringLiteral(", "))));
                db.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS %1_by_org ON %1 (org_uid)").arg(table));
            } else {
                // No default is given, so rows already present hold NULL in the new column and
                // read back as JSON null. A field's fallback is applied only by create; filling
                // old rows takes a migration statement.
                for (const RecordField &field : kind.fields)
                    if (field.since == version)
                        db.exec(
                            QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3")
                                .arg(table, recordIdentifier(field.key), QLatin1String(recordColumnType(field.type))));
            }
            // The index is made in the version that adds the column; max turns a since of 0 into
            // 1, matching the table step above. IF NOT EXISTS lets two filters, such as a lower
            // and an upper bound, share one field. A filter put later on a column already migrated
            // needs its index from a migration statement.
            for (const RecordFilter &filter : kind.filters)
                if (const RecordField *field = kind.field(QLatin1String(filter.field));
                    field && std::max(field->since, 1) == version)
                    db.exec(indexFor(*field));
            // These run after the columns and indexes of the same version, so a statement may fill
            // or rebuild what was just added.
            for (const Migration &m : kind.migrations)
                if (m.version == version)
                    for (const QString &statement : m.statements)
                        db.exec(statement);
            // Recorded last and in the same transaction, so the number is raised only once the
            // steps before it have gone through.
            db.exec(QStringLiteral("INSERT OR REPLACE INTO record_kinds (table_name, version) VALUES (?, ?)"),
                    {table, version});
        });
    }
}

// Writes a stored value straight to the output without building a row object. Its cases must agree
// with recordJsonValue, so that a record looks the same whichever way it is read.
void writeStoredRecordField(JsonTextWriter &out, const RecordField &field, const QVariant &stored)
{
    if (stored.isNull()) {
        out.null();
        return;
    }
    switch (field.type) {
    case FieldType::Integer:
        out.value(qint64(stored.toLongLong()));
        return;
    case FieldType::Number:
        out.value(stored.toDouble());
        return;
    case FieldType::Flag:
        out.value(stored.toLongLong() != 0);
        return;
    case FieldType::Document:
    case FieldType::List:
        // Parsed and dumped again instead of copied, because raw takes the bytes as they are: text
        // that does not parse comes out as null and leaves the surrounding JSON whole.
        out.raw(QByteArray::fromStdString(recordJsonValue(field, stored).dump()));
        return;
    case FieldType::Text:
    case FieldType::Date:
    case FieldType::Instant:
        out.value(stored.toString());
        return;
    }
    out.null();
}

// Ties the store to one parent: list, get and remove add the value as a condition, and create
// writes it into the new record. The field must be a Server field, since a caller could otherwise
// name another parent in the body.
RecordStore &RecordStore::within(const char *field, const QString &value)
{
    m_scopeField = m_kind.field(QLatin1String(field));
    if (!m_scopeField || m_scopeField->write != FieldWrite::Server)
        throw std::logic_error("a record scope names no server field of its kind");
    m_scopeValue = value;
    return *this;
}

// The order is a contract with readRow, which finds values by position: id first, then the fields
// in the order the kind lists them.
QString RecordStore::columns() const
{
    QStringList names = {QStringLiteral("id")};
    for (const RecordField &field : m_kind.fields)
        names << recordIdentifier(field.key);
    return names.join(QStringLiteral(", "));
}

RotaJson RecordStore::readRow(const QSqlQuery &q) const
{
    RotaJson out = RotaJson::object();
    out["id"] = q.value(0).toString().toStdString();
    for (qsizetype i = 0; i < qsizetype(m_kind.fields.size()); ++i) {
        const RecordField &field = m_kind.fields[size_t(i)];
        // Column 0 is the id, so field 0 sits at 1, field 1 at 2, and so on.
        out[field.key] = recordJsonValue(field, q.value(int(i) + 1));
    }
    return out;
}

// Conditions are joined with AND. Placeholders are matched by position, so each piece of SQL must
// append its values at the same moment: organisation, scope, filters, then limit and offset.
RotaJson RecordStore::list(const QString &orgUid, const RecordQuery &query)
{
    QString sql = QStringLiteral("SELECT %1 FROM %2 WHERE org_uid = ?").arg(columns(), recordIdentifier(m_kind.table));
    QVariantList values = {orgUid};
    if (m_scopeField) {
        sql += QStringLiteral(" AND %1 = ?").arg(recordIdentifier(m_scopeField->key));
        values << m_scopeValue;
    }
    for (const RecordQuery::Condition &c : query.conditions) {
        const QString column = recordIdentifier(c.field->key);
        switch (c.op) {
        // Several values mean any of them: two give IN (?, ?). An empty list would give IN (),
        // which SQLite accepts and which matches no row.
        case FilterOp::Equal: {
            QStringList marks;
            for (const QVariant &v : c.values) {
                marks << QStringLiteral("?");
                values << v;
            }
            sql += QStringLiteral(" AND %1 IN (%2)").arg(column, marks.join(QStringLiteral(", ")));
            break;
        }
        // A comparison with NULL is not true in SQL, so rows without a value drop out of both
        // range filters.
        case FilterOp::AtLeast:
            sql += QStringLiteral(" AND %1 >= ?").arg(column);
            values << c.values.value(0);
            break;
        case FilterOp::AtMost:
            sql += QStringLiteral(" AND %1 <= ?").arg(column);
            values << c.values.value(0);
            break;
        // Binds nothing. A flag that was never set counts as not hidden, hence the NULL test
        // beside the 0.
        case FilterOp::HiddenUnlessTrue:
            sql += QStringLiteral(" AND (%1 IS NULL OR %1 = 0)").arg(column);
            break;
        }
    }
    QStringList order;
    for (const RecordOrder &o : m_kind.order)
        order << recordIdentifier(o.field) + (o.descending ? QStringLiteral(" DESC") : QStringLiteral(" ASC"));
    // Settles ties. Without it, rows equal in the kind's own order could change places between two
    // queries, and a page could repeat one and miss another.
    order << QStringLiteral("rowid ASC");
    sql += QStringLiteral(" ORDER BY ") + order.join(QStringLiteral(", "));
    if (query.limit) {
        sql += QStringLiteral(" LIMIT ? OFFSET ?");
        values << *query.limit << query.offset;
    }
    QSqlQuery q = m_db.exec(sql, values);
    RotaJson rows = RotaJson::array();
    while (q.next())
        rows.push_back(readRow(q));
    // An empty listKey means the answer is the bare array; otherwise the rows are wrapped in an
    // object under that name. The pointer itself must not be null.
    if (*m_kind.listKey)
        return RotaJson{{m_kind.listKey, std::move(rows)}};
    return rows;
}

// An unknown id, a record of another organisation and one below another parent all give nullopt,
// so a caller cannot tell them apart.
std::optional<RotaJson> RecordStore::get(const QString &orgUid, const QString &id)
{
    QString sql =
        QStringLiteral("SELECT %1 FROM %2 WHERE org_uid = ? AND id = ?").arg(columns(), recordIdentifier(m_kind.table));
    QVariantList values = {orgUid, id};
    if (m_scopeField) {
        sql += QStringLiteral(" AND %1 = ?").arg(recordIdentifier(m_scopeField->key));
        values << m_scopeValue;
    }
    QSqlQuery q = m_db.exec(sql, values);
    if (!q.next())
        return std::nullopt;
    return readRow(q);
}

// Builds the whole record in memory, lets the kind check it, then inserts it. A refusal on the way
// leaves the table untouched. The record returned is the one built here, not a row read back.
RotaJson RecordStore::create(const StaffCaller &caller, const RotaJson &body)
{
    recordRefuseUnknownKeys(m_kind, body);
    // Taken once, so created_at and updated_at are equal on a new record.
    const QString now = wire::formatInstant(rotaNow());
    RotaJson record = RotaJson::object();
    record["id"] = mintId().toStdString();
    for (const RecordField &field : m_kind.fields) {
        // A Server field in the body is refused even when its value is null. Fields that are not
        // stamps start as null, which keeps each key present in the record.
        if (field.write == FieldWrite::Server) {
            if (body.contains(field.key))
                throw RotaRefusal(400, QStringLiteral("\"%1\" cannot be changed.").arg(QString::fromLatin1(field.key)));
            if (recordStamp(field, "created_at") || recordStamp(field, "updated_at"))
                record[field.key] = now.toStdString();
            else if (recordStamp(field, "created_by") || recordStamp(field, "updated_by"))
                record[field.key] = caller.staffId.toStdString();
            else
                record[field.key] = nullptr;
            continue;
        }
        // The order decides: a value in the body wins, a missing required field is refused even if
        // it has a fallback, then the fallback applies, then null. A fallback is JSON text, so a
        // default text needs its own quotation marks inside the string. It is not put through
        // readRecordField, so its range and length are the descriptor's concern.
        if (body.contains(field.key))
            record[field.key] = readRecordField(field, body);
        else if (field.required)
            throw RotaRefusal(400, QStringLiteral("\"%1\" is required.").arg(QString::fromLatin1(field.key)));
        else if (field.fallback)
            record[field.key] = RotaJson::parse(field.fallback);
        else
            record[field.key] = nullptr;
        // Catches a field that is both nullable and required and was sent as null, which
        // readRecordField lets through.
        if (field.required && record[field.key].is_null())
            throw RotaRefusal(400, QStringLiteral("\"%1\" is required.").arg(QString::fromLatin1(field.key)));
    }
    // Must follow the loop, which has just set this Server field to null, and come before the
    // check, so that the check sees the parent.
    if (m_scopeField)
        record[m_scopeField->key] = m_scopeValue.toStdString();
    // The null third argument tells the check that nothing existed before; patch passes the old
    // record there.
    if (m_kind.check)
        m_kind.check(body, record, nullptr);

    // Names, marks and values grow in step, one of each for every column. org_uid is stored but is
    // not part of the record returned.
    QStringList names = {QStringLiteral("id"), QStringLiteral("org_uid")};
    QStringList marks = {QStringLiteral("?"), QStringLiteral("?")};
    QVariantList values = {QString::fromStdString(record["id"].get<std::string>()), caller.orgUid};
    for (const RecordField &field : m_kind.fields) {
        names << recordIdentifier(field.key);
        marks << QStringLiteral("?");
        values << recordSqlValue(field, record[field.key]);
    }
    m_db.transaction([&] {
        m_db.exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                      .arg(recordIdentifier(m_kind.table), names.join(QStringLiteral(", ")),
                           marks.join(QStringLiteral(", "))),
                  values);
    });
    return record;
}

// The record is looked up before the body is examined, so a missing one gives nullopt even when
// the body is faulty too.
std::optional<RotaJson> RecordStore::patch(const StaffCaller &caller, const QString &id, const RotaJson &body)
{
    // get applies the scope as well as the organisation. This is what keeps a record below another
    // parent out of reach, because the UPDATE in set goes by organisation and id.
    const auto before = get(caller.orgUid, id);
    if (!before)
        return std::nullopt;
    recordRefuseUnknownKeys(m_kind, body);
    const QString now = wire::formatInstant(rotaNow());
    // Starts from the full old record, so the check sees the result as a whole, and set then
    // writes back every field, not just those in the body.
    RotaJson record = *before;
    for (const RecordField &field : m_kind.fields) {
        // Stamps are set whether or not the body changes anything. A body that names a stamp still
        // fails at the test below, as a Server field is not Always.
        if (recordStamp(field, "updated_at"))
            record[field.key] = now.toStdString();
        else if (recordStamp(field, "updated_by"))
            record[field.key] = caller.staffId.toStdString();
        if (!body.contains(field.key))
            continue;
        if (field.write != FieldWrite::Always)
            throw RotaRefusal(400, QStringLiteral("\"%1\" cannot be changed.").arg(QString::fromLatin1(field.key)));
        record[field.key] = readRecordField(field, body);
        if (field.required && record[field.key].is_null())
            throw RotaRefusal(400, QStringLiteral("\"%1\" is required.").arg(QString::fromLatin1(field.key)));
    }
    if (m_kind.check)
        m_kind.check(body, record, &*before);
    // The row can be gone by the time of the UPDATE; that ends like a record that was never found.
    if (!set(caller.orgUid, id, record))
        return std::nullopt;
    return record;
}

// Writes just the fields present in values and leaves the other columns alone. It does no range
// checks and sets no stamps, so values must already be in stored form and a caller who wants
// updated_at moved has to include it.
bool RecordStore::set(const QString &orgUid, const QString &id, const RotaJson &values)
{
    QStringList assignments;
    QVariantList bound;
    for (const RecordField &field : m_kind.fields) {
        if (!values.contains(field.key))
            continue;
        assignments << recordIdentifier(field.key) + QStringLiteral(" = ?");
        bound << recordSqlValue(field, values.at(field.key));
    }
    // An UPDATE with nothing to assign is not valid SQL, so the answer is simply whether the
    // record exists.
    if (assignments.isEmpty())
        return get(orgUid, id).has_value();
    // Added last because the WHERE marks follow those of the assignments.
    bound << orgUid << id;
    int changed = 0;
    m_db.transaction([&] {
        QSqlQuery q = m_db.exec(QStringLiteral("UPDATE %1 SET %2 WHERE org_uid = ? AND id = ?")
                                    .arg(recordIdentifier(m_kind.table), assignments.join(QStringLiteral(", "))),
                                bound);
        // SQLite counts the rows matched, even when the new values equal the old, so writing the
        // same values again still returns true.
        changed = q.numRowsAffected();
    });
    return changed > 0;
}

// The scope stands in the DELETE itself, so no separate look-up is needed; false means that
// nothing matched.
bool RecordStore::remove(const QString &orgUid, const QString &id)
{
    int changed = 0;
    m_db.transaction([&] {
        QString sql = QStringLiteral("DELETE FROM %1 WHERE org_uid = ? AND id = ?").arg(recordIdentifier(m_kind.table));
        QVariantList values = {orgUid, id};
        if (m_scopeField) {
            sql += QStringLiteral(" AND %1 = ?").arg(recordIdentifier(m_scopeField->key));
            values << m_scopeValue;
        }
        QSqlQuery q = m_db.exec(sql, values);
        changed = q.numRowsAffected();
    });
    return changed > 0;
}

void RecordStore::refuseRepeat(const QString &orgUid, const RotaJson &made, std::initializer_list<const char *> keys,
                               const char *what)
{
    const auto madeId = made.find("id");
    for (const RotaJson &row : list(orgUid)) {
        // A record being changed is already stored, so the row with its own id is passed over;
        // otherwise it would count as a repeat of itself.
        if (madeId != made.end() && row.value("id", RotaJson()) == *madeId)
            continue;
        bool same = true;
        // A missing key counts as null, so two records that both lack a value agree on it. All
        // keys must match: the same day with a different name is no repeat.
        for (const char *key : keys)
            same = same && row.value(key, RotaJson()) == made.value(key, RotaJson());
        if (!same)
            continue;
        const std::string id = row.value("id", std::string());
        // The id is given twice, in the sentence for a person and in repeats_id for a program that
        // wants to open the kept record.
        throw RotaRefusal(409, RotaJson{{"detail", QStringLiteral("This repeats %1 \"%2\", which is already kept.")
                                                       .arg(QLatin1String(what), QString::fromStdString(id))
                                                       .toStdString()},
                                        {"repeats_id", id}});
    }
}

// Walks the kind's filters and not the request's keys, so a query key the kind does not know is
// ignored. Filters keep the kind's order, and different ones narrow the result together.
RecordQuery RecordQuery::fromRequest(const RecordKind &kind, const HttpRequest &request)
{
    RecordQuery query;
    for (const RecordFilter &filter : kind.filters) {
        const RecordField *field = kind.field(QLatin1String(filter.field));
        if (!field)
            throw std::logic_error("a record filter names no field of its kind");
        const QString key = QLatin1String(filter.queryKey);
        // This filter works by its absence: the condition is added unless the value is exactly
        // "true", so leaving the key out, or sending "1" or "TRUE", keeps flagged rows hidden.
        if (filter.op == FilterOp::HiddenUnlessTrue) {
            if (request.queryValue(key) != QLatin1String("true"))
                query.conditions.push_back({field, filter.op, {}});
            continue;
        }
        if (!request.hasQuery(key))
            continue;
        QVariantList values;
        // Only Equal takes a repeated key; the range filters use a single value. The count is
        // tested before any value is read: 100 pass, 101 are refused.
        const QStringList texts =
            filter.op == FilterOp::Equal ? request.queryValues(key) : QStringList{request.queryValue(key)};
        if (texts.size() > kRecordMaxFilterValues)
            throw RotaRefusal(
                400, QStringLiteral("\"%1\" may be given at most %2 times.").arg(key).arg(kRecordMaxFilterValues));
        for (const QString &text : texts)
            values << recordQueryValue(*field, filter.queryKey, text);
        query.conditions.push_back({field, filter.op, values});
    }
    // For a kind without pages limit stays unset, and list then adds no LIMIT and returns all
    // matching rows.
    if (kind.paged) {
        query.limit = queryWhole(request, "limit", 1, kind.maxPageSize, kind.maxPageSize);
        query.offset = queryWhole(request, "offset", 0, std::numeric_limits<int>::max(), 0);
    }
    return query;
}

// Each bit in ops adds one route. With base "/notes" and idParam "note_id", list and create use
// "/notes" and the others "/notes/{note_id}". The handlers keep pointers to the server and the
// kind, and the idParam pointer as given, so all three must outlive the route table; parent is
// copied, but the strings it points to are not.
void addRecordRoutes(RouteTable &routes, RotaServer &server, const RecordKind &kind, const QString &base,
                     const char *idParam, Access access, unsigned ops, const RecordParent &parent)
{
    server.registerKind(kind);
    const QString one = base + QStringLiteral("/{") + QLatin1String(idParam) + QLatin1Char('}');
    RotaServer *s = &server;
    const RecordKind *k = &kind;
    // The store of one call: the caller's connection, kept below the parent the path names (refused
    // with 404 when that parent is not the caller organisation's).
    const auto storeOf = [s, k, parent](const RotaCall &call) {
        RecordStore store(s->store().database(), *k);
        if (parent.param) {
            const QString parentId = call.param(parent.param);
            // Tested before the scope is set, so a list below an unknown parent answers 404 and
            // not an empty list. A parent without an exists function skips the test.
            if (parent.exists && !parent.exists(*s, call.caller.orgUid, parentId))
                throw RotaRefusal(404, QString::fromUtf8(parent.notFound));
            store.within(parent.field, parentId);
        }
        return store;
    };
    // Returns the refusal for the handler to throw, so the throw is visible where the handler
    // ends.
    const auto notFound = [k]() { return RotaRefusal(404, QString::fromUtf8(k->notFound)); };
    if (ops & List)
        routes.add(
            "GET", base, access,
            [storeOf, k](const RotaCall &call) {
                return HttpResponse::json(
                    200, storeOf(call).list(call.caller.orgUid, RecordQuery::fromRequest(*k, call.request)));
            },
            k);
    if (ops & Get)
        routes.add(
            "GET", one, access,
            [storeOf, idParam, notFound](const RotaCall &call) {
                const auto record = storeOf(call).get(call.caller.orgUid, call.param(idParam));
                if (!record)
                    throw notFound();
                return HttpResponse::json(200, *record);
            },
            k);
    if (ops & Create)
        routes.add(
            "POST", base, access,
            [s, storeOf, k](const RotaCall &call) {
                // The body is read before checkedWrite begins, so a malformed one is refused
                // without starting the write. The store is built inside, so the parent's test
                // belongs to the same checked write as the insert.
                const RotaJson body = jsonObjectBody(call.request);
                return HttpResponse::json(k->createStatus, RecordStore::checkedWrite(s->store().database(), [&] {
                                              return storeOf(call).create(call.caller, body);
                                          }));
            },
            k);
    if (ops & Patch)
        routes.add(
            "PATCH", one, access,
            [s, storeOf, idParam, notFound](const RotaCall &call) {
                const RotaJson body = jsonObjectBody(call.request);
                const auto record = RecordStore::checkedWrite(
                    s->store().database(), [&] { return storeOf(call).patch(call.caller, call.param(idParam), body); });
                // patch reports a missing record by nullopt, which passes out through checkedWrite
                // and becomes a 404 only here.
                if (!record)
                    throw notFound();
                return HttpResponse::json(200, *record);
            },
            k);
    if (ops & Delete)
        routes.add(
            "DELETE", one, access,
            [storeOf, idParam, notFound](const RotaCall &call) {
                // Deleting the same record twice answers 204 and then 404, since the second call
                // matches no row.
                if (!storeOf(call).remove(call.caller.orgUid, call.param(idParam)))
                    throw notFound();
                return HttpResponse::empty(204);
            },
            k);
}

} // namespace backend::rota
