// The document database of the back end over SQLite: documents by name, atomic commits of writes with
// preconditions and field transforms, collection reads and structured queries, all in the wire form.
#pragma once

#include <QString>
#include <QStringList>

#include <nlohmann/json_fwd.hpp>

#include <QByteArray>
#include <QHash>

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace backend {

class SqlDatabase;

/// Speaks the wire JSON of the document database. Names given and returned are full document names
/// ("projects/p/databases/(default)/documents/organizations/u1"); the store keeps them relative to that
/// root. Every commit is one SQL transaction: a failing write (precondition, bad value) throws RpcError
/// and leaves the store as it was. Use on the thread that owns the database.
///
/// Besides each document's fields the store keeps an index row per field path (and one for the name)
/// holding an order-preserving key of the value (values::sortKey), so lists and queries of a collection
/// read only the documents of the page they answer (collection-group queries read the whole group). Limits as in the
/// cloud service: a document at most 1 MiB, ids and field names at most 1,500 bytes, maps and arrays nested at most
/// values::kMaxValueDepth deep.
class DocumentStore
{
public:
    using Json = nlohmann::ordered_json;

    DocumentStore(SqlDatabase &db, const QString &documentsRoot);

    const QString &documentsRoot() const { return m_root; }

    /// The path below the root of a full name ("" for the root itself), its segments checked (not empty,
    /// not "." or "..", not "__x__"). Throws RpcError INVALID_ARGUMENT when the name is not below the root.
    QStringList relativeSegments(const QString &fullName) const;

    /// The stored document as a wire Document, or null when there is none.
    Json get(const QString &fullName);

    /// Wire Documents of the collection `collectionId` directly below `parentFullName` (the root or a
    /// document), ordered by name; with `allDescendants` of every collection of that id at any depth.
    Json collection(const QString &parentFullName, const QString &collectionId);

    /// One page of the collection `collectionId` below `parentFullName`, ordered by name: at most
    /// `pageSize` wire Documents (all when none) whose id comes after `afterId` (from the start when none).
    /// `more` tells whether documents follow the page.
    Json listPage(const QString &parentFullName, const QString &collectionId, std::optional<qint64> pageSize,
                  const std::optional<QString> &afterId, bool *more);

    /// Applies a wire "writes" array in order, atomically. `nowMicros` is the commit time (moved on by a
    /// microsecond when the clock has not advanced since the last commit). At most 500 writes. `permit`
    /// is asked for every write's document name (with whether the write is a delete) before anything is
    /// written: it throws RpcError to refuse the whole commit, or returns false to have that write act on a
    /// collection that is always empty (nothing is read or written for it). Returns the wire commit
    /// response {"writeResults", "commitTime"}. Throws RpcError.
    using Permit = std::function<bool(const QString &fullName, bool deleting)>;
    Json commit(const Json &writes, qint64 nowMicros, const Permit &permit = {});

    /// How runQuery finds its documents: through the index (SQL does the ordering, cursors, limits and the
    /// filters it can), or by reading and testing every document of the collection (kept as the plain
    /// statement of the query rules, to check the index against).
    enum class Evaluation { Indexed, FullScan };

    /// Runs a wire StructuredQuery below `parentFullName`; returns the matching wire Documents in order.
    /// Throws RpcError INVALID_ARGUMENT naming the key of a malformed query.
    Json runQuery(const QString &parentFullName, const Json &structuredQuery,
                  Evaluation evaluation = Evaluation::Indexed);

    /// Deletes the document and everything below it, in one transaction. Returns how many went.
    int deleteTree(const QString &fullName);

    /// Checks a segment list as a document (`document` true, even count) or collection path.
    static void checkSegments(const QStringList &segments, bool document);

private:
    QString relativeName(const QString &fullName) const;
    /// Brings the index rows of the stored document `docId` (relative name `rel`) in line with `fields`;
    /// `storedFields` are the fields it had (its rows are theirs), none for a document just made (no rows).
    /// Collection ids looked up or made go to `learned`.
    void indexDocument(qint64 docId, const QString &rel, const Json &fields, const Json *storedFields,
                       std::vector<std::pair<QString, qint64>> *learned);
    void insertIndexRows(qint64 docId, qint64 parent, const QByteArray &idKey,
                         const std::vector<std::pair<QByteArray, QByteArray>> &keys);
    /// Compares the document's rows with `keys` row by row and puts right what differs.
    void resyncIndexRows(qint64 docId, qint64 parent, const QByteArray &idKey,
                         std::vector<std::pair<QByteArray, QByteArray>> keys);
    /// The id of a collection path in the index, made when new (and then added to `learned`).
    qint64 parentId(const QString &path, std::vector<std::pair<QString, qint64>> *learned);
    /// A collection id this store has seen committed, if any.
    std::optional<qint64> knownParentId(const QString &path) const;
    /// Keeps collection ids for later writes and queries; nothing when called inside a transaction.
    void rememberParentIds(const std::vector<std::pair<QString, qint64>> &ids);
    /// Builds the index of documents written before there was one (once per database).
    void buildMissingIndex();

    SqlDatabase &m_db;
    const QString m_root;
    std::atomic<qint64> m_lastCommitMicros{0};
    mutable std::mutex m_parentsMutex;
    QHash<QString, qint64> m_parentIds; ///< collection ids by path, at most kDocParentIdsKept
    static constexpr qsizetype kDocParentIdsKept = 4096;
};

} // namespace backend
