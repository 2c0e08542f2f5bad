// One handover note in full, fetched fresh: the header (type, client, author, times), the details laid
// out for its kind (the body map's diagrams and markers), a handover's countersignatures, a shift log
// entry's photos, and the actions: edit, delete, complete the follow-up, the edit history, the shift's
// summary; the note prints from the bar. A page of its own with a way back.
#pragma once

#include "app/models/care_notes/handover_note_models.h"
#include "app/ui/layout/shell_screen.h"

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QSet>

#include <optional>

namespace QCoro {
template<typename T>
class Task;
}
class BusyAction;
class HandoverNoteSource;
class QHBoxLayout;
class QVBoxLayout;
class ScreenLoad;

/// What one load of the page brings together.
struct HandoverNoteBundle
{
    HandoverNoteModel note;
    std::optional<QString> clientName;
    std::optional<HandoverSignaturesModel> signatures;
    std::optional<QString> authorName;
    bool summariesEnabled = false;
};

class HandoverNoteDetailScreen final : public ShellScreen
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HandoverNoteDetailScreen)

public:
    /// A null source is the rota server's.
    explicit HandoverNoteDetailScreen(QString noteId, HandoverNoteSource *source = nullptr, QWidget *parent = nullptr);
    ~HandoverNoteDetailScreen() override;

    /// Opens the page over `host`; answers true when the note was deleted there.
    static QCoro::Task<bool> openOver(QWidget *host, QString noteId, HandoverNoteSource *source = nullptr);

    void reload();
    QCoro::Task<void> printNote();
    QCoro::Task<void> confirmDelete();
    QCoro::Task<void> confirmCompleteFollowUp();
    QCoro::Task<void> editNote();
    QCoro::Task<void> openHistory();
    QCoro::Task<void> summariseShift();
    /// Opens the full view of a photo whose bytes have arrived.
    void openPhoto(const QString &photoId);

    const std::optional<HandoverNoteBundle> &shown() const { return m_shown; }
    ScreenLoad *load() const { return m_load; }
    BusyAction *printAction() const { return m_print; }
    QWidget *content() const { return m_content; }
    bool hasPhotoBytes(const QString &photoId) const { return m_bytes.contains(photoId); }

Q_SIGNALS:
    void deleted();
    /// A photo's thumbnail was drawn or its fetch failed (tests wait on it).
    void photoSettled(const QString &photoId);

private:
    QCoro::Task<void> loadBundle(bool quiet);
    QCoro::Task<void> loadPhotos(QString noteId, quint64 generation);
    QCoro::Task<void> fetchPhoto(QString noteId, QString photoId, quint64 generation);
    void rebuild();
    void rebuildPhotos();
    void updatePrint();
    QWidget *headerCard(const HandoverNoteBundle &bundle);
    QWidget *detailCard(const HandoverNoteBundle &bundle);
    QWidget *signaturesCard(const HandoverNoteBundle &bundle);
    QWidget *actionsRow(const HandoverNoteBundle &bundle);
    QString authorText(const HandoverNoteBundle &bundle) const;

    HandoverNoteSource &m_source;
    const QString m_noteId;
    std::optional<HandoverNoteBundle> m_shown;
    quint64 m_generation = 0;
    bool m_printing = false;

    enum class PhotoState { none, loading, failed, ready };
    PhotoState m_photoState = PhotoState::none;
    QString m_photoError;
    QList<HandoverNotePhotoModel> m_photos;
    QHash<QString, QByteArray> m_bytes; ///< photo id -> the bytes fetched
    QSet<QString> m_pending;            ///< photo ids whose one fetch runs or ran
    QHash<QString, QString> m_photoErrors;
    QHash<QString, QImage> m_thumbs;

    BusyAction *m_print;
    ScreenLoad *m_load;
    QWidget *m_content;
    QVBoxLayout *m_column;
    QHBoxLayout *m_photoStrip = nullptr;
    QWidget *m_photoHolder = nullptr;
};
