/*
 * Reads, queries, writes and watches Firestore documents over its REST protocol. The public
 * methods turn their arguments into a path, a query or a WriteBatch and hand them to free
 * coroutines, which build the JSON, send it through firestoreSend and decode the answer. Those
 * coroutines share one Connection and hold it by shared_ptr, so a request under way outlives the
 * store that started it. HTTP failures, network failures and malformed answers surface as
 * DocumentStoreError with a Firestore status code. Watches are repeated reads: they run the same
 * get and query coroutines on a timer, compare results, and use the status code to decide between
 * trying again and giving up.
 */
#include "platform/cloud/rest_document_store.h"

#include "app/models/wire_json.h"
#include "platform/cloud/cloud_auth.h"
#include "platform/cloud/cloud_error.h"
#include "platform/cloud/cloud_http.h"
#include "platform/cloud/document_query.h"
#include "platform/cloud/document_watch.h"
#include "platform/cloud/firestore_values.h"
#include "platform/cloud/write_batch.h"

#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <nlohmann/json.hpp>

#include <optional>
#include <stdexcept>
#include <variant>

using Json = nlohmann::ordered_json;

// What a request needs, kept apart from the store so that coroutines can own a share of it. The
// sign-in is not owned: the QPointer turns null when the CloudAuth object is destroyed, and
// requests then go out without a token.
struct RestDocumentStore::Connection
{
    CloudOptions options;
    QPointer<CloudAuth> auth;
    QNetworkAccessManager network;

    // The unencoded form, for names inside JSON bodies and for matching names in answers. URLs
    // must use encodedRoot() instead, or a project id with reserved characters would break the
    // address.
    QString rootName() const
    {
        return QStringLiteral("projects/") + options.projectId + QStringLiteral("/databases/(default)/documents");
    }
    QString encodedRoot() const
    {
        return QStringLiteral("projects/") + cloudhttp::encodeSegment(options.projectId)
               + QStringLiteral("/databases/(default)/documents");
    }
    // Full resource name as the protocol wants it in writes and references: for project "p" and
    // path users/u1 it is "projects/p/databases/(default)/documents/users/u1". The empty path
    // gives the root without a trailing slash.
    QString documentName(const StorePath &path) const
    {
        return path.isEmpty() ? rootName() : rootName() + u'/' + path.toString();
    }
    /// "/v1/{encoded name}{suffix}" under the service base, with the API key when there is one.
    QUrl url(const StorePath &path, const QString &suffix) const
    {
        // The suffix is joined without a slash because custom methods hang on the name itself: the
        // empty path with ":commit" ends in "/documents:commit", and users/u1 with ":runQuery"
        // ends in "/documents/users/u1:runQuery".
        QString encoded = QStringLiteral("/v1/") + encodedRoot();
        if (!path.isEmpty())
            encoded += u'/' + path.encoded();
        cloudhttp::QueryBuilder query;
        if (!options.apiKey.isEmpty())
            query.add(QStringLiteral("key"), options.apiKey);
        return query.applyTo(cloudhttp::joinPath(options.firestoreBase, encoded + suffix));
    }
};

