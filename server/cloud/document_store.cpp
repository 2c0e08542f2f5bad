#include "server/cloud/document_store.h"

#include "server/cloud/document_values.h"
#include "server/core/rfc3339.h"
#include "server/core/rpc_status.h"
#include "server/core/sql_database.h"

#include <QSqlQuery>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <limits>
#include <optional>

namespace backend {

using Json = nlohmann::ordered_json;

namespace {

constexpr int kDocMaxWrites = 500;

[[noreturn]] void docInvalid(const QString &message)
{
    throw RpcError(QStringLiteral("INVALID_ARGUMENT"), message);
}

QString docText(const Json &value, const char *what)
{
    if (!value.is_string())
        docInvalid(QStringLiteral("Expected a text in ") + QLatin1String(what) + QLatin1Char('.'));
    return QString::fromStdString(value.get<std::string>());
}

struct DocRow
{
    QString fullName;
    Json fields = Json::object();
    qint64 createMicros = 0;
    qint64 updateMicros = 0;
};

Json docWire(const DocRow &row)
{
    Json out;
    out["name"] = row.fullName.toStdString();
    if (!row.fields.empty())
        out["fields"] = row.fields;
    out["createTime"] = formatRfc3339(row.createMicros).toStdString();
    out["updateTime"] = formatRfc3339(row.updateMicros).toStdString();
    return out;
}

Json docParseFields(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    Json fields = Json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr, false);
    if (!fields.is_object())
        throw RpcError(QStringLiteral("DATA_LOSS"), QStringLiteral("A stored document is damaged."));
    return fields;
}

QString docCollectionPath(const QString &parentRel, const QString &collectionId)
{
    return parentRel.isEmpty() ? collectionId : parentRel + QLatin1Char('/') + collectionId;
}

// --- preconditions and transforms -------------------------------------------------------------------

struct DocPrecondition
{
    std::optional<bool> exists;
    std::optional<qint64> updateMicros;
};

DocPrecondition docReadPrecondition(const Json &write)
{
    DocPrecondition pre;
    if (!write.contains("currentDocument"))
        return pre;
    const Json &cd = write["currentDocument"];
    if (!cd.is_object())
        docInvalid(QStringLiteral("Invalid currentDocument."));
    if (cd.contains("exists")) {
        if (!cd["exists"].is_boolean())
            docInvalid(QStringLiteral("Invalid currentDocument.exists."));
        pre.exists = cd["exists"].get<bool>();
    }
    if (cd.contains("updateTime")) {
        pre.updateMicros = parseRfc3339(docText(cd["updateTime"], "currentDocument.updateTime"));
        if (!pre.updateMicros)
            docInvalid(QStringLiteral("Invalid currentDocument.updateTime."));
    }
    return pre;
}

void docCheckPrecondition(const DocPrecondition &pre, const std::optional<DocRow> &current, const QString &name)
{
    if (pre.exists) {
        if (*pre.exists && !current)
            throw RpcError(QStringLiteral("NOT_FOUND"), QStringLiteral("No document to update: ") + name);
        if (!*pre.exists && current)
            throw RpcError(QStringLiteral("ALREADY_EXISTS"), QStringLiteral("Document already exists: ") + name);
    }
    if (pre.updateMicros && (!current || current->updateMicros != *pre.updateMicros)) {
        const QString stored = current ? formatRfc3339(current->updateMicros) : QStringLiteral("none");
        throw RpcError(QStringLiteral("FAILED_PRECONDITION"),
                       QStringLiteral("the stored version (%1) does not match the required base version (%2)")
                           .arg(stored, formatRfc3339(*pre.updateMicros)));
    }
}

Json docValueList(const Json &payload, const char *what)
{
    if (!payload.is_object())
        docInvalid(QStringLiteral("Invalid ") + QLatin1String(what) + QLatin1Char('.'));
    Json out = Json::array();
    if (payload.contains("values")) {
        if (!payload["values"].is_array())
            docInvalid(QStringLiteral("Invalid ") + QLatin1String(what) + QLatin1Char('.'));
        for (const Json &v : payload["values"])
            out.push_back(values::normalize(v));
    }
    return out;
}

Json docCurrentArray(const Json *current)
{
    if (current && current->contains("arrayValue") && (*current)["arrayValue"].contains("values"))
        return (*current)["arrayValue"]["values"];
    return Json::array();
}

Json docArrayValue(const Json &list)
{
    Json payload = Json::object();
    if (!list.empty())
        payload["values"] = list;
    return Json{{"arrayValue", payload}};
}

Json docIncrement(const Json *current, const Json &operand)
{
    const bool currentIsNumber = current && (current->contains("integerValue") || current->contains("doubleValue"));
    if (!currentIsNumber)
        return operand;
    if (current->contains("integerValue") && operand.contains("integerValue")) {
        const qint64 a = std::stoll((*current)["integerValue"].get<std::string>());
        const qint64 b = std::stoll(operand["integerValue"].get<std::string>());
        qint64 sum = 0;
        if (__builtin_add_overflow(a, b, &sum))
            sum = b > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
        return values::integerValue(sum);
    }
    auto asDouble = [](const Json &v) {
        if (v.contains("integerValue"))
            return double(std::stoll(v["integerValue"].get<std::string>()));
        const Json &d = v["doubleValue"];
        return d.is_number() ? d.get<double>() : std::numeric_limits<double>::quiet_NaN();
    };
    return Json{{"doubleValue", asDouble(*current) + asDouble(operand)}};
}

/// Applies one field transform to `fields` and returns its transform result.
Json docApplyTransform(Json &fields, const Json &transform, qint64 commitMicros)
{
    if (!transform.is_object() || !transform.contains("fieldPath"))
        docInvalid(QStringLiteral("A field transform needs a fieldPath."));
    const QStringList path = values::parseFieldPath(docText(transform["fieldPath"], "fieldPath"));
    const Json *current = values::find(fields, path);
    if (transform.contains("setToServerValue")) {
        if (transform["setToServerValue"] != "REQUEST_TIME")
            docInvalid(QStringLiteral("Unsupported server value."));
        // Server time stamps carry millisecond precision.
        const Json stamp = values::timestampValue(commitMicros - ((commitMicros % 1000) + 1000) % 1000);
        values::set(fields, path, stamp);
        return stamp;
    }
    if (transform.contains("appendMissingElements")) {
        Json list = docCurrentArray(current);
        for (const Json &v : docValueList(transform["appendMissingElements"], "appendMissingElements")) {
            if (std::none_of(list.begin(), list.end(), [&](const Json &e) { return values::equal(e, v); }))
                list.push_back(v);
        }
        values::set(fields, path, docArrayValue(list));
        return values::nullValue();
    }
    if (transform.contains("removeAllFromArray")) {
        const Json removed = docValueList(transform["removeAllFromArray"], "removeAllFromArray");
        Json kept = Json::array();
        for (const Json &e : docCurrentArray(current)) {
            if (std::none_of(removed.begin(), removed.end(), [&](const Json &r) { return values::equal(e, r); }))
                kept.push_back(e);
        }
        values::set(fields, path, docArrayValue(kept));
        return values::nullValue();
    }
    if (transform.contains("increment")) {
        const Json operand = values::normalize(transform["increment"]);
        if (values::typeClass(operand) != 3)
            docInvalid(QStringLiteral("increment needs a number."));
        const Json next = docIncrement(current, operand);
        values::set(fields, path, next);
        return next;
    }
    docInvalid(QStringLiteral("Unsupported field transform."));
}

// --- queries ------------------------------------------------------------------------------------------

struct DocOrder
{
    QStringList path;
    bool descending = false;
};

bool docIsNamePath(const QStringList &path)
{
    return path.size() == 1 && path.first() == QLatin1String("__name__");
}

std::optional<Json> docFieldOf(const DocRow &row, const QStringList &path)
{
    if (docIsNamePath(path))
        return Json{{"referenceValue", row.fullName.toStdString()}};
    const Json *v = values::find(row.fields, path);
    return v ? std::optional<Json>(*v) : std::nullopt;
}

QStringList docFilterPath(const Json &filter)
{
    if (!filter.contains("field") || !filter["field"].is_object() || !filter["field"].contains("fieldPath"))
        docInvalid(QStringLiteral("A filter needs a field."));
    return values::parseFieldPath(docText(filter["field"]["fieldPath"], "fieldPath"));
}

bool docAnyEqual(const Json &list, const Json &v)
{
    return std::any_of(list.begin(), list.end(), [&](const Json &e) { return values::equal(e, v); });
}

bool docMatchField(const std::optional<Json> &v, const QString &op, const Json &operand)
{
    const auto operandList = [&]() -> Json {
        if (!operand.contains("arrayValue"))
            docInvalid(op + QStringLiteral(" needs an array value."));
        return docCurrentArray(&operand);
    };
    if (op == QLatin1String("EQUAL"))
        return v && !values::isNaN(operand) && values::equal(*v, operand);
    if (op == QLatin1String("NOT_EQUAL"))
        return v && !values::isNull(*v) && !values::equal(*v, operand);
    if (op == QLatin1String("LESS_THAN") || op == QLatin1String("LESS_THAN_OR_EQUAL")
        || op == QLatin1String("GREATER_THAN") || op == QLatin1String("GREATER_THAN_OR_EQUAL")) {
        if (!v || values::typeClass(*v) != values::typeClass(operand) || values::isNaN(*v) || values::isNaN(operand))
            return false;
        const int c = values::compare(*v, operand);
        if (op == QLatin1String("LESS_THAN"))
            return c < 0;
        if (op == QLatin1String("LESS_THAN_OR_EQUAL"))
            return c <= 0;
        if (op == QLatin1String("GREATER_THAN"))
            return c > 0;
        return c >= 0;
    }
    if (op == QLatin1String("ARRAY_CONTAINS"))
        return v && v->contains("arrayValue") && docAnyEqual(docCurrentArray(&*v), operand);
    if (op == QLatin1String("IN"))
        return v && docAnyEqual(operandList(), *v);
    if (op == QLatin1String("NOT_IN")) {
        const Json list = operandList();
        if (std::any_of(list.begin(), list.end(), [](const Json &e) { return values::isNull(e); }))
            return false;
        return v && !values::isNull(*v) && !docAnyEqual(list, *v);
    }
    if (op == QLatin1String("ARRAY_CONTAINS_ANY")) {
        if (!v || !v->contains("arrayValue"))
            return false;
        const Json list = operandList();
        const Json elements = docCurrentArray(&*v);
        return std::any_of(elements.begin(), elements.end(), [&](const Json &e) { return docAnyEqual(list, e); });
    }
    docInvalid(QStringLiteral("Unsupported filter operator ") + op + QLatin1Char('.'));
}

bool docMatches(const DocRow &row, const Json &filter)
{
    if (!filter.is_object())
        docInvalid(QStringLiteral("Invalid filter."));
    if (filter.contains("compositeFilter")) {
        const Json &cf = filter["compositeFilter"];
        const QString op = docText(cf.value("op", Json("AND")), "compositeFilter.op");
        const Json filters = cf.value("filters", Json::array());
        if (op == QLatin1String("AND"))
            return std::all_of(filters.begin(), filters.end(), [&](const Json &f) { return docMatches(row, f); });
        if (op == QLatin1String("OR"))
            return std::any_of(filters.begin(), filters.end(), [&](const Json &f) { return docMatches(row, f); });
        docInvalid(QStringLiteral("Unsupported composite operator."));
    }
    if (filter.contains("fieldFilter")) {
        const Json &ff = filter["fieldFilter"];
        if (!ff.contains("value"))
            docInvalid(QStringLiteral("A field filter needs a value."));
        return docMatchField(docFieldOf(row, docFilterPath(ff)), docText(ff.value("op", Json()), "op"),
                             values::normalize(ff["value"]));
    }
    if (filter.contains("unaryFilter")) {
        const Json &uf = filter["unaryFilter"];
        const auto v = docFieldOf(row, docFilterPath(uf));
        const QString op = docText(uf.value("op", Json()), "op");
        if (op == QLatin1String("IS_NULL"))
            return v && values::isNull(*v);
        if (op == QLatin1String("IS_NOT_NULL"))
            return v && !values::isNull(*v);
        if (op == QLatin1String("IS_NAN"))
            return v && values::isNaN(*v);
        if (op == QLatin1String("IS_NOT_NAN"))
            return v && !values::isNaN(*v) && !values::isNull(*v);
        docInvalid(QStringLiteral("Unsupported unary operator."));
    }
    docInvalid(QStringLiteral("Invalid filter."));
}

void docCollectInequalities(const Json &filter, QList<QStringList> *out)
{
    if (!filter.is_object())
        return;
    if (filter.contains("compositeFilter")) {
        for (const Json &f : filter["compositeFilter"].value("filters", Json::array()))
            docCollectInequalities(f, out);
        return;
    }
    if (filter.contains("fieldFilter")) {
        static const QStringList inequalities = {
            QStringLiteral("LESS_THAN"), QStringLiteral("LESS_THAN_OR_EQUAL"), QStringLiteral("GREATER_THAN"),
            QStringLiteral("GREATER_THAN_OR_EQUAL"), QStringLiteral("NOT_EQUAL"), QStringLiteral("NOT_IN")};
        const Json &ff = filter["fieldFilter"];
        if (inequalities.contains(QString::fromStdString(ff.value("op", std::string()))) && !out->contains(docFilterPath(ff)))
            out->append(docFilterPath(ff));
    }
}

std::vector<DocOrder> docEffectiveOrder(const Json &query)
{
    std::vector<DocOrder> order;
    for (const Json &o : query.value("orderBy", Json::array())) {
        if (!o.is_object() || !o.contains("field"))
            docInvalid(QStringLiteral("Invalid orderBy."));
        DocOrder entry;
        entry.path = docFilterPath(o);
        entry.descending = o.value("direction", std::string("ASCENDING")) == "DESCENDING";
        order.push_back(entry);
    }
    QList<QStringList> inequalities;
    if (query.contains("where"))
        docCollectInequalities(query["where"], &inequalities);
    std::sort(inequalities.begin(), inequalities.end(),
              [](const QStringList &a, const QStringList &b) { return a.join(u'.') < b.join(u'.'); });
    const bool lastDescending = !order.empty() && order.back().descending;
    for (const QStringList &path : inequalities) {
        if (std::none_of(order.begin(), order.end(), [&](const DocOrder &o) { return o.path == path; }))
            order.push_back({path, lastDescending});
    }
    if (std::none_of(order.begin(), order.end(), [](const DocOrder &o) { return docIsNamePath(o.path); }))
        order.push_back({QStringList{QStringLiteral("__name__")}, lastDescending});
    return order;
}

int docCompareByOrder(const DocRow &a, const DocRow &b, const std::vector<DocOrder> &order)
{
    for (const DocOrder &o : order) {
        const auto x = docFieldOf(a, o.path), y = docFieldOf(b, o.path);
        const int c = values::compare(*x, *y);
        if (c != 0)
            return o.descending ? -c : c;
    }
    return 0;
}

/// Position of `row` against a cursor: <0 before it, 0 at it, >0 after it.
int docCompareToCursor(const DocRow &row, const Json &cursorValues, const std::vector<DocOrder> &order)
{
    if (!cursorValues.is_array() || cursorValues.size() > order.size())
        docInvalid(QStringLiteral("A cursor has more values than the query has orderings."));
    for (size_t i = 0; i < cursorValues.size(); ++i) {
        const int c = values::compare(*docFieldOf(row, order[i].path), values::normalize(cursorValues[i]));
        if (c != 0)
            return order[i].descending ? -c : c;
    }
    return 0;
}

qint64 docCount(const Json &value, const char *what)
{
    const Json &v = value.is_object() && value.contains("value") ? value["value"] : value;
    if (!v.is_number_integer() || v.get<qint64>() < 0)
        docInvalid(QStringLiteral("Invalid ") + QLatin1String(what) + QLatin1Char('.'));
    return v.get<qint64>();
}

std::vector<DocRow> docReadRows(QSqlQuery &q, const QString &root)
{
    std::vector<DocRow> rows;
    while (q.next()) {
        DocRow row;
        row.fullName = root + QLatin1Char('/') + q.value(0).toString();
        row.fields = docParseFields(q.value(1).toString());
        row.createMicros = q.value(2).toLongLong();
        row.updateMicros = q.value(3).toLongLong();
        rows.push_back(std::move(row));
    }
    return rows;
}

} // namespace

