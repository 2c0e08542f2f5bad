/*
 * Serves the REST calls of the document database. A request is authenticated, its path is split
 * into segments and an optional ":method" suffix, and the segments are judged by the access rules
 * before the matching branch calls the document store. Writes of every kind are turned into commit
 * writes and go through store.commit with the same permission callback. Failures are thrown as
 * RpcError and become the response at the end of handle().
 */
#include "server/cloud/firestore_routes.h"

#include "app/models/wire_json.h"

#include "server/cloud/backend_context.h"
#include "server/cloud/document_store.h"
#include "server/cloud/document_values.h"
#include "server/cloud/identity_service.h"
#include "server/cloud/org_access.h"
#include "server/core/json_input.h"
#include "server/core/rfc3339.h"
#include "server/core/rpc_status.h"
#include "server/core/token_signer.h"

#include <QUrl>

#include <nlohmann/json.hpp>

#include <limits>
#include <optional>

namespace backend {

using Json = nlohmann::ordered_json;

namespace {

// Used when a list request sends pageSize=0; a request without the parameter passes no size at
// all.
constexpr qint64 kFirestoreDefaultPageSize = 300;

[[noreturn]] void firestoreDenied()
{
    throw RpcError(QStringLiteral("PERMISSION_DENIED"), QStringLiteral("Missing or insufficient permissions."));
}

[[noreturn]] void firestoreInvalid(const QString &message)
{
    throw RpcError(QStringLiteral("INVALID_ARGUMENT"), message);
}

// An empty or blank body counts as {} and skips the content type check, so calls without a payload
// need no header. Anything that parses to something other than an object is refused, so callers
// can look up keys straight away.
Json firestoreBody(const HttpRequest &request)
{
    if (request.body.trimmed().isEmpty())
        return Json::object();
    // As the cloud service's front end answers a body of another type.
    if (!isJsonContentType(request.header("Content-Type")))
        firestoreInvalid(
            QStringLiteral("Invalid JSON payload received. The request's Content-Type must be application/json."));
    JsonFault fault = JsonFault::None;
    Json body = readJsonBody(request, &fault);
    if (fault == JsonFault::TooDeep)
        firestoreInvalid(jsonTooDeepText(request.maxJsonDepth));
    if (!body.is_object())
        firestoreInvalid(QStringLiteral("Invalid JSON payload received."));
    return body;
}

/// Splits "name:method" off the last segment when it names one of our methods.
QString firestoreTakeMethod(QString *segment)
{
    // "documents:runQuery" is cut to "documents" and gives "runQuery". A suffix outside this list
    // stays in the segment and is treated as part of its name.
    static const char *const methods[] = {":runQuery", ":commit", ":batchGet", ":listCollectionIds"};
    for (const char *m : methods) {
        if (segment->endsWith(QLatin1String(m))) {
            segment->chop(qsizetype(qstrlen(m)));
            // Skips the leading colon.
            return QString::fromLatin1(m + 1);
        }
    }
    return {};
}

/// The write of a single-document PATCH or DELETE, with its query-string precondition.
void firestoreQueryPrecondition(const HttpRequest &request, Json &write)
{
    // When both parameters are sent, exists wins and updateTime is ignored. With neither, the
    // write carries no precondition.
    if (request.hasQuery(QStringLiteral("currentDocument.exists"))) {
        const QString v = request.queryValue(QStringLiteral("currentDocument.exists"));
        if (v != QLatin1String("true") && v != QLatin1String("false"))
            firestoreInvalid(QStringLiteral("Invalid currentDocument.exists."));
        write["currentDocument"] = {{"exists", v == QLatin1String("true")}};
    } else if (request.hasQuery(QStringLiteral("currentDocument.updateTime"))) {
        write["currentDocument"] = {
            {"updateTime", request.queryValue(QStringLiteral("currentDocument.updateTime")).toStdString()}};
    }
}

/// The document of a PATCH or create body under `name`, its fields moved, not copied (a copy of a deep
/// tree recurses as deep as it is).
Json firestoreDocumentOf(const HttpRequest &request, const QString &name)
{
    Json body = firestoreBody(request);
    Json document = Json::object();
    document["name"] = name.toStdString();
    // A body without fields becomes an empty map, so the write always has both name and fields.
    document["fields"] = body.contains("fields") ? std::move(body["fields"]) : Json::object();
    return document;
}

// Taken by value so that callers can move a document in; push_back then moves it on, and the tree
// is not copied on the way to the store.
Json firestoreOneWrite(Json write)
{
    Json writes = Json::array();
    writes.push_back(std::move(write));
    return writes;
}

/// A query value decoded with every character kept; one that is not valid UTF-8 is refused.
QString firestoreQueryText(const HttpRequest &request, const QString &key)
{
    // The value is fetched still percent-encoded so that its raw bytes can be checked; a decoded
    // QString would already have lost invalid ones.
    QString encoded = request.query.queryItemValue(key, QUrl::FullyEncoded);
    // Must come before the percent decoding, so that an encoded plus survives: "a+b%2Bc" becomes
    // "a b+c".
    encoded.replace(QLatin1Char('+'), QLatin1Char(' '));
    const auto text = values::decodeUtf8(QByteArray::fromPercentEncoding(encoded.toLatin1()));
    if (!text)
        firestoreInvalid(QStringLiteral("Document and collection ids must be valid UTF-8."));
    return *text;
}

} // namespace

FirestoreRoutes::FirestoreRoutes(BackendContext &context, IdentityService &identity)
    : m_context(context)
    , m_identity(identity)
{
}

HttpResponse FirestoreRoutes::handle(const HttpRequest &request)
{
    try {
        const QStringList &s = request.segments;
        // v1 / projects / {p} / databases / {db} / documents[:method] / ...
        if (s.size() < 6 || s[3] != QLatin1String("databases") || !s[5].startsWith(QLatin1String("documents")))
            throw RpcError(QStringLiteral("NOT_FOUND"), QStringLiteral("Not found."));
        VerifiedToken caller;
        // Done before the project and database are compared, so a caller without valid credentials
        // gets UNAUTHENTICATED whatever it names.
        if (m_identity.verifyRequest(request, &caller) != TokenCheck::Ok)
            throw RpcError(QStringLiteral("UNAUTHENTICATED"),
                           QStringLiteral("Request had invalid authentication credentials."));
        if (s[2] != m_context.projectId)
            firestoreDenied();
        if (s[4] != QLatin1String("(default)"))
            throw RpcError(QStringLiteral("NOT_FOUND"), QStringLiteral("The database does not exist."));

        QStringList rest = s.mid(6);
        QString method;
        // The method sits on the last segment of the path. "documents:commit" leaves rest empty,
        // while "documents/users/u1:runQuery" gives rest {"users", "u1"} and the method
        // "runQuery". The exact comparisons with "documents" complete the looser prefix test
        // above.
        if (rest.isEmpty()) {
            QString head = s[5];
            method = firestoreTakeMethod(&head);
            if (head != QLatin1String("documents"))
                throw RpcError(QStringLiteral("NOT_FOUND"), QStringLiteral("Not found."));
        } else {
            if (s[5] != QLatin1String("documents"))
                throw RpcError(QStringLiteral("NOT_FOUND"), QStringLiteral("Not found."));
            method = firestoreTakeMethod(&rest.last());
        }
        // Ids are UTF-8: bytes that are not would all read as U+FFFD and name one document.
        if (!request.pathIsUtf8)
            firestoreInvalid(QStringLiteral("Document and collection ids must be valid UTF-8."));
        // The segments are joined with "/" below, and their number tells documents from
        // collections. A slash within one would break both: {"a", "b/c"} counts as two segments
        // but joins to the three of "a/b/c".
        for (const QString &segment : rest) {
            if (segment.contains(QLatin1Char('/')))
                firestoreInvalid(QStringLiteral("Invalid path segment."));
        }
        DocumentStore &store = *m_context.documents;
        const QString root = store.documentsRoot();
        const QString fullName = rest.isEmpty() ? root : root + QLatin1Char('/') + rest.join(QLatin1Char('/'));
        // Taken once, so every readTime in one response is the same.
        const QString now = formatRfc3339(m_context.nowMicros());

        const CallerKind kind = callerKindOf(caller.claims);
        const auto access = [&](const QStringList &segments) { return documentPathAccess(segments, caller.uid, kind); };
        // Handed to store.commit to judge a write by its document name. It returns true for an
        // allowed path and false for deleting on a LegacyEmpty path; every other case throws,
        // which leaves the commit by exception. firestoreDenied() does not return, so no case
        // falls into the next.
        const auto permit = [&](const QString &name, bool deleting) {
            switch (access(store.relativeSegments(name))) {
            case PathAccess::Allowed:
                return true;
            case PathAccess::LegacyEmpty:
                if (deleting)
                    return false;
                firestoreDenied();
            case PathAccess::Denied:
                firestoreDenied();
            }
            firestoreDenied();
        };

        if (request.method == "POST" && method == QLatin1String("commit") && rest.isEmpty()) {
            const Json body = firestoreBody(request);
            // The writes are read in place: a copy of a deep tree would recurse as deep as it is.
            static const Json noWrites = Json::array();
            // Both operands are const lvalues, so the reference binds to the body's own array. A
            // temporary empty array in place of noWrites would make the expression a new value and
            // copy the writes.
            const Json &writes = body.contains("writes") ? body["writes"] : noWrites;
            const Json commit = store.commit(writes, m_context.nowMicros(), permit);
            return HttpResponse::json(200, commit);
        }

        if (request.method == "POST" && method == QLatin1String("runQuery")) {
            // Document paths have an even number of segments: {"users", "u1"} can be a parent,
            // {"users"} cannot.
            if (!rest.isEmpty() && rest.size() % 2 != 0)
                firestoreInvalid(QStringLiteral("A query parent must be a document or the root."));
            const Json body = firestoreBody(request);
            if (!body.contains("structuredQuery"))
                firestoreInvalid(QStringLiteral("runQuery needs a structuredQuery."));
            const Json &query = body["structuredQuery"];
            // A query that is not an object, or has no from, ends up as an empty array and is
            // refused by the size test below.
            const Json from = query.is_object() ? query.value("from", Json::array()) : Json::array();
            if (!from.is_array() || from.size() != 1 || !from[0].is_object() || !from[0].contains("collectionId")
                || !from[0]["collectionId"].is_string())
                firestoreInvalid(QStringLiteral("A query needs exactly one collection in from."));
            // Access is judged on the collection being read, not on its parent: rest {"users",
            // "u1"} with collectionId "notes" is checked as {"users", "u1", "notes"}.
            QStringList target = rest;
            target.append(QString::fromStdString(from[0]["collectionId"].get<std::string>()));
            Json documents = Json::array();
            switch (access(target)) {
            case PathAccess::Allowed:
                documents = store.runQuery(fullName, query);
                break;
            // The store is not asked, and the caller sees the same answer as for a query without
            // matches.
            case PathAccess::LegacyEmpty:
                break;
            case PathAccess::Denied:
                firestoreDenied();
            }
            Json out = Json::array();
            for (const Json &d : documents)
                out.push_back({{"document", d}, {"readTime", now.toStdString()}});
            // A query without results still answers with one entry, which holds only the read
            // time.
            if (out.empty())
                out.push_back({{"readTime", now.toStdString()}});
            return HttpResponse::json(200, out);
        }

        if (request.method == "POST" && method == QLatin1String("batchGet") && rest.isEmpty()) {
            const Json body = firestoreBody(request);
            // A missing list counts as empty and gives an empty array.
            const Json names = body.value("documents", Json::array());
            if (!names.is_array())
                firestoreInvalid(QStringLiteral("documents must be a list."));
            Json out = Json::array();
            for (const Json &n : names) {
                if (!n.is_string())
                    firestoreInvalid(QStringLiteral("documents must be a list of names."));
                const std::string &bytes = n.get_ref<const std::string &>();
                const QString name =
                    values::decodeUtf8(QByteArrayView(bytes.data(), qsizetype(bytes.size()))).value_or(QString());
                const QStringList segments = store.relativeSegments(name);
                DocumentStore::checkSegments(segments, true);
                // Stays null when the path is LegacyEmpty, so such a document is reported as
                // missing, just like one the store does not have. Results keep the order of the
                // requested names, and a name sent twice is answered twice. A single denied name
                // throws and fails the whole batch.
                Json found;
                switch (access(segments)) {
                case PathAccess::Allowed:
                    found = store.get(name);
                    break;
                case PathAccess::LegacyEmpty:
                    break;
                case PathAccess::Denied:
                    firestoreDenied();
                }
                if (found.is_null())
                    out.push_back({{"missing", name.toStdString()}, {"readTime", now.toStdString()}});
                else
                    out.push_back({{"found", found}, {"readTime", now.toStdString()}});
            }
            return HttpResponse::json(200, out);
        }

        // Past this point only plain document and collection requests remain. A method sent with
        // the wrong verb or on the wrong path, one without a branch above, and the bare root all
        // end here.
        if (!method.isEmpty() || rest.isEmpty())
            throw RpcError(QStringLiteral("NOT_FOUND"), QStringLiteral("Not found."));

        // {"users"} is a collection and {"users", "u1"} a document.
        const bool isDocument = rest.size() % 2 == 0;
        DocumentStore::checkSegments(rest, isDocument);
        const PathAccess pathAccess = access(rest);
        if (pathAccess == PathAccess::Denied)
            firestoreDenied();
        // Kept for later instead of answered here, because the outcome depends on the verb:
        // reading a document gives NOT_FOUND, listing gives an empty object, patching and creating
        // are denied, and deleting is left to permit.
        const bool legacy = pathAccess == PathAccess::LegacyEmpty;
        // Declared to return a response so that it can stand in a return statement, but it always
        // throws.
        const auto notFound = [&]() -> HttpResponse {
            throw RpcError(QStringLiteral("NOT_FOUND"),
                           QStringLiteral("Document \"") + fullName + QStringLiteral("\" not found."));
        };

        if (request.method == "GET" && isDocument) {
            const Json doc = legacy ? Json() : store.get(fullName);
            if (doc.is_null())
                return notFound();
            return HttpResponse::json(200, doc);
        }

        // Documents were handled above, so rest names a collection here.
        if (request.method == "GET") {
            if (legacy)
                return HttpResponse::json(200, Json::object());
            // For {"users", "u1", "notes"} the parent is users/u1 and the collection id "notes";
            // for {"users"} the parent is the root.
            const QStringList parent = rest.mid(0, rest.size() - 1);
            const QString parentName =
                parent.isEmpty() ? root : root + QLatin1Char('/') + parent.join(QLatin1Char('/'));
            // The page token is the last id of the page before (base64url), so a page reads only itself.
            std::optional<QString> afterId;
            if (request.hasQuery(QStringLiteral("pageToken"))) {
                // With AbortOnBase64DecodingErrors a malformed token gives an error instead of
                // being decoded as far as possible, so it is refused rather than starting the page
                // at some other id.
                const auto bytes =
                    QByteArray::fromBase64Encoding(request.queryValue(QStringLiteral("pageToken")).toLatin1(),
                                                   QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals
                                                       | QByteArray::AbortOnBase64DecodingErrors);
                const auto id = bytes ? values::decodeUtf8(*bytes) : std::nullopt;
                if (!id || id->isEmpty())
                    firestoreInvalid(QStringLiteral("Invalid pageToken."));
                afterId = *id;
            }
            // Stays empty without the parameter, which listPage can tell apart from any number.
            std::optional<qint64> pageSize;
            if (request.hasQuery(QStringLiteral("pageSize"))) {
                const auto digits = wire::parseDecimal(request.queryValue(QStringLiteral("pageSize")));
                // Text that is not a decimal number becomes -1 and is refused together with real
                // negatives. 0 turns into 300, and 5000000000 would be lowered to 2147483647.
                qint64 size = digits.value_or(-1);
                if (size < 0)
                    firestoreInvalid(QStringLiteral("Invalid pageSize."));
                if (size == 0)
                    size = kFirestoreDefaultPageSize;
                // The protocol's page size is a 32-bit number: a larger one asks for everything.
                pageSize = std::min<qint64>(size, std::numeric_limits<qint32>::max());
            }
            bool more = false;
            const Json page = store.listPage(parentName, rest.last(), pageSize, afterId, &more);
            Json out = Json::object();
            // An empty page leaves the key out instead of sending an empty list.
            if (!page.empty())
                out["documents"] = page;
            if (more) {
                // Relies on listPage setting more only along with a page that has documents, since
                // back() needs one. The id is the part of the name after the last slash: "u1" is
                // sent as the token "dTE", which the pageToken branch above turns back into "u1".
                const QString last = QString::fromStdString(page.back()["name"].get<std::string>()).section(u'/', -1);
                out["nextPageToken"] = last.toUtf8()
                                           .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)
                                           .toStdString();
            }
            return HttpResponse::json(200, out);
        }

        if (request.method == "PATCH" && isDocument) {
            // Checked before the body is read; permit would refuse the same path during the
            // commit.
            if (legacy)
                firestoreDenied();
            Json write;
            write["update"] = firestoreDocumentOf(request, fullName);
            // The parameter may be repeated, with one field path in each. Without it the write has
            // no updateMask key, which differs from sending an empty list.
            if (request.hasQuery(QStringLiteral("updateMask.fieldPaths"))) {
                Json paths = Json::array();
                for (const QString &p : request.queryValues(QStringLiteral("updateMask.fieldPaths")))
                    paths.push_back(p.toStdString());
                write["updateMask"] = {{"fieldPaths", paths}};
            }
            firestoreQueryPrecondition(request, write);
            store.commit(firestoreOneWrite(std::move(write)), m_context.nowMicros(), permit);
            // Read back after the commit, so the reply shows the document as stored and not as
            // sent.
            return HttpResponse::json(200, store.get(fullName));
        }

        // There is no legacy check here, unlike in PATCH: permit answers false for a delete on
        // such a path instead of throwing.
        if (request.method == "DELETE" && isDocument) {
            Json write;
            write["delete"] = fullName.toStdString();
            firestoreQueryPrecondition(request, write);
            // This write holds only a name and perhaps a precondition, so copying it into the
            // array costs no deep recursion.
            store.commit(Json::array({write}), m_context.nowMicros(), permit);
            return HttpResponse::json(200, Json::object());
        }

        if (request.method == "POST" && !isDocument) {
            if (legacy)
                firestoreDenied();
            // A missing or empty documentId leads to a minted id.
            QString id = firestoreQueryText(request, QStringLiteral("documentId"));
            if (id.isEmpty())
                id = mintId();
            // A document path needs an even number of segments, so the id is passed twice to form
            // one.
            DocumentStore::checkSegments({id, id}, true);
            // An id "a/b" under users would give users/a/b, which names a collection and not a
            // document.
            if (id.contains(QLatin1Char('/')))
                firestoreInvalid(QStringLiteral("Invalid document id."));
            const QString name = fullName + QLatin1Char('/') + id;
            Json write;
            write["update"] = firestoreDocumentOf(request, name);
            // Makes the write conditional on the document not existing yet, so that creating does
            // not turn into overwriting.
            write["currentDocument"] = {{"exists", false}};
            store.commit(firestoreOneWrite(std::move(write)), m_context.nowMicros(), permit);
            return HttpResponse::json(200, store.get(name));
        }

        // Reached by combinations without a branch, such as PATCH on a collection or POST to a
        // document.
        throw RpcError(QStringLiteral("NOT_FOUND"), QStringLiteral("Not found."));
    } catch (const RpcError &e) {
        // The single exit for refusals, including those thrown by the helpers and by permit inside
        // a commit. Exceptions of other types pass through to the caller.
        return e.toResponse();
    }
}

} // namespace backend