namespace {

// Limit for one read by a watch. Running into it yields DEADLINE_EXCEEDED, which
// firestoreTransient accepts, so a stalled read delays the watch by about ten seconds rather than
// ending it.
constexpr int firestoreWatchReadTimeoutMs = 10000;

// Fallback for error answers whose body names no status. The choice matters to watches: a bare 503
// becomes UNAVAILABLE and is polled again, while a bare 500 becomes INTERNAL and ends the watch.
QString firestoreStatusForHttp(int status)
{
    switch (status) {
    case 400:
        return QStringLiteral("INVALID_ARGUMENT");
    case 401:
        return QStringLiteral("UNAUTHENTICATED");
    case 403:
        return QStringLiteral("PERMISSION_DENIED");
    case 404:
        return QStringLiteral("NOT_FOUND");
    case 409:
        return QStringLiteral("ABORTED");
    case 429:
        return QStringLiteral("RESOURCE_EXHAUSTED");
    case 499:
        return QStringLiteral("CANCELLED");
    case 500:
        return QStringLiteral("INTERNAL");
    case 501:
        return QStringLiteral("UNIMPLEMENTED");
    case 503:
        return QStringLiteral("UNAVAILABLE");
    case 504:
        return QStringLiteral("DEADLINE_EXCEEDED");
    default:
        return QStringLiteral("UNKNOWN");
    }
}

// Turns an unsuccessful answer into the matching DocumentStoreError. The caller has already
// decided that the answer is a failure; timeoutMs serves just the message text.
[[noreturn]] void firestoreThrowFor(const cloudhttp::Answer &answer, int timeoutMs)
{
    // Tested before reached(), so a timeout keeps its own code whatever reached() reports for it.
    if (answer.timedOut)
        throw DocumentStoreError(QStringLiteral("DEADLINE_EXCEEDED"),
                                 QStringLiteral("No answer within %1 ms").arg(timeoutMs));
    if (!answer.reached())
        throw DocumentStoreError(QStringLiteral("UNAVAILABLE"),
                                 QStringLiteral("Could not reach the document database"));
    // The status named in the body wins over the HTTP number, since it is finer: several Firestore
    // statuses share HTTP 400, for example.
    const auto error = cloudhttp::readGoogleError(answer.body);
    const QString status = error.status.isEmpty() ? firestoreStatusForHttp(answer.status) : error.status;
    throw DocumentStoreError(status, error.message, answer.status);
}

Json firestoreParse(const QByteArray &body)
{
    // The last argument switches parse exceptions off, so bad input comes back as a discarded
    // value and is reported below as a DocumentStoreError like other failures.
    Json json = Json::parse(body.constData(), body.constData() + body.size(), nullptr, false);
    if (json.is_discarded())
        throw DocumentStoreError(QStringLiteral("INTERNAL"), QStringLiteral("The answer is not JSON"));
    return json;
}

using Connection = RestDocumentStore::Connection;

// Sends one request, signed with the user's ID token when somebody is signed in. It does not judge
// the HTTP status; callers do, because a 404 means different things to a read and to a commit. The
// parameters are taken by value since they must survive the suspensions. timeoutMs covers the send
// alone, not the wait for a token.
QCoro::Task<cloudhttp::Answer> firestoreSend(std::shared_ptr<Connection> conn, QUrl url, QByteArray verb,
                                             std::optional<Json> body, int timeoutMs)
{
    QNetworkRequest request(url);
    if (conn->auth && conn->auth->currentUser()) {
        QString token;
        try {
            token = co_await conn->auth->idToken();
        } catch (const CloudAuthError &e) {
            // A refresh that failed for lack of network is reported as UNAVAILABLE, so a watch
            // keeps polling and recovers once the network is back. Other refusals become
            // UNAUTHENTICATED, which ends the watch.
            if (e.code() == u"NETWORK_REQUEST_FAILED")
                throw DocumentStoreError(QStringLiteral("UNAVAILABLE"),
                                         QStringLiteral("Could not refresh the sign-in"));
            // The user can sign out while the token is being fetched. That is not an error here:
            // the token stays empty and the request goes out without an Authorization header.
            if (e.code() != u"NO_CURRENT_USER")
                throw DocumentStoreError(QStringLiteral("UNAUTHENTICATED"), e.message());
        }
        if (!token.isEmpty())
            request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    }
    QByteArray payload;
    if (body) {
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        payload = QByteArray::fromStdString(body->dump());
    }
    auto answer = co_await cloudhttp::send(conn->network, request, verb, payload, timeoutMs);
    co_return answer;
}

// Decodes one document of an answer, from a get or from a query, into a snapshot with a path
// relative to the database root.
DocumentSnapshot firestoreSnapshot(const Connection &conn, const Json &doc)
{
    // The checks must come before the read: on a const JSON object, operator[] with an absent key
    // is undefined behaviour.
    if (!doc.is_object() || !doc.contains("name") || !doc["name"].is_string())
        throw DocumentStoreError(QStringLiteral("INTERNAL"), QStringLiteral("A document in the answer has no name"));
    const QString name = QString::fromStdString(doc["name"].get<std::string>());
    const QString root = conn.rootName() + u'/';
    // The root ends in a slash here, so cutting off its length leaves a path such as "users/u1"
    // with no leading slash.
    if (!name.startsWith(root))
        throw DocumentStoreError(QStringLiteral("INTERNAL"), QStringLiteral("A document of another database: ") + name);
    DocumentSnapshot snap;
    snap.path = StorePath::parse(name.mid(root.size()));
    snap.exists = true;
    // Firestore leaves "fields" out for a document without any, in which case the data stays empty
    // while exists is true.
    if (const auto it = doc.find("fields"); it != doc.end())
        snap.data = firestorewire::decodeFields(*it);
    // A missing or unreadable time is tolerated and leaves updateTime at its default; the document
    // itself is still usable.
    if (const auto it = doc.find("updateTime"); it != doc.end() && it->is_string()) {
        if (const auto t = wire::parseIsoDateTime(QString::fromStdString(it->get<std::string>())))
            snap.updateTime = t->toUTC();
    }
    return snap;
}

QCoro::Task<DocumentSnapshot> firestoreGet(std::shared_ptr<Connection> conn, StorePath path, int timeoutMs)
{
    // Thrown inside the coroutine, so the caller sees it on awaiting the task and no request is
    // made.
    if (!path.isDocument())
        throw DocumentStoreError(QStringLiteral("INVALID_ARGUMENT"),
                                 QStringLiteral("Not a document path: ") + path.toString());
    const auto answer = co_await firestoreSend(conn, conn->url(path, QString()), "GET", std::nullopt, timeoutMs);
    // An absent document is a normal result: a snapshot that carries the path but is not marked as
    // existing. Watches rely on this to report a deletion as a change instead of a failure.
    if (answer.status == 404) {
        DocumentSnapshot missing;
        missing.path = path;
        co_return missing;
    }
    if (answer.status != 200)
        firestoreThrowFor(answer, timeoutMs);
    co_return firestoreSnapshot(*conn, firestoreParse(answer.body));
}

const char *firestoreOpName(DocumentQuery::Op op)
{
    switch (op) {
    case DocumentQuery::Op::Equal:
        return "EQUAL";
    case DocumentQuery::Op::NotEqual:
        return "NOT_EQUAL";
    case DocumentQuery::Op::LessThan:
        return "LESS_THAN";
    case DocumentQuery::Op::LessThanOrEqual:
        return "LESS_THAN_OR_EQUAL";
    case DocumentQuery::Op::GreaterThan:
        return "GREATER_THAN";
    case DocumentQuery::Op::GreaterThanOrEqual:
        return "GREATER_THAN_OR_EQUAL";
    case DocumentQuery::Op::ArrayContains:
        return "ARRAY_CONTAINS";
    case DocumentQuery::Op::In:
        return "IN";
    }
    return "EQUAL";
}

Json firestoreFieldRef(const QString &path)
{
    Json ref = Json::object();
    ref["fieldPath"] = path.toStdString();
    return ref;
}

// Builds the body of a runQuery request. The query names just the last segment of the collection;
// the part above it goes into the URL. For users/u1/posts, collectionId is "posts" and
// firestoreRunQuery posts to users/u1.
Json firestoreStructuredQuery(const Connection &conn, const DocumentQuery &query)
{
    const StorePath &collection = query.collection();
    Json from = Json::object();
    from["collectionId"] = collection.id().toStdString();
    Json sq = Json::object();
    sq["from"] = Json::array({from});

    Json filters = Json::array();
    for (const auto &f : query.filters()) {
        Json ff = Json::object();
        Json value;
        // Firestore compares document ids as full references, not as strings, so the id "u1" in
        // the collection users is sent as a referenceValue ending in "/documents/users/u1",
        // against the special field "__name__".
        if (f.onDocumentId) {
            ff["field"] = firestoreFieldRef(QStringLiteral("__name__"));
            auto reference = [&](const QString &id) {
                Json r = Json::object();
                r["referenceValue"] = conn.documentName(collection.child(id)).toStdString();
                return r;
            };
            if (f.op == DocumentQuery::Op::In) {
                Json values = Json::array();
                for (const DocValue &id : f.value.toList())
                    values.push_back(reference(id.toString()));
                Json inner = Json::object();
                // An empty id list is sent as an arrayValue without a "values" key.
                if (!values.empty())
                    inner["values"] = std::move(values);
                value = Json::object();
                value["arrayValue"] = std::move(inner);
            } else {
                value = reference(f.value.toString());
            }
        } else {
            ff["field"] = firestoreFieldRef(firestorewire::dottedFieldPath(f.field));
            value = firestorewire::encodeValue(f.value);
        }
        ff["op"] = firestoreOpName(f.op);
        ff["value"] = std::move(value);
        Json filter = Json::object();
        filter["fieldFilter"] = std::move(ff);
        filters.push_back(std::move(filter));
    }
    // A single filter stands by itself as the where clause, while two or more are wrapped in an
    // AND. With no filters the clause is left out and the whole collection matches.
    if (filters.size() == 1) {
        sq["where"] = filters[0];
    } else if (filters.size() > 1) {
        Json composite = Json::object();
        composite["op"] = "AND";
        composite["filters"] = std::move(filters);
        Json where = Json::object();
        where["compositeFilter"] = std::move(composite);
        sq["where"] = std::move(where);
    }
    if (!query.orders().empty()) {
        Json orders = Json::array();
        for (const auto &o : query.orders()) {
            Json order = Json::object();
            // An order with an empty field name sorts by document id.
            order["field"] = firestoreFieldRef(o.field.isEmpty() ? QStringLiteral("__name__")
                                                                 : firestorewire::dottedFieldPath(o.field));
            order["direction"] = o.descending ? "DESCENDING" : "ASCENDING";
            orders.push_back(std::move(order));
        }
        sq["orderBy"] = std::move(orders);
    }
    if (query.limitCount())
        sq["limit"] = *query.limitCount();
    Json body = Json::object();
    body["structuredQuery"] = std::move(sq);
    return body;
}

// Runs a query and returns its documents in the order of the answer. A query that matches nothing
// gives an empty vector, not an error.
QCoro::Task<std::vector<DocumentSnapshot>> firestoreRunQuery(std::shared_ptr<Connection> conn, DocumentQuery query,
                                                             int timeoutMs)
{
    Json body = firestoreStructuredQuery(*conn, query);
    const StorePath parent = query.collection().parent();
    const QUrl url = conn->url(parent, QStringLiteral(":runQuery"));
    const auto answer = co_await firestoreSend(conn, url, "POST", std::move(body), timeoutMs);
    if (answer.status != 200)
        firestoreThrowFor(answer, timeoutMs);
    const Json result = firestoreParse(answer.body);
    if (!result.is_array())
        throw DocumentStoreError(QStringLiteral("INTERNAL"), QStringLiteral("A query answer is not a list"));
    std::vector<DocumentSnapshot> documents;
    for (const Json &element : result) {
        if (!element.is_object())
            continue;
        // The answer is a list of stream elements, so an error can arrive inside a 200 answer,
        // even after some documents. It is wrapped as an ordinary error answer so that
        // firestoreThrowFor reads it the usual way; documents gathered so far are dropped. Without
        // a numeric code in the element the status is taken as 500.
        if (const auto err = element.find("error"); err != element.end()) {
            cloudhttp::Answer fake;
            fake.status = 500;
            Json wrapper = Json::object();
            wrapper["error"] = *err;
            fake.body = QByteArray::fromStdString(wrapper.dump());
            if (err->is_object() && err->contains("code") && (*err)["code"].is_number_integer())
                fake.status = (*err)["code"].get<int>();
            firestoreThrowFor(fake, timeoutMs);
        }
        // Elements without a document, such as one that carries just a read time, are passed over.
        if (const auto doc = element.find("document"); doc != element.end())
            documents.push_back(firestoreSnapshot(*conn, *doc));
    }
    co_return documents;
}

// --- writes ---------------------------------------------------------------------------------------

/// What one document write sends: its fields, its mask (merge and update) and its transforms.
struct FirestoreWriteParts
{
    // Values and transforms travel apart: a server timestamp or an array removal appears in
    // transforms and not in fields. A path that is in the mask but absent from fields tells
    // Firestore to delete that field. A set leaves the mask empty and firestoreWrite sends none
    // for it.
    Json fields = Json::object();
    QStringList mask;
    Json transforms = Json::array();
};

[[noreturn]] void firestoreBadWrite(const QString &message)
{
    throw DocumentStoreError(QStringLiteral("INVALID_ARGUMENT"), message);
}

// Expects a ServerTimestamp or an ArrayRemove, as both callers ensure; whatever is not a timestamp
// is handled as an array removal.
void firestoreAddTransform(FirestoreWriteParts &parts, const QStringList &path, const DocValue &value)
{
    Json t = Json::object();
    t["fieldPath"] = firestorewire::fieldPath(path).toStdString();
    if (value.kind() == DocValue::Kind::ServerTimestamp) {
        t["setToServerValue"] = "REQUEST_TIME";
    } else {
        Json values = Json::array();
        for (const DocValue &element : value.toList())
            values.push_back(firestorewire::encodeValue(element));
        Json inner = Json::object();
        inner["values"] = std::move(values);
        t["removeAllFromArray"] = std::move(inner);
    }
    parts.transforms.push_back(std::move(t));
}

/// Encodes `map` into `out` (a "fields" object), taking transforms out into `parts` with their full
/// path. With `maskLeaves`, every leaf path goes into the mask (merge); nested maps recurse.
void firestoreCollect(const DocMap &map, const QStringList &prefix, bool maskLeaves, bool allowDelete,
                      FirestoreWriteParts &parts, Json &out)
{
    for (const auto &[key, value] : map) {
        QStringList path = prefix;
        path.append(key);
        const std::string k = key.toStdString();
        switch (value.kind()) {
        case DocValue::Kind::ArrayRemove:
        case DocValue::Kind::ServerTimestamp:
            firestoreAddTransform(parts, path, value);
            break;
        // A delete writes no value: the path goes into the mask and nothing into the fields. In a
        // merge, {a: {b: delete}} gives the mask "a.b". A set has no mask to carry this, so it is
        // refused.
        case DocValue::Kind::DeleteField:
            if (!allowDelete)
                firestoreBadWrite(QStringLiteral("A field delete is only allowed in a merge or an update: ")
                                  + path.join(u'.'));
            parts.mask.append(firestorewire::fieldPath(path));
            break;
        case DocValue::Kind::Map:
            // Non-empty maps recurse so that a merge touches just the leaves given: {a: {b: 1}}
            // masks "a.b" and keeps a stored "a.c". Outside a merge, maps recurse too, because
            // transforms nested in them still have to be taken out.
            if (!value.toMap().isEmpty() || !maskLeaves) {
                Json inner = Json::object();
                // Tells a map that holds deletes from one that holds nothing but transforms: both
                // leave "inner" empty, but the deletes have lengthened the mask.
                const qsizetype maskBefore = parts.mask.size();
                firestoreCollect(value.toMap(), path, maskLeaves, allowDelete && maskLeaves, parts, inner);
                Json mv = Json::object();
                if (!inner.empty())
                    mv["fields"] = std::move(inner);
                Json wrapped = Json::object();
                wrapped["mapValue"] = std::move(mv);
                out[k] = std::move(wrapped);
                // A merged map made only of transforms writes nothing of its own.
                if (maskLeaves && parts.mask.size() == maskBefore && out[k]["mapValue"].empty())
                    out.erase(k);
                break;
            }
            // An empty map in a merge counts as a leaf: its own path enters the mask, so the
            // stored map is replaced by an empty one.
            [[fallthrough]];
        default:
            try {
                out[k] = firestorewire::encodeValue(value);
            } catch (const std::invalid_argument &e) {
                // Names the field that could not be encoded and turns the encoder's exception into
                // the INVALID_ARGUMENT that callers expect.
                firestoreBadWrite(QString::fromUtf8(e.what()) + QStringLiteral(": ") + path.join(u'.'));
            }
            if (maskLeaves)
                parts.mask.append(firestorewire::fieldPath(path));
        }
    }
}

/// An update's dotted keys: each names a field whose value is replaced as a whole.
void firestoreCollectUpdate(const DocMap &fields, FirestoreWriteParts &parts)
{
    for (const auto &[key, value] : fields) {
        const QStringList path = key.split(u'.');
        const QString maskPath = firestorewire::dottedFieldPath(key);
        // Transforms carry their own path, so these keys stay out of the mask; a masked path
        // without a value would ask for the field to be deleted.
        if (value.kind() == DocValue::Kind::ArrayRemove || value.kind() == DocValue::Kind::ServerTimestamp) {
            firestoreAddTransform(parts, path, value);
            continue;
        }
        parts.mask.append(maskPath);
        if (value.kind() == DocValue::Kind::DeleteField)
            continue;
        // Walk to the parent map of the last segment, creating nested maps on the way.
        Json *level = &parts.fields;
        for (qsizetype i = 0; i + 1 < path.size(); ++i) {
            Json &entry = (*level)[path[i].toStdString()];
            // A segment that is new, or that an earlier key filled with something other than a
            // map, becomes a fresh map. One made by an earlier key is reused, so "a.b" and "a.c"
            // end up side by side under "a".
            if (!entry.is_object() || !entry.contains("mapValue"))
                entry = Json{{"mapValue", Json{{"fields", Json::object()}}}};
            Json &mv = entry["mapValue"];
            // An earlier key may have written an empty map, which firestoreCollect encodes without
            // "fields".
            if (!mv.contains("fields"))
                mv["fields"] = Json::object();
            level = &mv["fields"];
        }
        DocMap single;
        single.set(path.last(), value);
        // Masking is off because the whole key is already in the mask and its value is replaced as
        // a unit. Deletes nested inside the value are refused for the same reason. The prefix is
        // the key without its last segment, which keeps transform paths complete: the key "a.b"
        // holding a map with a timestamp "t" gives "a.b.t".
        firestoreCollect(single, path.mid(0, path.size() - 1), false, false, parts, *level);
    }
}

// Builds one entry of a commit. Set, merge and update are sent as the same "update" operation and
// differ in two additions: the mask, which limits what is overwritten, and the precondition, which
// demands that the document exists.
Json firestoreWrite(const Connection &conn, const WriteBatch::Write &write)
{
    Json w = Json::object();
    const std::string name = conn.documentName(write.path).toStdString();
    if (write.kind == WriteBatch::Kind::Delete) {
        w["delete"] = name;
        return w;
    }
    FirestoreWriteParts parts;
    switch (write.kind) {
    case WriteBatch::Kind::Set:
        firestoreCollect(write.data, {}, false, false, parts, parts.fields);
        break;
    case WriteBatch::Kind::Merge:
        firestoreCollect(write.data, {}, true, true, parts, parts.fields);
        break;
    case WriteBatch::Kind::Update:
        firestoreCollectUpdate(write.data, parts);
        break;
    // Handled by the early return above; listed so that the switch covers the kind.
    case WriteBatch::Kind::Delete:
        break;
    }
    Json doc = Json::object();
    doc["name"] = name;
    if (!parts.fields.empty())
        doc["fields"] = std::move(parts.fields);
    w["update"] = std::move(doc);
    // The mask is sent for a merge or an update even when it is empty, for instance when there are
    // just transforms. Without a mask Firestore replaces the whole document, which is what a set
    // wants.
    if (write.kind != WriteBatch::Kind::Set) {
        Json paths = Json::array();
        for (const QString &p : parts.mask)
            paths.push_back(p.toStdString());
        Json mask = Json::object();
        mask["fieldPaths"] = std::move(paths);
        w["updateMask"] = std::move(mask);
    }
    if (!parts.transforms.empty())
        w["updateTransforms"] = std::move(parts.transforms);
    // Makes Firestore refuse an update of a missing document; a set or a merge creates it instead.
    if (write.kind == WriteBatch::Kind::Update) {
        Json pre = Json::object();
        pre["exists"] = true;
        w["currentDocument"] = std::move(pre);
    }
    return w;
}

// Sends a batch as one commit, which Firestore applies as a whole or not at all. An empty batch
// succeeds without a request. The writes are all encoded before anything is sent, so one bad write
// stops the batch with nothing stored.
QCoro::Task<void> firestoreCommit(std::shared_ptr<Connection> conn, WriteBatch batch, int timeoutMs)
{
    if (batch.isEmpty())
        co_return;
    if (batch.size() > WriteBatch::maxWrites)
        firestoreBadWrite(QStringLiteral("A write batch holds at most 500 writes"));
    Json writes = Json::array();
    for (const auto &write : batch.writes())
        writes.push_back(firestoreWrite(*conn, write));
    Json body = Json::object();
    body["writes"] = std::move(writes);
    // The commit goes to the database root, since the writes carry their full document names and
    // may touch different collections.
    const QUrl url = conn->url(StorePath(), QStringLiteral(":commit"));
    const auto answer = co_await firestoreSend(conn, url, "POST", std::move(body), timeoutMs);
    if (answer.status != 200)
        firestoreThrowFor(answer, timeoutMs);
}

// Creates a document under an id made on the client and returns that id once the commit has
// succeeded. The write is a plain set with no precondition, so it is the freshness of the id that
// keeps it from replacing an existing document.
QCoro::Task<QString> firestoreAdd(std::shared_ptr<Connection> conn, StorePath collection, DocMap data)
{
    if (!collection.isCollection())
        firestoreBadWrite(QStringLiteral("Not a collection path: ") + collection.toString());
    const QString id = DocumentStore::newDocumentId();
    WriteBatch batch;
    batch.set(collection.child(id), data);
    co_await firestoreCommit(conn, batch, 0);
    co_return id;
}

// Shared end of the one-document writes. These offer the caller no time limit and pass 0, whereas
// commit() passes on the caller's.
QCoro::Task<void> firestoreSingle(std::shared_ptr<Connection> conn, WriteBatch batch)
{
    co_await firestoreCommit(std::move(conn), std::move(batch), 0);
}

// Codes after which a watch polls again in silence. UNAVAILABLE covers both an unreachable server
// and a token refresh that failed for lack of network.
bool firestoreTransient(const QString &code)
{
    return code == u"UNAVAILABLE" || code == u"DEADLINE_EXCEEDED" || code == u"RESOURCE_EXHAUSTED"
           || code == u"ABORTED";
}

/// Re-reads its document or query on an interval and passes on only changed results.
class FirestorePollingWatch final : public DocumentWatch
{
public:
    // Nothing is read in the constructor itself: the first poll waits for the event loop, which
    // gives the caller time to connect to the signals.
    FirestorePollingWatch(std::weak_ptr<Connection> conn, std::variant<StorePath, DocumentQuery> target, int intervalMs,
                          QObject *owner)
        : DocumentWatch(owner)
        , m_connection(std::move(conn))
        , m_target(std::move(target))
    {
        // Single shot, and started again at the end of a poll, so two reads of one watch never
        // overlap. The interval runs from the end of a read: with 2000 ms and an answer that takes
        // 300 ms, reads start about 2300 ms apart.
        m_timer.setSingleShot(true);
        m_timer.setInterval(intervalMs);
        connect(&m_timer, &QTimer::timeout, this, [this] { poll(); });
        QTimer::singleShot(0, this, [this] { poll(); });
    }

