/*
 * Serves upload, listing, metadata, download and delete requests for stored objects, each object
 * being a database row plus a file in the storage folder named by the row's key. handle() picks
 * the operation from the path's length and the method, and its helpers end a request early by
 * throwing a StorageError, which handle() turns into the JSON error answer. Rows and files cannot
 * change in one step, so uploads and deletes follow a fixed order that leaves at worst a file to
 * tidy up. sweep() does that tidying and has to run before requests are served.
 */
#include "server/cloud/storage_routes.h"

#include "server/cloud/backend_context.h"
#include "server/cloud/document_values.h"
#include "server/cloud/file_store.h"
#include "server/cloud/identity_service.h"
#include "server/cloud/org_access.h"
#include "server/core/crypto.h"
#include "server/core/json_input.h"
#include "server/core/multipart.h"
#include "server/core/rfc3339.h"
#include "server/core/token_signer.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QSaveFile>
#include <QUrl>
#include <QUuid>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <optional>

namespace backend {

using Json = nlohmann::ordered_json;

namespace {

Q_LOGGING_CATEGORY(lcStorage, "tavrin.backend.storage")

struct StorageError
{
    int http;
    QString message;
};

// Ends the request from any depth: the throw unwinds to the catch at the end of handle(). Being
// [[noreturn]], it lets callers go on as if the condition they tested no longer holds.
[[noreturn]] void storageFail(int http, const QString &message)
{
    throw StorageError{http, message};
}

HttpResponse storageErrorResponse(const StorageError &e)
{
    Json body;
    body["error"] = {{"code", e.http}, {"message", e.message.toStdString()}};
    return HttpResponse::json(e.http, body);
}

// Builds the answer for both a finished upload and a metadata request. The 64-bit numbers go out
// as strings, so a client that reads JSON numbers as doubles loses no digits.
Json storageMetadata(const StoredObject &o)
{
    Json m;
    m["name"] = o.name.toStdString();
    m["bucket"] = o.bucket.toStdString();
    m["generation"] = std::to_string(o.generation);
    m["metageneration"] = "1";
    m["contentType"] = o.contentType.toStdString();
    m["timeCreated"] = formatRfc3339(o.createdMicros).toStdString();
    m["updated"] = formatRfc3339(o.updatedMicros).toStdString();
    m["storageClass"] = "STANDARD";
    m["size"] = std::to_string(o.size);
    m["md5Hash"] = o.md5.toStdString();
    m["contentEncoding"] = "identity";
    // Only the part after the last slash becomes the file name, percent-encoded for the filename*
    // form: "organization_logos/u1/a b.png" gives "a%20b.png".
    const QString last = o.name.section(QLatin1Char('/'), -1);
    m["contentDisposition"] = "inline; filename*=utf-8''" + QUrl::toPercentEncoding(last).toStdString();
    m["downloadTokens"] = o.downloadTokens.toStdString();
    const Json custom = readJson(o.metadataJson.toUtf8());
    if (custom.is_object() && !custom.empty())
        m["metadata"] = custom;
    return m;
}

// What both upload forms are reduced to. The custom metadata starts as an empty object, so a raw
// upload stores "{}" and storageMetadata() then leaves "metadata" out.
struct StorageUpload
{
    QString name;
    QString contentType;
    QByteArray bytes;
    Json customMetadata = Json::object();
};

// Reads either upload form and fails with 400 on a malformed one. A "name" in the query wins over
// the one in the metadata part; the content type comes from the metadata, then from the file
// part's own header, then from the default. The name may still be empty on return, which
// validObjectName() refuses later.
StorageUpload storageReadUpload(const HttpRequest &request)
{
    StorageUpload up;
    up.name = request.queryValue(QStringLiteral("name"));
    const QByteArray protocol = request.header("X-Goog-Upload-Protocol").trimmed().toLower();
    const QByteArray contentType = request.header("Content-Type");
    // Refused before the body is looked at, since the raw branch below would otherwise store a
    // resumable request's body as the file itself.
    if (protocol == "resumable")
        storageFail(400, QStringLiteral("Resumable uploads are not supported here."));
    if (protocol == "multipart" || contentType.toLower().startsWith("multipart/related")) {
        // The metadata part, then the file's bytes.
        const Multipart form = readMultipart(contentType, request.body, "related");
        if (!form.ok() || form.parts.size() != 2)
            storageFail(400, QStringLiteral("Bad Request"));
        JsonFault fault = JsonFault::None;
        const Json meta = readJson(form.parts[0].bytes, request.maxJsonDepth, &fault);
        // Excessive nesting gets its own message; other unreadable JSON is caught by the
        // is_object() test that follows.
        if (fault == JsonFault::TooDeep)
            storageFail(400, jsonTooDeepText(request.maxJsonDepth));
        if (!meta.is_object())
            storageFail(400, QStringLiteral("Bad Request"));
        if (up.name.isEmpty() && meta.contains("name") && meta["name"].is_string())
            up.name = QString::fromStdString(meta["name"].get<std::string>());
        if (meta.contains("contentType") && meta["contentType"].is_string())
            up.contentType = QString::fromStdString(meta["contentType"].get<std::string>());
        if (meta.contains("metadata") && meta["metadata"].is_object()) {
            for (auto it = meta["metadata"].begin(); it != meta["metadata"].end(); ++it) {
                // Entries that are not strings are dropped without an error, so stored custom
                // metadata maps strings to strings.
                if (it.value().is_string())
                    up.customMetadata[it.key()] = it.value();
            }
        }
        if (up.contentType.isEmpty())
            up.contentType = QString::fromLatin1(form.parts[1].contentType);
        up.bytes = form.parts[1].bytes;
    } else {
        // In the raw form the whole body is the file, and the request's own Content-Type describes
        // it.
        up.contentType = QString::fromLatin1(contentType.trimmed());
        up.bytes = request.body;
    }
    if (up.contentType.isEmpty())
        up.contentType = QStringLiteral("application/octet-stream");
    return up;
}

/// "maxResults": the service's default and largest page, 1,000 entries (sub-folders and files together).
qint64 storageListPageSize(const HttpRequest &request)
{
    constexpr qint64 largest = 1000;
    if (!request.hasQuery(QStringLiteral("maxResults")))
        return largest;
    const QString text = request.queryValue(QStringLiteral("maxResults"));
    // Nine digits reach at most 999,999,999, so the conversion below cannot overflow.
    if (text.isEmpty() || text.size() > 9)
        storageFail(400, QStringLiteral("Invalid maxResults."));
    for (const QChar c : text) {
        // Tested by hand because toLongLong() would also take a sign, as in "+5".
        if (c < u'0' || c > u'9')
            storageFail(400, QStringLiteral("Invalid maxResults."));
    }
    const qint64 size = text.toLongLong();
    // Only zero, such as "0" or "000", can still fail here. A larger number than the limit is no
    // error: 5000 is served as 1000.
    if (size <= 0)
        storageFail(400, QStringLiteral("Invalid maxResults."));
    return std::min(size, largest);
}

/// "pageToken": the last entry of the page before (base64url), which must lie in the folder listed.
std::optional<QString> storageListPageToken(const HttpRequest &request, const QString &prefix)
{
    if (!request.hasQuery(QStringLiteral("pageToken")))
        return std::nullopt;
    const QString text = request.queryValue(QStringLiteral("pageToken"));
    if (text.size() > 4096)
        storageFail(400, QStringLiteral("Invalid pageToken."));
    // Decoding stops at the first bad character instead of skipping it, so a damaged token is
    // refused rather than read as some other entry.
    const auto bytes =
        QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals
                                                            | QByteArray::AbortOnBase64DecodingErrors);
    const auto entry = bytes ? values::decodeUtf8(*bytes) : std::nullopt;
    // A token equal to the prefix is refused too, because it names the folder itself and not an
    // entry in it.
    if (!entry || entry->isEmpty() || !entry->startsWith(prefix) || *entry == prefix)
        storageFail(400, QStringLiteral("Invalid pageToken."));
    return *entry;
}

} // namespace

