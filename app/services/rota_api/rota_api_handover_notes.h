// The rota server's handover notes: the notes log's list, one note with its photos and edit history,
// creating, editing and deleting a note, completing its follow-up, the periodic-entry interval and the
// summary of a set of notes.
// Details go as an ordered JSON object, so their keys reach the server in the order given.
#pragma once

#include "app/services/rota_api/rota_api_subsystem.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>

#include <optional>

enum class HandoverFollowUpFrequency;
enum class HandoverNoteType;
struct HandoverNoteAuditEntryModel;
struct HandoverNoteModel;
struct HandoverNotePhotoModel;
struct HandoverNoteSave;
struct HandoverNoteSummary;
namespace QCoro {
template<typename T>
class Task;
}

class RotaApiHandoverNotes final : public RotaApiSubsystem
{
public:
    using RotaApiSubsystem::RotaApiSubsystem;
    static RotaApiHandoverNotes &instance();

    QCoro::Task<QList<HandoverNoteModel>> getHandoverNotes(std::optional<QDate> startDate = std::nullopt,
                                                           std::optional<QDate> endDate = std::nullopt,
                                                           std::optional<QString> followUpStatus = std::nullopt,
                                                           std::optional<int> limit = std::nullopt);
    QCoro::Task<HandoverNoteModel> getHandoverNote(QString noteId);
    /// The kind key is `noteTypeKey` when given, else the kind's wire text; it goes at the top level
    /// and inside a copy of `details`.
    QCoro::Task<HandoverNoteModel>
    createHandoverNote(std::optional<QString> siteId, Json details, HandoverNoteType kind,
                       std::optional<QString> noteTypeKey = std::nullopt,
                       std::optional<bool> followUpRequired = std::nullopt,
                       std::optional<HandoverFollowUpFrequency> followUpFrequency = std::nullopt);
    /// No site sends "site_id": null, so a note about a client can be moved to none; with `keepSite` no
    /// site sends no "site_id" at all (the note keeps the client it had, one the caller cannot name).
    QCoro::Task<HandoverNoteModel>
    updateHandoverNote(std::optional<QString> siteId, Json details, QString noteId, QString noteTypeKey,
                       std::optional<bool> followUpRequired = std::nullopt,
                       std::optional<HandoverFollowUpFrequency> followUpFrequency = std::nullopt,
                       bool keepSite = false);
    /// The editor's save: the details built from the draft (merged into the stored ones on an edit), then
    /// createHandoverNote or updateHandoverNote; gives the note as the server stored it.
    QCoro::Task<HandoverNoteModel> saveHandoverNote(HandoverNoteSave save);
    QCoro::Task<void> deleteHandoverNote(QString noteId);
    QCoro::Task<HandoverNoteModel> completeHandoverFollowUp(QString noteId);
    QCoro::Task<QList<HandoverNotePhotoModel>> getHandoverNotePhotos(QString noteId);
    QCoro::Task<QByteArray> getHandoverNotePhotoBytes(QString noteId, QString photoId);
    QCoro::Task<QList<HandoverNoteAuditEntryModel>> getHandoverNoteAuditLog(QString noteId);
    QCoro::Task<qint64> getHandoverNoteSettings();
    /// Gives the interval the server stored.
    QCoro::Task<qint64> updateHandoverNoteSettings(qint64 minutes);
    /// The body holds only the given ones of "shift_entry_id", "site_id" (`brokerClientId`, a server
    /// client id), "start_date" and "end_date", in that order. A server with no summary writer refuses,
    /// and the refusal reaches the caller as it came: no summary is made up here.
    QCoro::Task<HandoverNoteSummary> summarizeHandoverNotes(std::optional<QString> shiftEntryId = std::nullopt,
                                                            std::optional<QString> brokerClientId = std::nullopt,
                                                            std::optional<QDate> startDate = std::nullopt,
                                                            std::optional<QDate> endDate = std::nullopt);
};