    // Stops the next poll but does not abort a read under way; poll() finds the watch cancelled
    // when it resumes and drops the result.
    void cancel() override
    {
        m_timer.stop();
        DocumentWatch::cancel();
    }

private:
    // One round: read, compare, report, start the timer again. The returned task is discarded by
    // the callers, so errors must be dealt with in here. The early returns leave the timer
    // stopped, which ends the watch.
    QCoro::Task<void> poll()
    {
        // The watch can be deleted while a read is suspended or while a slot runs. After each of
        // those points self must be checked before a member is touched.
        QPointer<FirestorePollingWatch> self(this);
        if (isCancelled())
            co_return;
        // The lock keeps the connection alive for this round alone. Once the store and its
        // requests have let go of it, the watch falls silent without a signal.
        auto conn = m_connection.lock();
        if (!conn)
            co_return;
        try {
            if (const auto *path = std::get_if<StorePath>(&m_target)) {
                const DocumentSnapshot snap = co_await firestoreGet(conn, *path, firestoreWatchReadTimeoutMs);
                if (!self || self->isCancelled())
                    co_return;
                // The first read is reported even when the document does not exist. After that,
                // reads of A, A, B emit just A and B. The result is stored before the signal
                // because a slot may delete the watch.
                if (!m_lastDocument || !m_lastDocument->sameContent(snap)) {
                    m_lastDocument = snap;
                    Q_EMIT documentChanged(snap);
                }
            } else {
                const auto docs =
                    co_await firestoreRunQuery(conn, std::get<DocumentQuery>(m_target), firestoreWatchReadTimeoutMs);
                if (!self || self->isCancelled())
                    co_return;
                if (!m_lastQuery || !sameDocuments(*m_lastQuery, docs)) {
                    m_lastQuery = docs;
                    Q_EMIT queryChanged(docs);
                }
            }
        } catch (const DocumentStoreError &e) {
            if (!self || self->isCancelled())
                co_return;
            // A transient error emits nothing and falls through to the timer, keeping the last
            // result, so an unchanged document is not reported again after an outage.
            if (!firestoreTransient(e.code())) {
                const QString code = e.code();
                const QString message = e.message();
                // Cancelled before the signal, so a slot already sees a finished watch and no
                // further poll follows.
                cancel();
                Q_EMIT failed(code, message);
                co_return;
            }
        } catch (const std::exception &e) {
            if (!self || self->isCancelled())
                co_return;
            const QString message = QString::fromUtf8(e.what());
            cancel();
            Q_EMIT failed(QStringLiteral("INTERNAL"), message);
            co_return;
        }
        // Reached after a change, after an unchanged read and after a transient error. The check
        // is repeated because a slot may just have cancelled or deleted the watch.
        if (self && !self->isCancelled())
            m_timer.start();
    }

