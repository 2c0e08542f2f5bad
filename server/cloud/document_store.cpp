/*
 * Carries out wire requests on documents as SQL over the documents table, keyed by names relative
 * to the root, and the document_keys table that indexes them. A commit runs in two passes: the
 * first checks names, shapes and permissions of the whole batch, the second works through the
 * writes in order inside one transaction. There each write goes from the stored row through
 * precondition, new fields, transforms and size check to the row and its index rows. Reads pass
 * the same path checks and turn rows back into wire documents. Commits share m_lastCommitMicros,
 * which keeps commit times rising, and collection ids learned on the way are kept after the
 * transaction has ended.
 */
#include "server/cloud/document_store.h"

#include "server/cloud/document_query.h"
#include "server/cloud/document_values.h"
#include "server/core/rfc3339.h"
#include "server/core/rpc_status.h"
#include "server/core/sql_database.h"

#include <QLocale>
#include <QSqlQuery>
#include <QVariantList>

#include <algorithm>
#include <limits>
#include <optional>

namespace backend {

namespace {

// The refusal text in commit spells this number out, so the two must change together.
constexpr int kDocMaxWrites = 500;
// Measured with values::documentSize, not by the length of the stored JSON text. Exactly 1,048,576
// bytes still pass.
constexpr qint64 kDocMaxBytes = 1024 * 1024;
// Counted in UTF-8 bytes, not characters: an id of 800 two-byte letters takes 1,600 bytes and is
// refused.
constexpr int kDocMaxIdBytes = 1500;

// An unset member sets no condition. When both are set, both must hold.
struct DocPrecondition
{
    std::optional<bool> exists;
    std::optional<qint64> updateMicros;
};

// A write without currentDocument gives an empty precondition, which docCheckPrecondition lets
// through for present and missing documents alike.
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
        // Parsed to microseconds so that it can be compared with update_us as a number, whatever
        // way the client wrote the time.
        pre.updateMicros = parseRfc3339(docText(cd["updateTime"], "currentDocument.updateTime"));
        if (!pre.updateMicros)
            docInvalid(QStringLiteral("Invalid currentDocument.updateTime."));
    }
    return pre;
}

// The exists test runs first, so a missing document with exists set to true answers NOT_FOUND even
// when an update time was given as well.
void docCheckPrecondition(const DocPrecondition &pre, const std::optional<DocRow> &current, const QString &name)
{
    if (pre.exists) {
        if (*pre.exists && !current)
            throw RpcError(QStringLiteral("NOT_FOUND"), QStringLiteral("No document to update: ") + name);
        if (!*pre.exists && current)
            throw RpcError(QStringLiteral("ALREADY_EXISTS"), QStringLiteral("Document already exists: ") + name);
    }
    // A missing document cannot match a required update time, so it fails here too, with "none" as
    // its stored version.
    if (pre.updateMicros && (!current || current->updateMicros != *pre.updateMicros)) {
        const QString stored = current ? formatRfc3339(current->updateMicros) : QStringLiteral("none");
        throw RpcError(QStringLiteral("FAILED_PRECONDITION"),
                       QStringLiteral("the stored version (%1) does not match the required base version (%2)")
                           .arg(stored, formatRfc3339(*pre.updateMicros)));
    }
}

// Reads the operand of an array transform. An object without "values" counts as an empty list, and
// the elements come back normalized, ready to be compared and stored.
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

// Returns a copy, so the caller may rewrite the field while using it. A missing field or one of
// another kind counts as an empty array, which means an array transform replaces, say, a string
// with an array.
Json docCurrentArray(const Json *current)
{
    if (current && current->contains("arrayValue") && (*current)["arrayValue"].contains("values"))
        return (*current)["arrayValue"]["values"];
    return Json::array();
}

Json docArrayValue(const Json &list)
{
    // An empty list leaves out "values", the same form values::normalize gives an empty array, so
    // stored arrays have one shape however they came about.
    Json payload = Json::object();
    if (!list.empty())
        payload["values"] = list;
    return Json{{"arrayValue", payload}};
}

