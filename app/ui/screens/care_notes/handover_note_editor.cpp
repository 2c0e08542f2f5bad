/*
 * Lets a person write a new care note or edit a stored one, on a page that shows a picker of note
 * types and then the form for the type chosen; a stored note goes straight to its form. The form's
 * widgets are kept in maps under field keys, and the same keys tie together building, prefilling,
 * the check that allows Save and the reading back into a draft, so a key changed in one place must
 * change in the others. Clients and the organisation's sector load in the background and refill
 * parts of the page when they arrive, and Save stays off until the client load has finished. A
 * change by the user ends in refresh(), which works out again what is enabled and visible. Saving
 * takes a snapshot of the form, sends it through the note source, and announces the stored note
 * with saved().
 */
#include "app/ui/screens/care_notes/handover_note_editor.h"

#include "app/models/staff_client_results.h"
#include "app/services/core/care_notes/handover_note_display.h"
#include "app/services/core/care_notes/handover_note_draft.h"
#include "app/services/core/care_notes/handover_note_form_values.h"
#include "app/services/core/care_notes/note_type_catalogue.h"
#include "app/services/core/child_entity_label.h"
#include "app/services/core/date_text.h"
#include "app/services/core/text_notifier.h"
#include "app/services/logger_service.h"
#include "app/services/org_directory/org_directory.h"
#include "app/services/rota_api/rota_api_handover_notes.h"
#include "app/ui/layout/page_over.h"
#include "app/ui/screens/care_notes/handover_log_delegate.h"
#include "app/ui/screens/care_notes/handover_note_source.h"
#include "app/ui/screens/care_notes/handover_note_widgets.h"
#include "app/ui/screens/care_notes/handover_notes_screen.h"
#include "app/ui/theme/shell_icons.h"
#include "app/ui/theme/shell_theme.h"
#include "app/ui/widgets/busy_spinner.h"
#include "app/ui/widgets/date_picker_dialog.h"
#include "app/ui/widgets/dialog_await.h"
#include "app/ui/widgets/form_field.h"
#include "app/ui/widgets/record_table_model.h"
#include "app/ui/widgets/screen_action.h"
#include "app/ui/widgets/screen_load.h"
#include "app/ui/widgets/snack_bar.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSet>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <cmath>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

using PickerRow = HandoverLogRow;
namespace noteRules = handover_form;

/// The organisation's clients, paired with the server's.
QCoro::Task<QList<ServiceUserModel>> editorPairedClients(OrgDirectory *directory)
{
    co_return co_await directory->fetchResolvedClients();
}

// These are the stored values; addCombo derives the visible label from them and keeps the value as
// item data. The first entry is what a new incident starts with, and prefill falls back to the
// same one.
const QStringList &editorSeverities()
{
    static const QStringList values = {u"near_miss"_s, u"minor"_s, u"moderate"_s, u"major"_s};
    return values;
}

// The order matters at the top: a box without a blank entry opens on its first value, so a new
// health report starts as "general".
const QStringList &editorObservationTypes()
{
    static const QStringList values = {u"general"_s, u"vitals"_s, u"medication"_s, u"appointment"_s, u"other"_s};
    return values;
}

// The box for these is built with a blank entry in front, so no rating is suggested and canSave
// waits until one is picked.
const QStringList &editorRatings()
{
    static const QStringList values = {u"pass"_s, u"needs_attention"_s, u"fail"_s};
    return values;
}

// Labels are spelled out here rather than derived from the value; the value stored in the box
// comes from handoverFollowUpFrequencyWire.
const QList<std::pair<HandoverFollowUpFrequency, QString>> &editorFrequencies()
{
    static const QList<std::pair<HandoverFollowUpFrequency, QString>> values = {
        {HandoverFollowUpFrequency::daily, u"Daily"_s},
        {HandoverFollowUpFrequency::every2Days, u"Every 2 days"_s},
        {HandoverFollowUpFrequency::weekly, u"Weekly"_s},
        {HandoverFollowUpFrequency::monthly, u"Monthly"_s},
    };
    return values;
}

// Names the kinds that have a form here. It has to stay in step with the switches in
// buildKindFields, prefill, canSave and prepareSave: a kind allowed here but absent there would be
// offered in the picker and then could not be saved.
bool editorWritableKind(HandoverNoteType kind)
{
    switch (kind) {
    case HandoverNoteType::incident:
    case HandoverNoteType::abc:
    case HandoverNoteType::healthReport:
    case HandoverNoteType::periodicEntry:
    case HandoverNoteType::cleaningInspection:
        return true;
    default:
        return false;
    }
}

QString editorTime(const QDateTime &at)
{
    return DateText::format(at.toLocalTime(), DateText::DateTimePadded, DateText::British);
}

// Missing or unreadable text gives nothing, so the caller keeps the time it already has. A time
// with an offset is moved to the local zone: 09:30 UTC becomes 10:30 on a machine in British
// Summer Time.
std::optional<QDateTime> editorInstant(const std::optional<QString> &stored)
{
    if (!stored)
        return std::nullopt;
    const QDateTime at = QDateTime::fromString(*stored, Qt::ISODateWithMs);
    if (!at.isValid())
        return std::nullopt;
    return at.toLocalTime();
}

/// The time dialog, which writes the time chosen into `out` when accepted.
QDialog *editorTimeDialog(const QTime &initial, QWidget *parent, std::shared_ptr<QTime> out);

// Builds the work ScreenAction::run carries out and passes the result out through `stored`, which
// is shared so that it outlives the editor if the page goes away during the save. The draft is
// moved out when the work runs, so the function is good for one call, and both it and `source`
// must stay alive until the save finishes.
std::function<QCoro::Task<void>()> editorSaveTask(HandoverNoteSource *source, HandoverNoteSave prepared,
                                                  std::optional<QString> clientId,
                                                  std::shared_ptr<std::optional<HandoverNoteModel>> stored)
{
    return [source, prepared = std::move(prepared), clientId, stored]() mutable -> QCoro::Task<void> {
        // A client the id bridge never resolved fails the save here, before anything is sent.
        if (clientId)
            prepared.siteId = OrgDirectory::instance().brokerClientId(*clientId);
        // The result is written after the await, so a save that throws leaves `stored` empty.
        HandoverNoteModel note = co_await source->saveNote(std::move(prepared));
        *stored = std::move(note);
    };
}

/// A failed save: the server's refusal of the note type for the sector (and, for a built-in kind, of the
/// incident type) in the editor's sentences, another refusal in its own words; any other failure after
/// "Failed to save note: ", or "Failed to save note. Please try again." when it carries nothing for people.
ScreenAction::Report editorSaveReport(bool builtIn)
{
    QHash<QString, QString> sectorRefusals = {
        {u"NOTE_TYPE_NOT_ALLOWED_FOR_SECTOR"_s, u"This note type isn't available for your organisation's sector."_s}};
    if (builtIn)
        sectorRefusals.insert(u"INCIDENT_TYPE_NOT_ALLOWED_FOR_SECTOR"_s,
                              u"This incident type isn't available for your organisation's sector."_s);
    return {.logText = u"Could not save a handover note"_s,
            .messagePrefix = u"Failed to save note: "_s,
            .words = {.fallback = u"Failed to save note. Please try again."_s, .byCode = std::move(sectorRefusals)},
            .refusalAlone = true,
            .fallbackAlone = true};
}