    // Compares position by position, so the same documents in a new order count as a change.
    static bool sameDocuments(const std::vector<DocumentSnapshot> &a, const std::vector<DocumentSnapshot> &b)
    {
        if (a.size() != b.size())
            return false;
        for (size_t i = 0; i < a.size(); ++i) {
            if (!a[i].sameContent(b[i]))
                return false;
        }
        return true;
    }

    // Weak, so a watch that outlives the store does not keep its network connection alive.
    std::weak_ptr<Connection> m_connection;
    std::variant<StorePath, DocumentQuery> m_target;
    QTimer m_timer;
    std::optional<DocumentSnapshot> m_lastDocument;
    std::optional<std::vector<DocumentSnapshot>> m_lastQuery;
};

} // namespace

// The auth object stays with the caller and may be null or go away first; requests are then sent
// unsigned.
RestDocumentStore::RestDocumentStore(const CloudOptions &options, CloudAuth *auth)
    : m_connection(std::make_shared<Connection>())
{
    m_connection->options = options;
    m_connection->auth = auth;
}

// Releases just the store's share of the connection. Requests under way hold their own and run to
// their end, and watches stop at their next poll if nothing else holds it.
RestDocumentStore::~RestDocumentStore() = default;

// Not a coroutine itself: the reference is copied into the by-value parameter of firestoreGet
// before anything suspends, so the caller's argument need not outlive the call. The other
// task-returning methods below work the same way.
QCoro::Task<DocumentSnapshot> RestDocumentStore::getDocument(const StorePath &document, int timeoutMs)
{
    return firestoreGet(m_connection, document, timeoutMs);
}