DocumentStore::DocumentStore(SqlDatabase &db, const QString &documentsRoot) : m_db(db), m_root(documentsRoot) {}

void DocumentStore::checkSegments(const QStringList &segments, bool document)
{
    if (segments.isEmpty() || (segments.size() % 2 == 0) != document)
        docInvalid(document ? QStringLiteral("A document name needs an even number of segments.")
                            : QStringLiteral("A collection name needs an odd number of segments."));
    for (const QString &s : segments) {
        if (s.isEmpty() || s == QLatin1String(".") || s == QLatin1String("..")
            || (s.size() > 4 && s.startsWith(QLatin1String("__")) && s.endsWith(QLatin1String("__")))
            || s.toUtf8().size() > 1500)
            docInvalid(QStringLiteral("Invalid path segment."));
    }
}

QStringList DocumentStore::relativeSegments(const QString &fullName) const
{
    if (fullName == m_root)
        return {};
    if (!fullName.startsWith(m_root + QLatin1Char('/')))
        docInvalid(QStringLiteral("The name is not below the documents root: ") + fullName);
    const QStringList segments = fullName.mid(m_root.size() + 1).split(QLatin1Char('/'));
    for (const QString &s : segments) {
        if (s.isEmpty() || s == QLatin1String(".") || s == QLatin1String(".."))
            docInvalid(QStringLiteral("Invalid path segment."));
    }
    return segments;
}