/// The time of day of a picked date, in the date picker's frame: a focused typed HH:mm box.
QDialog *editorTimeDialog(const QTime &initial, QWidget *parent, std::shared_ptr<QTime> out)
{
    auto *dialog =
        new TimePickerDialog({.objectName = u"noteTimePicker"_s, .title = u"Time"_s, .initial = initial}, parent);
    // The lambda holds its own share of `out`, so writing the time is valid even if the waiting
    // coroutine has ended. Without a pick the time stays as the caller made it, which pickDateTime
    // recognises as invalid.
    QObject::connect(dialog, &TimePickerDialog::picked, dialog, [out](const QTime &time) { *out = time; });
    return dialog;
}

} // namespace

// m_editing reads m_note, and m_eventAt reads m_source, so the class must declare m_note and
// m_source before the members that use them: members are initialised in the order of declaration,
// not of this list.
HandoverNoteEditor::HandoverNoteEditor(std::optional<HandoverNoteModel> note, HandoverNoteSource *source,
                                       QWidget *parent)
    : ShellScreen(parent)
    , m_source(source ? *source : HandoverNoteSource::standard())
    , m_note(std::move(note))
    , m_editing(m_note.has_value())
    , m_eventAt(m_source.now().toLocalTime())
    , m_stack(new QStackedWidget())
    , m_picker(new QListView())
{
    setObjectName(u"handoverNoteEditor"_s);
    setMayLiveOutsideShell(true);
    // Seconds are dropped, so 14:05:37 becomes 14:05:00. setEventTime does the same, and a new
    // note therefore has whole minutes whether or not its time was picked.
    m_eventAt.setTime(QTime(m_eventAt.time().hour(), m_eventAt.time().minute()));

    m_picker->setObjectName(u"noteTypePicker"_s);
    m_picker->setProperty("role", u"tiles"_s);
    m_picker->setItemDelegate(new HandoverLogDelegate(m_picker));
    m_picker->setFrameShape(QFrame::NoFrame);
    // A tile acts like a button: the click is handled through `clicked`, and nothing stays
    // highlighted.
    m_picker->setSelectionMode(QAbstractItemView::NoSelection);
    m_picker->setResizeMode(QListView::Adjust);
    // Tiles differ in height: a built-in kind has no lines under its title, while a catalogue type
    // can have up to two, its description and its basis.
    m_picker->setUniformItemSizes(false);
    m_picker->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_picker->setAccessibleName(u"What kind of note is this?"_s);
    // The single column carries the title, and the delegate's other data travels in the roles set
    // below. The model belongs to the picker and is reached again in rebuildPicker through a cast
    // to this exact type.
    auto *model =
        new RecordTableModel<PickerRow>([](const PickerRow &r) { return r.key; },
                                        {{u"Type"_s, [](const PickerRow &r) { return QVariant(r.title); }}}, m_picker);
    namespace R = HandoverLogRoles;
    model->setRoleData(R::kind, [](const PickerRow &r) { return QVariant(int(r.kind)); });
    model->setRoleData(R::lines, [](const PickerRow &r) { return QVariant(r.lines); });
    model->setRoleData(R::icon, [](const PickerRow &r) { return QVariant(r.icon); });
    model->setRoleData(R::colour, [](const PickerRow &r) { return QVariant(r.colour); });
    m_picker->setModel(model);
    connect(m_picker, &QListView::clicked, this, [this, model](const QModelIndex &index) {
        const PickerRow row = model->at(index.row());
        // The key's prefix tells the two sorts of tile apart, and mid() cuts it off:
        // "kind:incident" gives "incident" after five characters, while a "cat:" key loses four.
        if (row.key.startsWith(u"kind:"_s)) {
            chooseKind(handoverNoteTypeFromWire(row.key.mid(5)));
        } else if (const auto option = NoteTypeCatalogue::optionForKey(row.key.mid(4))) {
            chooseCatalogueType(*option);
        } else {
            // A key that the catalogue lookup does not know is searched for among the sector's
            // options, the list the tile was made from. Should a key occur twice there,
            // chooseCatalogueType ignores the second call.
            for (const NoteTypeOption &o : NoteTypeCatalogue::optionsFor(m_sector))
                if (o.key == row.key.mid(4))
                    chooseCatalogueType(o);
        }
    });
    auto *pickerPage = new QWidget();
    auto *pickerColumn = new QVBoxLayout(pickerPage);
    pickerColumn->setContentsMargins(24, 16, 24, 16);
    QLabel *heading = handover_ui::plainLabel(u"What kind of note is this?"_s, u"bold"_s);
    heading->setObjectName(u"noteTypePickerHeading"_s);
    pickerColumn->addWidget(heading);
    pickerColumn->addWidget(m_picker, 1);
    // The first page added to a QStackedWidget becomes the current one, so the picker shows until
    // showForm switches away from it.
    m_stack->addWidget(pickerPage);
    bodyLayout()->addWidget(m_stack, 1);

    if (m_note) {
        m_kind = m_note->noteType;
        // The follow-up as it stood on opening is remembered so that prepareSave can tell whether
        // the user changed it.
        m_openingFollowUp = m_note->followUpRequired;
        m_openingFrequency = m_note->followUpFrequency;
        // A type the enum does not know may still be a catalogue type, found by its stored text.
        // If that fails too, m_kind stays `unknown` and the page shows the form that says the note
        // cannot be edited here.
        if (m_note->noteType == HandoverNoteType::unknown) {
            if (const auto option = NoteTypeCatalogue::optionForKey(m_note->noteTypeText)) {
                // One of m_kind and m_catalogue is set at a time; clearing the kind here keeps
                // that so.
                m_kind.reset();
                m_catalogue = option;
            }
        }
        showForm();
    }
    // This first filling uses the sector the editor starts with; loadSector fills the picker again
    // once the real one is known.
    rebuildPicker();
    updateTitle();
    // The organisation's word for a client can change while the page is open, and it appears in
    // the caption, the entries and the loading text.
    connect(&ChildEntityLabel::instance().singular(), &TextNotifier::changed, this, [this] { rebuildClientBox(); });
    // Neither load is awaited, so the page appears at once. Both carry on after the constructor
    // returns and check for themselves that the editor still exists.
    loadClients();
    loadSector();
}

HandoverNoteEditor::~HandoverNoteEditor() = default;

// Answers with the note as stored, or with nothing when the page is closed without a save.
QCoro::Task<std::optional<HandoverNoteModel>>
HandoverNoteEditor::openOver(QWidget *host, std::optional<HandoverNoteModel> note, HandoverNoteSource *source)
{
    auto *editor = new HandoverNoteEditor(std::move(note), source);
    auto done = std::make_shared<std::optional<HandoverNoteModel>>();
    PageOver::addBackButton(editor);
    // The note is copied out before the page is closed, so the answer does not depend on the
    // editor still existing afterwards. `done` is shared between this handler and the coroutine
    // for the same reason.
    connect(editor, &HandoverNoteEditor::saved, editor, [editor, done] {
        *done = editor->savedNote();
        PageOver::closeContaining(editor);
    });
    co_await PageOver::openWithOwnBar(host, editor);
    co_return *done;
}

