// Care-note records the rota server sends: a note type of the catalogue with its input fields, and one
// entry of a record's reopening log.
#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <optional>

/// One input field of a catalogue note type.
struct NoteTypeField
{
    QString key;
    QString label; ///< the key when none was sent
    QString kind = QStringLiteral("text");
    bool required = false;

    /// None when the value is not an object or has no non-empty text "key".
    static std::optional<NoteTypeField> fromJson(const nlohmann::ordered_json &value);
    /// {"key", "label", "kind", "required"} in that order.
    nlohmann::ordered_json toJson() const;
    bool operator==(const NoteTypeField &) const = default;
};

/// One note type of a catalogue.
struct NoteTypeOption
{
    QString key;
    QString label; ///< the key when none was sent
    std::optional<QString> description;
    std::optional<QString> basis; ///< as sent, when its trimmed text is not empty
    bool isBuiltin = true;
    bool isOptedIn = false;
    bool hasBespokeSchema = false;
    QList<NoteTypeField> fields;
    bool isOfferedToThisSector = true;

    /// None when the value is not an object or has no non-empty text "key"; fields that do not read are
    /// left out; flags of another type take their defaults.
    static std::optional<NoteTypeOption> fromJson(const nlohmann::ordered_json &value);
    bool operator==(const NoteTypeOption &) const = default;
};

/// One reopening of a submitted record.
struct RecordReopenEntry
{
    QString id;
    QString recordType;
    QString recordId;
    QDateTime occurredAt; ///< local time
    QString reason;
    std::optional<QString> reopenedByName;          ///< none: the manager's account was removed since
    std::optional<QDateTime> previousSubmittedAt;   ///< local time
    std::optional<QString> previousSubmittedByName; ///< none: the record had been auto-submitted

    /// Throws RecordTypeError naming the key for a missing required text or a value of the wrong type,
    /// RecordFormatError for a time that does not parse.
    static RecordReopenEntry fromJson(const nlohmann::ordered_json &json);
    bool operator==(const RecordReopenEntry &) const = default;
};
