// The rows of the file storage: one per stored object (bucket and name), naming the file that holds its
// bytes by a minted key. The bytes themselves are the storage routes' to write and remove.
#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace backend {

class SqlDatabase;

struct StoredObject
{
    QString bucket;
    QString name;
    QString storageKey;
    QString contentType;
    qint64 size = 0;
    QString md5;
    qint64 generation = 0;
    qint64 createdMicros = 0;
    qint64 updatedMicros = 0;
    QString downloadTokens; ///< comma-separated
    QString metadataJson;
};

/// SQL access to the files table; use on the thread that owns the database.
class FileStore
{
public:
    explicit FileStore(SqlDatabase &db) : m_db(db) {}

    std::optional<StoredObject> find(const QString &bucket, const QString &name);
    /// Writes `object` in place of any object of its bucket and name, in one transaction, and gives the
    /// one it replaced. The object takes `freshTokens` as its download tokens, a replacing one too: the
    /// tokens of the one replaced stop serving.
    std::optional<StoredObject> replace(StoredObject &object, const QString &freshTokens);
    /// Removes the row of `bucket` whose file is `storageKey` (an upload whose file could not be named).
    void removeByKey(const QString &bucket, const QString &storageKey);
    /// Removes the object `name` while its file is still `storageKey`.
    void remove(const QString &bucket, const QString &name, const QString &storageKey);
    /// The names of the bucket's objects that start with `prefix` (a folder: it ends with "/"), in name
    /// order; only those from `from` on when it is given.
    QStringList namesUnder(const QString &bucket, const QString &prefix, const QString &from = {});
    /// The file key of every object of every bucket.
    QSet<QString> storageKeys();

private:
    SqlDatabase &m_db;
};

} // namespace backend