// The catalogue type is tested first, as in showForm. Until a type is chosen the title is the
// general one.
void HandoverNoteEditor::updateTitle()
{
    const QString verb = m_editing ? u"Edit "_s : u"New "_s;
    if (m_catalogue)
        setScreenTitle(verb + m_catalogue->label);
    else if (m_kind)
        setScreenTitle(verb + HandoverNoteDisplay::typeLabel(*m_kind));
    else
        setScreenTitle(u"New Note"_s);
}

// Turns the sector's options into tiles, built-in kinds before catalogue types, keeping the
// catalogue's order within both groups. An option counts as built in when its key is a kind the
// enum knows.
void HandoverNoteEditor::rebuildPicker()
{
    QList<PickerRow> builtIn, catalogue;
    for (const NoteTypeOption &option : NoteTypeCatalogue::optionsFor(m_sector)) {
        const HandoverNoteType kind = handoverNoteTypeFromWire(option.key);
        PickerRow row;
        row.kind = PickerRow::Kind::note;
        if (kind != HandoverNoteType::unknown) {
            if (!editorWritableKind(kind))
                continue; // body maps and handovers are written on the phone
            row.key = u"kind:"_s + option.key;
            row.title = HandoverNoteDisplay::typeLabel(kind);
            row.icon = handover_ui::glyphFor(HandoverNoteDisplay::typeIcon(kind, std::nullopt));
            row.colour = int(HandoverNoteDisplay::typeColor(kind, std::nullopt));
            builtIn << row;
        } else {
            // Such a type has a layout of its own, and this editor can draw only the enum's kinds
            // and plain field lists, so no tile is offered for it.
            if (option.hasBespokeSchema)
                continue;
            row.key = u"cat:"_s + option.key;
            row.title = option.label;
            row.icon = handover_ui::glyphFor(option.isBuiltin ? u"description"_s : u"edit_note"_s);
            row.colour = int(NoteColour::blueGrey);
            if (option.description && !option.description->trimmed().isEmpty())
                row.lines << *option.description;
            if (option.basis)
                row.lines << *option.basis;
            catalogue << row;
        }
    }
    // The cast is not checked at run time: the constructor must go on giving the picker a
    // RecordTableModel of PickerRow.
    static_cast<RecordTableModel<PickerRow> *>(m_picker->model())->setRecords(builtIn + catalogue);
}

// The first choice stands for the life of the editor. A double click would otherwise build a
// second form, whose widgets would replace the first one's in the maps.
void HandoverNoteEditor::chooseKind(HandoverNoteType kind)
{
    if (m_kind || m_catalogue)
        return;
    m_kind = kind;
    showForm();
    updateTitle();
}

// Follows the same rule of one choice as chooseKind. The option is copied, which matters because
// the picker's handler can pass an element of a temporary list.
void HandoverNoteEditor::chooseCatalogueType(const NoteTypeOption &type)
{
    if (m_kind || m_catalogue)
        return;
    m_catalogue = type;
    showForm();
    updateTitle();
}

// Builds the form once, with the client at the top, the type's own fields in the middle and Save
// at the bottom, then fills it from the note when there is one. It needs m_kind or m_catalogue to
// be set already.
void HandoverNoteEditor::showForm()
{
    QVBoxLayout *column = nullptr;
    m_formPage = handover_ui::scrollingColumn(&column, u"noteEditorForm"_s);
    column->setContentsMargins(24, 16, 24, 24);
    auto *body = column->parentWidget();
    body->setMaximumWidth(760);

    m_clientBox = new QComboBox();
    m_clientBox->setObjectName(u"noteClient"_s);
    m_clientBox->setProperty("role", u"longList"_s);
    auto *clientField =
        new FormField(m_clientBox, {.label = ChildEntityLabel::instance().singular().value() + u" (optional)"_s,
                                    .name = u"noteClientField"_s});
    column->addWidget(clientField);
    m_clientHelp = handover_ui::plainLabel(QString(), u"note"_s);
    m_clientHelp->setObjectName(u"noteClientLoading"_s);
    column->addWidget(m_clientHelp);
    // `activated` fires for the user's own choice and not for setCurrentIndex, so rebuildClientBox
    // can refill and reselect without changing m_clientId.
    connect(m_clientBox, &QComboBox::activated, this, [this](int index) {
        const QString choice = m_clientBox->itemData(index).toString();
        // There are three outcomes: empty data means no client, the marker means the recorded
        // client is kept, and anything else is a client's id. The marker begins with a control
        // character to keep it apart from ordinary ids.
        m_storedClientUnlisted = choice == u"\x01stored"_s;
        m_clientId = choice.isEmpty() || m_storedClientUnlisted ? std::nullopt : std::optional<QString>(choice);
        refresh();
    });

    if (m_catalogue)
        buildCatalogueFields(column);
    else
        buildKindFields(column);

    m_save = new QPushButton(u"Save"_s);
    m_save->setObjectName(u"noteSave"_s);
    m_save->setProperty("variant", u"filled"_s);
    m_save->setMinimumWidth(140);
    connect(m_save, &QPushButton::clicked, this, [this] { save(); });
    auto *saveRow = new QHBoxLayout();
    saveRow->addWidget(m_save);
    saveRow->addStretch(1);
    column->addSpacing(8);
    column->addLayout(saveRow);
    column->addStretch(1);

    m_stack->addWidget(m_formPage);
    m_stack->setCurrentWidget(m_formPage);
    // Set once the client box and the Save button exist, because refresh uses both without
    // checking. Fields that change while the form is being built, such as the duration's starting
    // 0, also call refresh, which returns at once until this is true.
    m_formBuilt = true;
    if (m_note) {
        if (m_catalogue)
            prefillCatalogue();
        else
            prefill();
    }
    // Prefilling sets combo boxes from code, which does not fire `activated`, so the client list,
    // the field errors and the enabled states are brought up to date here by hand.
    rebuildClientBox();
    checkNumbers();
    refresh();
}

// Creates a one-line field and registers both the edit and its frame under `key`. Keys must be
// unique within a form, since a second insert would replace the first widget and its text would no
// longer be read.
QLineEdit *HandoverNoteEditor::addLine(QVBoxLayout *form, const QString &key, const QString &label, bool required,
                                       const QString &help)
{
    auto *edit = new QLineEdit();
    edit->setObjectName(u"note_"_s + key);
    auto *field =
        new FormField(edit, {.label = label, .name = u"noteField_"_s + key, .required = required, .help = help});
    form->addWidget(field);
    m_lines.insert(key, edit);
    m_fields.insert(key, field);
    // The two calls are separate: checkNumbers puts the message at the field, while refresh asks
    // canSave, which tests the decimals again for the button.
    connect(edit, &QLineEdit::textChanged, this, [this] {
        checkNumbers();
        refresh();
    });
    return edit;
}

