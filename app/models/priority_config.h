// One stored scheduling-rule config of the organisation: its ladder place, switch and parameters.
#pragma once

#include "app/models/doc_value.h"

#include <QString>

#include <optional>

/// A document of organizations/{orgId}/priority_configs, keyed by its rule key. Immutable value.
class PriorityConfig
{
public:
    struct Fields
    {
        QString id;       ///< the document id
        qint64 level = 0; ///< place on the ladder, 0 first
        QString category; ///< the rule's title as stored
        QString description;
        bool isEnabled = true;
        QString ruleKey; ///< the catalogue key; empty in the older level-keyed set
        DocMap params;   ///< the rule's parameters, values as stored
    };

    PriorityConfig() = default;
    explicit PriorityConfig(Fields fields);

    /// Reads one stored document. Missing or null keys take their defaults (level 0, texts empty, switched on,
    /// no parameters); throws RecordTypeError naming the key when a present value has the wrong kind. "level"
    /// accepts any number and drops a fraction. `params` is a copy: changing it never changes `data`.
    static PriorityConfig fromMap(const DocMap &data, const QString &id);
    /// fromMap with the id taken from the last segment of the document's path.
    static PriorityConfig fromSnapshot(const DocMap &data, const QString &path);

    /// {"level", "category", "description", "isEnabled", "ruleKey", "params"}, in that order.
    DocMap toMap() const;

    struct Changes
    {
        std::optional<bool> isEnabled;
        std::optional<DocMap> params;
    };
    /// A copy with the named fields replaced; every other field is kept.
    PriorityConfig copyWith(const Changes &changes) const;

    const QString &id() const { return m_f.id; }
    qint64 level() const { return m_f.level; }
    const QString &category() const { return m_f.category; }
    const QString &description() const { return m_f.description; }
    bool isEnabled() const { return m_f.isEnabled; }
    const QString &ruleKey() const { return m_f.ruleKey; }
    const DocMap &params() const { return m_f.params; }
    /// The parameter `name` as a number (either stored kind), or none when it is missing or not a number.
    std::optional<double> numberParam(const QString &name) const;
    /// The same cut to a whole number: a stored real drops its fraction.
    std::optional<qint64> wholeParam(const QString &name) const;
    /// A copy with the parameter `name` set to the whole number `value` (added when missing); every other
    /// field and parameter is kept.
    PriorityConfig withWholeParam(const QString &name, qint64 value) const;

    bool operator==(const PriorityConfig &other) const;
    bool operator!=(const PriorityConfig &other) const { return !(*this == other); }

private:
    Fields m_f;
};
