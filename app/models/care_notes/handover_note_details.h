// The details of a handover note (or the earlier details an edit replaced): the answers a note's kind records,
// with the order the server stored them in.
#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <utility>

/// An immutable value read at one place (`fromJson`). Screens read it through the typed getters; the stored
/// shape itself (`stored()`) is for the services that word, print or rebuild the details. Two details with the
/// same answers are equal whatever order their keys were stored in.
class HandoverNoteDetails
{
public:
    HandoverNoteDetails() = default; ///< no details
    /// The details `values` with their keys in `keys` order and a catalogue note's "values" answers in
    /// `valueKeys` order; a key not listed follows the listed ones.
    explicit HandoverNoteDetails(QJsonObject values, QStringList keys = {}, QStringList valueKeys = {});

    /// Reads a details object as the server sent it, keeping its key order. Never fails on an object.
    static HandoverNoteDetails fromJson(const nlohmann::ordered_json &object);

    bool isEmpty() const { return m_values.isEmpty(); }
    /// Whether `key` is present (a null counts as present).
    bool contains(const QString &key) const { return m_values.contains(key); }
    /// The text under `key`, or none when it is missing or not a text.
    std::optional<QString> text(const QString &key) const;
    /// The flag under `key`, or `otherwise` when it is missing or not a flag.
    bool flag(const QString &key, bool otherwise = false) const;

    /// Every key in stored order; keys added after reading follow, in character order.
    QStringList keys() const;
    /// The keys of a catalogue note's "values" answers in stored order, then any added after reading.
    QStringList valueKeys() const;
    /// The keys in stored order as the server sent them (none when built without an order).
    const QStringList &storedKeys() const { return m_keys; }
    /// The keys of the "values" answers as the server sent them.
    const QStringList &storedValueKeys() const { return m_valueKeys; }

    /// The stored shape, looked up by key (a QJsonObject keeps its keys sorted: `keys()` says the order).
    const QJsonObject &stored() const { return m_values; }
    /// Each key in `keys()` order with its stored value.
    QList<std::pair<QString, QJsonValue>> ordered() const;

    bool operator==(const HandoverNoteDetails &other) const { return m_values == other.m_values; }

private:
    QJsonObject m_values;
    QStringList m_keys;
    QStringList m_valueKeys;
};

size_t qHash(const HandoverNoteDetails &details, size_t seed = 0);
