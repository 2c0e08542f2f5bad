/*
 * Reads and writes rows of the files table through one database handle, with caller values bound
 * as parameters. Lookup and replacement go by bucket and name, while the two standalone deletes
 * also match the storage key, so cleaning up after one upload leaves a row with another key alone.
 * Only rows change here, so a caller that drops or replaces one still has the old bytes to deal
 * with.
 */
#include "server/cloud/file_store.h"

#include "server/core/sql_database.h"

#include <QSqlQuery>
#include <QVariant>

namespace backend {

std::optional<StoredObject> FileStore::find(const QString &bucket, const QString &name)
{
    QSqlQuery q =
        m_db.exec(QStringLiteral("SELECT storage_key, content_type, size, md5, generation, created_us, "
                                 "updated_us, download_tokens, metadata FROM files WHERE bucket = ? AND name = ?"),
                  {bucket, name});
    if (!q.next())
        return std::nullopt;
    // Bucket and name come from the arguments; the value indexes below follow the column order of
    // the SELECT, so both must change together.
    StoredObject o;
    o.bucket = bucket;
    o.name = name;
    o.storageKey = q.value(0).toString();
    o.contentType = q.value(1).toString();
    o.size = q.value(2).toLongLong();
    o.md5 = q.value(3).toString();
    o.generation = q.value(4).toLongLong();
    o.createdMicros = q.value(5).toLongLong();
    o.updatedMicros = q.value(6).toLongLong();
    o.downloadTokens = q.value(7).toString();
    o.metadataJson = q.value(8).toString();
    return o;
}

std::optional<StoredObject> FileStore::replace(StoredObject &object, const QString &freshTokens)
{
    std::optional<StoredObject> previous;
    m_db.transaction([&] {
        // Read inside the transaction and before the DELETE, since afterwards the old row and its
        // storage key could no longer be reported.
        previous = find(object.bucket, object.name);
        // This changes the caller's object too, so after the call it holds the tokens that were
        // stored.
        object.downloadTokens = freshTokens;
        m_db.exec(QStringLiteral("DELETE FROM files WHERE bucket = ? AND name = ?"), {object.bucket, object.name});
        m_db.exec(QStringLiteral("INSERT INTO files(bucket, name, storage_key, content_type, size, md5, "
                                 "generation, created_us, updated_us, download_tokens, metadata) "
                                 "VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                  {object.bucket, object.name, object.storageKey, object.contentType, object.size, object.md5,
                   object.generation, object.createdMicros, object.updatedMicros, object.downloadTokens,
                   object.metadataJson});
    });
    return previous;
}

void FileStore::removeByKey(const QString &bucket, const QString &storageKey)
{
    m_db.exec(QStringLiteral("DELETE FROM files WHERE bucket = ? AND storage_key = ?"), {bucket, storageKey});
}

void FileStore::remove(const QString &bucket, const QString &name, const QString &storageKey)
{
    m_db.exec(QStringLiteral("DELETE FROM files WHERE bucket = ? AND name = ? AND storage_key = ?"),
              {bucket, name, storageKey});
}

QStringList FileStore::namesUnder(const QString &bucket, const QString &prefix, const QString &from)
{
    // Names from the prefix up to the prefix with its closing "/" raised to "0", the next character.
    const QString start = from > prefix ? from : prefix;
    // For prefix "a/b/" the range runs from "a/b/" up to but not including "a/b0". The last
    // character is cut off unseen, so the prefix must end with "/". A name equal to `from` is
    // included.
    QSqlQuery q = m_db.exec(QStringLiteral("SELECT name FROM files WHERE bucket = ? AND name >= ? AND name < ? "
                                           "ORDER BY name"),
                            {bucket, start, QString(prefix.left(prefix.size() - 1) + QLatin1Char('0'))});
    QStringList names;
    while (q.next())
        names.append(q.value(0).toString());
    return names;
}

QSet<QString> FileStore::storageKeys()
{
    QSet<QString> keys;
    QSqlQuery q = m_db.exec(QStringLiteral("SELECT storage_key FROM files"));
    while (q.next())
        keys.insert(q.value(0).toString());
    return keys;
}

} // namespace backend