QString DocumentStore::relativeName(const QString &fullName) const
{
    const QStringList segments = relativeSegments(fullName);
    checkSegments(segments, true);
    return segments.join(QLatin1Char('/'));
}

Json DocumentStore::get(const QString &fullName)
{
    QSqlQuery q = m_db.exec(QStringLiteral("SELECT name, fields, create_us, update_us FROM documents WHERE name = ?"),
                            {relativeName(fullName)});
    std::vector<DocRow> rows = docReadRows(q, m_root);
    return rows.empty() ? Json() : docWire(rows.front());
}

Json DocumentStore::collection(const QString &parentFullName, const QString &collectionId, bool allDescendants)
{
    const QStringList parent = relativeSegments(parentFullName);
    if (!parent.isEmpty())
        checkSegments(parent, true);
    checkSegments({collectionId}, false);
    const QString parentRel = parent.join(QLatin1Char('/'));
    QSqlQuery q = allDescendants
        ? (parentRel.isEmpty()
               ? m_db.exec(QStringLiteral("SELECT name, fields, create_us, update_us FROM documents "
                                          "WHERE collection_id = ? ORDER BY name"),
                           {collectionId})
               : m_db.exec(QStringLiteral("SELECT name, fields, create_us, update_us FROM documents "
                                          "WHERE collection_id = ? AND name >= ? AND name < ? ORDER BY name"),
                           {collectionId, QString(parentRel + QLatin1Char('/')), QString(parentRel + QLatin1Char('0'))}))
        : m_db.exec(QStringLiteral("SELECT name, fields, create_us, update_us FROM documents WHERE parent = ? "
                                   "ORDER BY name"),
                    {docCollectionPath(parentRel, collectionId)});
    Json out = Json::array();
    for (const DocRow &row : docReadRows(q, m_root))
        out.push_back(docWire(row));
    return out;
}

