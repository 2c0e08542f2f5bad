// The "Notes" destination: the care record's log of handover notes over a date range, with every note
// that has an open follow-up pinned on top, and the range's checklist completions and completed tasks in
// the same timeline; or the notes grouped by client. The notes are polled every two minutes; a source
// that failed or was cut short says so and never reads as a complete list.
#pragma once

#include "app/models/care_notes/handover_note_models.h"
#include "app/models/care_notes/task_checklist_models.h"
#include "app/models/employee_model.h"
#include "app/models/service_user_model.h"
#include "app/services/core/care_notes/handover_notes_log.h"
#include "app/services/core/organisation_sector.h"
#include "app/ui/layout/shell_screen.h"

#include <QHash>
#include <QPointer>
#include <QSet>

#include <functional>

#include <memory>
#include <optional>

namespace QCoro {
template<typename T>
class Task;
}
template<typename T>
class PollStream;
template<typename T>
class RecordTableModel;
class BusyAction;
class HandoverNoteSource;
class HandoverNotesSource;
class IntervalDialog;
class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QListView;
class QPushButton;
class ScreenLoad;

/// One painted row of the log: a heading, a note card (pinned or in the timeline), a completion or
/// task card, a caveat line, the empty text, or a client group and its notes.
struct HandoverLogRow
{
    enum class Kind { heading, followUp, note, completion, task, caveat, emptyText, group, groupNote };
    Kind kind = Kind::note;
    QString key;
    QString title;
    QStringList lines;
    QString icon;    ///< glyph name of the round badge
    int colour = -1; ///< note palette index of the badge; -1: `tone`
    QString tone;    ///< "primary" or "error" for a completion's or task's badge
    QString chip;    ///< follow-up chip text
    bool chipOverdue = false;
    QStringList items; ///< expanded rows of a card: "1" or "0", a tab, the text, a tab, the time
    bool expanded = false;
    QString noteId;
};

/// A test's look at the print: called on the thread that builds the print's rows, before it builds them.
/// Set it only while no print runs.
std::function<void()> &handoverPrintRowsObserver();

class HandoverNotesScreen final : public ShellScreen
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HandoverNotesScreen)

public:
    /// A null source is the rota server's.
    explicit HandoverNotesScreen(QWidget *parent = nullptr, HandoverNotesSource *source = nullptr);
    ~HandoverNotesScreen() override;

    static void registerForHandoverNotes();

    /// Reloads the notes (a new poll at once) and the completions and tasks; nothing before the
    /// organisation's lists are in.
    void refresh();
    /// Takes a new range unless it is refused (the refusal is shown and the range stays).
    void setRange(const handover_log::DateRange &range);
    void openIntervalDialog();
    /// Prints the pack (all entries) or the notes by client, as the view shows them; refused until the
    /// notes have arrived.
    QCoro::Task<void> printNotes();
    QAction *printAction() const;

    handover_log::DateRange range() const { return m_range; }
    const QList<HandoverNoteModel> &visibleNotes() const { return m_visibleNotes; }
    const QList<ChecklistCompletionModel> &visibleCompletions() const { return m_visibleCompletions; }
    const QList<TaskOccurrenceModel> &visibleTasks() const { return m_visibleTasks; }
    RecordTableModel<HandoverLogRow> *model() const { return m_model; }
    QListView *list() const { return m_list; }
    ScreenLoad *load() const { return m_load; }
    QLabel *banner() const { return m_banner; }
    QComboBox *typeFilter() const { return m_typeBox; }
    QComboBox *clientFilter() const { return m_clientBox; }
    QCheckBox *showDeleted() const { return m_showDeleted; }
    QPushButton *allView() const { return m_allButton; }
    QPushButton *byClientView() const { return m_byClientButton; }
    QPushButton *rangeButton() const { return m_rangeButton; }
    QAction *refreshAction() const { return m_refreshAction; }
    QAction *intervalAction() const { return m_intervalAction; }
    bool bootstrapped() const { return m_stream != nullptr; }
    /// A click on a row: opens a note's detail, or opens or closes a card or a group.
    void activateRow(int row);
    QPushButton *newNoteButton() const { return m_newNote; }
    QAction *summaryAction() const { return m_summaryAction; }
    /// Where the editor, the detail and the summaries get their data (null: the rota server).
    void setNoteSource(HandoverNoteSource *source);
    QCoro::Task<void> openEditor();
    /// After a note was saved here (`note` as stored): the log reads the notes at once and, when the note
    /// falls in the range shown, selects it and scrolls to it as soon as it is listed.
    void showSaved(const HandoverNoteModel &note);
    QCoro::Task<void> openDetail(QString noteId);
    QCoro::Task<void> openSummaryDialog();