QPlainTextEdit *HandoverNoteEditor::addText(QVBoxLayout *form, const QString &key, const QString &label, int lines,
                                            bool required)
{
    auto *edit = new QPlainTextEdit();
    edit->setObjectName(u"note_"_s + key);
    // Tab moves to the next field instead of typing a tab character into the text.
    edit->setTabChangesFocus(true);
    const int lineHeight = edit->fontMetrics().lineSpacing();
    // The height is fixed at the given number of lines plus 18 pixels for the frame and margins:
    // four lines at a spacing of 16 pixels come to 82. Longer text scrolls.
    edit->setFixedHeight(lineHeight * lines + 18);
    auto *field = new FormField(edit, {.label = label, .name = u"noteField_"_s + key, .required = required});
    form->addWidget(field);
    m_texts.insert(key, edit);
    m_fields.insert(key, field);
    connect(edit, &QPlainTextEdit::textChanged, this, [this] { refresh(); });
    return edit;
}

// The item data is the stored value, and code elsewhere reads currentData() rather than the label.
// With `withEmpty` the box opens on a blank entry whose data is empty; without it the first value
// is selected from the start.
QComboBox *HandoverNoteEditor::addCombo(QVBoxLayout *form, const QString &key, const QString &label,
                                        const QStringList &values, bool withEmpty)
{
    auto *box = new QComboBox();
    box->setObjectName(u"note_"_s + key);
    if (withEmpty)
        box->addItem(QString(), QString());
    for (const QString &value : values)
        box->addItem(noteRules::prettyEnumLabel(value), value);
    auto *field = new FormField(box, {.label = label, .name = u"noteField_"_s + key});
    form->addWidget(field);
    m_combos.insert(key, box);
    m_fields.insert(key, field);
    connect(box, &QComboBox::activated, this, [this] { refresh(); });
    return box;
}

// A switch carries its own label and gets no FormField, so m_fields has no entry under its key.
QCheckBox *HandoverNoteEditor::addSwitch(QVBoxLayout *form, const QString &key, const QString &label)
{
    auto *box = new QCheckBox(label);
    box->setObjectName(u"note_"_s + key);
    form->addWidget(box);
    m_switches.insert(key, box);
    connect(box, &QCheckBox::toggled, this, [this] { refresh(); });
    return box;
}

// The button only displays the time; the value itself is in m_eventAt. There is a single
// m_dateTime, so a form can have one such field.
void HandoverNoteEditor::addDateTime(QVBoxLayout *form, const QString &label)
{
    m_dateTime = new QPushButton();
    m_dateTime->setObjectName(u"noteDateTime"_s);
    m_dateTime->setProperty("variant", u"dateField"_s);
    m_dateTime->setIcon(ShellIcons::icon(u"calendar_month"_s, ShellTheme::current().subdued, 18));
    m_dateTime->setAccessibleName(label);
    connect(m_dateTime, &QPushButton::clicked, this, [this] { pickDateTime(); });
    auto *field = new FormField(m_dateTime, {.label = label, .name = u"noteField_datetime"_s});
    form->addWidget(field);
    m_fields.insert(u"datetime"_s, field);
}

void HandoverNoteEditor::buildKindFields(QVBoxLayout *f)
{
    const HandoverNoteType kind = *m_kind;
    switch (kind) {
    case HandoverNoteType::incident: {
        addDateTime(f, u"Incident date/time"_s);
        // Created empty, because its contents depend on the sector; rebuildIncidentTypes below
        // finds the box by this key and fills it.
        QComboBox *incidentTypes = addCombo(f, u"incident_type"_s, u"Incident type"_s, {});
        // The type picked is kept, so a list filled again when the sector arrives shows it still.
        connect(incidentTypes, &QComboBox::activated, this,
                [this, incidentTypes](int index) { m_incidentType = incidentTypes->itemData(index).toString(); });
        addCombo(f, u"severity"_s, u"Severity"_s, editorSeverities());
        addLine(f, u"title"_s, u"Title (optional)"_s);
        addText(f, u"description"_s, u"Description"_s, 4);
        addLine(f, u"witnesses"_s, u"Witnesses (optional)"_s);
        addText(f, u"immediate_action_taken"_s, u"Immediate action taken"_s, 3);
        addLine(f, u"injuries_sustained"_s, u"Injuries sustained (optional)"_s);
        addLine(f, u"reported_to"_s, u"Reported to (optional)"_s);
        addSwitch(f, u"follow_up_required"_s, u"Follow-up required"_s);
        addText(f, u"follow_up_notes"_s, u"Follow-up notes"_s, 2);
        rebuildIncidentTypes();
        break;
    }
    case HandoverNoteType::abc: {
        addDateTime(f, u"Date/time"_s);
        addLine(f, u"title"_s, u"Title (optional)"_s);
        addText(f, u"antecedent"_s, u"Antecedent"_s, 3);
        addText(f, u"behaviour"_s, u"Behaviour"_s, 3);
        addText(f, u"consequence"_s, u"Consequence"_s, 3);
        QLineEdit *duration = addLine(f, u"duration_minutes"_s, u"Duration (minutes)"_s);
        // The pattern also accepts an empty box, and prepareSave reads that as 0. Six digits allow
        // at most 999999 minutes.
        duration->setValidator(new QRegularExpressionValidator(QRegularExpression(u"\\d{0,6}"_s), duration));
        duration->setInputMethodHints(Qt::ImhDigitsOnly);
        duration->setText(u"0"_s);
        addLine(f, u"triggers_identified"_s, u"Triggers identified (optional)"_s);
        addLine(f, u"intervention_used"_s, u"Intervention used (optional)"_s);
        break;
    }
    case HandoverNoteType::healthReport: {
        addDateTime(f, u"Date/time"_s);
        addCombo(f, u"observation_type"_s, u"Observation type"_s, editorObservationTypes());
        addText(f, u"action_taken"_s, u"Action taken"_s, 3);
        addText(f, u"symptoms_observed"_s, u"Symptoms observed (optional)"_s, 2);
        addLine(f, u"medication_given"_s, u"Medication given (optional)"_s);
        addSwitch(f, u"gp_contacted"_s, u"GP contacted"_s);
        QLabel *vitals = handover_ui::plainLabel(u"Vitals (all optional)"_s, u"bold"_s);
        f->addWidget(vitals);
        // The hint affects on-screen keyboards and does not stop other characters being typed, so
        // checkNumbers and canSave test the text itself.
        addLine(f, u"temperature"_s, u"Temperature (°C)"_s)->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        // Plain text, since a reading such as 120/80 is not a single number.
        addLine(f, u"blood_pressure"_s, u"Blood pressure"_s);
        QLineEdit *pulse = addLine(f, u"pulse"_s, u"Pulse (bpm)"_s);
        pulse->setValidator(new QRegularExpressionValidator(QRegularExpression(u"\\d{0,4}"_s), pulse));
        pulse->setInputMethodHints(Qt::ImhDigitsOnly);
        addLine(f, u"oxygen_saturation"_s, u"Oxygen saturation (%)"_s)
            ->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        addLine(f, u"weight"_s, u"Weight (kg)"_s)->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        auto *divider = new QFrame();
        divider->setProperty("role", u"divider"_s);
        divider->setFrameShape(QFrame::HLine);
        f->addWidget(divider);
        QCheckBox *followUp = addSwitch(f, u"requires_follow_up"_s, u"Requires follow-up"_s);
        // The blank entry comes first, so switching the follow-up on leaves Save off until a
        // frequency is chosen.
        QComboBox *frequency = addCombo(f, u"follow_up_frequency"_s, u"Follow-up frequency"_s, {}, true);
        for (const auto &[value, label] : editorFrequencies())
            frequency->addItem(label, handoverFollowUpFrequencyWire(value));
        // Index 0 is the blank entry. Clearing the choice means that switching the follow-up off
        // and on again asks for the frequency afresh.
        connect(followUp, &QCheckBox::toggled, this, [frequency](bool on) {
            if (!on)
                frequency->setCurrentIndex(0);
        });
        break;
    }
    case HandoverNoteType::periodicEntry:
        addText(f, u"summary"_s, u"Summary"_s, 5);
        addSwitch(f, u"is_handover_summary"_s, u"This is the shift-end handover summary"_s);
        break;
    case HandoverNoteType::cleaningInspection:
        addLine(f, u"areas_checked"_s, u"Areas checked (comma-separated)"_s);
        addCombo(f, u"standard_rating"_s, u"Standard rating"_s, editorRatings(), true);
        addText(f, u"issues_found"_s, u"Issues found (optional)"_s, 3);
        addText(f, u"corrective_action"_s, u"Corrective action (optional)"_s, 3);
        addLine(f, u"products_used"_s, u"Products used (optional)"_s);
        break;
    // The picker leaves these kinds out, so this is what a stored note of such a kind opens to.
    // canSave refuses them as well.
    default: {
        QLabel *none = handover_ui::plainLabel(u"This note type cannot be created or edited here."_s);
        none->setObjectName(u"noteKindUnsupported"_s);
        f->addWidget(none);
        break;
    }
    }
    if (m_dateTime)
        m_dateTime->setText(editorTime(m_eventAt));
}

