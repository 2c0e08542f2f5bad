// Values of the document store: the typed fields of a stored document, in a map that keeps key order.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <nlohmann/json_fwd.hpp>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

class DocValue;
class DocMap;
using DocList = std::vector<DocValue>;

/// One field value of a stored document. Integers and reals are distinct kinds (1 is not 1.0); a
/// timestamp is an instant (held in UTC). The three write-only kinds (array-remove, server time stamp,
/// field delete) are transforms a write applies; they never come back from a read.
class DocValue
{
public:
    enum class Kind {
        Null,
        Bool,
        Integer,
        Double,
        String,
        Timestamp,
        Bytes,
        Array,
        Map,
        ArrayRemove,
        ServerTimestamp,
        DeleteField
    };

    DocValue() = default; ///< null
    DocValue(std::nullptr_t) {}
    DocValue(bool v);
    DocValue(int v);
    DocValue(qint64 v);
    DocValue(double v);
    DocValue(const QString &v);
    DocValue(const char *) = delete; ///< say QStringLiteral / u""_s: the encoding must be explicit
    DocValue(const QDateTime &instant);
    DocValue(DocList list);
    DocValue(DocMap map);

    static DocValue bytes(const QByteArray &data);
    static DocValue arrayRemove(DocList elements); ///< removes every element equal to one of these
    static DocValue serverTimestamp();
    static DocValue deleteField();
    static DocValue fromStringList(const QStringList &list);

    template<typename T>
    static DocValue fromOptional(const std::optional<T> &v)
    {
        return v ? DocValue(*v) : DocValue();
    }

    Kind kind() const { return m_kind; }
    bool isNull() const { return m_kind == Kind::Null; }
    bool isBool() const { return m_kind == Kind::Bool; }
    bool isInteger() const { return m_kind == Kind::Integer; }
    bool isDouble() const { return m_kind == Kind::Double; }
    bool isNumber() const { return m_kind == Kind::Integer || m_kind == Kind::Double; }
    bool isString() const { return m_kind == Kind::String; }
    bool isTimestamp() const { return m_kind == Kind::Timestamp; }
    bool isBytes() const { return m_kind == Kind::Bytes; }
    bool isList() const { return m_kind == Kind::Array; }
    bool isMap() const { return m_kind == Kind::Map; }
    bool isTransform() const { return m_kind >= Kind::ArrayRemove; }

    // Accessors give the kind's zero value when the kind differs; readers check the kind first.
    bool toBool() const { return m_kind == Kind::Bool && m_bool; }
    qint64 toInteger() const; ///< integer kind, or a real cut to a whole number
    double toDouble() const;  ///< either number kind
    QString toString() const { return m_kind == Kind::String ? m_string : QString(); }
    QDateTime toTimestamp() const { return m_kind == Kind::Timestamp ? m_time : QDateTime(); }
    QByteArray toBytes() const { return m_kind == Kind::Bytes ? m_bytes : QByteArray(); }
    const DocList &toList() const; ///< also the elements of an array-remove
    const DocMap &toMap() const;

    /// A short name of the kind for messages ("a text", "an integer", ...).
    const char *kindName() const;

    bool operator==(const DocValue &other) const;
    bool operator!=(const DocValue &other) const { return !(*this == other); }

private:
    Kind m_kind = Kind::Null;
    bool m_bool = false;
    qint64 m_int = 0;
    double m_double = 0;
    QString m_string;
    QDateTime m_time;
    QByteArray m_bytes;
    std::shared_ptr<const DocList> m_list;
    std::shared_ptr<const DocMap> m_map;
};

/// A document's fields in insertion order. Setting an existing key replaces its value in place.
class DocMap
{
public:
    using Entry = std::pair<QString, DocValue>;

    DocMap() = default;
    DocMap(std::initializer_list<Entry> entries);

    void set(const QString &key, DocValue value);
    bool remove(const QString &key);
    /// The value under `key`, or nullptr when the key is absent.
    const DocValue *find(const QString &key) const;
    DocValue value(const QString &key) const; ///< null when absent
    bool contains(const QString &key) const { return find(key) != nullptr; }
    QStringList keys() const;
    qsizetype size() const { return qsizetype(m_entries.size()); }
    bool isEmpty() const { return m_entries.empty(); }

    auto begin() const { return m_entries.begin(); }
    auto end() const { return m_entries.end(); }

    /// Key order is ignored: two maps are equal when they hold the same keys with equal values.
    bool operator==(const DocMap &other) const;
    bool operator!=(const DocMap &other) const { return !(*this == other); }

private:
    std::vector<Entry> m_entries;
};

/// JSON form of a document value, for callable bodies and fixtures: timestamps become UTC ISO 8601
/// text, bytes become base64 text. Write-only kinds have no JSON form and throw std::invalid_argument.
nlohmann::ordered_json docToJson(const DocValue &value);
nlohmann::ordered_json docToJson(const DocMap &map);
/// Reads JSON into document values: integers stay integers, reals reals; texts stay texts. Throws
/// RecordTypeError on an integer beyond the 64-bit signed range or nesting deeper than
/// wire::kMaxJsonNesting.
DocValue jsonToDoc(const nlohmann::ordered_json &json);
DocMap jsonToDocMap(const nlohmann::ordered_json &json); ///< throws RecordTypeError when not an object

/// Reads one document map with the conversions every document record shares. Each accessor throws
/// RecordTypeError naming the key when a present, non-null value has the wrong kind; a missing or null
/// key gives the fallback (or none). The reader does not own the map.
class DocReader
{
public:
    explicit DocReader(const DocMap &map, const char *context = "");

    const DocValue *find(const QString &key) const; ///< present and not null, else nullptr
    bool has(const QString &key) const { return find(key) != nullptr; }

    QString string(const QString &key, const QString &fallback = {}) const;
    std::optional<QString> optString(const QString &key) const;
    /// Any number as a real.
    double number(const QString &key, double fallback) const;
    std::optional<double> optNumber(const QString &key) const;
    /// Integer kind only (a stored 1.0 fails).
    qint64 integer(const QString &key, qint64 fallback) const;
    std::optional<qint64> optInteger(const QString &key) const;
    /// Any number, made whole by dropping the fraction.
    qint64 whole(const QString &key, qint64 fallback) const;
    std::optional<qint64> optWhole(const QString &key) const;
    bool boolean(const QString &key, bool fallback) const;
    std::optional<bool> optBool(const QString &key) const;
    /// A stored timestamp, as a local date-time.
    std::optional<QDateTime> optTimestamp(const QString &key) const;
    const DocMap *optMap(const QString &key) const;
    const DocList *optList(const QString &key) const;
    /// A list whose elements must all be texts; missing gives an empty list.
    QStringList stringList(const QString &key) const;
    /// A list whose elements are turned into their text form (numbers and flags written out).
    QStringList textFormList(const QString &key) const;
    /// A list of timestamps, each as a local date-time.
    QList<QDateTime> timestampList(const QString &key) const;

    [[noreturn]] void fail(const QString &key, const char *expected) const;
    const DocMap &map() const { return m_map; }

private:
    const DocMap &m_map;
    const char *m_context;
};

/// The text form of a value (numbers written out, flags "true"/"false"), as lists of ids are read.
QString docTextForm(const DocValue &value);