Json DocumentStore::commit(const Json &writes, qint64 nowMicros, const Permit &permit)
{
    if (!writes.is_array())
        docInvalid(QStringLiteral("writes must be a list."));
    if (writes.size() > kDocMaxWrites)
        docInvalid(QStringLiteral("A write batch can contain at most 500 writes."));

    // Every name is checked and permitted before anything is written.
    std::vector<QString> names;
    std::vector<bool> applies;
    for (const Json &w : writes) {
        if (!w.is_object())
            docInvalid(QStringLiteral("Invalid write."));
        QString name;
        if (w.contains("update"))
            name = docText(w["update"].value("name", Json()), "update.name");
        else if (w.contains("delete"))
            name = docText(w["delete"], "delete");
        else if (w.contains("verify"))
            name = docText(w["verify"], "verify");
        else if (w.contains("transform"))
            name = docText(w["transform"].value("document", Json()), "transform.document");
        else
            docInvalid(QStringLiteral("A write needs update, delete, verify or transform."));
        relativeName(name);
        names.push_back(name);
        applies.push_back(permit ? permit(name, w.contains("delete") || w.contains("verify")) : true);
    }

    qint64 commitMicros = 0;
    Json results = Json::array();
    m_db.transaction([&] {
        // Read under the write lock: commits of other threads move it on.
        commitMicros = std::max(nowMicros, m_lastCommitMicros + 1);
        for (size_t i = 0; i < writes.size(); ++i) {
            const Json &w = writes[i];
            const QString rel = relativeName(names[i]);
            std::optional<DocRow> current;
            if (applies[i]) {
                QSqlQuery q = m_db.exec(
                    QStringLiteral("SELECT name, fields, create_us, update_us FROM documents WHERE name = ?"), {rel});
                std::vector<DocRow> rows = docReadRows(q, m_root);
                if (!rows.empty())
                    current = std::move(rows.front());
            }
            docCheckPrecondition(docReadPrecondition(w), current, names[i]);
            Json result = Json::object();
            if (w.contains("delete")) {
                if (current)
                    m_db.exec(QStringLiteral("DELETE FROM documents WHERE name = ?"), {rel});
                results.push_back(result);
                continue;
            }
            if (w.contains("verify")) {
                results.push_back(result);
                continue;
            }
            if (!applies[i])
                throw RpcError(QStringLiteral("PERMISSION_DENIED"), QStringLiteral("Missing or insufficient permissions."));

            const bool legacyTransform = w.contains("transform");
            const Json &doc = legacyTransform ? w["transform"] : w["update"];
            if (!doc.is_object())
                docInvalid(QStringLiteral("Invalid document."));
            Json fields;
            if (legacyTransform) {
                fields = current ? current->fields : Json::object();
            } else {
                const Json body = values::normalizeFields(doc.value("fields", Json()));
                if (w.contains("updateMask")) {
                    fields = current ? current->fields : Json::object();
                    for (const Json &p : w["updateMask"].value("fieldPaths", Json::array())) {
                        const QStringList path = values::parseFieldPath(docText(p, "updateMask.fieldPaths"));
                        if (const Json *v = values::find(body, path))
                            values::set(fields, path, *v);
                        else
                            values::remove(fields, path);
                    }
                } else {
                    fields = body;
                }
            }
            const Json transforms = legacyTransform ? doc.value("fieldTransforms", Json::array())
                                                    : w.value("updateTransforms", Json::array());
            if (!transforms.is_array())
                docInvalid(QStringLiteral("Invalid field transforms."));
            Json transformResults = Json::array();
            for (const Json &t : transforms)
                transformResults.push_back(docApplyTransform(fields, t, commitMicros));

            const std::string text = fields.dump();
            const QStringList segments = rel.split(QLatin1Char('/'));
            m_db.exec(QStringLiteral("INSERT INTO documents(name, parent, collection_id, fields, create_us, update_us) "
                                     "VALUES(?, ?, ?, ?, ?, ?) ON CONFLICT(name) DO UPDATE SET "
                                     "fields = excluded.fields, update_us = excluded.update_us"),
                      {rel, segments.mid(0, segments.size() - 1).join(QLatin1Char('/')), segments.at(segments.size() - 2),
                       QString::fromStdString(text), current ? current->createMicros : commitMicros, commitMicros});
            result["updateTime"] = formatRfc3339(commitMicros).toStdString();
            if (!transformResults.empty())
                result["transformResults"] = transformResults;
            results.push_back(result);
        }
        m_lastCommitMicros = commitMicros;
    });
    Json response;
    response["writeResults"] = results;
    response["commitTime"] = formatRfc3339(commitMicros).toStdString();
    return response;
}