void HandoverNoteEditor::buildCatalogueFields(QVBoxLayout *f)
{
    const NoteTypeOption &type = *m_catalogue;
    if (type.description && !type.description->trimmed().isEmpty())
        f->addWidget(handover_ui::plainLabel(*type.description));
    if (type.basis)
        f->addWidget(handover_ui::plainLabel(*type.basis, u"italicNote"_s));
    // The catalogue's own list decides the fields and their order. A field kind not named here
    // becomes a one-line text field.
    for (const NoteTypeField &field : type.fields) {
        if (field.kind == u"boolean"_s) {
            // `required` is not passed on for a switch, because unticked is an answer too; canSave
            // skips booleans for the same reason.
            addSwitch(f, field.key, field.label);
        } else if (field.kind == u"long_text"_s) {
            addText(f, field.key, field.label, 4, field.required);
        } else if (field.kind == u"date"_s || field.kind == u"time"_s) {
            // Dates and times are typed and kept as text, with the help line saying which of the
            // two is expected.
            addLine(f, field.key, field.label, field.required, field.kind == u"date"_s ? u"Date"_s : u"Time"_s);
        } else {
            QLineEdit *edit = addLine(f, field.key, field.label, field.required);
            if (field.kind == u"number"_s)
                edit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        }
    }
    // With no fields there is nothing for canSave to wait for but the clients, so such a note can
    // be saved as it stands.
    if (type.fields.isEmpty()) {
        QLabel *none =
            handover_ui::plainLabel(u"This note type records no extra detail. Save it to record that it happened."_s);
        none->setObjectName(u"noteCatalogueNoFields"_s);
        f->addWidget(none);
    }
}

// Runs when the form is built, when a stored note is filled in and when the sector arrives.
// Without an incident form there is no box and nothing to do.
void HandoverNoteEditor::rebuildIncidentTypes()
{
    QComboBox *box = m_combos.value(u"incident_type"_s);
    if (!box)
        return;
    QStringList types = noteRules::incidentTypesFor(m_sector);
    if (!types.contains(m_incidentType))
        types.prepend(m_incidentType); // an edited note's type the sector no longer lists stays shown
    box->clear();
    for (const QString &value : types)
        box->addItem(noteRules::prettyEnumLabel(value), value);
    // Clearing the box loses the selection, so it is put back from m_incidentType. The value is
    // certain to be found, since it was added above if the sector's list lacked it.
    box->setCurrentIndex(box->findData(m_incidentType));
}

// Copies a stored note into the form built for its kind. The helpers skip keys without a widget,
// while the lines that use a widget directly rely on buildKindFields having made it for the same
// kind.
void HandoverNoteEditor::prefill()
{
    const HandoverNoteFormValues d = noteRules::formValuesOf(*m_note);
    const auto stored = [&d](const QString &key) {
        return d.strings.contains(key) ? std::optional<QString>(d.strings.value(key)) : std::nullopt;
    };
    const auto setLine = [&](const QString &key) {
        if (QLineEdit *e = m_lines.value(key))
            e->setText(d.texts.value(key));
    };
    const auto setText = [&](const QString &key) {
        if (QPlainTextEdit *e = m_texts.value(key))
            e->setPlainText(d.texts.value(key));
    };
    const auto setCombo = [&](const QString &key, const QString &fallback) {
        QComboBox *box = m_combos.value(key);
        if (!box)
            return;
        const QString value = d.strings.value(key, fallback);
        int index = box->findData(value);
        // A stored value that the box does not list is added at the end, so saving the note does
        // not silently turn it into another. A fifth severity would land at index 4, after the
        // four built in.
        if (index < 0 && !value.isEmpty()) {
            box->addItem(noteRules::prettyEnumLabel(value), value);
            index = box->count() - 1;
        }
        // An empty value that is not listed gives -1, which becomes the first entry.
        box->setCurrentIndex(std::max(0, index));
    };
    const auto setSwitch = [&](const QString &key, bool on) {
        if (QCheckBox *b = m_switches.value(key))
            b->setChecked(on);
    };
    // The stored text is kept beside the parsed time, so that prepareSave can hand it on as
    // written when no new time is picked. Unreadable text changes neither member, and the form
    // keeps its opening time.
    const auto takeTime = [&](const QString &key) {
        if (const auto at = editorInstant(stored(key))) {
            m_eventAt = *at;
            m_storedEventTime = *stored(key);
        }
    };
    switch (*m_kind) {
    case HandoverNoteType::incident:
        takeTime(u"incident_datetime"_s);
        // The type has to be set before the list is rebuilt, since the rebuild both adds it when
        // it is missing and selects it.
        m_incidentType = d.strings.value(u"incident_type"_s, u"fall"_s);
        rebuildIncidentTypes();
        setCombo(u"severity"_s, u"near_miss"_s);
        for (const QString &key : {u"title"_s, u"witnesses"_s, u"injuries_sustained"_s, u"reported_to"_s})
            setLine(key);
        for (const QString &key : {u"description"_s, u"immediate_action_taken"_s, u"follow_up_notes"_s})
            setText(key);
        setSwitch(u"follow_up_required"_s, d.switches.value(u"follow_up_required"_s, false));
        break;
    case HandoverNoteType::abc:
        takeTime(u"datetime"_s);
        for (const QString &key : {u"title"_s, u"triggers_identified"_s, u"intervention_used"_s})
            setLine(key);
        for (const QString &key : {u"antecedent"_s, u"behaviour"_s, u"consequence"_s})
            setText(key);
        m_lines.value(u"duration_minutes"_s)->setText(d.texts.value(u"duration_minutes"_s, u"0"_s));
        break;
    case HandoverNoteType::healthReport: {
        takeTime(u"datetime"_s);
        setCombo(u"observation_type"_s, u"general"_s);
        setText(u"action_taken"_s);
        setText(u"symptoms_observed"_s);
        setLine(u"medication_given"_s);
        setSwitch(u"gp_contacted"_s, d.switches.value(u"gp_contacted"_s, false));
        // The vitals come as a map of their own in the form values, apart from the other texts.
        for (const QString &key :
             {u"temperature"_s, u"oxygen_saturation"_s, u"weight"_s, u"blood_pressure"_s, u"pulse"_s})
            m_lines.value(key)->setText(d.vitals.value(key));
        // The follow-up is read from the note itself, not from the form values; a frequency
        // missing from the box falls back to the blank entry.
        setSwitch(u"requires_follow_up"_s, m_note->followUpRequired.value_or(false));
        if (m_note->followUpFrequency) {
            QComboBox *box = m_combos.value(u"follow_up_frequency"_s);
            box->setCurrentIndex(std::max(0, box->findData(handoverFollowUpFrequencyWire(*m_note->followUpFrequency))));
        }
        break;
    }
    case HandoverNoteType::periodicEntry:
        setText(u"summary"_s);
        setSwitch(u"is_handover_summary"_s, d.switches.value(u"is_handover_summary"_s, false));
        break;
    case HandoverNoteType::cleaningInspection: {
        m_lines.value(u"areas_checked"_s)->setText(d.texts.value(u"areas_checked"_s));
        setCombo(u"standard_rating"_s, QString());
        setText(u"issues_found"_s);
        setText(u"corrective_action"_s);
        setLine(u"products_used"_s);
        break;
    }
    default:
        break;
    }
    if (m_dateTime)
        m_dateTime->setText(editorTime(m_eventAt));
}

