// The note types the organisation's team is offered when writing care notes: the built-ins its sector
// suggests, those switched on beyond it, and the organisation's own types with their fields. A type is
// switched on or off, a type of the organisation's own is added, and the catalogue is printed; after every
// change the organisation is read again, so the note editor and the log follow at once.
//
//     NoteTypesScreen::openOver(adminSettingsScreen);   // a page over the host, with a way back
//
// Object names: the actions "print-note-types" and "addNoteTypeButton"; the lists "noteTypesOffered" and
// "noteTypesNotOffered" (rows by type key), the headings "noteTypesOfferedHeading" and
// "noteTypesNotOfferedHeading"; the add dialog "addNoteTypeDialog" with "noteTypeKeyField",
// "noteTypeLabelField", "noteTypeDescriptionField", per row n "noteTypeFieldKey-n", "noteTypeFieldLabel-n",
// "noteTypeFieldKind-n", "noteTypeFieldRequired-n", the buttons "addNoteTypeFieldButton" and
// "saveNoteTypeButton", and the message "noteTypeDialogMessage".
#pragma once

#include "app/base/service_holder.h"
#include "app/models/care_notes/care_note_records.h"
#include "app/ui/layout/shell_screen.h"

#include <QList>
#include <QString>

#include <optional>

class QAction;
class QLabel;
class QListView;
class ScreenLoad;
struct PdfReportRequest;
template<typename T>
class RecordTableModel;
namespace QCoro {
template<typename T>
class Task;
}

/// The screen's own calls to the rota server and the printer; replaceable by tests.
class NoteTypesSource
{
public:
    virtual ~NoteTypesSource() = default;
    virtual QCoro::Task<QList<NoteTypeOption>> noteTypes() = 0;
    /// A switch sends the key and `isActive` only; a new type its label, description and fields too.
    virtual QCoro::Task<void> saveNoteType(QString key, std::optional<QString> label,
                                           std::optional<QString> description, QList<NoteTypeField> fields,
                                           bool isActive) = 0;
    /// Reads the organisation from the server, which adopts its profile pack (and with it the catalogue).
    virtual QCoro::Task<void> refreshOrganisation() = 0;
    virtual QCoro::Task<void> printReport(PdfReportRequest request, QString fileName) = 0;

    static NoteTypesSource &instance();
    static ServiceHolder<NoteTypesSource> &holder();
};

/// What the add dialog gives: a type of the organisation's own.
struct NewNoteType
{
    QString key;
    QString label;
    QString description;
    QList<NoteTypeField> fields;
};

class NoteTypesScreen final : public ShellScreen
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NoteTypesScreen)

public:
    explicit NoteTypesScreen(QWidget *parent = nullptr);
    ~NoteTypesScreen() override;

    /// Opens the screen as a page over `host`, with a back button before its title; completes once closed.
    static QCoro::Task<void> openOver(QWidget *host);

    /// The origin of a type as the rows and the printed catalogue word it.
    static QString originOf(const NoteTypeOption &type);
    /// "5 of 8 offered to the team · ..." for the printed catalogue.
    static QString printSubtitle(const QList<NoteTypeOption> &types);

    const std::optional<QList<NoteTypeOption>> &types() const { return m_types; }
    bool isBusy() const { return m_busy; }
    QString errorText() const { return m_error.value_or(QString()); }
    QListView *offeredList() const { return m_offeredView; }
    QListView *notOfferedList() const { return m_notOfferedView; }
    QAction *printAction() const { return m_print; }
    QAction *addAction() const { return m_add; }

    QCoro::Task<void> reload();
    QCoro::Task<void> setActive(bool on, QString key);
    QCoro::Task<void> addNoteType();
    QCoro::Task<void> printCatalogue();

private:
    QWidget *buildList();
    void showTypes(const QList<NoteTypeOption> &types);
    void setBusy(bool busy);
    QCoro::Task<void> refreshEverything();

    NoteTypesSource &m_source;
    std::optional<QList<NoteTypeOption>> m_types;
    std::optional<QString> m_error;
    /// A new type the server refused, offered again in the next add dialog.
    std::optional<NewNoteType> m_draft;
    bool m_busy = false;

    QAction *m_print;
    QAction *m_add;
    ScreenLoad *m_load = nullptr;
    QLabel *m_offeredHeading = nullptr;
    QLabel *m_notOfferedHeading = nullptr;
    QListView *m_offeredView = nullptr;
    QListView *m_notOfferedView = nullptr;
    RecordTableModel<NoteTypeOption> *m_offered = nullptr;
    RecordTableModel<NoteTypeOption> *m_notOffered = nullptr;
};