QCoro::Task<std::vector<DocumentSnapshot>> RestDocumentStore::runQuery(const DocumentQuery &query, int timeoutMs)
{
    return firestoreRunQuery(m_connection, query, timeoutMs);
}

QCoro::Task<void> RestDocumentStore::setDocument(const StorePath &document, const DocMap &data)
{
    WriteBatch batch;
    batch.set(document, data);
    return firestoreSingle(m_connection, std::move(batch));
}

QCoro::Task<void> RestDocumentStore::mergeDocument(const StorePath &document, const DocMap &data)
{
    WriteBatch batch;
    batch.merge(document, data);
    return firestoreSingle(m_connection, std::move(batch));
}

QCoro::Task<void> RestDocumentStore::updateDocument(const StorePath &document, const DocMap &fields)
{
    WriteBatch batch;
    batch.update(document, fields);
    return firestoreSingle(m_connection, std::move(batch));
}

QCoro::Task<void> RestDocumentStore::deleteDocument(const StorePath &document)
{
    WriteBatch batch;
    batch.remove(document);
    return firestoreSingle(m_connection, std::move(batch));
}

QCoro::Task<QString> RestDocumentStore::addDocument(const StorePath &collection, const DocMap &data)
{
    return firestoreAdd(m_connection, collection, data);
}

QCoro::Task<void> RestDocumentStore::commit(const WriteBatch &batch, int timeoutMs)
{
    return firestoreCommit(m_connection, batch, timeoutMs);
}

// Unlike the task-returning methods, this throws straight from the call for a path that is no
// document, before a watch exists. The result belongs to the owner given, if there is one.
DocumentWatch *RestDocumentStore::watchDocument(const StorePath &document, QObject *owner)
{
    if (!document.isDocument())
        throw DocumentStoreError(QStringLiteral("INVALID_ARGUMENT"),
                                 QStringLiteral("Not a document path: ") + document.toString());
    return new FirestorePollingWatch(m_connection, document, m_connection->options.snapshotIntervalMs, owner);
}

DocumentWatch *RestDocumentStore::watchQuery(const DocumentQuery &query, QObject *owner)
{
    return new FirestorePollingWatch(m_connection, query, m_connection->options.snapshotIntervalMs, owner);
}