void HandoverNoteEditor::prefillCatalogue()
{
    const HandoverNoteFormValues stored = noteRules::formValuesOf(*m_note);
    for (const NoteTypeField &field : m_catalogue->fields) {
        // A field the note has no answer for keeps the state it was built with. This test covers
        // switches too, so a stored yes or no needs an entry in answerTexts as well as in
        // answerSwitches.
        if (!stored.answerTexts.contains(field.key))
            continue;
        const QString answer = stored.answerTexts.value(field.key);
        if (field.kind == u"boolean"_s) {
            m_switches.value(field.key)->setChecked(stored.answerSwitches.value(field.key));
        } else if (QLineEdit *e = m_lines.value(field.key)) {
            e->setText(answer);
        } else if (QPlainTextEdit *t = m_texts.value(field.key)) {
            t->setPlainText(answer);
        }
    }
}

// Finds the note's client in the directory's list. The note holds the server's id while the box
// works with the directory's, so the id is translated here and translated back when saving.
QCoro::Task<void> HandoverNoteEditor::loadClients()
{
    QPointer<HandoverNoteEditor> self(this);
    OrgDirectory &directory = OrgDirectory::instance();
    const std::optional<QString> siteId = m_note ? m_note->siteId : std::nullopt;
    const Partial<QList<ServiceUserModel>> paired =
        co_await attempt(editorPairedClients(&directory), u"Could not load the clients for the note editor"_s);
    // The editor may have been closed during the wait; from here on its members are touched only
    // if it still exists.
    if (!self)
        co_return;
    const QList<ServiceUserModel> clients = paired.valueOr({});
    const std::optional<QString> chosen =
        paired && siteId ? std::optional<QString>(directory.firestoreClientId(*siteId)) : std::nullopt;
    const QString failure = paired.error();
    m_clients = clients;
    // Set after a failed load too, so that a note can still be saved without the list. Until now
    // the client box was disabled, so no choice of the user's is overwritten below.
    m_clientsLoaded = true;
    if (chosen) {
        const bool listed =
            std::any_of(clients.begin(), clients.end(), [&](const ServiceUserModel &c) { return c.id() == *chosen; });
        // A client missing from the list is not dropped: m_clientId stays empty and the flag makes
        // the box show an entry that keeps the recorded one.
        m_clientId = listed ? chosen : std::nullopt;
        m_storedClientUnlisted = !listed;
    } else if (siteId && !failure.isEmpty()) {
        m_storedClientUnlisted = true; // the note's client stays as it was
    }
    if (!failure.isEmpty())
        SnackBar::show(this, u"Failed to load "_s + ChildEntityLabel::instance().pluralLower() + u": "_s + failure,
                       SnackBar::Kind::error);
    rebuildClientBox();
    refresh();
}

QCoro::Task<void> HandoverNoteEditor::loadSector()
{
    QPointer<HandoverNoteEditor> self(this);
    HandoverNoteSource *source = &m_source;
    const Partial<std::optional<QString>> text =
        co_await attempt(source->sectorText(), u"Could not read the organisation's sector"_s);
    if (!self)
        co_return;
    const std::optional<OrganisationSector> sector =
        text ? organisation_sector::fromValue(*text.get()) : std::optional<OrganisationSector>();
    // A failed read or an unknown sector leaves the value the editor started with.
    if (sector)
        m_sector = *sector;
    // A new note whose type the sector does not list moves to the sector's first type, even if the
    // user had already picked it; a listed choice stays. An edited note keeps its type whatever
    // the sector.
    if (!m_editing && noteRules::hasOwnIncidentTypes(m_sector)) {
        const QStringList types = noteRules::incidentTypesFor(m_sector);
        if (!types.contains(m_incidentType))
            m_incidentType = types.first();
    }
    rebuildIncidentTypes();
    rebuildPicker();
    refresh();
}

// Refills the box from the editor's state and selects the matching entry without changing that
// state. Before the form exists there is nothing to fill.
void HandoverNoteEditor::rebuildClientBox()
{
    if (!m_clientBox)
        return;
    const QString singular = ChildEntityLabel::instance().singular().value();
    // The caption is looked up by object name, the field's name with "Label" added, and the box
    // must sit directly inside its FormField. If either changed, the caption would keep its old
    // word.
    if (auto *field = qobject_cast<FormField *>(m_clientBox->parentWidget()))
        if (auto *caption = field->findChild<QLabel *>(u"noteClientFieldLabel"_s))
            caption->setText(singular + u" (optional)"_s);
    m_clientBox->clear();
    m_clientBox->addItem(u"No "_s + ChildEntityLabel::instance().singularLower(), QString());
    if (m_storedClientUnlisted) {
        // A note without a client name gets a general wording: with the word "client" the entry
        // reads "The recorded client (kept as recorded)".
        const QString name = m_note && m_note->clientName && !m_note->clientName->trimmed().isEmpty()
                                 ? m_note->clientName->trimmed()
                                 : u"The recorded "_s + ChildEntityLabel::instance().singularLower();
        m_clientBox->addItem(name + u" (kept as recorded)"_s, u"\x01stored"_s);
    }
    for (const ServiceUserModel &c : m_clients)
        m_clientBox->addItem(c.name(), c.id());
    int index = 0;
    // The kept entry was added straight after "No ...", so its index is 1; adding another entry
    // above it would break this.
    if (m_storedClientUnlisted)
        index = 1;
    else if (m_clientId)
        index = std::max(0, m_clientBox->findData(*m_clientId));
    m_clientBox->setCurrentIndex(index);
    m_clientHelp->setText(u"Loading "_s + ChildEntityLabel::instance().pluralLower() + u"\u2026"_s);
    m_clientHelp->setVisible(!m_clientsLoaded);
}