// Gives the new value without touching the document. When the field is missing or not a number,
// the operand itself becomes the value.
Json docIncrement(const Json *current, const Json &operand)
{
    const bool currentIsNumber = current && (current->contains("integerValue") || current->contains("doubleValue"));
    if (!currentIsNumber)
        return operand;
    if (current->contains("integerValue") && operand.contains("integerValue")) {
        const qint64 a = std::stoll((*current)["integerValue"].get<std::string>());
        const qint64 b = std::stoll(operand["integerValue"].get<std::string>());
        qint64 sum = 0;
        // Two integers stay an integer and stop at the ends of the range. Overflow needs both
        // operands to have the same sign, so the sign of b tells which end: the largest value plus
        // 1 stays the largest value.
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
    // Reached when at least one side is a double, so integer 2 plus double 0.5 gives double 2.5.
    return Json{{"doubleValue", asDouble(*current) + asDouble(operand)}};
}

/// Applies one field transform to `fields` and returns its transform result.
Json docApplyTransform(Json &fields, const Json &transform, qint64 commitMicros)
{
    if (!transform.is_object() || !transform.contains("fieldPath"))
        docInvalid(QStringLiteral("A field transform needs a fieldPath."));
    const QStringList path = values::parseFieldPath(docText(transform["fieldPath"], "fieldPath"));
    // This points into fields and may dangle once values::set has changed them. Each branch below
    // therefore finishes reading it before it writes.
    const Json *current = values::find(fields, path);
    // The remainder is made non-negative before it is taken off, so times are rounded down on both
    // sides of 1970: 1234567 becomes 1234000, and -1 becomes -1000.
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
            // Testing against the growing list also drops repeats within the operand: [1] with [2,
            // 2] appended gives [1, 2]. Repeats already stored stay. values::equal compares by
            // value, so double 1.0 is not added beside integer 1.
            if (std::none_of(list.begin(), list.end(), [&](const Json &e) { return values::equal(e, v); }))
                list.push_back(v);
        }
        values::set(fields, path, docArrayValue(list));
        return values::nullValue();
    }
    // Takes out all elements equal to one of the operand's, repeats included: [1, 2, 1] without
    // [1] leaves [2]. If the field was missing or no array, it ends up as an empty array.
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
        // Class 3 covers integers and doubles, see values::typeClass.
        if (values::typeClass(operand) != 3)
            docInvalid(QStringLiteral("increment needs a number."));
        const Json next = docIncrement(current, operand);
        values::set(fields, path, next);
        // Unlike the array transforms, which answer null, an increment reports the value it
        // stored.
        return next;
    }
    docInvalid(QStringLiteral("Unsupported field transform."));
}

} // namespace

// The store keeps a reference to db, so the database must outlive it.
DocumentStore::DocumentStore(SqlDatabase &db, const QString &documentsRoot) : m_db(db), m_root(documentsRoot)
{
    buildMissingIndex();
}

void DocumentStore::checkSegments(const QStringList &segments, bool document)
{
    // Collection and document ids alternate, so "users" (1 segment) is a collection and "users/u1"
    // (2 segments) a document. An empty list is refused for both.
    if (segments.isEmpty() || (segments.size() % 2 == 0) != document)
        docInvalid(document ? QStringLiteral("A document name needs an even number of segments.")
                            : QStringLiteral("A collection name needs an odd number of segments."));
    for (const QString &s : segments) {
        if (s.toUtf8().size() > kDocMaxIdBytes)
            docInvalid(
                QStringLiteral("Document and collection ids cannot be longer than %1 bytes.").arg(kDocMaxIdBytes));
        // Ids that both start and end with two underscores are refused. The length test asks for
        // at least one character between them, so "____" is not caught by this rule.
        if (s.isEmpty() || s == QLatin1String(".") || s == QLatin1String("..")
            || (s.size() > 4 && s.startsWith(QLatin1String("__")) && s.endsWith(QLatin1String("__"))))
            docInvalid(QStringLiteral("Invalid path segment."));
    }
}

// Checks the place below the root and the plain form of the segments. Whether they name a document
// or a collection, how long they are and the underscore rule are left to checkSegments.
QStringList DocumentStore::relativeSegments(const QString &fullName) const
{
    if (fullName == m_root)
        return {};
    // The slash belongs to the test: without it, a name whose last root segment merely begins like
    // the root's would pass.
    if (!fullName.startsWith(m_root + QLatin1Char('/')))
        docInvalid(QStringLiteral("The name is not below the documents root: ") + fullName);
    // The split keeps empty parts, so a doubled or trailing slash shows up as an empty segment and
    // is refused below.
    const QStringList segments = fullName.mid(m_root.size() + 1).split(QLatin1Char('/'));
    for (const QString &s : segments) {
        if (s.isEmpty() || s == QLatin1String(".") || s == QLatin1String(".."))
            docInvalid(QStringLiteral("Invalid path segment."));
    }
    return segments;
}