Json DocumentStore::runQuery(const QString &parentFullName, const Json &structuredQuery)
{
    if (!structuredQuery.is_object())
        docInvalid(QStringLiteral("structuredQuery must be an object."));
    const Json from = structuredQuery.value("from", Json::array());
    if (!from.is_array() || from.size() != 1 || !from[0].is_object())
        docInvalid(QStringLiteral("A query needs exactly one collection in from."));
    const QString collectionId = docText(from[0].value("collectionId", Json()), "from.collectionId");
    const bool allDescendants = from[0].value("allDescendants", false);

    const QStringList parent = relativeSegments(parentFullName);
    if (!parent.isEmpty())
        checkSegments(parent, true);
    checkSegments({collectionId}, false);
    const QString parentRel = parent.join(QLatin1Char('/'));
    QSqlQuery q = allDescendants
        ? m_db.exec(QStringLiteral("SELECT name, fields, create_us, update_us FROM documents "
                                   "WHERE collection_id = ? AND (? = '' OR (name >= ? AND name < ?))"),
                    {collectionId, parentRel, QString(parentRel + QLatin1Char('/')), QString(parentRel + QLatin1Char('0'))})
        : m_db.exec(QStringLiteral("SELECT name, fields, create_us, update_us FROM documents WHERE parent = ?"),
                    {docCollectionPath(parentRel, collectionId)});
    std::vector<DocRow> rows = docReadRows(q, m_root);

    const std::vector<DocOrder> order = docEffectiveOrder(structuredQuery);
    const bool hasWhere = structuredQuery.contains("where") && !structuredQuery["where"].is_null();
    std::vector<DocRow> kept;
    for (DocRow &row : rows) {
        // A document lacking any ordered field is left out.
        if (std::any_of(order.begin(), order.end(), [&](const DocOrder &o) { return !docFieldOf(row, o.path); }))
            continue;
        if (hasWhere && !docMatches(row, structuredQuery["where"]))
            continue;
        kept.push_back(std::move(row));
    }
    std::stable_sort(kept.begin(), kept.end(),
                     [&](const DocRow &a, const DocRow &b) { return docCompareByOrder(a, b, order) < 0; });

    if (structuredQuery.contains("startAt")) {
        const Json &c = structuredQuery["startAt"];
        const bool before = c.value("before", false);
        const Json cursor = c.value("values", Json::array());
        std::erase_if(kept, [&](const DocRow &r) {
            const int p = docCompareToCursor(r, cursor, order);
            return before ? p < 0 : p <= 0;
        });
    }
    if (structuredQuery.contains("endAt")) {
        const Json &c = structuredQuery["endAt"];
        const bool before = c.value("before", false);
        const Json cursor = c.value("values", Json::array());
        std::erase_if(kept, [&](const DocRow &r) {
            const int p = docCompareToCursor(r, cursor, order);
            return before ? p >= 0 : p > 0;
        });
    }
    size_t begin = 0;
    if (structuredQuery.contains("offset"))
        begin = size_t(std::min<qint64>(docCount(structuredQuery["offset"], "offset"), qint64(kept.size())));
    size_t end = kept.size();
    if (structuredQuery.contains("limit") && !structuredQuery["limit"].is_null())
        end = std::min(end, begin + size_t(docCount(structuredQuery["limit"], "limit")));
    Json out = Json::array();
    for (size_t i = begin; i < end; ++i)
        out.push_back(docWire(kept[i]));
    return out;
}

int DocumentStore::deleteTree(const QString &fullName)
{
    const QString rel = relativeName(fullName);
    int count = 0;
    m_db.transaction([&] {
        QSqlQuery q = m_db.exec(QStringLiteral("DELETE FROM documents WHERE name = ? OR (name >= ? AND name < ?)"),
                                {rel, QString(rel + QLatin1Char('/')), QString(rel + QLatin1Char('0'))});
        count = q.numRowsAffected();
    });
    return count;
}

} // namespace backend
