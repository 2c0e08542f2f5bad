// The details of a handover note (or the earlier details an edit replaced): the answers a note's kind records,
// with the order the server stored them in.
#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <utility>

class HandoverNoteDetails;

/// One answer of a note's details, read by its kind: each getter answers only for a value of its own kind,
/// so a value of another kind than its key's (a number where a text was expected, an older note's "true"
/// text for a flag) reads as none rather than as a converted value.
class HandoverDetailValue
{
public:
    enum class Kind { missing, null, flag, number, text, list, map };

    HandoverDetailValue() = default; ///< a missing value
    /// A value in its stored shape (the details' codec and tests build values so).
    explicit HandoverDetailValue(QJsonValue stored);

    Kind kind() const;
    /// Neither missing nor null.
    bool isPresent() const { return kind() != Kind::missing && kind() != Kind::null; }
    std::optional<QString> text() const;
    std::optional<bool> flag() const;
    std::optional<double> number() const;
    /// A number that is whole and fits 64 bits (1.0 included); none for another number or kind.
    std::optional<qint64> whole() const;
    /// A list's items in order; empty for another kind.
    QList<HandoverDetailValue> items() const;
    /// A map's entries (keys in character order); empty details for another kind.
    HandoverNoteDetails map() const;
    /// A list or a map as compact JSON text ("[1,\"a\"]"); empty for another kind.
    QString jsonText() const;

    bool operator==(const HandoverDetailValue &other) const { return m_value == other.m_value; }

private:
    QJsonValue m_value = QJsonValue(QJsonValue::Undefined);
};

/// An immutable value read at one place (`fromJson`) and written back at one (`toJson`). Every reader goes
/// through the typed getters; the stored shape (`stored()`) is the codec's. Two details with the same answers
/// are equal whatever order their keys were stored in.
class HandoverNoteDetails
{
public:
    HandoverNoteDetails() = default; ///< no details
    /// The details `values` with their keys in `keys` order and a catalogue note's "values" answers in
    /// `valueKeys` order; a key not listed follows the listed ones.
    explicit HandoverNoteDetails(QJsonObject values, QStringList keys = {}, QStringList valueKeys = {});

    /// Reads a details object as the server sent it, keeping its key order. Never fails on an object.
    static HandoverNoteDetails fromJson(const nlohmann::ordered_json &object);
    /// The details as ordered JSON, keys in `keys()` order and a catalogue note's "values" in `valueKeys()`
    /// order (maps inside other values in character order); whole numbers go out as whole numbers.
    nlohmann::ordered_json toJson() const;

    bool isEmpty() const { return m_values.isEmpty(); }
    /// Whether `key` is present (a null counts as present).
    bool contains(const QString &key) const { return m_values.contains(key); }
    /// The text under `key`, or none when it is missing or not a text.
    std::optional<QString> text(const QString &key) const;
    /// The flag under `key`, or `otherwise` when it is missing or not a flag.
    bool flag(const QString &key, bool otherwise = false) const;
    /// The value under `key` (missing when the key is not there).
    HandoverDetailValue value(const QString &key) const;
    /// A catalogue note's answers: the map under "values" with its stored order; empty when "values" is
    /// missing or not a map.
    HandoverNoteDetails answers() const;

    /// Every key in stored order; keys added after reading follow, in character order.
    QStringList keys() const;
    /// The keys of a catalogue note's "values" answers in stored order, then any added after reading.
    QStringList valueKeys() const;
    /// The keys in stored order as the server sent them (none when built without an order).
    const QStringList &storedKeys() const { return m_keys; }
    /// The keys of the "values" answers as the server sent them.
    const QStringList &storedValueKeys() const { return m_valueKeys; }

    /// The stored shape, for the codec (a QJsonObject keeps its keys sorted: `keys()` says the order).
    const QJsonObject &stored() const { return m_values; }
    /// Each key in `keys()` order with its value.
    QList<std::pair<QString, HandoverDetailValue>> ordered() const;

    bool operator==(const HandoverNoteDetails &other) const { return m_values == other.m_values; }

private:
    QJsonObject m_values;
    QStringList m_keys;
    QStringList m_valueKeys;
};

size_t qHash(const HandoverNoteDetails &details, size_t seed = 0);