// Gives the text used as key in the name column, for example "users/u1", and throws when the name
// is no valid document name. Since the count of segments is even and not zero, callers can rely on
// at least two.
QString DocumentStore::relativeName(const QString &fullName) const
{
    const QStringList segments = relativeSegments(fullName);
    checkSegments(segments, true);
    return segments.join(QLatin1Char('/'));
}

// A missing document gives a null Json, not an error, while a malformed name throws.
Json DocumentStore::get(const QString &fullName)
{
    std::vector<DocRow> rows;
    m_db.execCached(QStringLiteral("SELECT name, fields, create_us, update_us FROM documents WHERE name = ?"),
                    {relativeName(fullName)}, [&](QSqlQuery &q) { rows = docReadRows(q, m_root); });
    return rows.empty() ? Json() : docWire(rows.front());
}

Json DocumentStore::collection(const QString &parentFullName, const QString &collectionId)
{
    // listPage writes through this pointer without a test, so it needs a real target even though
    // the answer is not used here.
    bool more = false;
    return listPage(parentFullName, collectionId, std::nullopt, std::nullopt, &more);
}

Json DocumentStore::listPage(const QString &parentFullName, const QString &collectionId, std::optional<qint64> pageSize,
                             const std::optional<QString> &afterId, bool *more)
{
    const QStringList parent = relativeSegments(parentFullName);
    // The root itself has no segments and is a valid parent, but checkSegments would refuse the
    // empty list.
    if (!parent.isEmpty())
        checkSegments(parent, true);
    checkSegments({collectionId}, false);
    const QString collection = docCollectionPath(parent.join(QLatin1Char('/')), collectionId);
    // Within one collection the order of names is the order of their ids' bytes.
    DocSql sql;
    sql.add(QStringLiteral("SELECT name, fields, create_us, update_us FROM documents WHERE parent = ?"), collection);
    // The bound is built as a full relative name: in collection "users" after id "u1" it is
    // "users/u1". The document with that id need not exist.
    if (afterId)
        sql.add(QStringLiteral(" AND name > ?"), QString(collection + QLatin1Char('/') + *afterId));
    sql.add(QStringLiteral(" ORDER BY name"));
    // One row more than the page is asked for, to learn whether anything follows. With a page size
    // of 2 the limit is 3, and a third row sets more without being returned.
    if (pageSize)
        sql.add(QStringLiteral(" LIMIT ?"), *pageSize + 1);
    Json out = Json::array();
    *more = false;
    m_db.execCached(sql.text, sql.binds, [&](QSqlQuery &q) {
        while (q.next()) {
            if (pageSize && qint64(out.size()) == *pageSize) {
                *more = true;
                break;
            }
            out.push_back(docWire(docReadRow(q, m_root)));
        }
    });
    return out;
}