// Looks among both one-line and longer fields, so callers need not know which a key is. An unknown
// key reads as empty, the same as a blank field.
QString HandoverNoteEditor::text(const QString &key) const
{
    if (QLineEdit *e = m_lines.value(key))
        return e->text();
    if (QPlainTextEdit *t = m_texts.value(key))
        return t->toPlainText();
    return QString();
}

void HandoverNoteEditor::checkNumbers()
{
    // A decimal the form cannot read would be left out of the note: it is said at the field instead.
    static const QList<std::pair<QString, QString>> decimals = {
        {u"temperature"_s, u"Enter the temperature as a number, such as 37.2"_s},
        {u"oxygen_saturation"_s, u"Enter the oxygen saturation as a number, such as 97"_s},
        {u"weight"_s, u"Enter the weight as a number, such as 64.5"_s},
    };
    for (const auto &[key, message] : decimals) {
        // Forms without these vitals have no such field and are skipped.
        FormField *f = m_fields.value(key);
        if (!f)
            continue;
        const QString typed = text(key).trimmed();
        // A blank field is no error, because the vitals are optional; setting an empty message
        // takes an earlier one away once the text can be read.
        f->setError(!typed.isEmpty() && !noteRules::readDecimal(typed) ? message : QString());
    }
}

void HandoverNoteEditor::setEventTime(const QDateTime &local)
{
    m_eventAt = QDateTime(local.date(), QTime(local.time().hour(), local.time().minute()));
    // From now on prepareSave no longer hands on the stored text of the time, which would
    // otherwise still stand for the old one.
    m_eventPicked = true;
    if (m_dateTime)
        m_dateTime->setText(editorTime(m_eventAt));
}

// Asks for the day and then the time, and applies them together at the end, so cancelling either
// dialog leaves the event time as it was.
QCoro::Task<void> HandoverNoteEditor::pickDateTime()
{
    if (m_saving)
        co_return;
    QPointer<HandoverNoteEditor> self(this);
    const QDate today = m_source.now().toLocalTime().date();
    const QDate first(today.year() - 5, 1, 1);
    // A recorded time that lies ahead of today opens the dialog on today, the latest day it
    // allows.
    QDate initial = m_eventAt.date() > today ? today : m_eventAt.date();
    auto *dates = new DatePickerDialog(
        {.objectName = u"noteDatePicker"_s, .title = u"Date"_s, .initial = initial, .minimum = first, .maximum = today},
        this);
    auto day = std::make_shared<QDate>();
    connect(dates, &DatePickerDialog::picked, dates, [day](const QDate &picked) { *day = picked; });
    const int dayAnswer = co_await DialogAwait::openAndAwait(dates);
    // The editor is checked first because it may have gone while the dialog was open; the invalid
    // QDate covers a dialog accepted without a pick.
    if (!self || dayAnswer != QDialog::Accepted || !day->isValid())
        co_return;
    auto time = std::make_shared<QTime>();
    QDialog *times = editorTimeDialog(m_eventAt.time(), this, time);
    const int timeAnswer = co_await DialogAwait::openAndAwait(times);
    if (!self || timeAnswer != QDialog::Accepted || !time->isValid())
        co_return;
    setEventTime(QDateTime(*day, *time));
}

// Decides whether Save is on, and save() asks it again before starting. It waits for the clients
// because until then it is unknown whether the note's client is listed, and an edit saved earlier
// would carry neither the client nor the request to keep it.
bool HandoverNoteEditor::canSave() const
{
    if (m_saving || !m_clientsLoaded || !m_formBuilt)
        return false;
    const auto filled = [this](const QString &key) { return !text(key).trimmed().isEmpty(); };
    if (m_catalogue) {
        for (const NoteTypeField &field : m_catalogue->fields)
            if (field.required && field.kind != u"boolean"_s && !filled(field.key))
                return false;
        return true;
    }
    if (!m_kind)
        return false;
    switch (*m_kind) {
    case HandoverNoteType::incident:
        return filled(u"description"_s) && filled(u"immediate_action_taken"_s);
    case HandoverNoteType::abc:
        return filled(u"antecedent"_s) && filled(u"behaviour"_s) && filled(u"consequence"_s);
    case HandoverNoteType::healthReport: {
        if (!filled(u"action_taken"_s))
            return false;
        // prepareSave turns text it cannot read into a missing value, so a reading mistyped as
        // "37.x" blocks the save here instead of vanishing from the note.
        for (const QString &key : {u"temperature"_s, u"oxygen_saturation"_s, u"weight"_s})
            if (filled(key) && !noteRules::readDecimal(text(key)))
                return false;
        const bool followUp = m_switches.value(u"requires_follow_up"_s)->isChecked();
        // Without a follow-up the frequency does not matter; with one, the blank entry is not
        // enough.
        return !followUp || !m_combos.value(u"follow_up_frequency"_s)->currentData().toString().isEmpty();
    }
    case HandoverNoteType::periodicEntry:
        return filled(u"summary"_s);
    case HandoverNoteType::cleaningInspection:
        return filled(u"areas_checked"_s) && !m_combos.value(u"standard_rating"_s)->currentData().toString().isEmpty();
    default:
        return false;
    }
}

// Brings the widgets into line with the editor's state. It changes no data, so it can be called
// after a change of any sort.
void HandoverNoteEditor::refresh()
{
    if (!m_formBuilt)
        return;
    const bool on = !m_saving;
    for (QLineEdit *e : std::as_const(m_lines))
        e->setEnabled(on || m_catalogue);
    for (QPlainTextEdit *t : std::as_const(m_texts))
        t->setEnabled(on || m_catalogue);
    for (QComboBox *b : std::as_const(m_combos))
        b->setEnabled(on || m_catalogue);
    for (QCheckBox *s : std::as_const(m_switches))
        s->setEnabled(on || m_catalogue);
    if (m_dateTime)
        m_dateTime->setEnabled(on);
    // Must come after the loop over the combo boxes, which would otherwise enable the frequency
    // again while its switch is off.
    if (QComboBox *frequency = m_combos.value(u"follow_up_frequency"_s))
        frequency->setEnabled(on && m_switches.value(u"requires_follow_up"_s)->isChecked());
    // The whole FormField is hidden, so the label goes with the text box.
    if (m_texts.contains(u"follow_up_notes"_s))
        m_fields.value(u"follow_up_notes"_s)->setVisible(m_switches.value(u"follow_up_required"_s)->isChecked());
    m_clientBox->setEnabled(m_clientsLoaded && on);
    m_clientHelp->setVisible(!m_clientsLoaded);
    m_save->setEnabled(canSave());
    m_save->setText(m_saving ? u"Saving\u2026"_s : u"Save"_s);
}

