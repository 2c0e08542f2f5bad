// The fifteen workforce data set answers kept for one staff member (Skills for Care's ASC-WDS).
#pragma once

#include "app/models/doc_value.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <array>
#include <optional>

/// An immutable record of fifteen optional fields, each named by its wire key. A field that is not
/// recorded is absent (null); nothing is ever filled in by guessing. The canonical key order is the
/// order of the wire map.
class AscWdsRecord
{
public:
    /// What a field holds: a text (a code), a whole-number year, or a yes/no answer.
    enum class FieldKind { Text, Year, YesNo };

    static constexpr int fieldCount = 15;

    /// The fifteen wire keys in canonical order.
    static const QStringList &keys();
    /// The kind of the field under `key`, or none when `key` is not one of the fifteen.
    static std::optional<FieldKind> kindOf(const QString &key);
    /// The shared label of the field under `key` (the card's control label, the import's message
    /// name), or an empty text when `key` is not one of the fifteen.
    static QString labelOf(const QString &key);

    AscWdsRecord() = default; ///< the empty record

    /// Builds the record from the "asc_wds" map of a staff document; nullptr (no map) gives the empty
    /// record. Never fails: a value of a kind the field cannot take reads as absent.
    static AscWdsRecord fromMap(const DocMap *map);
    static AscWdsRecord fromMap(const DocMap &map) { return fromMap(&map); }

    /// The field's value (a text, an integer or a flag), or null when absent or `key` is unknown.
    DocValue operator[](const QString &key) const;

    /// The field's value as a control holds it: a QString, a qlonglong year or a bool, or an invalid QVariant
    /// when absent or `key` is unknown.
    QVariant fieldValue(const QString &key) const;

    /// The recorded fields only, in canonical order; an absent field is left out, never null.
    DocMap toWire() const;

    /// A copy whose field `key` holds `value`; null clears the field. `value` must be a text for the
    /// text fields, an integer for the years and a flag for the yes/no fields, else this throws
    /// std::invalid_argument. An empty text clears the field, as it reads back as absent. A key that is
    /// not one of the fifteen gives an unchanged copy.
    AscWdsRecord withField(const QString &key, const DocValue &value) const;

    /// `withField` with the value as a control holds it: a QString, a qlonglong (a year) or a bool; any other
    /// (an invalid QVariant) clears the field. The kinds are checked as `withField` checks them.
    AscWdsRecord withFieldValue(const QString &key, const QVariant &value) const;

    /// The number of recorded fields, 0 to 15.
    int recordedCount() const;

    bool operator==(const AscWdsRecord &other) const = default;

private:
    std::array<DocValue, fieldCount> m_values;
};

/// The shared labels of the fields `keys` names, in order ("main_job_role_code" gives ASC-WDS main job
/// role); a key that is not one of the fifteen as given.
QStringList ascWdsFieldLabels(const QStringList &keys);

/// One entry of a fixed choice list the application carries: the stored code and its label.
struct AscWdsChoice
{
    QString code;
    QString label;
    bool operator==(const AscWdsChoice &) const = default;
};

/// The fixed choice list of `fieldKey` in the order it is offered. Only the five fixed-list fields
/// ("cwp_category", "care_certificate_status", "l2_care_certificate_status", "british_citizenship",
/// "disability_status") have one; any other key gives an empty list.
const QList<AscWdsChoice> &ascWdsFixedChoices(const QString &fieldKey);

/// For a fixed-list field, a new map from each label of its list, lower-cased, to its code, so a label
/// typed in any letter case finds its code. Any other key gives an empty map.
QMap<QString, QString> ascWdsChoiceByLabel(const QString &fieldKey);