StorageRoutes::StorageRoutes(BackendContext &context, IdentityService &identity)
    : m_context(context)
    , m_identity(identity)
{
}

bool StorageRoutes::validObjectName(const QString &name)
{
    // The limit counts UTF-8 bytes, not characters: 600 letters "é" make 1,200 bytes and are
    // refused.
    if (name.isEmpty() || name.toUtf8().size() > 1024 || name.startsWith(QLatin1Char('/')))
        return false;
    for (const QChar c : name) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return false;
    }
    // Splitting keeps empty parts, so "a//b" and a name ending in a slash such as "a/" both fail
    // here.
    for (const QString &segment : name.split(QLatin1Char('/'))) {
        if (segment.isEmpty() || segment == QLatin1String(".") || segment == QLatin1String(".."))
            return false;
    }
    return true;
}

HttpResponse StorageRoutes::handle(const HttpRequest &request)
{
    try {
        const QStringList &s = request.segments;
        // v0 / b / {bucket} / o [/ {object}]
        if (s.size() < 4 || s.size() > 5 || s[3] != QLatin1String("o"))
            storageFail(404, QStringLiteral("Not Found."));
        const QString bucket = s[2];
        FileStore files(*m_context.db);
        const QString storageDir = QDir(m_context.dataDir).filePath(QStringLiteral("storage"));

        VerifiedToken caller;
        // The token is checked once, but a failure is not acted on yet: a download may be granted
        // by the object's own token instead. Branches that need a sign-in call requireCaller() or
        // requireAccess().
        const TokenCheck check = m_identity.verifyRequest(request, &caller);
        const auto requireCaller = [&]() {
            if (check != TokenCheck::Ok)
                storageFail(401, QStringLiteral("Unauthenticated. Sign in and retry."));
        };
        // Sign-in is tested first, so a caller without a good token gets 401 and one outside its
        // own folder 403. caller.uid is meaningful only after that first test.
        const auto requireAccess = [&](const QString &name) {
            requireCaller();
            if (!storageNameAllowed(name, caller.uid))
                storageFail(403, QStringLiteral("Permission denied."));
        };

        if (s.size() == 4 && (request.method == "POST" || request.method == "PUT")) {
            // A first limit on the whole body, before it is parsed: 5,242,880 bytes for the file
            // plus 65,536 for the metadata part, 5,308,416 in all. The file's bytes are measured
            // alone below, so a raw upload cannot use the metadata allowance.
            if (request.body.size() > maxUploadBytes + maxUploadMetadataBytes)
                storageFail(413, QStringLiteral("The object is larger than 5 MB."));
            StorageUpload up = storageReadUpload(request);
            if (up.bytes.size() > maxUploadBytes)
                storageFail(413, QStringLiteral("The object is larger than 5 MB."));
            // Needed besides the access check, which compares only the start of the name and would
            // accept "organization_logos/u1/../u2/x".
            if (!validObjectName(up.name))
                storageFail(400, QStringLiteral("Invalid object name."));
            requireAccess(up.name);
            // The folder and every stored file are the owner's alone.
            QDir().mkpath(storageDir);
            QFile::setPermissions(storageDir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
            // The bytes go under a temporary name first and take the object's key only once its row has
            // committed, so a stop at any point leaves no file that a row does not name (start-up sweeps
            // what an interrupted upload left behind).
            const QString key = mintId(32);
            const QString path = QDir(storageDir).filePath(key);
            const QString pending = path + QLatin1String(pendingUploadSuffix);
            QSaveFile file(pending);
            // A short write counts as a failure, and nothing appears under the pending name until
            // commit() succeeds.
            if (!file.open(QIODevice::WriteOnly) || file.write(up.bytes) != up.bytes.size() || !file.commit())
                storageFail(500, QStringLiteral("The file could not be stored."));
            QFile::setPermissions(pending, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            // One reading of the clock serves as generation and as both times, so the three agree.
            const qint64 now = m_context.nowMicros();
            StoredObject o;
            o.bucket = bucket;
            o.name = up.name;
            o.storageKey = key;
            o.contentType = up.contentType;
            o.size = up.bytes.size();
            o.md5 = QString::fromLatin1(QCryptographicHash::hash(up.bytes, QCryptographicHash::Md5).toBase64());
            o.generation = now;
            o.createdMicros = now;
            o.updatedMicros = now;
            o.metadataJson = QString::fromStdString(up.customMetadata.dump());
            std::optional<StoredObject> previous;
            try {
                // Every upload, a replacing one too, gets a token of its own: an address handed out for the
                // bytes before stops serving them once they are replaced, as the service does it.
                previous = files.replace(o, QUuid::createUuid().toString(QUuid::WithoutBraces));
            } catch (...) {
                // No row names this key when replace() throws, so the temporary file goes before
                // the error is passed on.
                QFile::remove(pending);
                throw;
            }
            if (!QFile::rename(pending, path)) {
                // The row names a file that could not take its name: the upload did not happen.
                files.removeByKey(bucket, key);
                QFile::remove(pending);
                storageFail(500, QStringLiteral("The file could not be stored."));
            }
            // The replaced object's file goes last, once the new one stands under its key. A first
            // upload has no previous object.
            if (previous)
                QFile::remove(QDir(storageDir).filePath(previous->storageKey));
            return HttpResponse::json(200, storageMetadata(o));
        }

        if (s.size() == 4 && request.method == "GET") {
            const QString prefix = request.queryValue(QStringLiteral("prefix"));
            const QString delimiter = request.queryValue(QStringLiteral("delimiter"));
            if (!prefix.isEmpty() && !prefix.endsWith(QLatin1Char('/')))
                storageFail(
                    400,
                    QStringLiteral("The prefix parameter is required to be empty or ends with a single / character."));
            // One character at most: then a folder's entries come in the order of its names (below).
            if (delimiter.size() > 1)
                storageFail(400, QStringLiteral("The delimiter must be a single character."));
            requireCaller();
            // An empty prefix passes the shape test above but is refused here, as it does not lie
            // in the caller's folder.
            if (!storageNameAllowed(prefix, caller.uid))
                storageFail(403, QStringLiteral("Permission denied."));
            const qint64 pageSize = storageListPageSize(request);
            const std::optional<QString> after = storageListPageToken(request, prefix);
            // One level of the folder: each name is an entry of its own, or stands for its sub-folder. Names
            // come in order and a sub-folder's names follow one another, so the entries come in order too and
            // a page starts after the last entry of the page before.
            Json prefixList = Json::array();
            Json items = Json::array();
            QString last;
            qint64 taken = 0;
            bool more = false;
            // Without a page token the start is an empty string, so the listing begins at the
            // folder's first name.
            for (const QString &name : files.namesUnder(bucket, prefix, after.value_or(QString()))) {
                const QString tail = name.mid(prefix.size());
                const qsizetype cut = delimiter.isEmpty() ? -1 : tail.indexOf(delimiter);
                // With prefix "organization_logos/u1/" and delimiter "/", the name
                // ".../u1/staff/1.png" has the tail "staff/1.png" and becomes the entry
                // ".../u1/staff/". Without a delimiter, cut is -1 and the full name is the entry.
                const QString entry = cut >= 0 ? prefix + tail.left(cut + delimiter.size()) : name;
                // Drops repeats of one sub-folder: after "staff/1.png" has given "staff/",
                // "staff/2.png" gives it again. The comparison with the page token does the same
                // across pages, since "staff/2.png" sorts after a token of "staff/" although its
                // entry was already sent.
                if ((after && entry <= *after) || (taken > 0 && entry == last))
                    continue;
                // Tested only when a further new entry turns up, so a folder with exactly pageSize
                // entries gets no token for an empty next page.
                if (taken == pageSize) {
                    more = true;
                    break;
                }
                if (cut >= 0)
                    prefixList.push_back(entry.toStdString());
                else
                    items.push_back({{"name", name.toStdString()}, {"bucket", bucket.toStdString()}});
                last = entry;
                ++taken;
            }
            Json out = Json::object();
            out["prefixes"] = prefixList;
            out["items"] = items;
            if (more)
                out["nextPageToken"] = last.toUtf8()
                                           .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)
                                           .toStdString();
            return HttpResponse::json(200, out);
        }

        // A four-segment path with a method other than POST, PUT or GET ends here as 404; the 405
        // at the end is for object paths.
        if (s.size() != 5)
            storageFail(404, QStringLiteral("Not Found."));
        // The object's full name, slashes included, is this single segment.
        const QString name = s[4];
        if (!validObjectName(name))
            storageFail(400, QStringLiteral("Invalid object name."));

        if (request.method == "GET") {
            const QString token = request.queryValue(QStringLiteral("token"));
            const bool media = request.queryValue(QStringLiteral("alt")) == QLatin1String("media");
            std::optional<StoredObject> o;
            bool tokenGrants = false;
            // The token counts only with "alt=media". Metadata needs a sign-in, since it lists the
            // download tokens themselves.
            if (media && !token.isEmpty()) {
                o = files.find(bucket, name);
                if (o) {
                    // The stored tokens are a comma-separated list. The loop has no early exit and
                    // compares in constant time, so timing does not show which token came close.
                    for (const QString &t : o->downloadTokens.split(QLatin1Char(','), Qt::SkipEmptyParts))
                        tokenGrants = tokenGrants || crypto::constantTimeEquals(t.toUtf8(), token.toUtf8());
                }
            }
            // A missing object and a wrong token both fall through to the sign-in check, so a
            // caller without a sign-in gets 401 either way and does not learn whether the object
            // exists.
            if (!tokenGrants) {
                requireAccess(name);
                o = files.find(bucket, name);
            }
            if (!o)
                storageFail(404, QStringLiteral("Not Found.  Could not get object"));
            if (!media)
                return HttpResponse::json(200, storageMetadata(*o));
            QFile file(QDir(storageDir).filePath(o->storageKey));
            // An upload whose row has just committed may not have renamed its file yet.
            if (!file.exists())
                file.setFileName(file.fileName() + QLatin1String(pendingUploadSuffix));
            if (!file.open(QIODevice::ReadOnly)) {
                qCWarning(lcStorage) << "a stored object's file is missing";
                storageFail(500, QStringLiteral("The stored file could not be read."));
            }
            return HttpResponse::bytes(200, o->contentType.toUtf8(), file.readAll());
        }

        if (request.method == "DELETE") {
            // Access comes before the lookup, so names outside the caller's folder answer 403
            // whether or not they exist.
            requireAccess(name);
            const auto o = files.find(bucket, name);
            if (!o)
                storageFail(404, QStringLiteral("Not Found.  Could not delete object"));
            // The row goes first: a stop before the file is removed leaves a file no row names, which
            // start-up sweeps away, never a row without its file.
            files.remove(bucket, name, o->storageKey);
            QFile::remove(QDir(storageDir).filePath(o->storageKey));
            return HttpResponse::empty(204);
        }

        storageFail(405, QStringLiteral("Method not allowed."));
    } catch (const StorageError &e) {
        // Only StorageError becomes an answer here; other exceptions, such as one rethrown by an
        // upload, leave handle().
        return storageErrorResponse(e);
    }
}

// Compares the folder's files with the keys the rows name. It cannot run beside uploads: one still
// waiting for its commit has a temporary file and no row, which looks just like an abandoned one.
StorageSweep StorageRoutes::sweep()
{
    StorageSweep done;
    const QDir storage(QDir(m_context.dataDir).filePath(QStringLiteral("storage")));
    // Uploads create the folder, so before the first one there is nothing to sweep.
    if (!storage.exists())
        return done;
    const QSet<QString> named = FileStore(*m_context.db).storageKeys();
    const QLatin1String suffix(pendingUploadSuffix);
    // Hidden and system entries are listed too, so leftovers with such names are found;
    // sub-folders are not touched.
    const QStringList entries = storage.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &entry : entries) {
        const QString path = storage.filePath(entry);
        if (entry.endsWith(suffix)) {
            // An upload stopped after its row committed finishes its rename; any other is dropped.
            const QString key = entry.chopped(suffix.size());
            // For "k1.upload" the key is "k1": it is renamed if a row names k1 and no file k1
            // exists yet. If k1 is already there, the temporary is surplus and is dropped.
            if (named.contains(key) && !storage.exists(key) && QFile::rename(path, storage.filePath(key))) {
                ++done.completed;
                continue;
            }
            QFile::remove(path);
            ++done.removed;
            continue;
        }
        if (named.contains(entry))
            continue;
        // A file no row names (an upload or delete that stopped half-way), or a save's leftover.
        QFile::remove(path);
        ++done.removed;
    }
    if (done.completed + done.removed > 0)
        qCInfo(lcStorage) << "start-up sweep of stored files:" << done.completed << "finished," << done.removed
                          << "removed";
    return done;
}

} // namespace backend