// Reads the form into a draft and changes nothing. It needs a chosen type, as m_kind is used
// unchecked when there is no catalogue type; canSave has made sure of that.
HandoverNoteSave HandoverNoteEditor::prepareSave() const
{
    HandoverNoteSave save;
    save.editing = m_note;
    // Tells two cases without a client id apart: a recorded client that could not be matched is
    // kept, while "No ..." chosen by the user leaves this false and the note without a client.
    save.keepSite = m_storedClientUnlisted && !m_clientId;
    HandoverNoteDraft &d = save.draft;
    d.kind = m_catalogue ? HandoverNoteType::unknown : *m_kind;
    d.catalogueType = m_catalogue;
    // An untouched time goes along as the text that was stored, beside the parsed m_eventAt; once
    // a time is picked, m_eventAt stands alone.
    if (!m_eventPicked)
        d.storedEventTime = m_storedEventTime;
    const auto t = [this](const QString &key) { return text(key).trimmed(); };
    const auto on = [this](const QString &key) {
        QCheckBox *b = m_switches.value(key);
        return b && b->isChecked();
    };
    const auto chosen = [this](const QString &key) {
        QComboBox *b = m_combos.value(key);
        return b ? b->currentData().toString() : QString();
    };
    if (m_catalogue) {
        // Answers are split by field kind: switches as yes or no, the rest, numbers and dates
        // included, as trimmed text. Blank ones are passed on too.
        for (const NoteTypeField &field : m_catalogue->fields) {
            if (field.kind == u"boolean"_s)
                d.catalogueSwitches.insert(field.key, on(field.key));
            else
                d.catalogueTexts.insert(field.key, t(field.key));
        }
        return save;
    }
    switch (d.kind) {
    case HandoverNoteType::incident:
        d.incident = {.title = t(u"title"_s),
                      .at = m_eventAt,
                      .incidentType = chosen(u"incident_type"_s),
                      .severity = chosen(u"severity"_s),
                      .description = t(u"description"_s),
                      .witnesses = t(u"witnesses"_s),
                      .immediateActionTaken = t(u"immediate_action_taken"_s),
                      .injuriesSustained = t(u"injuries_sustained"_s),
                      .reportedTo = t(u"reported_to"_s),
                      .followUpRequired = on(u"follow_up_required"_s),
                      .followUpNotes = t(u"follow_up_notes"_s)};
        break;
    case HandoverNoteType::abc:
        // The duration reads a blank box as 0 and "15" as 15, and a negative result would be
        // raised to 0.
        d.abc = {.title = t(u"title"_s),
                 .at = m_eventAt,
                 .antecedent = t(u"antecedent"_s),
                 .behaviour = t(u"behaviour"_s),
                 .consequence = t(u"consequence"_s),
                 .durationMinutes = std::max<qint64>(0, noteRules::readWhole(t(u"duration_minutes"_s)).value_or(0)),
                 .triggersIdentified = t(u"triggers_identified"_s),
                 .interventionUsed = t(u"intervention_used"_s)};
        break;
    case HandoverNoteType::healthReport: {
        // Blank vitals become missing values rather than zeros; canSave has already stopped
        // decimals that cannot be read.
        d.health = {.at = m_eventAt,
                    .observationType = chosen(u"observation_type"_s),
                    .actionTaken = t(u"action_taken"_s),
                    .symptomsObserved = t(u"symptoms_observed"_s),
                    .medicationGiven = t(u"medication_given"_s),
                    .gpContacted = on(u"gp_contacted"_s),
                    .temperature = noteRules::readDecimal(t(u"temperature"_s)),
                    .oxygenSaturation = noteRules::readDecimal(t(u"oxygen_saturation"_s)),
                    .weight = noteRules::readDecimal(t(u"weight"_s)),
                    .pulse = noteRules::readWhole(t(u"pulse"_s)),
                    .bloodPressure = t(u"blood_pressure"_s)};
        const bool followUp = on(u"requires_follow_up"_s);
        std::optional<HandoverFollowUpFrequency> frequency;
        if (followUp)
            frequency = handoverFollowUpFrequencyFromWire(chosen(u"follow_up_frequency"_s));
        // An edit that leaves the follow-up alone sends none. A note opened as weekly and saved as
        // weekly is unchanged, while weekly to monthly is not. If the note opened without a
        // follow-up, a leftover frequency is ignored, so leaving the switch off still counts as
        // unchanged. A new note sends both.
        const bool unchanged = m_editing && followUp == m_openingFollowUp.value_or(false)
                               && frequency == (m_openingFollowUp.value_or(false) ? m_openingFrequency : std::nullopt);
        if (!unchanged) {
            save.followUpRequired = followUp;
            save.followUpFrequency = frequency;
        }
        break;
    }
    case HandoverNoteType::periodicEntry:
        d.periodic = {.summary = t(u"summary"_s), .isHandoverSummary = on(u"is_handover_summary"_s)};
        break;
    case HandoverNoteType::cleaningInspection:
        d.cleaning = {.areasChecked = noteRules::splitAreas(t(u"areas_checked"_s)),
                      .standardRating = chosen(u"standard_rating"_s),
                      .issuesFound = t(u"issues_found"_s),
                      .correctiveAction = t(u"corrective_action"_s),
                      .productsUsed = t(u"products_used"_s)};
        break;
    default:
        break;
    }
    return save;
}

// Runs one save at a time: canSave is false while m_saving is set, so a second click ends at the
// first line.
QCoro::Task<void> HandoverNoteEditor::save()
{
    if (!canSave())
        co_return;
    QPointer<HandoverNoteEditor> self(this);
    m_saving = true;
    refresh();
    // The form is read before the first wait, so what is sent is the state at the moment of the
    // click. The client id is copied for the same reason.
    HandoverNoteSave prepared = prepareSave();
    const std::optional<QString> clientId = m_clientId;
    auto stored = std::make_shared<std::optional<HandoverNoteModel>>();
    // A failure is reported by ScreenAction in the words of editorSaveReport and comes back as
    // false, so it needs no handling here beyond unlocking the form.
    const bool ok = co_await ScreenAction::run(this, editorSaveTask(&m_source, std::move(prepared), clientId, stored),
                                               editorSaveReport(!m_catalogue));
    if (!self)
        co_return;
    if (ok) {
        // The note must be in place before the signal, because openOver's handler reads
        // savedNote(). That handler also closes the page, so nothing of the editor is touched
        // after the signal, and m_saving stays set, which rules out saving the same form twice.
        m_savedNote = stored->value_or(HandoverNoteModel{});
        Q_EMIT saved();
        co_return;
    }
    m_saving = false; // everything typed stays
    refresh();
}
