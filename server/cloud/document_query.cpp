/*
 * Answers structured queries over stored documents: JSON comes in, is checked and turned into a
 * DocQuery, and matching rows leave as wire documents. Reading happens once, up front, so later
 * steps rely on known operators, parsed paths and an ordering that includes the name.
 * DocumentStore::runQuery then takes one of two ways: it loads the rows and filters, sorts and
 * cuts them in memory, or it builds one SQL statement over the index keys and tests in memory only
 * what SQL cannot express. Both ways have to agree on what matches and in what order, so a rule
 * changed in the matching code has its counterpart in the key conditions.
 */
#include "server/cloud/document_query.h"

#include "server/cloud/document_index.h"
#include "server/cloud/document_store.h"
#include "server/cloud/document_values.h"
#include "server/core/rfc3339.h"
#include "server/core/rpc_status.h"
#include "server/core/sql_database.h"

#include <QSqlQuery>

#include <algorithm>
#include <limits>
#include <optional>

namespace backend {

namespace {

/// Composite filters nest at most this deep.
constexpr int kDocMaxFilterDepth = 20;

// Parses without exceptions: text that is not JSON yields a discarded value, which is no object
// either, so one test catches both broken text and JSON of the wrong shape.
Json docParseFields(const QByteArray &bytes)
{
    Json fields = Json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr, false);
    if (!fields.is_object())
        throw RpcError(QStringLiteral("DATA_LOSS"), QStringLiteral("A stored document is damaged."));
    return fields;
}

} // namespace

// Being noreturn, it can close a branch or a whole function that must give a value, as at the end
// of docReadFilter.
[[noreturn]] void docInvalid(const QString &message)
{
    throw RpcError(QStringLiteral("INVALID_ARGUMENT"), message);
}

// Names the place, the expected type and the value found. A "before" of 1 in startAt reads:
// Invalid value at 'structured_query.start_at.before' (TYPE_BOOL), 1.
[[noreturn]] void docWrongType(const QString &key, const char *type, const Json &value)
{
    // Only a plain value is shown: writing out a tree would recurse as deep as it is.
    const std::string shown = value.is_object() ? "{...}" : value.is_array() ? "[...]" : value.dump();
    docInvalid(
        QStringLiteral("Invalid value at '%1' (%2), %3").arg(key, QLatin1String(type), QString::fromStdString(shown)));
}

