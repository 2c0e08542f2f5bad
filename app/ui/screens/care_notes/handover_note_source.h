// Where the note editor, the note detail, its edit history and the summaries get what is their own: one
// note, its photos and history, its writes, the organisation's sector and summary switch, the summaries
// and printing. The rota server by default; tests give a scripted one. Staff, clients, the organisation
// document and the id bridge come from the organisation directory.
#pragma once

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace QCoro {
template<typename T>
class Task;
}
struct HandoverNoteAuditEntryModel;
struct HandoverNoteModel;
struct HandoverNotePhotoModel;
struct HandoverNoteSave;
struct HandoverNoteSummary;
struct PdfReportRequest;

class HandoverNoteSource
{
public:
    virtual ~HandoverNoteSource() = default;

    /// The shared one: the rota server's.
    static HandoverNoteSource &standard();

    virtual QCoro::Task<HandoverNoteModel> note(QString noteId);
    /// Creates the note, or updates the one the save edits.
    /// Gives the note as stored.
    virtual QCoro::Task<HandoverNoteModel> saveNote(HandoverNoteSave save);
    virtual QCoro::Task<void> deleteNote(QString noteId);
    virtual QCoro::Task<void> completeFollowUp(QString noteId);
    virtual QCoro::Task<QList<HandoverNotePhotoModel>> photos(QString noteId);
    virtual QCoro::Task<QByteArray> photoBytes(QString noteId, QString photoId);
    virtual QCoro::Task<QList<HandoverNoteAuditEntryModel>> auditLog(QString noteId);
    /// The organisation's sector text as its profile holds it (none when not set).
    virtual QCoro::Task<std::optional<QString>> sectorText();
    virtual QCoro::Task<bool> summariesEnabled();
    virtual QCoro::Task<HandoverNoteSummary> summarize(std::optional<QString> shiftEntryId,
                                                       std::optional<QString> brokerClientId,
                                                       std::optional<QDate> startDate, std::optional<QDate> endDate);
    virtual QCoro::Task<void> printReport(PdfReportRequest request, QString fileName);
    /// The present time (a test fixes it).
    virtual QDateTime now() const;
};
