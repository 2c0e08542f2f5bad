/*
 * Uploads files, looks up their download addresses, lists folders and deletes objects over REST.
 * Names are checked and addresses built from the bucket's address before anything is sent;
 * storageSend adds the sign-in token, and the answer ends as a parsed value or a FileStorageError.
 * Running coroutines use the object's network manager and options, so the RestFileStorage must
 * outlive the tasks it started.
 */
#include "platform/cloud/rest_file_storage.h"

#include "platform/cloud/cloud_auth.h"
#include "platform/cloud/cloud_error.h"
#include "platform/cloud/cloud_http.h"

#include <QHostAddress>
#include <QNetworkRequest>

#include <qcoro/qcorotask.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <limits>

using Json = nlohmann::ordered_json;

namespace {

// A status not listed, such as 500, becomes "unknown"; storageThrowFor passes the number along, so
// it is not lost.
QString storageCodeForHttp(int status)
{
    switch (status) {
    case 401:
        return QStringLiteral("unauthenticated");
    case 402:
        return QStringLiteral("quota-exceeded");
    case 403:
        return QStringLiteral("unauthorized");
    case 404:
        return QStringLiteral("object-not-found");
    default:
        return QStringLiteral("unknown");
    }
}

// Called once the status is known not to be a success. Without an answer there is no status to
// map, so that case comes first. A 404 whose body has no message gives "object-not-found" with the
// text "HTTP 404".
[[noreturn]] void storageThrowFor(const cloudhttp::Answer &answer)
{
    if (!answer.reached())
        throw FileStorageError(QStringLiteral("network-request-failed"),
                               QStringLiteral("Could not reach the file storage"));
    const auto error = cloudhttp::readGoogleError(answer.body);
    throw FileStorageError(storageCodeForHttp(answer.status),
                           error.message.isEmpty() ? QStringLiteral("HTTP %1").arg(answer.status) : error.message,
                           answer.status);
}

// The last argument stops the parser from throwing: bad JSON comes back as a discarded value. That
// is not an object either, so one test refuses both broken text and valid JSON of another shape.
Json storageParse(const cloudhttp::Answer &answer)
{
    Json json = Json::parse(answer.body.constData(), answer.body.constData() + answer.body.size(), nullptr, false);
    if (!json.is_object())
        throw FileStorageError(QStringLiteral("unknown"), QStringLiteral("The answer is not a JSON object"),
                               answer.status);
    return json;
}

// A missing key and a value that is not a string both give an empty text, so callers test only for
// emptiness.
QString storageText(const Json &j, const char *key)
{
    const auto it = j.find(key);
    return (it != j.end() && it->is_string()) ? QString::fromStdString(it->get<std::string>()) : QString();
}

StoredFile storageFile(const Json &j)
{
    StoredFile f;
    f.name = storageText(j, "name");
    f.bucket = storageText(j, "bucket");
    f.contentType = storageText(j, "contentType");
    // The size is read as JSON text and then converted; if it is missing or not a number, it stays
    // 0.
    f.size = storageText(j, "size").toLongLong();
    // Several tokens come as one comma-separated text: "t1, t2" gives "t1" and "t2". An empty text
    // gives no tokens at all, which downloadUrl depends on.
    for (const QString &t : storageText(j, "downloadTokens").split(u',', Qt::SkipEmptyParts))
        f.downloadTokens.append(t.trimmed());
    return f;
}

// For a bucket "b1" this adds "/v0/b/b1/o" to storageBase. currentDownloadUrl takes saved
// addresses apart by the same pattern, so the two must change together.
QUrl storageBucketUrl(const CloudOptions &o)
{
    return cloudhttp::joinPath(o.storageBase, QStringLiteral("/v0/b/") + cloudhttp::encodeSegment(o.storageBucket)
                                                  + QStringLiteral("/o"));
}

/// The object's own address: the whole name is one encoded segment ("a/b c" as "a%2Fb%20c").
QUrl storageObjectUrl(const CloudOptions &o, const QString &name)
{
    return cloudhttp::joinPath(storageBucketUrl(o), cloudhttp::encodeSegment(name));
}

// Every argument is taken by value: the coroutine keeps its own copies across its waits.
QCoro::Task<cloudhttp::Answer> storageSend(QNetworkAccessManager &network, QPointer<CloudAuth> auth, QUrl url,
                                           QByteArray verb, QByteArray body, QString contentType, int timeoutMs)
{
    QNetworkRequest request(url);
    // The QPointer turns null when the CloudAuth is destroyed. With no auth or no user the request
    // goes out without the header.
    if (auth && auth->currentUser()) {
        QString token;
        try {
            token = co_await auth->idToken();
        } catch (const CloudAuthError &e) {
            // A failed refresh for network reasons gets the same code as an unreachable storage,
            // so callers handle both alike. If the user signed out meanwhile, the token stays
            // empty and the request goes unsigned; other sign-in errors end the request.
            if (e.code() == u"NETWORK_REQUEST_FAILED")
                throw FileStorageError(QStringLiteral("network-request-failed"),
                                       QStringLiteral("Could not refresh the sign-in"));
            if (e.code() != u"NO_CURRENT_USER")
                throw FileStorageError(QStringLiteral("unauthenticated"), e.message());
        }
        if (!token.isEmpty())
            request.setRawHeader("Authorization", "Firebase " + token.toUtf8());
    }
    if (!contentType.isEmpty())
        request.setHeader(QNetworkRequest::ContentTypeHeader, contentType.toUtf8());
    // The timeout covers this request alone; waiting for the token above is not counted in it.
    auto answer = co_await cloudhttp::send(network, request, verb, body, timeoutMs);
    co_return answer;
}

[[noreturn]] void storageBadName(const QString &name)
{
    throw FileStorageError(QStringLiteral("invalid-argument"), QStringLiteral("Not a valid file name: ") + name);
}

} // namespace