// Decoding is strict: malformed bytes refuse the request instead of being replaced, so two
// different inputs cannot turn into the same name.
QString docUtf8(const std::string &bytes, const char *what)
{
    const auto text = values::decodeUtf8(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
    if (!text)
        docInvalid(QStringLiteral("Invalid UTF-8 in ") + QLatin1String(what) + QLatin1Char('.'));
    return *text;
}

// A missing member that the caller replaced by a null Json ends here too, so required texts need
// no check of their own.
QString docText(const Json &value, const char *what)
{
    if (!value.is_string())
        docInvalid(QStringLiteral("Expected a text in ") + QLatin1String(what) + QLatin1Char('.'));
    return docUtf8(value.get_ref<const std::string &>(), what);
}

// Missing and null both give nullptr; any other non-object is an error reported at `path`. The
// pointer leads into `parent`, which must outlive it.
const Json *docObject(const Json &parent, const char *key, const QString &path, const char *type)
{
    const auto it = parent.find(key);
    if (it == parent.end() || it->is_null())
        return nullptr;
    if (!it->is_object())
        docWrongType(path, type, *it);
    return &*it;
}

// Follows the rules of docObject, for arrays: nullptr for missing or null, and a pointer into
// `parent` otherwise. A present but empty array is not nullptr.
const Json *docArray(const Json &parent, const char *key, const QString &path, const char *type)
{
    const auto it = parent.find(key);
    if (it == parent.end() || it->is_null())
        return nullptr;
    if (!it->is_array())
        docWrongType(path, type, *it);
    return &*it;
}

// Missing and null both read as false; numbers and texts are refused, not converted.
bool docBool(const Json &parent, const char *key, const QString &path)
{
    const auto it = parent.find(key);
    if (it == parent.end() || it->is_null())
        return false;
    if (!it->is_boolean())
        docWrongType(path, "TYPE_BOOL", *it);
    return it->get<bool>();
}

// One shared array that lives as long as the program, so docArrayElements can return a reference
// even when there is nothing to refer to.
const Json &docEmptyArray()
{
    static const Json empty = Json::array();
    return empty;
}

Json docWire(const DocRow &row)
{
    Json out;
    out["name"] = row.fullName.toStdString();
    // A document without fields is sent with no "fields" member at all, not with an empty one.
    if (!row.fields.empty())
        out["fields"] = row.fields;
    out["createTime"] = formatRfc3339(row.createMicros).toStdString();
    out["updateTime"] = formatRfc3339(row.updateMicros).toStdString();
    return out;
}

// Columns are read by position: name, fields, create time, update time. Every SELECT whose rows
// come here has to list them in that order. Stored names are relative, so `root` is put in front
// to make the full name.
DocRow docReadRow(const QSqlQuery &q, const QString &root)
{
    DocRow row;
    row.fullName = root + QLatin1Char('/') + q.value(0).toString();
    row.fields = docParseFields(q.value(1).toString().toUtf8());
    row.createMicros = q.value(2).toLongLong();
    row.updateMicros = q.value(3).toLongLong();
    return row;
}

std::vector<DocRow> docReadRows(QSqlQuery &q, const QString &root)
{
    std::vector<DocRow> rows;
    while (q.next())
        rows.push_back(docReadRow(q, root));
    return rows;
}

// At the top level the parent is empty, and the collection's id is the whole path, with no leading
// slash.
QString docCollectionPath(const QString &parentRel, const QString &collectionId)
{
    return parentRel.isEmpty() ? collectionId : parentRel + QLatin1Char('/') + collectionId;
}

namespace {

// --- queries ------------------------------------------------------------------------------------------

struct DocOrder
{
    // A field path split into segments, or the single segment __name__ for the document's name.
    QStringList path;
    bool descending = false;
};

bool docIsNamePath(const QStringList &path)
{
    return path.size() == 1 && path.first() == QLatin1String("__name__");
}

/// A filter read once per query: paths parsed, operands checked.
struct DocFilter
{
    // And and Or use only `children`; Field uses `path`, `op` and `operand`; Unary uses `path` and
    // `op`. With no children, And matches every row and Or matches none.
    enum class Kind { And, Or, Field, Unary };
    Kind kind = Kind::And;
    std::vector<DocFilter> children;
    QStringList path;
    QString op;
    Json operand;
};

// A position in the ordering: values[i] belongs to order[i]. There may be fewer values than
// orderings, and then every row that agrees on the given ones is at the cursor.
struct DocCursor
{
    std::vector<Json> values;
    // Whether the position lies just before the rows equal to the values. A start with it set
    // includes those rows, an end with it set leaves them out; unset, it is the other way round.
    bool before = false;
};

// A checked query. After docReadQuery, `order` always contains the name, and neither cursor has
// more values than `order` has entries, which is what makes indexing order[i] by cursor position
// valid.
struct DocQuery
{
    QString collectionId;
    bool allDescendants = false;
    std::optional<DocFilter> where;
    std::vector<DocOrder> order;
    std::optional<DocCursor> startAt;
    std::optional<DocCursor> endAt;
    qint64 offset = 0;
    std::optional<qint64> limit;
};

// The name is presented as a reference value, so filters, orderings and cursors on __name__ go
// through the same comparisons as real fields. No value means the document lacks the field, which
// is different from a field holding null.
std::optional<Json> docFieldOf(const DocRow &row, const QStringList &path)
{
    if (docIsNamePath(path))
        return Json{{"referenceValue", row.fullName.toStdString()}};
    const Json *v = values::find(row.fields, path);
    return v ? std::optional<Json>(*v) : std::nullopt;
}

// Shared by filters and orderings; `key` is the position of the holder in the request and only
// serves the error text.
QStringList docFieldPathOf(const Json &holder, const QString &key)
{
    const Json *field = docObject(holder, "field", key + QStringLiteral(".field"),
                                  "type.googleapis.com/google.firestore.v1.StructuredQuery.FieldReference");
    if (!field || !field->contains("fieldPath"))
        docInvalid(QStringLiteral("A filter needs a field."));
    const Json &path = (*field)["fieldPath"];
    if (!path.is_string())
        docWrongType(key + QStringLiteral(".field.field_path"), "TYPE_STRING", path);
    return values::parseFieldPath(docText(path, "fieldPath"));
}

bool docAnyEqual(const Json &list, const Json &v)
{
    return std::any_of(list.begin(), list.end(), [&](const Json &e) { return values::equal(e, v); });
}

// An array value without a "values" member counts as empty. The result refers into `value` or to
// the shared empty array, so `value` must stay alive while it is used.
const Json &docArrayElements(const Json &value)
{
    if (value.contains("arrayValue") && value["arrayValue"].contains("values"))
        return value["arrayValue"]["values"];
    return docEmptyArray();
}

// docMatchField treats whatever it has not tested for as ARRAY_CONTAINS_ANY, so an operator added
// to this list needs its own branch there.
const QStringList &docFieldOperators()
{
    static const QStringList ops = {QStringLiteral("EQUAL"),          QStringLiteral("NOT_EQUAL"),
                                    QStringLiteral("LESS_THAN"),      QStringLiteral("LESS_THAN_OR_EQUAL"),
                                    QStringLiteral("GREATER_THAN"),   QStringLiteral("GREATER_THAN_OR_EQUAL"),
                                    QStringLiteral("ARRAY_CONTAINS"), QStringLiteral("IN"),
                                    QStringLiteral("NOT_IN"),         QStringLiteral("ARRAY_CONTAINS_ANY")};
    return ops;
}

// NOT_EQUAL and NOT_IN are absent because they are not held to values of the operand's type;
// docCollectInequalities adds them where only the implied ordering matters.
bool docIsRange(const QString &op)
{
    return op == QLatin1String("LESS_THAN") || op == QLatin1String("LESS_THAN_OR_EQUAL")
           || op == QLatin1String("GREATER_THAN") || op == QLatin1String("GREATER_THAN_OR_EQUAL");
}

bool docNeedsList(const QString &op)
{
    return op == QLatin1String("IN") || op == QLatin1String("NOT_IN") || op == QLatin1String("ARRAY_CONTAINS_ANY");
}

// Reads one node and recurses into composites. The three forms are tried in turn, composite,
// field, unary, and the first one present decides; a null member counts as absent. `key` grows
// with the descent, so an error in the second child of the top filter is reported under
// structured_query.where.composite_filter.filters[1].
DocFilter docReadFilter(const Json &filter, const QString &key, int depth)
{
    if (!filter.is_object())
        docWrongType(key, "type.googleapis.com/google.firestore.v1.StructuredQuery.Filter", filter);
    // The outermost filter has depth 0, so depth 20 is still read and 21 is refused. The limit
    // also bounds the recursion of docMatches and docCollectInequalities, which walk the same
    // tree.
    if (depth > kDocMaxFilterDepth)
        docInvalid(QStringLiteral("Filters cannot be nested more than %1 levels deep.").arg(kDocMaxFilterDepth));
    DocFilter out;
    const QString compositeKey = key + QStringLiteral(".composite_filter");
    if (const Json *cf = docObject(filter, "compositeFilter", compositeKey,
                                   "type.googleapis.com/google.firestore.v1.StructuredQuery.CompositeFilter")) {
        // A missing operator means AND; one that is present has to be a text naming AND or OR.
        const QString op = cf->contains("op") ? docText((*cf)["op"], "compositeFilter.op") : QStringLiteral("AND");
        if (op == QLatin1String("AND"))
            out.kind = DocFilter::Kind::And;
        else if (op == QLatin1String("OR"))
            out.kind = DocFilter::Kind::Or;
        else
            docInvalid(QStringLiteral("Unsupported composite operator."));
        if (const Json *filters = docArray(*cf, "filters", compositeKey + QStringLiteral(".filters"),
                                           "type.googleapis.com/google.firestore.v1.StructuredQuery.Filter")) {
            for (size_t i = 0; i < filters->size(); ++i)
                out.children.push_back(
                    docReadFilter((*filters)[i], compositeKey + QStringLiteral(".filters[%1]").arg(i), depth + 1));
        }
        return out;
    }
    const QString fieldKey = key + QStringLiteral(".field_filter");
    if (const Json *ff = docObject(filter, "fieldFilter", fieldKey,
                                   "type.googleapis.com/google.firestore.v1.StructuredQuery.FieldFilter")) {
        if (!ff->contains("value"))
            docInvalid(QStringLiteral("A field filter needs a value."));
        out.kind = DocFilter::Kind::Field;
        out.path = docFieldPathOf(*ff, fieldKey);
        out.op = docText(ff->value("op", Json()), "op");
        if (!docFieldOperators().contains(out.op))
            docInvalid(QStringLiteral("Unsupported filter operator ") + out.op + QLatin1Char('.'));
        // The operand is normalized once here, so matching and key building work on the same form
        // for every row.
        out.operand = values::normalize((*ff)["value"]);
        // docMatchField and docKeyCondition take the operand's elements without looking at its
        // type, so a single value has to be refused here or it would pass for an empty list.
        if (docNeedsList(out.op) && !out.operand.contains("arrayValue"))
            docInvalid(out.op + QStringLiteral(" needs an array value."));
        return out;
    }
    const QString unaryKey = key + QStringLiteral(".unary_filter");
    if (const Json *uf = docObject(filter, "unaryFilter", unaryKey,
                                   "type.googleapis.com/google.firestore.v1.StructuredQuery.UnaryFilter")) {
        out.kind = DocFilter::Kind::Unary;
        out.path = docFieldPathOf(*uf, unaryKey);
        out.op = docText(uf->value("op", Json()), "op");
        // IS_NOT_NAN is what remains at the end of docMatches and of the unary part of
        // docKeyCondition, so a further operator here needs a branch in both.
        static const QStringList unary = {QStringLiteral("IS_NULL"), QStringLiteral("IS_NOT_NULL"),
                                          QStringLiteral("IS_NAN"), QStringLiteral("IS_NOT_NAN")};
        if (!unary.contains(out.op))
            docInvalid(QStringLiteral("Unsupported unary operator."));
        return out;
    }
    docInvalid(QStringLiteral("Invalid filter."));
}

// The in-memory meaning of a field filter; docKeyCondition states the same rules on index keys. A
// missing field matches no operator, the negative ones included.
bool docMatchField(const std::optional<Json> &v, const QString &op, const Json &operand)
{
    // NaN as operand matches nothing, not even a stored NaN; IS_NAN is the filter that finds
    // those.
    if (op == QLatin1String("EQUAL"))
        return v && !values::isNaN(operand) && values::equal(*v, operand);
    if (op == QLatin1String("NOT_EQUAL"))
        return v && !values::isNull(*v) && !values::equal(*v, operand);
    if (docIsRange(op)) {
        // Ranges stay within one type class: a number bound never matches a text, although the two
        // have an order when rows are sorted. NaN on either side fails.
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
        return v && v->contains("arrayValue") && docAnyEqual(docArrayElements(*v), operand);
    if (op == QLatin1String("IN"))
        return v && docAnyEqual(docArrayElements(operand), *v);
    if (op == QLatin1String("NOT_IN")) {
        const Json &list = docArrayElements(operand);
        // One null in the list makes the whole filter match nothing, whatever the document holds.
        if (std::any_of(list.begin(), list.end(), [](const Json &e) { return values::isNull(e); }))
            return false;
        return v && !values::isNull(*v) && !docAnyEqual(list, *v);
    }
    // ARRAY_CONTAINS_ANY
    if (!v || !v->contains("arrayValue"))
        return false;
    const Json &list = docArrayElements(operand);
    const Json &elements = docArrayElements(*v);
    // True when the two arrays share at least one element; an empty array on either side gives
    // false.
    return std::any_of(elements.begin(), elements.end(), [&](const Json &e) { return docAnyEqual(list, e); });
}

// Evaluates the tree on one row, stopping at the first child that decides it. Field filters go to
// docMatchField; unary ones are settled after the switch.
bool docMatches(const DocRow &row, const DocFilter &filter)
{
    switch (filter.kind) {
    case DocFilter::Kind::And:
        return std::all_of(filter.children.begin(), filter.children.end(),
                           [&](const DocFilter &f) { return docMatches(row, f); });
    case DocFilter::Kind::Or:
        return std::any_of(filter.children.begin(), filter.children.end(),
                           [&](const DocFilter &f) { return docMatches(row, f); });
    case DocFilter::Kind::Field:
        return docMatchField(docFieldOf(row, filter.path), filter.op, filter.operand);
    case DocFilter::Kind::Unary:
        break;
    }
    const auto v = docFieldOf(row, filter.path);
    if (filter.op == QLatin1String("IS_NULL"))
        return v && values::isNull(*v);
    if (filter.op == QLatin1String("IS_NOT_NULL"))
        return v && !values::isNull(*v);
    if (filter.op == QLatin1String("IS_NAN"))
        return v && values::isNaN(*v);
    // IS_NOT_NAN leaves out null as well as NaN, so the SQL form excludes two keys.
    return v && !values::isNaN(*v) && !values::isNull(*v);
}

// Adds each path once, in the order met, descending through AND and OR alike. Equality, array and
// unary filters add nothing because they imply no ordering.
void docCollectInequalities(const DocFilter &filter, QList<QStringList> *out)
{
    if (filter.kind == DocFilter::Kind::And || filter.kind == DocFilter::Kind::Or) {
        for (const DocFilter &f : filter.children)
            docCollectInequalities(f, out);
        return;
    }
    if (filter.kind == DocFilter::Kind::Field
        && (docIsRange(filter.op) || filter.op == QLatin1String("NOT_EQUAL") || filter.op == QLatin1String("NOT_IN"))
        && !out->contains(filter.path))
        out->append(filter.path);
}

// No cursor and an empty cursor are different: the latter is a position that every row is at, so
// `before` alone decides whether all rows or none pass.
std::optional<DocCursor> docReadCursor(const Json &query, const char *key, const QString &path)
{
    const Json *cursor = docObject(query, key, path, "type.googleapis.com/google.firestore.v1.Cursor");
    if (!cursor)
        return std::nullopt;
    DocCursor out;
    out.before = docBool(*cursor, "before", path + QStringLiteral(".before"));
    if (const Json *list = docArray(*cursor, "values", path + QStringLiteral(".values"),
                                    "type.googleapis.com/google.firestore.v1.Value")) {
        for (const Json &v : *list)
            out.values.push_back(values::normalize(v));
    }
    return out;
}

// Takes a bare number or one wrapped as {"value": 10}. Only whole numbers from 0 to the largest
// qint64 pass; the unsigned case is tested before the conversion, since a larger number would come
// out changed.
qint64 docCount(const Json &value, const char *what)
{
    const Json &v = value.is_object() && value.contains("value") ? value["value"] : value;
    if (!v.is_number_integer()
        || (v.is_number_unsigned() && v.get<quint64>() > quint64(std::numeric_limits<qint64>::max()))
        || v.get<qint64>() < 0)
        docInvalid(QStringLiteral("Invalid ") + QLatin1String(what) + QLatin1Char('.'));
    return v.get<qint64>();
}

// Turns the request into a DocQuery, throwing INVALID_ARGUMENT at the first thing that does not
// fit. The ordering has to be completed before the cursors are measured against it.
DocQuery docReadQuery(const Json &query)
{
    if (!query.is_object())
        docWrongType(QStringLiteral("structured_query"), "type.googleapis.com/google.firestore.v1.StructuredQuery",
                     query);
    DocQuery out;
    const Json *from = docArray(query, "from", QStringLiteral("structured_query.from"),
                                "type.googleapis.com/google.firestore.v1.StructuredQuery.CollectionSelector");
    if (!from || from->size() != 1 || !(*from)[0].is_object())
        docInvalid(QStringLiteral("A query needs exactly one collection in from."));
    out.collectionId = docText((*from)[0].value("collectionId", Json()), "from.collectionId");
    out.allDescendants =
        docBool((*from)[0], "allDescendants", QStringLiteral("structured_query.from[0].all_descendants"));

    if (query.contains("where") && !query["where"].is_null())
        out.where = docReadFilter(query["where"], QStringLiteral("structured_query.where"), 0);

    if (const Json *orderBy = docArray(query, "orderBy", QStringLiteral("structured_query.order_by"),
                                       "type.googleapis.com/google.firestore.v1.StructuredQuery.Order")) {
        for (size_t i = 0; i < orderBy->size(); ++i) {
            const Json &o = (*orderBy)[i];
            const QString key = QStringLiteral("structured_query.order_by[%1]").arg(i);
            if (!o.is_object())
                docWrongType(key, "type.googleapis.com/google.firestore.v1.StructuredQuery.Order", o);
            if (!o.contains("field"))
                docInvalid(QStringLiteral("Invalid orderBy."));
            DocOrder entry;
            entry.path = docFieldPathOf(o, key);
            if (o.contains("direction") && !o["direction"].is_null()) {
                const Json &direction = o["direction"];
                if (!direction.is_string()
                    || (direction != "ASCENDING" && direction != "DESCENDING" && direction != "DIRECTION_UNSPECIFIED"))
                    docWrongType(key + QStringLiteral(".direction"), "TYPE_ENUM", direction);
                entry.descending = direction == "DESCENDING";
            }
            out.order.push_back(entry);
        }
    }
    // Fields of inequality filters not ordered yet are ordered next, by path, then the name.
    QList<QStringList> inequalities;
    if (out.where)
        docCollectInequalities(*out.where, &inequalities);
    std::sort(inequalities.begin(), inequalities.end(),
              [](const QStringList &a, const QStringList &b) { return a.join(u'.') < b.join(u'.'); });
    // Added orderings take the direction of the last one requested, or ascending when there is
    // none. With filters a > 1 and b != 2 and an order by c descending, the result is c, a, b,
    // __name__, all descending.
    const bool lastDescending = !out.order.empty() && out.order.back().descending;
    for (const QStringList &path : inequalities) {
        if (std::none_of(out.order.begin(), out.order.end(), [&](const DocOrder &o) { return o.path == path; }))
            out.order.push_back({path, lastDescending});
    }
    // The name is unique within the collection, so with it in the ordering no two documents tie
    // and paging by cursor has a definite place to go on from.
    if (std::none_of(out.order.begin(), out.order.end(), [](const DocOrder &o) { return docIsNamePath(o.path); }))
        out.order.push_back({QStringList{QStringLiteral("__name__")}, lastDescending});

    out.startAt = docReadCursor(query, "startAt", QStringLiteral("structured_query.start_at"));
    out.endAt = docReadCursor(query, "endAt", QStringLiteral("structured_query.end_at"));
    for (const auto *cursor : {&out.startAt, &out.endAt}) {
        // Measured against the completed ordering, so a cursor may also give values for the added
        // fields and the name.
        if (*cursor && (*cursor)->values.size() > out.order.size())
            docInvalid(QStringLiteral("A cursor has more values than the query has orderings."));
    }
    if (query.contains("offset"))
        out.offset = docCount(query["offset"], "offset");
    if (query.contains("limit") && !query["limit"].is_null())
        out.limit = docCount(query["limit"], "limit");
    return out;
}

// Both rows must have every ordered field, since the values are dereferenced unchecked; runQuery
// drops the others before it sorts.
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
int docCompareToCursor(const DocRow &row, const std::vector<Json> &cursorValues, const std::vector<DocOrder> &order)
{
    // Only as many orderings as the cursor has values are compared. Ordered by a and then name,
    // the cursor [5] gives 0 for every document whose a is 5, whatever its name.
    for (size_t i = 0; i < cursorValues.size(); ++i) {
        const int c = values::compare(*docFieldOf(row, order[i].path), cursorValues[i]);
        if (c != 0)
            return order[i].descending ? -c : c;
    }
    return 0;
}

// Works on the 0 from docCompareToCursor: a start keeps the rows at the cursor when `before` is
// set, an end keeps them when it is not.
bool docWithinCursors(const DocRow &row, const DocQuery &query)
{
    if (query.startAt) {
        const int p = docCompareToCursor(row, query.startAt->values, query.order);
        if (query.startAt->before ? p < 0 : p <= 0)
            return false;
    }
    if (query.endAt) {
        const int p = docCompareToCursor(row, query.endAt->values, query.order);
        if (query.endAt->before ? p >= 0 : p > 0)
            return false;
    }
    return true;
}

// --- queries through the index ------------------------------------------------------------------------

/// The key of a cursor value for an ordering by name, in the form of the index's id keys (an id's text
/// and the list end): a reference below the collection is taken to its part after the collection; any
/// other value sorts before or after every document of it.
QByteArray docNameCursorKey(const Json &value, const QStringList &collectionSegments)
{
    // The lengths are given because the bytes include zeros, which would otherwise end the text.
    static const QByteArray beforeAll("\x00\x00", 2);
    static const QByteArray afterAll("\xff", 1);
    const int type = values::typeClass(value);
    if (type != 7)
        return type < 7 ? beforeAll : afterAll;
    const QByteArray key = values::sortKey(value);
    QByteArray prefix = values::referenceKey(collectionSegments);
    prefix.chop(2); // the list end: the collection's segments as the start of a longer name
    // What is left after the collection's part is the id's text and the list end, the very form
    // indexDocument stores in id_key, so a cursor naming a document equals that document's row.
    if (key.startsWith(prefix))
        return key.mid(prefix.size());
    return key < prefix ? beforeAll : afterAll;
}

/// The SQL condition on an index key `column` that holds exactly when the filter does, or none when it
/// is not expressed in SQL. `empty` is set when the filter matches nothing at all.
std::optional<QString> docKeyCondition(const DocFilter &f, const QString &column, QVariantList *binds, bool *empty)
{
    // Null and NaN have one fixed key each, so excluding them is a plain comparison of bytes. A
    // missing field needs no condition: it has no index row to match.
    const QByteArray nullKey = values::sortKey(values::nullValue());
    const QByteArray nanKey("\x03\x00", 2);
    if (f.kind == DocFilter::Kind::Unary) {
        if (f.op == QLatin1String("IS_NULL") || f.op == QLatin1String("IS_NAN")) {
            binds->append(f.op == QLatin1String("IS_NULL") ? nullKey : nanKey);
            return column + QStringLiteral(" = ?");
        }
        if (f.op == QLatin1String("IS_NOT_NULL")) {
            binds->append(nullKey);
            return column + QStringLiteral(" <> ?");
        }
        binds->append(nullKey);
        binds->append(nanKey);
        return column + QStringLiteral(" NOT IN (?, ?)");
    }
    // Composite filters and filters on the name are left to docMatches; the name has no row of its
    // own under a field path.
    if (f.kind != DocFilter::Kind::Field || docIsNamePath(f.path))
        return std::nullopt;
    if (f.op == QLatin1String("EQUAL")) {
        if (values::isNaN(f.operand))
            *empty = true;
        binds->append(values::sortKey(f.operand));
        return column + QStringLiteral(" = ?");
    }
    if (f.op == QLatin1String("NOT_EQUAL")) {
        binds->append(nullKey);
        binds->append(values::sortKey(f.operand));
        return column + QStringLiteral(" NOT IN (?, ?)");
    }
    if (docIsRange(f.op)) {
        if (values::isNaN(f.operand))
            *empty = true;
        const int type = values::typeClass(f.operand);
        // Numbers start 03 00 for NaN, which no range holds, and 03 01 for the rest.
        const QByteArray low = type == 3 ? QByteArray("\x03\x01", 2) : QByteArray(1, char(type));
        const QByteArray high(1, char(type + 1));
        const QByteArray key = values::sortKey(f.operand);
        const bool below = f.op.startsWith(QLatin1String("LESS"));
        const bool inclusive = f.op.endsWith(QLatin1String("OR_EQUAL"));
        binds->append(below ? low : key);
        binds->append(below ? key : high);
        return column
               + (below ? QStringLiteral(" >= ?") : (inclusive ? QStringLiteral(" >= ?") : QStringLiteral(" > ?")))
               + QStringLiteral(" AND ") + column
               + (below ? (inclusive ? QStringLiteral(" <= ?") : QStringLiteral(" < ?")) : QStringLiteral(" < ?"));
    }
    if (f.op == QLatin1String("IN") || f.op == QLatin1String("NOT_IN")) {
        const Json &list = docArrayElements(f.operand);
        const bool notIn = f.op == QLatin1String("NOT_IN");
        if (notIn && std::any_of(list.begin(), list.end(), [](const Json &e) { return values::isNull(e); }))
            *empty = true;
        // Nothing is in an empty list, and the caller stops on `empty`, so no condition is built.
        if (!notIn && list.empty()) {
            *empty = true;
            return std::nullopt;
        }
        QStringList marks;
        // The null key leads the NOT IN list, which keeps null fields out and means the list has
        // an entry even when the operand is empty.
        if (notIn) {
            binds->append(nullKey);
            marks.append(QStringLiteral("?"));
        }
        for (const Json &e : list) {
            binds->append(values::sortKey(e));
            marks.append(QStringLiteral("?"));
        }
        return column + (notIn ? QStringLiteral(" NOT IN (") : QStringLiteral(" IN (")) + marks.join(u',')
               + QLatin1Char(')');
    }
    // What gets here are the array operators: a key covers the whole array, so a single element
    // cannot be tested in SQL.
    return std::nullopt;
}

/// The conditions of a cursor over the ordering columns: `after` keeps rows after the cursor (at it
/// too when `inclusive`), otherwise rows before it (at it too when `inclusive`).
QString docCursorCondition(const std::vector<QString> &columns, const std::vector<DocOrder> &order,
                           const std::vector<QByteArray> &keys, bool after, bool inclusive, QVariantList *binds)
{
    // Spells out a comparison in order, one alternative per position: equal up to there, then
    // strictly past it. For a ascending, b descending and keys 5 and 3, "after" gives (a > 5) OR
    // (a = 5 AND b < 3), and `inclusive` adds (a = 5 AND b = 3). Values are bound in the order
    // their marks appear in the text.
    QStringList alternatives;
    for (size_t j = 0; j < keys.size(); ++j) {
        QStringList terms;
        for (size_t i = 0; i < j; ++i) {
            terms.append(columns[i] + QStringLiteral(" = ?"));
            binds->append(keys[i]);
        }
        // A descending column turns the comparison round: after the cursor then means a smaller
        // key.
        const bool greater = after != order[j].descending;
        terms.append(columns[j] + (greater ? QStringLiteral(" > ?") : QStringLiteral(" < ?")));
        binds->append(keys[j]);
        alternatives.append(QLatin1Char('(') + terms.join(QStringLiteral(" AND ")) + QLatin1Char(')'));
    }
    if (inclusive) {
        QStringList terms;
        for (size_t i = 0; i < keys.size(); ++i) {
            terms.append(columns[i] + QStringLiteral(" = ?"));
            binds->append(keys[i]);
        }
        // Without cursor values every row is at the cursor, so inclusive keeps all rows and
        // exclusive, further down, keeps none, just as docWithinCursors decides.
        alternatives.append(terms.isEmpty()
                                ? QStringLiteral("1")
                                : QLatin1Char('(') + terms.join(QStringLiteral(" AND ")) + QLatin1Char(')'));
    }
    if (alternatives.isEmpty())
        return QStringLiteral("0");
    return QLatin1Char('(') + alternatives.join(QStringLiteral(" OR ")) + QLatin1Char(')');
}

} // namespace

// Runs a query below `parentFullName` and returns its documents as a JSON array, in order. The
// request is fully checked before either way of evaluation starts, so a bad query fails even where
// the result would be empty.
Json DocumentStore::runQuery(const QString &parentFullName, const Json &structuredQuery, Evaluation evaluation)
{
    const DocQuery query = docReadQuery(structuredQuery);
    const QStringList parent = relativeSegments(parentFullName);
    if (!parent.isEmpty())
        checkSegments(parent, true);
    checkSegments({query.collectionId}, false);
    const QString parentRel = parent.join(QLatin1Char('/'));
    const QString below = parentRel + QLatin1Char('/');
    // The character 0 follows the slash directly in ASCII, so names from "a/b/" up to but not
    // including "a/b0" are exactly those that begin with "a/b/".
    const QString beyond = parentRel + QLatin1Char('0');

    // Collection-group queries (which the program itself never sends) read the whole group.
    if (evaluation == Evaluation::FullScan || query.allDescendants) {
        DocSql scan;
        scan.add(QStringLiteral("SELECT name, fields, create_us, update_us FROM documents"));
        if (!query.allDescendants) {
            scan.add(QStringLiteral(" WHERE parent = ?"), docCollectionPath(parentRel, query.collectionId));
        } else {
            scan.add(QStringLiteral(" WHERE collection_id = ?"), query.collectionId);
            if (!parentRel.isEmpty()) {
                scan.add(QStringLiteral(" AND name >= ?"), below);
                scan.add(QStringLiteral(" AND name < ?"), beyond);
            }
        }
        QSqlQuery q = m_db.exec(scan.text, scan.binds);
        std::vector<DocRow> kept;
        for (DocRow &row : docReadRows(q, m_root)) {
            // A document lacking any ordered field is left out.
            if (std::any_of(query.order.begin(), query.order.end(),
                            [&](const DocOrder &o) { return !docFieldOf(row, o.path); }))
                continue;
            if (query.where && !docMatches(row, *query.where))
                continue;
            kept.push_back(std::move(row));
        }
        std::stable_sort(kept.begin(), kept.end(),
                         [&](const DocRow &a, const DocRow &b) { return docCompareByOrder(a, b, query.order) < 0; });
        // Cursors, offset and limit apply in this order to the sorted rows, so the offset counts
        // from the start cursor.
        std::erase_if(kept, [&](const DocRow &r) { return !docWithinCursors(r, query); });
        const size_t begin = size_t(std::min<qint64>(query.offset, qint64(kept.size())));
        size_t end = kept.size();
        // The limit is capped before it is added, so a huge one cannot overflow. With 10 rows,
        // offset 8 and limit 5, begin is 8 and end is min(10, 13) = 10, which gives two documents.
        if (query.limit)
            end = size_t(std::min<qint64>(qint64(end), qint64(begin) + std::min<qint64>(*query.limit, qint64(end))));
        Json out = Json::array();
        for (size_t i = begin; i < end; ++i)
            out.push_back(docWire(kept[i]));
        return out;
    }

    // The conjuncts of the filter that SQL can test exactly; the rest is tested here on the rows read.
    std::vector<const DocFilter *> conjuncts;
    if (query.where) {
        // Only the children of an outermost AND can be tested one by one; any other filter is a
        // single conjunct.
        if (query.where->kind == DocFilter::Kind::And) {
            for (const DocFilter &f : query.where->children)
                conjuncts.push_back(&f);
        } else {
            conjuncts.push_back(&*query.where);
        }
    }
    // Set when some conjunct stays out of the SQL. The database then cannot count matches, so
    // offset and limit move to the reading loop.
    bool residual = false;
    bool empty = false;
    struct Pushed
    {
        QByteArray path;
        QString condition;
        QVariantList binds;
        bool equality;
    };
    std::vector<Pushed> pushed;
    for (const DocFilter *f : conjuncts) {
        // An AND without children is true for every row and would otherwise force the slower
        // residual path for nothing.
        if (f->kind == DocFilter::Kind::And && f->children.empty())
            continue;
        QVariantList binds;
        // The column is left as a %1 mark because the alias it belongs to is known only once the
        // driving path is chosen.
        const auto condition = docKeyCondition(*f, QStringLiteral("%1"), &binds, &empty);
        if (!condition) {
            residual = true;
            continue;
        }
        pushed.push_back({values::fieldPathKey(f->path), *condition, binds,
                          f->kind == DocFilter::Kind::Field && f->op == QLatin1String("EQUAL")});
    }
    // All conjuncts must hold, so one that matches nothing empties the result, and no SQL is run.
    if (empty || (query.limit && *query.limit == 0))
        return Json::array();
    const QString collection = docCollectionPath(parentRel, query.collectionId);
    std::optional<qint64> collectionRow = knownParentId(collection);
    if (!collectionRow) {
        // Reading only looks the id up; unlike parentId(), it never creates a row for a collection
        // that does not exist.
        m_db.execCached(QStringLiteral("SELECT id FROM document_parents WHERE path = ?"), {collection},
                        [&](QSqlQuery &q) {
                            if (q.next())
                                collectionRow = q.value(0).toLongLong();
                        });
        if (!collectionRow)
            return Json::array(); // nothing was ever stored in this collection
        rememberParentIds({{collection, *collectionRow}});
    }
    const qint64 parentId = *collectionRow;

    // The rows are driven by the index rows of one path: the first ordered field, else a field an
    // equality filter names (its rows come in name order), else the name itself.
    const auto firstField =
        std::find_if(query.order.begin(), query.order.end(), [](const DocOrder &o) { return !docIsNamePath(o.path); });
    DocSql sql;
    sql.add(QStringLiteral("SELECT d.name, d.fields, d.create_us, d.update_us FROM document_keys k0"));
    std::vector<QString> columns;
    QByteArray drivePath = kDocNamePath;
    std::optional<size_t> driveFilter;
    // Driving by the first ordered field gives rows already in that field's order, and documents
    // lacking the field drop out by having no index row.
    if (firstField != query.order.end()) {
        drivePath = values::fieldPathKey(firstField->path);
    } else {
        for (size_t i = 0; i < pushed.size(); ++i) {
            // With the key fixed by equality, the rows of the path differ only in document and id
            // key, so ordering by name still fits.
            if (pushed[i].equality) {
                drivePath = pushed[i].path;
                driveFilter = i;
                break;
            }
        }
    }
    const QString nameColumn = QStringLiteral("k0.id_key");
    int joins = 0;
    for (auto it = query.order.begin(); it != query.order.end(); ++it) {
        if (docIsNamePath(it->path)) {
            columns.push_back(nameColumn);
        } else if (it == firstField) {
            columns.push_back(QStringLiteral("k0.key"));
        } else {
            // An inner join, so a document lacking this ordered field is left out, as in the full
            // scan. The join's path is bound here, ahead of the WHERE values, because marks are
            // filled in the order of the text.
            const QString alias = QStringLiteral("k%1").arg(++joins);
            sql.add(QStringLiteral(" JOIN document_keys %1 ON %1.doc_id = k0.doc_id AND %1.path = ?").arg(alias),
                    values::fieldPathKey(it->path));
            columns.push_back(alias + QStringLiteral(".key"));
        }
    }
    sql.add(QStringLiteral(" JOIN documents d ON d.rowid = k0.doc_id WHERE k0.parent_id = ?"), parentId);
    sql.add(QStringLiteral(" AND k0.path = ?"), drivePath);
    if (drivePath == kDocNamePath)
        sql.add(QStringLiteral(" AND k0.key = ?"), kDocNameRowKey);
    for (size_t i = 0; i < pushed.size(); ++i) {
        // A filter on the driving path tests the driving row itself (a range of its index).
        if ((driveFilter && *driveFilter == i) || pushed[i].path == drivePath) {
            sql.add(QStringLiteral(" AND ") + pushed[i].condition.arg(QStringLiteral("k0.key")));
        } else {
            // EXISTS tests the other field without adding result rows. A document lacking that
            // field has no index row and fails, which negative filters need too.
            sql.add(QStringLiteral(
                        " AND EXISTS (SELECT 1 FROM document_keys f WHERE f.doc_id = k0.doc_id AND f.path = ? AND ")
                        + pushed[i].condition.arg(QStringLiteral("f.key")) + QLatin1Char(')'),
                    pushed[i].path);
        }
        // These values come after the path bound just above, matching the order of the marks; in
        // the driving case there is no such path.
        sql.binds.append(pushed[i].binds);
    }
    // Reference values hold full names, so the collection is given with the root in front for
    // docNameCursorKey to compare.
    const QStringList collectionSegments = QString(m_root + QLatin1Char('/') + collection).split(QLatin1Char('/'));
    const auto cursorKeys = [&](const DocCursor &cursor) {
        std::vector<QByteArray> keys;
        for (size_t i = 0; i < cursor.values.size(); ++i)
            keys.push_back(docIsNamePath(query.order[i].path) ? docNameCursorKey(cursor.values[i], collectionSegments)
                                                              : values::sortKey(cursor.values[i]));
        return keys;
    };
    if (query.startAt) {
        sql.add(QStringLiteral(" AND "));
        // `before` means inclusive for a start cursor but exclusive for an end cursor, hence the
        // negation in the call for endAt.
        sql.add(docCursorCondition(columns, query.order, cursorKeys(*query.startAt), true, query.startAt->before,
                                   &sql.binds));
    }
    if (query.endAt) {
        sql.add(QStringLiteral(" AND "));
        sql.add(docCursorCondition(columns, query.order, cursorKeys(*query.endAt), false, !query.endAt->before,
                                   &sql.binds));
    }
    QStringList orderBy;
    for (size_t i = 0; i < columns.size(); ++i)
        orderBy.append(columns[i] + (query.order[i].descending ? QStringLiteral(" DESC") : QString()));
    sql.add(QStringLiteral(" ORDER BY ") + orderBy.join(QStringLiteral(", ")));
    if (!residual) {
        // SQLite takes OFFSET only after a LIMIT, and a negative limit means none, so -1 stands in
        // when the query has no limit.
        sql.add(QStringLiteral(" LIMIT ?"), query.limit ? *query.limit : qint64(-1));
        sql.add(QStringLiteral(" OFFSET ?"), query.offset);
    }

    Json out = Json::array();
    // Starts at the full offset when SQL has already skipped those rows, so the loop skips none;
    // otherwise it counts matching rows up to the offset.
    qint64 skipped = residual ? 0 : query.offset;
    m_db.execCached(sql.text, sql.binds, [&](QSqlQuery &q) {
        while (q.next()) {
            // Tested before the row is read, so no document is parsed beyond the last one needed.
            if (query.limit && qint64(out.size()) >= *query.limit)
                break;
            DocRow row = docReadRow(q, m_root);
            // The whole filter is tested again, the conjuncts already in SQL included. It has to
            // precede the skipping, because the offset counts only matching documents.
            if (residual && !docMatches(row, *query.where))
                continue;
            if (skipped < query.offset) {
                ++skipped;
                continue;
            }
            out.push_back(docWire(row));
        }
    });
    return out;
}

} // namespace backend
