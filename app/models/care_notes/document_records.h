// The document vault's records as the rota server sends them: one stored document with its retention,
// the organisation's retention schedule with one summary per rule, and the two texts every screen that
// shows documents uses (a document type's label, a file's size).
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <nlohmann/json_fwd.hpp>

#include <optional>

/// One stored document. Parsing throws RecordTypeError naming the key for a missing required key or a
/// value of the wrong type, RecordFormatError for a time that does not parse.
struct DocumentModel
{
    QString id;
    QString organisationId;
    QString ownerType; ///< "staff", "right_to_work_check", ...
    QString ownerId;
    QString docType;
    std::optional<QString> originalFilename;
    QString mimeType;
    qint64 sizeBytes = 0;
    std::optional<QString> sha256;
    QString uploadedByType;
    QString uploadedById;
    QDateTime uploadedAt; ///< local time
    QString retentionRule;
    QString retentionLabel;               ///< empty when none was sent
    std::optional<QDateTime> retainUntil; ///< as received; a date alone is local midnight; none: not started
    bool legalHold = false;
    std::optional<QString> legalHoldReason;
    std::optional<QDateTime> deletedAt; ///< local time; none: not deleted

    static DocumentModel fromJson(const nlohmann::ordered_json &json);

    /// Not on legal hold, and a retain_until not after the start of today (local midnight).
    bool isDisposable() const;
    bool isDisposableAt(const QDateTime &now) const;
    bool operator==(const DocumentModel &) const = default;
};

/// One retention rule of the schedule.
struct RetentionRuleSummary
{
    QString rule;
    QString label;
    QString basis;
    qint64 documentCount = 0;
    qint64 dueWithinHorizon = 0;

    static RetentionRuleSummary fromJson(const nlohmann::ordered_json &json);
    /// The basis is exactly "statute".
    bool isStatutory() const { return basis == QLatin1String("statute"); }
    bool operator==(const RetentionRuleSummary &) const = default;
};

/// The organisation's retention overview. Every key is required.
struct RetentionSchedule
{
    QDateTime asOf; ///< as received
    qint64 horizonDays = 0;
    qint64 totalDocuments = 0;
    qint64 totalBytes = 0;
    qint64 onLegalHold = 0;
    qint64 awaitingAnchor = 0;
    qint64 dueNow = 0;
    QList<RetentionRuleSummary> rules;

    static RetentionSchedule fromJson(const nlohmann::ordered_json &json);
    bool operator==(const RetentionSchedule &) const = default;
};

/// The label of a document type key; any other key with every "_" made a blank.
QString docTypeLabel(const QString &key);
/// "999 B", "1.5 kB", "10 kB", "2.5 GB": steps of 1000, one decimal below 10.
QString formatFileSize(qint64 bytes);

/// The largest file one document may hold, in decimal bytes as sizes are shown ("10 MB"); the upload
/// route refuses more and the documents panel sends no more.
inline constexpr qint64 maxDocumentUploadBytes = 10 * 1000 * 1000;
/// The eleven document type keys, in the order the documents panel offers them.
QStringList documentTypeKeys();
/// Whether `bytes` begin as a file of `contentType` does: "application/pdf", "image/jpeg", "image/png",
/// "image/webp" or "image/heic"; false for any other content type.
bool documentBytesMatchType(const QByteArray &bytes, const QString &contentType);
