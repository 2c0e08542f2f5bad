// Records a new handover note or corrects one: first what kind of note (a built-in kind or a type of the
// organisation's catalogue), then that kind's form with the client; Save creates or updates the note. An
// edit starts from what the note holds, so keys the form does not show are kept. A page of its own with
// a way back; going back discards what was typed.
#pragma once

#include "app/models/care_notes/care_note_records.h"
#include "app/models/care_notes/handover_note_models.h"
#include "app/models/service_user_model.h"
#include "app/services/core/organisation_sector.h"
#include "app/ui/layout/shell_screen.h"

#include <QDateTime>
#include <QHash>

#include <optional>

namespace QCoro {
template<typename T>
class Task;
}
class FormField;
class HandoverNoteSource;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListView;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;
struct HandoverNoteSave;

class HandoverNoteEditor final : public ShellScreen
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HandoverNoteEditor)

public:
    /// A null source is the rota server's.
    explicit HandoverNoteEditor(std::optional<HandoverNoteModel> note = std::nullopt,
                                HandoverNoteSource *source = nullptr, QWidget *parent = nullptr);
    ~HandoverNoteEditor() override;

    /// Opens the editor over `host` and answers the note as stored once it saved (none when the user went back).
    static QCoro::Task<std::optional<HandoverNoteModel>>
    openOver(QWidget *host, std::optional<HandoverNoteModel> note = std::nullopt, HandoverNoteSource *source = nullptr);
    /// The note as the server stored it, after a save; none before.
    const std::optional<HandoverNoteModel> &savedNote() const { return m_savedNote; }

    void chooseKind(HandoverNoteType kind);
    void chooseCatalogueType(const NoteTypeOption &type);
    bool canSave() const;
    QCoro::Task<void> save();

    bool clientsLoaded() const { return m_clientsLoaded; }
    OrganisationSector sector() const { return m_sector; }
    QListView *picker() const { return m_picker; }
    QPushButton *saveButton() const { return m_save; }
    QComboBox *clientBox() const { return m_clientBox; }
    /// The form's inputs by key ("description", "temperature", ...; a catalogue field by its own key).
    QLineEdit *line(const QString &key) const { return m_lines.value(key); }
    QPlainTextEdit *textBox(const QString &key) const { return m_texts.value(key); }
    QComboBox *combo(const QString &key) const { return m_combos.value(key); }
    QCheckBox *toggle(const QString &key) const { return m_switches.value(key); }
    FormField *field(const QString &key) const { return m_fields.value(key); }
    QPushButton *dateTimeButton() const { return m_dateTime; }
    QDateTime eventTime() const { return m_eventAt; }
    /// The event time as picked in the date and time pickers (the picked time of day, seconds zero).
    void setEventTime(const QDateTime &local);

Q_SIGNALS:
    void saved();

private:
    QCoro::Task<void> loadClients();
    QCoro::Task<void> loadSector();
    QCoro::Task<void> pickDateTime();
    void rebuildPicker();
    void showForm();
    void buildKindFields(QVBoxLayout *form);
    void buildCatalogueFields(QVBoxLayout *form);
    void prefill();
    void prefillCatalogue();
    void rebuildClientBox();
    void rebuildIncidentTypes();
    void refresh();
    void checkNumbers();
    QString text(const QString &key) const;
    void updateTitle();
    HandoverNoteSave prepareSave() const;

    QLineEdit *addLine(QVBoxLayout *form, const QString &key, const QString &label, bool required = false,
                       const QString &help = {});
    QPlainTextEdit *addText(QVBoxLayout *form, const QString &key, const QString &label, int lines,
                            bool required = false);
    QComboBox *addCombo(QVBoxLayout *form, const QString &key, const QString &label, const QStringList &values,
                        bool withEmpty = false);
    QCheckBox *addSwitch(QVBoxLayout *form, const QString &key, const QString &label);
    void addDateTime(QVBoxLayout *form, const QString &label);

    HandoverNoteSource &m_source;
    const std::optional<HandoverNoteModel> m_note;
    const bool m_editing;
    std::optional<HandoverNoteType> m_kind;
    std::optional<NoteTypeOption> m_catalogue;
    QList<ServiceUserModel> m_clients;
    bool m_clientsLoaded = false;
    std::optional<QString> m_clientId;   ///< document-store id
    bool m_storedClientUnlisted = false; ///< the edited note's client is none of the loaded ones
    bool m_saving = false;
    std::optional<HandoverNoteModel> m_savedNote;
    OrganisationSector m_sector = OrganisationSector::other;
    QDateTime m_eventAt;
    bool m_eventPicked = false;
    std::optional<QString> m_storedEventTime;
    QString m_incidentType = QStringLiteral("fall");
    std::optional<bool> m_openingFollowUp;
    std::optional<HandoverFollowUpFrequency> m_openingFrequency;
    bool m_formBuilt = false;

    QStackedWidget *m_stack;
    QListView *m_picker;
    QWidget *m_formPage = nullptr;
    QComboBox *m_clientBox = nullptr;
    QLabel *m_clientHelp = nullptr;
    QPushButton *m_save = nullptr;
    QPushButton *m_dateTime = nullptr;
    QHash<QString, QLineEdit *> m_lines;
    QHash<QString, QPlainTextEdit *> m_texts;
    QHash<QString, QComboBox *> m_combos;
    QHash<QString, QCheckBox *> m_switches;
    QHash<QString, FormField *> m_fields;
};