// Names, permissions and the outer shape of the writes are settled before the transaction begins.
// An error thrown inside it undoes the writes already made.
Json DocumentStore::commit(const Json &writes, qint64 nowMicros, const Permit &permit)
{
    if (!writes.is_array())
        docWrongType(QStringLiteral("writes"), "type.googleapis.com/google.firestore.v1.Write", writes);
    if (writes.size() > kDocMaxWrites)
        docInvalid(QStringLiteral("A write batch can contain at most 500 writes."));

    // Every name is checked and permitted before anything is written.
    std::vector<QString> names;
    std::vector<bool> applies;
    for (size_t i = 0; i < writes.size(); ++i) {
        const Json &w = writes[i];
        const QString key = QStringLiteral("writes[%1]").arg(i);
        if (!w.is_object())
            docWrongType(key, "type.googleapis.com/google.firestore.v1.Write", w);
        QString name;
        if (const Json *update = docObject(w, "update", key + QStringLiteral(".update"),
                                           "type.googleapis.com/google.firestore.v1.Document"))
            name = docText(update->value("name", Json()), "update.name");
        else if (w.contains("delete"))
            name = docText(w["delete"], "delete");
        else if (w.contains("verify"))
            name = docText(w["verify"], "verify");
        else if (const Json *transform = docObject(w, "transform", key + QStringLiteral(".transform"),
                                                   "type.googleapis.com/google.firestore.v1.DocumentTransform"))
            name = docText(transform->value("document", Json()), "transform.document");
        else
            docInvalid(QStringLiteral("A write needs update, delete, verify or transform."));
        // These three calls are made for their checks alone. They report a part of the wrong type
        // before the transaction starts, and the second pass fetches the parts again.
        docObject(w, "updateMask", key + QStringLiteral(".update_mask"),
                  "type.googleapis.com/google.firestore.v1.DocumentMask");
        docArray(w, "updateTransforms", key + QStringLiteral(".update_transforms"),
                 "type.googleapis.com/google.firestore.v1.DocumentTransform.FieldTransform");
        docObject(w, "currentDocument", key + QStringLiteral(".current_document"),
                  "type.googleapis.com/google.firestore.v1.Precondition");
        // Called for its checks, the result is dropped. The permit is thus asked about well-formed
        // document names and nothing else.
        relativeName(name);
        names.push_back(name);
        // An empty permit lets all writes through. The flag passed with the name is true for
        // verify as well as for delete.
        applies.push_back(permit ? permit(name, w.contains("delete") || w.contains("verify")) : true);
    }

    qint64 commitMicros = 0;
    Json results = Json::array();
    std::vector<std::pair<QString, qint64>> learned; // collection ids looked up or made for the index
    // The time is the larger of nowMicros and the last commit's plus one, so with both at 100 this
    // commit gets 101. All writes of the batch share it, as update time and as base for server
    // time stamps.
    m_db.transaction([&] {
        // Read under the write lock: commits of other threads move it on.
        commitMicros = std::max(nowMicros, m_lastCommitMicros + 1);
        for (size_t i = 0; i < writes.size(); ++i) {
            const Json &w = writes[i];
            const QString key = QStringLiteral("writes[%1]").arg(i);
            const QString rel = relativeName(names[i]);
            // Read anew for each write, inside the transaction, so a later write to the same
            // document sees what an earlier one stored and takes the update path. A write that
            // does not apply leaves this empty and acts as if the document were missing.
            std::optional<DocRow> current;
            qint64 currentRowId = 0;
            if (applies[i])
                m_db.execCached(
                    QStringLiteral("SELECT name, fields, create_us, update_us, rowid FROM documents WHERE name = ?"),
                    {rel}, [&](QSqlQuery &q) {
                        if (q.next()) {
                            current = docReadRow(q, m_root);
                            // The rowid is the fifth selected column, index 4, after the four that
                            // docReadRow is given.
                            currentRowId = q.value(4).toLongLong();
                        }
                    });
            // Comes before the split by kind, so deletes and verifies are held to their
            // preconditions too.
            docCheckPrecondition(docReadPrecondition(w), current, names[i]);
            Json result = Json::object();
            if (w.contains("delete")) {
                // Deleting a missing document succeeds and changes nothing. The index rows refer
                // to the document by its rowid, so they go along with it; left behind, they would
                // point at a row that is gone.
                if (current) {
                    m_db.execCached(QStringLiteral("DELETE FROM document_keys WHERE doc_id = ?"), {currentRowId});
                    m_db.execCached(QStringLiteral("DELETE FROM documents WHERE rowid = ?"), {currentRowId});
                }
                results.push_back(result);
                continue;
            }
            if (w.contains("verify")) {
                results.push_back(result);
                continue;
            }
            // A write that does not apply may delete or verify, since both make sense on an empty
            // collection, but it may not store anything.
            if (!applies[i])
                throw RpcError(QStringLiteral("PERMISSION_DENIED"),
                               QStringLiteral("Missing or insufficient permissions."));

            const bool legacyTransform = w.contains("transform");
            const Json &doc = legacyTransform ? w["transform"] : w["update"];
            if (!doc.is_object())
                docInvalid(QStringLiteral("Invalid document."));
            Json fields;
            if (legacyTransform) {
                // A transform write carries no fields of its own: it starts from the stored ones,
                // or from none and then creates the document.
                fields = current ? current->fields : Json::object();
            } else {
                const auto given = doc.find("fields");
                Json body = given == doc.end() ? Json::object() : values::normalizeFields(*given);
                if (const Json *mask = docObject(w, "updateMask", key + QStringLiteral(".update_mask"),
                                                 "type.googleapis.com/google.firestore.v1.DocumentMask")) {
                    // With a mask, the stored fields are the base and the masked paths alone
                    // change. A masked path missing from the body is removed: stored {a: 1, b: 2}
                    // with body {a: 5} and mask [a, b] gives {a: 5}. Body fields outside the mask
                    // are ignored.
                    fields = current ? current->fields : Json::object();
                    const Json *paths =
                        docArray(*mask, "fieldPaths", key + QStringLiteral(".update_mask.field_paths"), "TYPE_STRING");
                    for (const Json &p : paths ? *paths : docEmptyArray()) {
                        const QStringList path = values::parseFieldPath(docText(p, "updateMask.fieldPaths"));
                        if (const Json *v = values::find(body, path))
                            values::set(fields, path, *v);
                        else
                            values::remove(fields, path);
                    }
                } else {
                    // Without a mask the body replaces the whole document, so stored fields it
                    // does not name are lost.
                    fields = std::move(body);
                }
            }
            const Json *transforms =
                legacyTransform ? docArray(doc, "fieldTransforms", key + QStringLiteral(".transform.field_transforms"),
                                           "type.googleapis.com/google.firestore.v1.DocumentTransform.FieldTransform")
                                : docArray(w, "updateTransforms", key + QStringLiteral(".update_transforms"),
                                           "type.googleapis.com/google.firestore.v1.DocumentTransform.FieldTransform");
            // Transforms run after the body and mask are in place and in their given order, so a
            // second increment of a field adds to the result of the first.
            Json transformResults = Json::array();
            for (const Json &t : transforms ? *transforms : docEmptyArray())
                transformResults.push_back(docApplyTransform(fields, t, commitMicros));

            const QStringList segments = rel.split(QLatin1Char('/'));
            // Measured after the transforms, because an append can push a document over the limit.
            const qint64 size = values::documentSize(segments, fields);
            if (size > kDocMaxBytes)
                docInvalid(QStringLiteral("Document '%1' cannot be written because its size (%2 bytes) exceeds the "
                                          "maximum allowed size of %3 bytes.")
                               .arg(names[i], QLocale(QLocale::English).toString(size),
                                    QLocale(QLocale::English).toString(kDocMaxBytes)));
            const std::string text = fields.dump();
            qint64 docId = currentRowId;
            // An update leaves create_us and the name columns alone, while a new row gets the
            // commit time in both time columns.
            if (current) {
                m_db.execCached(QStringLiteral("UPDATE documents SET fields = ?, update_us = ? WHERE rowid = ?"),
                                {QString::fromStdString(text), commitMicros, currentRowId});
            } else {
                // Zero marks that no id has come back yet. For "users/u1/items/i1" the new row
                // gets the parent "users/u1/items" and the collection id "items".
                docId = 0;
                m_db.execCached(
                    QStringLiteral("INSERT INTO documents(name, parent, collection_id, fields, create_us, update_us) "
                                   "VALUES(?, ?, ?, ?, ?, ?)"),
                    {rel, segments.mid(0, segments.size() - 1).join(QLatin1Char('/')), segments.at(segments.size() - 2),
                     QString::fromStdString(text), commitMicros, commitMicros},
                    [&](QSqlQuery &q) { docId = q.lastInsertId().toLongLong(); });
            }
            if (docId == 0)
                throw RpcError(QStringLiteral("INTERNAL"), QStringLiteral("The document index cannot be written."));
            // The index needs the fields as they were before this write, which is why they were
            // copied out of current above and not moved.
            indexDocument(docId, rel, fields, current ? &current->fields : nullptr, &learned);
            result["updateTime"] = formatRfc3339(commitMicros).toStdString();
            if (!transformResults.empty())
                result["transformResults"] = transformResults;
            results.push_back(result);
        }
        // Set as the last step of the transaction body, so a write that throws does not move the
        // time on.
        m_lastCommitMicros = commitMicros;
    });
    // Done after the transaction, because ids made in one that was rolled back must not be
    // remembered.
    rememberParentIds(learned);
    Json response;
    response["writeResults"] = results;
    response["commitTime"] = formatRfc3339(commitMicros).toStdString();
    return response;
}

// The document itself need not exist: whatever lies below its name is deleted all the same.
int DocumentStore::deleteTree(const QString &fullName)
{
    const QString rel = relativeName(fullName);
    int count = 0;
    m_db.transaction([&] {
        // "0" is the character right after "/", so the range from "users/u1/" up to but not
        // including "users/u10" holds exactly the names that start with "users/u1/". The neighbour
        // "users/u10" stays. This relies on names being compared byte by byte.
        const QVariantList range = {rel, QString(rel + QLatin1Char('/')), QString(rel + QLatin1Char('0'))};
        // The index rows go first, because the subquery finds them through the document rows that
        // the next statement deletes.
        m_db.exec(QStringLiteral("DELETE FROM document_keys WHERE doc_id IN "
                                 "(SELECT rowid FROM documents WHERE name = ? OR (name >= ? AND name < ?))"),
                  range);
        QSqlQuery q =
            m_db.exec(QStringLiteral("DELETE FROM documents WHERE name = ? OR (name >= ? AND name < ?)"), range);
        // Counts document rows, without the index rows.
        count = q.numRowsAffected();
    });
    return count;
}

} // namespace backend