private:
    QCoro::Task<void> bootstrap();
    QCoro::Task<void> loadSecondary();
    QCoro::Task<void> saveInterval(QPointer<IntervalDialog> dialog, int minutes);
    QCoro::Task<void> runIntervalDialog();
    void pickRange();
    void updatePrintTip();
    void startStream();
    void takeDelivery(const handover_log::NotesDelivery &delivery);
    void rebuild();
    /// Selects and scrolls to the note saved here once the list holds it.
    void selectListedNote();
    /// Drops what was worked out from the completions and tasks (a new list of either arrived).
    void forgetSecondaryRows();
    void rebuildTypeOptions();
    void rebuildClientOptions();
    QList<HandoverLogRow> allEntryRows();
    QList<HandoverLogRow> byClientRows();
    /// A note's row; `now` sets a pinned card's chip (the other kinds have none).
    HandoverLogRow noteRow(const HandoverNoteModel &note, HandoverLogRow::Kind kind, const QDateTime &now) const;
    /// The note's time text, worked out once per delivered list.
    QString noteWhen(const HandoverNoteModel &note) const;
    HandoverLogRow completionRow(const ChecklistCompletionModel &completion, int index) const;
    HandoverLogRow taskRow(const TaskOccurrenceModel &task) const;
    QString staffName(const HandoverNoteModel &note) const;
    std::optional<QString> clientName(const HandoverNoteModel &note) const;
    handover_log::Filters filters() const { return m_filters; }

    HandoverNotesSource &m_source;
    handover_log::DateRange m_range;
    std::optional<QString> m_selectWhenListed; ///< a note saved here that falls in the range, until listed
    handover_log::Filters m_filters;
    bool m_byClient = false;
    QList<ServiceUserModel> m_clients;
    QHash<QString, QString> m_staffNames; ///< document-store id -> name
    std::optional<OrganisationSector> m_sector;
    bool m_summariesEnabled = false;

    std::unique_ptr<PollStream<handover_log::NotesDelivery>> m_stream;
    std::shared_ptr<void> m_subscription; ///< the screen's listening to m_stream
    std::optional<handover_log::NotesDelivery> m_delivered;
    QHash<QString, HandoverSignaturesModel> m_signatures;
    /// Note id -> its time text, for the delivered list (a local time each: worth keeping across redraws).
    mutable QHash<QString, QString> m_whenTexts;
    /// The timeline of the delivered notes, the completions and the tasks, none of them filtered; worked out
    /// when first needed after any of the three changed.
    std::optional<std::vector<handover_log::TimelineSlot>> m_order;
    QList<bool> m_noteShown;       ///< per delivered note: passes the filters
    QList<bool> m_completionShown; ///< per completion: passes the filters
    /// Row key -> the completion's or task's row as first worked out (closed), for the loaded lists.
    mutable QHash<QString, HandoverLogRow> m_secondaryRows;

    QList<ChecklistCompletionModel> m_completions;
    QList<TaskOccurrenceModel> m_tasks;
    bool m_completionsTruncated = false;
    bool m_tasksTruncated = false;
    bool m_completionsFailed = false;
    bool m_tasksFailed = false;
    quint64 m_secondaryGeneration = 0;

    QList<HandoverNoteModel> m_visibleNotes;
    QList<ChecklistCompletionModel> m_visibleCompletions;
    QList<TaskOccurrenceModel> m_visibleTasks;
    QSet<QString> m_open; ///< row keys of opened cards and groups

    QAction *m_refreshAction;
    BusyAction *m_print;
    QAction *m_intervalAction;
    QAction *m_summaryAction = nullptr;
    QPushButton *m_newNote = nullptr;
    HandoverNoteSource *m_noteSource = nullptr;
    QPushButton *m_allButton;
    QPushButton *m_byClientButton;
    QPushButton *m_rangeButton;
    QComboBox *m_typeBox;
    QComboBox *m_clientBox;
    QLabel *m_typeCaption;
    QLabel *m_clientCaption;
    QCheckBox *m_showDeleted;
    QLabel *m_banner;
    QListView *m_list;
    RecordTableModel<HandoverLogRow> *m_model;
    ScreenLoad *m_load;
};