// Each segment must be one level: {"a", "b"} gives "a/b", while {"a", "b/c"} throws, because its
// slash would add a level.
QString FileStorage::objectName(const QStringList &segments)
{
    for (const QString &s : segments) {
        if (s.isEmpty() || s.contains(u'/') || s == u"." || s == u"..")
            storageBadName(s);
    }
    return segments.join(u'/');
}

// Here slashes separate levels, unlike in objectName. "/a", "a/" and "a//b" are all refused, since
// splitting them leaves an empty part.
void FileStorage::checkName(const QString &name)
{
    if (name.isEmpty())
        storageBadName(name);
    for (const QString &s : name.split(u'/')) {
        if (s.isEmpty() || s == u"." || s == u"..")
            storageBadName(name);
    }
}

// With the default values, 1 MiB (1048576 bytes) takes 1048576 * 1000 / 65536 = 16000 ms, plus the
// base of 30000, so 46000 ms.
int StorageTimeouts::uploadMs(qint64 bytes) const
{
    // A rate of zero or less counts as 1, which keeps the division below valid.
    const qint64 rate = std::max<qint64>(uploadBytesPerSecond, 1);
    const qint64 ms = qint64(uploadBaseMs) + bytes * 1000 / rate;
    // The sum is made in 64 bits and cut to the largest int, so a huge upload cannot wrap to a
    // negative timeout.
    return int(std::min<qint64>(ms, std::numeric_limits<int>::max()));
}

RestFileStorage::RestFileStorage(const CloudOptions &options, CloudAuth *auth, StorageTimeouts timeouts)
    : m_options(options)
    , m_auth(auth)
    , m_timeouts(timeouts)
{
}

RestFileStorage::~RestFileStorage() = default;

QCoro::Task<StoredFile> RestFileStorage::upload(const QString &name, const QByteArray &data, const QString &contentType)
{
    // The caller's texts are copied before the first wait; the type is chosen into a named local, never in
    // the awaited expression itself.
    const QString objectName = name;
    const QByteArray bytes = data;
    QString type = contentType;
    if (type.isEmpty())
        type = QStringLiteral("application/octet-stream");
    // Throws before anything is sent; the caller meets the error when it awaits the task.
    checkName(objectName);
    cloudhttp::QueryBuilder query;
    // An upload posts to the bucket's address with the name in the query, not to the object's own
    // address.
    query.add(QStringLiteral("name"), objectName);
    const QUrl url = query.applyTo(storageBucketUrl(m_options));
    const int timeoutMs = m_timeouts.uploadMs(bytes.size());
    const auto answer = co_await storageSend(m_network, m_auth, url, "POST", bytes, type, timeoutMs);
    if (answer.status != 200)
        storageThrowFor(answer);
    co_return storageFile(storageParse(answer));
}

