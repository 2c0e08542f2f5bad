// What the parts of the document store share in reading what they are given: wire values refused with
// the cloud service's texts, stored rows in their wire form, and SQL built a clause at a time. The
// structured query itself (filters, orderings, cursors, evaluated by reading every document or through the
// index) is read and run in document_query.cpp. For server/cloud/document_*.cpp only.
#pragma once

// The full JSON library: the rows hold values, and every source including this one includes it anyway.
#include <nlohmann/json.hpp>

#include <QString>
#include <QVariant>
#include <QVariantList>

#include <vector>

class QSqlQuery;

namespace backend {

using Json = nlohmann::ordered_json;

/// Throws RpcError INVALID_ARGUMENT with `message`.
[[noreturn]] void docInvalid(const QString &message);
/// The cloud service's answer to a value of the wrong JSON type: the key's path and the type it wants.
[[noreturn]] void docWrongType(const QString &key, const char *type, const Json &value);
/// The text of UTF-8 `bytes`; refuses bytes that are not UTF-8, naming `what`.
QString docUtf8(const std::string &bytes, const char *what);
/// The text `value` holds; refuses anything else, naming `what`.
QString docText(const Json &value, const char *what);
/// The object under `key` (nullptr when absent or null); anything else than an object is refused.
const Json *docObject(const Json &parent, const char *key, const QString &path, const char *type);
/// The array under `key` (nullptr when absent or null); anything else than an array is refused.
const Json *docArray(const Json &parent, const char *key, const QString &path, const char *type);
/// The flag under `key` (false when absent or null); anything else than true or false is refused.
bool docBool(const Json &parent, const char *key, const QString &path);
const Json &docEmptyArray();

/// A stored document as read from its row.
struct DocRow
{
    QString fullName;
    Json fields = Json::object();
    qint64 createMicros = 0;
    qint64 updateMicros = 0;
};

/// The wire Document of a row.
Json docWire(const DocRow &row);
/// The row `q` is on (name, fields, create_us, update_us) below the documents root `root`; a damaged
/// stored document throws RpcError DATA_LOSS.
DocRow docReadRow(const QSqlQuery &q, const QString &root);
std::vector<DocRow> docReadRows(QSqlQuery &q, const QString &root);
/// The relative path of the collection `collectionId` below the relative document `parentRel` ("" for the root).
QString docCollectionPath(const QString &parentRel, const QString &collectionId);

/// One SQL statement and its bound values, built a clause at a time.
struct DocSql
{
    QString text;
    QVariantList binds;

    void add(const QString &clause) { text += clause; }
    void add(const QString &clause, const QVariant &bind)
    {
        text += clause;
        binds.append(bind);
    }
};

} // namespace backend
