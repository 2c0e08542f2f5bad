#include "server/cloud/document_index.h"

#include "server/cloud/document_query.h"
#include "server/cloud/document_store.h"
#include "server/cloud/document_values.h"
#include "server/core/rpc_status.h"
#include "server/core/sql_database.h"

#include <QHash>
#include <QSqlQuery>
#include <QVariantList>

#include <algorithm>
#include <array>

namespace backend {

namespace {

/// The index rows of a document: one per field path, maps entered, with the key of its value.
void docCollectKeys(const Json &fields, std::vector<std::string> &path, int depth,
                    std::vector<std::pair<QByteArray, QByteArray>> *out)
{
    if (!fields.is_object() || depth > values::kMaxValueDepth)
        return;
    for (auto it = fields.begin(); it != fields.end(); ++it) {
        path.push_back(it.key());
        try {
            out->emplace_back(values::fieldPathKey(path), values::sortKey(it.value()));
        } catch (const RpcError &) {
            // A value stored before values were checked that has no key: it is found by no query.
        }
        const Json &value = it.value();
        if (value.is_object() && value.contains("mapValue") && value["mapValue"].is_object()) {
            const Json &map = value["mapValue"];
            if (const auto nested = map.find("fields"); nested != map.end())
                docCollectKeys(*nested, path, depth + 1, out);
        }
        path.pop_back();
    }
}

} // namespace

void DocumentStore::buildMissingIndex()
{
    std::vector<std::pair<QString, qint64>> learned;
    m_db.transaction([&] {
        QSqlQuery state = m_db.exec(QStringLiteral("SELECT built FROM document_index_state"));
        if (state.next() && state.value(0).toInt() != 0)
            return;
        m_db.exec(QStringLiteral("DELETE FROM document_keys"));
        QSqlQuery all = m_db.exec(QStringLiteral("SELECT rowid, name, fields FROM documents"));
        while (all.next()) {
            const Json fields = Json::parse(all.value(2).toString().toUtf8().toStdString(), nullptr, false);
            if (fields.is_object())
                // All rows went above, so each document's rows are inserted afresh.
                indexDocument(all.value(0).toLongLong(), all.value(1).toString(), fields, nullptr, &learned);
        }
        m_db.exec(QStringLiteral("UPDATE document_index_state SET built = 1"));
    });
    rememberParentIds(learned);
}

std::optional<qint64> DocumentStore::knownParentId(const QString &path) const
{
    const std::lock_guard<std::mutex> guard(m_parentsMutex);
    const auto it = m_parentIds.constFind(path);
    if (it == m_parentIds.cend())
        return std::nullopt;
    return *it;
}

void DocumentStore::rememberParentIds(const std::vector<std::pair<QString, qint64>> &ids)
{
    // Only ids a finished transaction holds: one made inside a transaction that went on to roll back
    // would name nothing (or, once the id is given again, another collection).
    if (ids.empty() || m_db.inTransaction())
        return;
    const std::lock_guard<std::mutex> guard(m_parentsMutex);
    if (m_parentIds.size() + qsizetype(ids.size()) > kDocParentIdsKept)
        m_parentIds.clear();
    for (const auto &[path, id] : ids)
        m_parentIds.insert(path, id);
}

qint64 DocumentStore::parentId(const QString &path, std::vector<std::pair<QString, qint64>> *learned)
{
    // A collection keeps its id for good (rows of document_parents are never deleted or changed).
    if (const std::optional<qint64> known = knownParentId(path))
        return *known;
    std::optional<qint64> id;
    const auto read = [&id](QSqlQuery &q) {
        if (q.next())
            id = q.value(0).toLongLong();
    };
    const QString select = QStringLiteral("SELECT id FROM document_parents WHERE path = ?");
    m_db.execCached(select, {path}, read);
    if (!id) {
        m_db.execCached(QStringLiteral("INSERT INTO document_parents(path) VALUES(?) ON CONFLICT(path) DO NOTHING"),
                        {path});
        m_db.execCached(select, {path}, read);
    }
    if (!id)
        throw RpcError(QStringLiteral("INTERNAL"), QStringLiteral("The document index cannot be written."));
    learned->emplace_back(path, *id);
    return *id;
}

namespace {

/// The statement texts of the index writes for 1 to kDocIndexBatch rows at once, each kept prepared. They
/// say "OR FAIL": a statement that can write several rows and abort halfway otherwise keeps a journal of its
/// own to undo its part (made and freed each time); here a failure rolls the whole commit back anyway.
constexpr int kDocIndexBatch = 16;

const QString &docKeysInsert(size_t rows)
{
    static const std::array<QString, kDocIndexBatch + 1> texts = [] {
        std::array<QString, kDocIndexBatch + 1> out;
        for (int n = 1; n <= kDocIndexBatch; ++n) {
            // The document's id, parent and id key are bound once and named again on every row, so each
            // row brings only its path and key. SQLite numbers named parameters by first appearance: the
            // values go doc id, parent, first path, first key, id key, then each later row's path and key.
            // (Named with "@": the SQL layer reads "?" and ":" as its own placeholders and would count each
            // repeat as one more value.)
            QString text =
                QStringLiteral("INSERT OR FAIL INTO document_keys(doc_id, parent_id, path, key, id_key) VALUES");
            for (int row = 0; row < n; ++row)
                text += (row ? QStringLiteral(", ") : QStringLiteral(" "))
                        + QStringLiteral("(@d, @p, @k%1, @v%1, @i)").arg(row);
            out[size_t(n)] = text;
        }
        return out;
    }();
    return texts[rows];
}

/// New keys of rows named by path: "CASE path WHEN ? THEN ? ... END" over "path IN (...)". The document's
/// rows are found by its id and tested against the list ("+path": a list that drove the lookup would be
/// put in a temporary table of its own, made and dropped on every write).
const QString &docKeysUpdate(size_t rows)
{
    static const std::array<QString, kDocIndexBatch + 1> texts = [] {
        std::array<QString, kDocIndexBatch + 1> out;
        for (int n = 1; n <= kDocIndexBatch; ++n) {
            QString text = QStringLiteral("UPDATE OR FAIL document_keys SET key = CASE path");
            for (int row = 0; row < n; ++row)
                text += QStringLiteral(" WHEN ? THEN ?");
            text += QStringLiteral(" END WHERE doc_id = ? AND +path IN (?");
            for (int row = 1; row < n; ++row)
                text += QStringLiteral(", ?");
            out[size_t(n)] = text + QLatin1Char(')');
        }
        return out;
    }();
    return texts[rows];
}

const QString &docKeysDelete(size_t rows)
{
    static const std::array<QString, kDocIndexBatch + 1> texts = [] {
        std::array<QString, kDocIndexBatch + 1> out;
        for (int n = 1; n <= kDocIndexBatch; ++n) {
            QString text = QStringLiteral("DELETE FROM document_keys WHERE doc_id = ? AND +path IN (?");
            for (int row = 1; row < n; ++row)
                text += QStringLiteral(", ?");
            out[size_t(n)] = text + QLatin1Char(')');
        }
        return out;
    }();
    return texts[rows];
}

using DocKeys = std::vector<std::pair<QByteArray, QByteArray>>;

/// The index rows of `fields`: the name's row, then one per field path.
DocKeys docIndexKeys(const Json &fields)
{
    DocKeys keys;
    keys.emplace_back(kDocNamePath, kDocNameRowKey);
    std::vector<std::string> path;
    docCollectKeys(fields, path, 0, &keys);
    return keys;
}

} // namespace

void DocumentStore::indexDocument(qint64 docId, const QString &rel, const Json &fields, const Json *storedFields,
                                  std::vector<std::pair<QString, qint64>> *learned)
{
    const qsizetype slash = rel.lastIndexOf(QLatin1Char('/'));
    const qint64 parent = parentId(rel.left(slash), learned);
    // The id's key: its text and the end of a name, so a cursor naming the document itself is equal.
    QByteArray idKey = values::fieldPathKey(QStringList{rel.mid(slash + 1)});
    idKey.append(QByteArray(2, '\0'));

    DocKeys keys = docIndexKeys(fields);
    if (storedFields) {
        // The rows the document has are those of its stored fields (every write brings them in line in
        // its own transaction): a changed value's row gets its new key, a path that went loses its row, a
        // new one gets one; rows that stay as they are are not touched.
        QHash<QByteArray, QByteArray> held;
        for (auto &[path, key] : docIndexKeys(*storedFields))
            held.insert(std::move(path), std::move(key));
        DocKeys changed, fresh;
        for (auto &entry : keys) {
            const auto it = held.find(entry.first);
            if (it == held.end()) {
                fresh.push_back(std::move(entry));
                continue;
            }
            if (*it != entry.second)
                changed.push_back(std::move(entry));
            held.erase(it);
        }
        bool inLine = true;
        QVariantList binds;
        for (size_t done = 0; done < changed.size() && inLine;) {
            const size_t rows = std::min(changed.size() - done, size_t(kDocIndexBatch));
            binds.clear();
            for (size_t i = done; i < done + rows; ++i)
                binds << changed[i].first << changed[i].second;
            binds << docId;
            for (size_t i = done; i < done + rows; ++i)
                binds << changed[i].first;
            m_db.execCached(docKeysUpdate(rows), binds,
                            [&](QSqlQuery &q) { inLine = q.numRowsAffected() == int(rows); });
            done += rows;
        }
        std::vector<QByteArray> gone;
        for (auto it = held.cbegin(); it != held.cend(); ++it)
            gone.push_back(it.key());
        for (size_t done = 0; done < gone.size() && inLine;) {
            const size_t rows = std::min(gone.size() - done, size_t(kDocIndexBatch));
            binds.clear();
            binds << docId;
            for (size_t i = done; i < done + rows; ++i)
                binds << gone[i];
            m_db.execCached(docKeysDelete(rows), binds,
                            [&](QSqlQuery &q) { inLine = q.numRowsAffected() == int(rows); });
            done += rows;
        }
        if (!inLine) {
            // Rows that are not those of the stored fields (a fault, or a file an older version wrote):
            // the document's rows are compared with what they should be, one by one.
            resyncIndexRows(docId, parent, idKey, docIndexKeys(fields));
            return;
        }
        keys = std::move(fresh);
    }
    insertIndexRows(docId, parent, idKey, keys);
}

void DocumentStore::insertIndexRows(qint64 docId, qint64 parent, const QByteArray &idKey,
                                    const std::vector<std::pair<QByteArray, QByteArray>> &keys)
{
    QVariantList binds;
    for (size_t done = 0; done < keys.size();) {
        const size_t rows = std::min(keys.size() - done, size_t(kDocIndexBatch));
        binds.clear();
        binds.reserve(3 + qsizetype(rows) * 2);
        binds << docId << parent << keys[done].first << keys[done].second << idKey;
        for (size_t i = done + 1; i < done + rows; ++i)
            binds << keys[i].first << keys[i].second;
        m_db.execCached(docKeysInsert(rows), binds);
        done += rows;
    }
}

void DocumentStore::resyncIndexRows(qint64 docId, qint64 parent, const QByteArray &idKey,
                                    std::vector<std::pair<QByteArray, QByteArray>> keys)
{
    // The rows the document has now: those that stay as they are are left alone, a changed value's row gets
    // its new key in place, and only new paths are inserted.
    std::vector<qint64> gone;
    struct Held
    {
        qint64 rowId;
        QByteArray key;
    };
    QHash<QByteArray, Held> held;
    m_db.execCached(QStringLiteral("SELECT rowid, path, key, parent_id, id_key FROM document_keys WHERE doc_id = ?"),
                    {docId}, [&](QSqlQuery &q) {
                        while (q.next()) {
                            const qint64 rowId = q.value(0).toLongLong();
                            const QByteArray rowPath = q.value(1).toByteArray();
                            // A row of another collection or id (never written so) or a second row of a
                            // path is rewritten.
                            if (q.value(3).toLongLong() != parent || q.value(4).toByteArray() != idKey
                                || held.contains(rowPath))
                                gone.push_back(rowId);
                            else
                                held.insert(rowPath, {rowId, q.value(2).toByteArray()});
                        }
                    });
    std::vector<std::pair<QByteArray, QByteArray>> fresh;
    for (auto &entry : keys) {
        const auto it = held.find(entry.first);
        if (it == held.end()) {
            fresh.push_back(std::move(entry));
            continue;
        }
        if (it->key != entry.second)
            m_db.execCached(QStringLiteral("UPDATE document_keys SET key = ? WHERE rowid = ?"),
                            {entry.second, it->rowId});
        held.erase(it);
    }
    for (const Held &h : std::as_const(held))
        gone.push_back(h.rowId);
    for (const qint64 rowId : gone)
        m_db.execCached(QStringLiteral("DELETE FROM document_keys WHERE rowid = ?"), {rowId});
    insertIndexRows(docId, parent, idKey, fresh);
}

} // namespace backend
