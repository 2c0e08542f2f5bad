// Handover and care notes of the rota server, with their photos, edit history and countersignatures.
#pragma once

#include "app/models/care_notes/handover_note_details.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <nlohmann/json_fwd.hpp>

#include <optional>

enum class HandoverNoteType {
    incident,
    abc,
    healthReport,
    bodyMap,
    periodicEntry,
    cleaningInspection,
    handover,
    unknown
};

/// The type a wire text names; unknown for any other text.
HandoverNoteType handoverNoteTypeFromWire(const QString &text);
/// The wire text of a type ("unknown" for unknown). Every layer reads and writes the types by this one table.
QString handoverNoteTypeWire(HandoverNoteType type);

enum class HandoverFollowUpFrequency { daily, every2Days, weekly, monthly };

/// The frequency a wire text names; none for any other text (a frequency this program does not know).
std::optional<HandoverFollowUpFrequency> handoverFollowUpFrequencyFromWire(const QString &text);
/// The wire text of a follow-up repeat ("daily", "every_2_days", ...).
QString handoverFollowUpFrequencyWire(HandoverFollowUpFrequency frequency);

/// One colleague's countersignature of a handover note; no acknowledgement time means not yet signed.
struct HandoverSignatureModel
{
    std::optional<QString> staffId;
    std::optional<QString> staffName;
    std::optional<QDateTime> acknowledgedAt;

    static HandoverSignatureModel fromJson(const nlohmann::ordered_json &json);

    bool operator==(const HandoverSignatureModel &other) const = default;
};

/// One note. Readers throw RecordTypeError naming the key for a required key that is missing or of the
/// wrong type, and RecordFormatError for a date-time text that is not ISO 8601. Texts of the enums are
/// read leniently: a type or follow-up frequency this program does not know is kept as its text.
struct HandoverNoteModel
{
    QString id;
    QString organisationId;
    std::optional<QString> siteId;
    std::optional<QString> shiftEntryId;
    HandoverNoteType noteType = HandoverNoteType::unknown;
    QString noteTypeText; ///< as sent, so a type this program does not know can still be named
    std::optional<QList<HandoverSignatureModel>> handoverSignatures; ///< none when not sent
    HandoverNoteDetails details; ///< the answers of the note's kind, with their stored key order
    QString authorType;
    QString authorId;
    std::optional<QString> authorName;
    std::optional<QString> clientName;
    std::optional<QString> parentNoteId;
    bool isDeleted = false;
    std::optional<bool> followUpRequired;
    std::optional<HandoverFollowUpFrequency> followUpFrequency; ///< none when not sent or not known here
    std::optional<QString> followUpFrequencyText;               ///< as sent, known or not
    std::optional<QDateTime> followUpNextDueAt;
    std::optional<QString> followUpStatus;
    QDateTime createdAt;
    QDateTime updatedAt;

    static HandoverNoteModel fromJson(const nlohmann::ordered_json &json);

    bool hasActiveFollowUp() const { return followUpStatus == QStringLiteral("active"); }

    /// Every field but the key order of the details (two notes with the same details are the same note).
    bool operator==(const HandoverNoteModel &other) const;
};

/// The countersignature state of one handover note as the notes list shows it.
struct HandoverSignaturesModel
{
    QString noteId;
    QList<HandoverSignatureModel> signatures;
    bool allSigned = true; ///< every signature has an acknowledgement time (also when there are none)

    HandoverSignaturesModel() = default;
    HandoverSignaturesModel(QString noteId, QList<HandoverSignatureModel> signatures);

    /// The state of a note of type handover that carries a signature list; none for other notes.
    static std::optional<HandoverSignaturesModel> fromNote(const HandoverNoteModel &note);

    qsizetype signedCount() const;

    bool operator==(const HandoverSignaturesModel &other) const = default;
};

/// A photo attached to a note.
struct HandoverNotePhotoModel
{
    QString id;
    QString noteId;
    QString filePath;
    std::optional<QString> originalFilename;
    QString mimeType;
    qint64 sizeBytes = 0;
    QString uploadedByType;
    QString uploadedById;
    QDateTime uploadedAt;

    static HandoverNotePhotoModel fromJson(const nlohmann::ordered_json &json);

    bool operator==(const HandoverNotePhotoModel &other) const = default;
};

/// One row of a note's edit history. Equality and the hash leave out the actor's name and the key order.
struct HandoverNoteAuditEntryModel
{
    QString id;
    QString noteId;
    QString actionType;
    QString actorType;
    std::optional<QString> actorName;
    QString actorId;
    QDateTime occurredAt;
    HandoverNoteDetails previousDetails; ///< empty when not sent

    static HandoverNoteAuditEntryModel fromJson(const nlohmann::ordered_json &json);

    bool operator==(const HandoverNoteAuditEntryModel &other) const;
};

size_t qHash(const HandoverSignatureModel &signature, size_t seed = 0);
size_t qHash(const HandoverNoteModel &note, size_t seed = 0);
size_t qHash(const HandoverSignaturesModel &signatures, size_t seed = 0);
size_t qHash(const HandoverNotePhotoModel &photo, size_t seed = 0);
size_t qHash(const HandoverNoteAuditEntryModel &entry, size_t seed = 0);