// Takes two steps: reads the object's metadata, then builds the address from the first token found
// there. For the name "a/b" and token "t1" it ends in "/o/a%2Fb?alt=media&token=t1".
QCoro::Task<QUrl> RestFileStorage::downloadUrl(const QString &name)
{
    const QString objectName = name; // still needed after the wait
    checkName(objectName);
    const QUrl objectUrl = storageObjectUrl(m_options, objectName);
    const auto answer = co_await storageSend(m_network, m_auth, objectUrl, "GET", {}, {}, m_timeouts.readMs);
    if (answer.status != 200)
        storageThrowFor(answer);
    const StoredFile file = storageFile(storageParse(answer));
    if (file.downloadTokens.isEmpty())
        throw FileStorageError(QStringLiteral("no-download-url"),
                               QStringLiteral("The file has no download address: ") + objectName);
    cloudhttp::QueryBuilder query;
    // Without this the same address answers with the metadata instead of the file's content.
    query.add(QStringLiteral("alt"), QStringLiteral("media"));
    query.add(QStringLiteral("token"), file.downloadTokens.first());
    co_return query.applyTo(objectUrl);
}

QCoro::Task<FolderListing> RestFileStorage::list(const QString &folder)
{
    QString prefix = folder;
    // Trailing slashes are dropped and one is put back below: "docs//" becomes "docs/". The
    // closing slash matters, as a bare "docs" would also match "docs2/x". An empty folder or "/"
    // leaves an empty prefix, meaning the root.
    while (prefix.endsWith(u'/'))
        prefix.chop(1);
    if (!prefix.isEmpty()) {
        checkName(prefix);
        prefix += u'/';
    }
    // Gathers the results of all pages; if a later page fails, the exception discards what was
    // gathered.
    FolderListing listing;
    QString pageToken;
    do {
        cloudhttp::QueryBuilder query;
        query.add(QStringLiteral("prefix"), prefix);
        // The delimiter makes the service return only direct files as items and group deeper names
        // under "prefixes".
        query.add(QStringLiteral("delimiter"), QStringLiteral("/"));
        if (!pageToken.isEmpty())
            query.add(QStringLiteral("pageToken"), pageToken);
        const auto answer = co_await storageSend(m_network, m_auth, query.applyTo(storageBucketUrl(m_options)), "GET",
                                                 {}, {}, m_timeouts.readMs);
        if (answer.status != 200)
            storageThrowFor(answer);
        const Json page = storageParse(answer);
        // A page without this array is valid and adds nothing.
        if (const auto it = page.find("items"); it != page.end() && it->is_array()) {
            for (const Json &item : *it)
                listing.files.append(storageText(item, "name"));
        }
        if (const auto it = page.find("prefixes"); it != page.end() && it->is_array()) {
            for (const Json &p : *it) {
                if (p.is_string())
                    listing.folders.append(QString::fromStdString(p.get<std::string>()));
            }
        }
        const QString next = storageText(page, "nextPageToken");
        if (next == pageToken)
            break; // a service repeating its token would loop forever
        pageToken = next;
    } while (!pageToken.isEmpty());
    co_return listing;
}

// The name is read only before the first wait, so no copy is needed. A missing object is an error
// here: 404 throws "object-not-found".
QCoro::Task<void> RestFileStorage::remove(const QString &name)
{
    checkName(name);
    const auto answer =
        co_await storageSend(m_network, m_auth, storageObjectUrl(m_options, name), "DELETE", {}, {}, m_timeouts.readMs);
    if (answer.status != 200 && answer.status != 204)
        storageThrowFor(answer);
}

// Moves a saved address that points at this machine over plain http to the storage base and bucket
// now configured, keeping object and query. Whatever does not match exactly comes back unchanged.
QUrl RestFileStorage::currentDownloadUrl(const QUrl &saved) const
{
    if (!saved.isValid() || saved.scheme() != u"http")
        return saved;
    const QString host = saved.host();
    // A host name other than "localhost" does not parse as an IP address and so does not count as
    // loopback.
    if (host != u"localhost" && !QHostAddress(host).isLoopback())
        return saved;
    // "/v0/b/{bucket}/o/{object}": the object's whole name is one encoded segment.
    const QStringList path = saved.path(QUrl::FullyEncoded).split(u'/');
    // "/v0/b/x/o/a%2Fb" splits into six parts, the first empty because of the leading slash. The
    // path was taken fully encoded, as a decoded "%2F" would split the object's name.
    if (path.size() != 6 || !path[0].isEmpty() || path[1] != u"v0" || path[2] != u"b" || path[3].isEmpty()
        || path[4] != u"o" || path[5].isEmpty())
        return saved;
    // The object part is still encoded; encoding it again would turn "%2F" into "%252F".
    QUrl rebased = cloudhttp::joinPath(storageBucketUrl(m_options), path[5]);
    rebased.setQuery(saved.query(QUrl::FullyEncoded), QUrl::StrictMode);
    return rebased.isValid() ? rebased : saved;
}
