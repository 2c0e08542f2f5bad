// The edit history of one note, as the server records it: each edit and deletion with what the note
// said before (a section that opens), each photo attached, each time the note was sent for a summary.
// Printed from the bar. A page of its own with a way back.
#pragma once

#include "app/models/care_notes/handover_note_models.h"
#include "app/ui/layout/shell_screen.h"

#include <QMetaType>
#include <QSet>

#include <optional>

namespace QCoro {
template<typename T>
class Task;
}
template<typename T>
class RecordTableModel;
class BusyAction;
class HandoverNoteSource;
class QListView;
class ScreenLoad;

/// One painted card of the history.
struct HandoverAuditRow
{
    QString key;
    QString icon;
    QString title;
    QString time;
    QString actor;
    QStringList lines;                           ///< photo, model, scope and name lines
    bool firstLineDark = false;                  ///< the summary row's first line reads in the text colour
    QList<std::pair<QString, QString>> previous; ///< "Previous content": label and value in stored order
    bool expanded = false;
};

Q_DECLARE_METATYPE(HandoverAuditRow)

class HandoverNoteAuditScreen final : public ShellScreen
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HandoverNoteAuditScreen)

public:
    HandoverNoteAuditScreen(QString noteId, HandoverNoteType kind, QString noteTypeKey,
                            HandoverNoteSource *source = nullptr, QWidget *parent = nullptr);
    ~HandoverNoteAuditScreen() override;

    static QCoro::Task<void> openOver(QWidget *host, QString noteId, HandoverNoteType kind, QString noteTypeKey,
                                      HandoverNoteSource *source = nullptr);

    /// The card a history entry reads as (pure; the screen shows these).
    static HandoverAuditRow rowFor(const HandoverNoteAuditEntryModel &entry);

    QCoro::Task<void> printHistory();
    void toggle(int row);

    RecordTableModel<HandoverAuditRow> *model() const { return m_model; }
    QListView *list() const { return m_list; }
    ScreenLoad *load() const { return m_load; }
    BusyAction *printAction() const { return m_print; }

private:
    void reload();
    void showEntries(const QList<HandoverNoteAuditEntryModel> &entries);

    HandoverNoteSource &m_source;
    const QString m_noteId;
    const HandoverNoteType m_kind;
    const QString m_noteTypeKey;
    std::optional<QList<HandoverNoteAuditEntryModel>> m_entries;
    QSet<QString> m_open;
    bool m_printing = false;

    BusyAction *m_print;
    QListView *m_list;
    RecordTableModel<HandoverAuditRow> *m_model;
    ScreenLoad *m_load;
};
