/*
 * Shows the catalogue of note types as two tile lists with switches, lets the user define a
 * further type in a dialog, and prints the catalogue. Data comes in through reload(), which keeps
 * the server's list in m_types; showTypes() then divides it between the two lists. setActive() and
 * addNoteType() save through ScreenAction::run with refreshEverything() as the follow-up, so the
 * lists change from what is read back and not from the click itself. m_busy is shared by the
 * actions, the switches and the saves, and keeps a second change from starting during one.
 * Coroutines that touch the screen after an await hold a QPointer to it, since the page may be
 * gone by then.
 */
#include "app/ui/screens/admin/note_types_screen.h"

#include "app/base/app_clock.h"
#include "app/models/organization_model.h"
#include "app/services/core/date_text.h"
#include "app/services/core/reports/people_report_rows.h"
#include "app/services/logger_service.h"
#include "app/services/org_directory/org_directory.h"
#include "app/services/reports/pdf_report_service.h"
#include "app/services/rota_api/rota_api_organisation.h"
#include "app/services/rota_api/rota_api_tasks.h"
#include "app/ui/layout/page_over.h"
#include "app/ui/theme/shell_icons.h"
#include "app/ui/theme/shell_theme.h"
#include "app/ui/widgets/dialog_await.h"
#include "app/ui/widgets/dialog_controller_scope.h"
#include "app/ui/widgets/form_field.h"
#include "app/ui/widgets/help_button.h"
#include "app/ui/widgets/record_table_model.h"
#include "app/ui/widgets/screen_action.h"
#include "app/ui/widgets/screen_load.h"
#include "app/ui/widgets/snack_bar.h"
#include "app/ui/widgets/tile_row_delegate.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The dialog builds this many rows in advance, numbered 0 to 11, and compares its count of shown
// rows with it.
constexpr int kMaxFieldRows = 12;

// Forwards to the application's services; the factory in holder() creates it.
class ServerNoteTypes final : public NoteTypesSource
{
public:
    QCoro::Task<QList<NoteTypeOption>> noteTypes() override { return RotaApiTasks::instance().getNoteTypes(); }
    // The arguments are taken by value because the coroutine may outlive the caller's own
    // variables; each is then moved on, as it is not needed again.
    QCoro::Task<void> saveNoteType(QString key, std::optional<QString> label, std::optional<QString> description,
                                   QList<NoteTypeField> fields, bool isActive) override
    {
        co_await RotaApiTasks::instance().upsertNoteType(std::move(key), std::move(label), std::move(description),
                                                         std::move(fields), isActive);
    }
    QCoro::Task<void> refreshOrganisation() override { co_await RotaApiOrganisation::instance().getOrganisation(); }
    QCoro::Task<void> printReport(PdfReportRequest request, QString fileName) override
    {
        // Not a coroutine: the service's own task is handed straight back, so failures reach
        // whoever awaits it.
        return PdfReportService::printReport(std::move(request), std::move(fileName));
    }
};

// Pairs of the text shown and the value stored in a field's kind. The first entry matters beyond
// its place in the list: the dialog falls back to index 0 when a choice is lost or a draft's kind
// is not listed, so "text" has to stay first.
const QList<std::pair<QString, QString>> &fieldKinds()
{
    static const QList<std::pair<QString, QString>> kinds = {
        {u"Text"_s, u"text"_s}, {u"Long text"_s, u"long_text"_s}, {u"Date"_s, u"date"_s},
        {u"Time"_s, u"time"_s}, {u"Number"_s, u"number"_s},       {u"Yes/no"_s, u"boolean"_s},
    };
    return kinds;
}

HelpTopic noteTypesHelp()
{
    return {u"Note Types"_s,
            {{u"What these are"_s, u"The kinds of record your team can write — incident reports, body maps, medication "
                                   u"records and so on. Your sector suggests a starting set."_s},
             {u"Your sector suggests, it does not restrict"_s,
              u"Anything under \"Not currently offered\" can be switched on. A sector is a starting point, not a "
              u"limit: if your organisation genuinely records something your sector is not suggested, switch it on "
              u"and it appears for your team straight away."_s},
             {u"Adding your own"_s,
              u"You can define a type of your own with its own fields. Give it a short key, a label your team will "
              u"recognise, and the fields you want filled in. Custom types appear beside the built-ins for everyone "
              u"in your organisation."_s},
             {u"Switching one off does not delete anything"_s,
              u"Switching a type off stops it being offered for NEW notes. Notes already written keep their type and "
              u"stay readable — nothing here removes a record. That matters: those notes are care and safety "
              u"evidence, and an inspector reading one back should see what it always said."_s},
             {u"Renaming a built-in"_s,
              u"A built-in keeps the product's own label. That is on purpose — an inspector reading \"Accident "
              u"record\" should find the same thing in every organisation, so one customer cannot rename it for "
              u"everyone else's reader."_s}}};
}

// A wrapping label that shows its text literally. Plain format matters where the text holds typed
// input, such as the refusal that quotes the key: "<b>" appears as typed and is not read as
// markup. An empty role leaves the property unset.
QLabel *plainLabel(const QString &text, const QString &role, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    if (!role.isEmpty())
        label->setProperty("role", role);
    return label;
}

/// A change's failure: `lead` and what the user may read about it, else `otherwise` alone.
ScreenAction::Report noteTypeChangeReport(const QString &logText, const QString &lead, const QString &otherwise)
{
    return {.logText = logText, .messagePrefix = lead, .words = {.fallback = otherwise}, .fallbackAlone = true};
}

/// Saves the note type `key` (its label, description and fields only where given) switched `active`.
std::function<QCoro::Task<void>()> noteTypeSave(NoteTypesSource *source, QString key, std::optional<QString> label,
                                                std::optional<QString> description, QList<NoteTypeField> fields,
                                                bool active)
{
    // A lambda coroutine reads its captures from the closure object, so the returned function must
    // stay alive until its task has ended. The source is held as a bare pointer and has to outlive
    // the task too.
    return [source, key, label, description, fields, active]() -> QCoro::Task<void> {
        co_await source->saveNoteType(key, label, description, fields, active);
    };
}

/// Makes a tile list as tall as its rows, so the page's own scroll area scrolls them.
void fitToRows(QListView *view)
{
    // Adds up the height of each row: three rows of 56 pixels give 168, and an empty model gives
    // 0. It has to be called again whenever the records change, since the height is fixed.
    int height = 0;
    for (int row = 0; row < view->model()->rowCount(); ++row)
        height += view->sizeHintForRow(row);
    view->setFixedHeight(height);
}

/// One shown field row of the add dialog.
struct FieldRow
{
    // The frame around the row's inputs, hidden until the row is used. None of these pointers owns
    // its widget; the dialog's widget tree does.
    QWidget *box;
    QLineEdit *key;
    QLineEdit *label;
    // Shows the readable kind and carries the stored value as the item's data, which is what the
    // saved field receives.
    QComboBox *kind;
    QCheckBox *required;
};

/// "Add a note type": the key, name, description and up to twelve field rows, filled from `draft` when
/// one is given; gives the new type, or none when cancelled. Nothing is checked beyond the blanks the
/// server could not read.
QCoro::Task<std::optional<NewNoteType>> askNewNoteType(QWidget *parent, std::optional<NewNoteType> draft)
{
    auto *dialog = new QDialog(parent);
    dialog->setObjectName(u"addNoteTypeDialog"_s);
    dialog->setWindowTitle(u"Add a note type"_s);
    auto *outer = new QVBoxLayout(dialog);
    outer->addWidget(plainLabel(u"Add a note type"_s, u"dialogTitle"_s, dialog));

    // Made without a parent because the scroll area takes ownership of it in setWidget() below.
    auto *form = new QWidget();
    auto *column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 8, 0);
    FormField *key = FormField::add(
        column,
        {.label = u"Key"_s,
         .name = u"noteTypeKeyField"_s,
         .help = u"Short and permanent — every note written under this type stores it. It cannot be changed later."_s},
        form);
    FormField *name = FormField::add(
        column,
        {.label = u"Name"_s, .name = u"noteTypeLabelField"_s, .help = u"What your team will see in the picker."_s},
        form);
    auto *description = new QPlainTextEdit();
    // Tab moves on to the next input, as in the single-line fields, where it would otherwise put a
    // tab character into the text.
    description->setTabChangesFocus(true);
    // Room for two lines of text plus 18 pixels: with a line spacing of 16 the box is 50 high.
    description->setFixedHeight(description->fontMetrics().lineSpacing() * 2 + 18);
    column->addWidget(new FormField(
        description, {.label = u"Description (optional)"_s, .name = u"noteTypeDescriptionField"_s}, form));
    column->addWidget(plainLabel(u"Fields this type asks for"_s, u"strong"_s, form));

    QList<FieldRow> rows;
    // All rows are created now and hidden; "Add a field" only reveals the next one. The list of
    // rows is therefore fixed before the handlers below copy it.
    for (int n = 0; n < kMaxFieldRows; ++n) {
        auto *box = new QFrame(form);
        box->setProperty("role", u"card"_s);
        auto *lines = new QVBoxLayout(box);
        FormField *fieldKey =
            FormField::add(lines, {.label = u"Field key"_s, .name = u"noteTypeFieldKey-"_s + QString::number(n)}, box);
        FormField *fieldLabel = FormField::add(
            lines, {.label = u"Field name"_s, .name = u"noteTypeFieldLabel-"_s + QString::number(n)}, box);
        auto *line = new QHBoxLayout();
        auto *kind = new QComboBox(box);
        kind->setObjectName(u"noteTypeFieldKind-"_s + QString::number(n));
        for (const auto &[shown, wire] : fieldKinds())
            kind->addItem(shown, wire);
        kind->setAccessibleName(u"Kind"_s);
        // A kind is never empty: a lost choice falls back to text.
        QObject::connect(kind, &QComboBox::currentIndexChanged, kind, [kind](int index) {
            // Setting index 0 calls this handler once more, this time with 0, so it ends there.
            if (index < 0)
                kind->setCurrentIndex(0);
        });
        auto *required = new QCheckBox(u"Required"_s, box);
        required->setObjectName(u"noteTypeFieldRequired-"_s + QString::number(n));
        line->addWidget(plainLabel(u"Kind"_s, QString(), box));
        line->addWidget(kind, 1);
        line->addWidget(required);
        lines->addLayout(line);
        // An explicitly hidden row stays hidden when the dialog is shown, and takes no room in the
        // layout.
        box->hide();
        column->addWidget(box);
        rows.append({box, fieldKey->edit(), fieldLabel->edit(), kind, required});
    }
    auto *addField = new QPushButton(u"Add a field"_s, form);
    addField->setObjectName(u"addNoteTypeFieldButton"_s);
    // Push buttons in a dialog are auto-default unless told otherwise, and Enter in a line edit
    // would then press one. It is turned off for all three buttons, so Enter neither adds a row
    // nor closes the dialog.
    addField->setAutoDefault(false);
    column->addWidget(addField, 0, Qt::AlignLeft);
    auto *message = plainLabel(QString(), u"error"_s, form);
    message->setObjectName(u"noteTypeDialogMessage"_s);
    message->hide();
    column->addWidget(message);
    column->addStretch(1);

    auto *scroll = new QScrollArea();
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(form);
    // The inputs go with the dialog's content when it closes.
    outer->addWidget(new DialogControllerScope({}, scroll, dialog), 1);

    auto *buttons = new QHBoxLayout();
    buttons->addStretch(1);
    auto *cancel = new QPushButton(u"Cancel"_s, dialog);
    cancel->setProperty("variant", u"text"_s);
    cancel->setAutoDefault(false);
    auto *save = new QPushButton(u"Add"_s, dialog);
    save->setObjectName(u"saveNoteTypeButton"_s);
    save->setProperty("variant", u"filled"_s);
    save->setAutoDefault(false);
    buttons->addWidget(cancel);
    buttons->addWidget(save);
    outer->addLayout(buttons);

    // The number of rows in use, which are rows 0 to *shown - 1. It is shared because the two
    // handlers and the draft loop must see the same count; a captured copy would go stale.
    auto shown = std::make_shared<int>(0);
    QObject::connect(addField, &QPushButton::clicked, dialog, [rows, shown, addField, scroll] {
        if (*shown >= kMaxFieldRows)
            return;
        FieldRow row = rows.at(*shown);
        row.box->show();
        ++*shown;
        // The twelfth click reveals row 11 and brings the count to 12, at which point the button
        // turns into a notice and is disabled.
        if (*shown >= kMaxFieldRows) {
            addField->setText(u"That is as many fields as one type can ask for"_s);
            addField->setEnabled(false);
        }
        row.key->setFocus();
        scroll->ensureWidgetVisible(addField);
    });
    // Filled by the save handler and read by the coroutine once the dialog has closed. Shared
    // ownership keeps it valid even if the dialog and its handlers are destroyed first.
    auto result = std::make_shared<NewNoteType>();
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    // Reads the inputs, and either shows a refusal and stays open or fills the result and accepts.
    // The capture copies the widget pointers and the shared pointers, so nothing refers to the
    // coroutine's local variables.
    QObject::connect(save, &QPushButton::clicked, dialog, [=] {
        const QString typeKey = key->edit()->text().trimmed();
        const QString typeLabel = name->edit()->text().trimmed();
        QString refusal;
        // The key is tested first because the second message quotes it: key "handover" with no
        // name gives "'handover' is not a built-in note type, so it needs a label."
        if (typeKey.isEmpty())
            refusal = u"A note type needs a key."_s;
        else if (typeLabel.isEmpty())
            refusal = u"'"_s + typeKey + u"' is not a built-in note type, so it needs a label."_s;
        if (!refusal.isEmpty()) {
            message->setText(refusal);
            message->show();
            scroll->ensureWidgetVisible(message);
            // The dialog stays open with everything typed still in place, so the user can complete
            // it.
            return;
        }
        NewNoteType made{typeKey, typeLabel, description->toPlainText().trimmed(), {}};
        // Just the revealed rows are read, in order. With three shown and the middle one lacking a
        // name, the type gets two fields, from rows 0 and 2.
        for (int n = 0; n < *shown; ++n) {
            const FieldRow &row = rows.at(n);
            const QString fieldKey = row.key->text().trimmed();
            const QString fieldLabel = row.label->text().trimmed();
            if (fieldKey.isEmpty() || fieldLabel.isEmpty())
                continue; // a row left incomplete is ignored
            made.fields.append({fieldKey, fieldLabel, row.kind->currentData().toString(), row.required->isChecked()});
        }
        *result = made;
        // Comes after the result is filled, because accepting lets the waiting coroutine go on and
        // read it.
        dialog->accept();
    });
    // Runs after the handlers are connected, since it reveals its rows by clicking the same button
    // a user would.
    if (draft) {
        key->edit()->setText(draft->key);
        name->edit()->setText(draft->label);
        description->setPlainText(draft->description);
        for (const NoteTypeField &field : std::as_const(draft->fields)) {
            if (*shown >= kMaxFieldRows)
                break;
            // The click runs its handler at once, so the count has already gone up and the new row
            // is the one at *shown - 1.
            addField->click();
            const FieldRow &row = rows.at(*shown - 1);
            row.key->setText(field.key);
            row.label->setText(field.label);
            // findData() gives -1 for a kind that is not in the list; qMax turns that into 0, so
            // such a field is shown as text.
            row.kind->setCurrentIndex(qMax(0, row.kind->findData(field.kind)));
            row.required->setChecked(field.required);
        }
    }
    // The height is 640 at most and stays 40 below that of the host window: a window 600 high
    // gives 560, one 900 high gives 640, and no parent gives 640.
    dialog->resize(420, qMin(640, parent && parent->window() ? parent->window()->height() - 40 : 640));
    // Has to follow the draft loop, because each revealed row takes the focus for its own key.
    key->edit()->setFocus();
    // From here on only the answer and the shared result are used, not the dialog's widgets.
    const int answer = co_await DialogAwait::openAndAwait(dialog);
    if (answer != QDialog::Accepted)
        co_return std::nullopt;
    co_return std::optional<NewNoteType>(*result);
}

} // namespace

// The holder is created on first use, so it does not depend on the order in which static objects
// are initialised.
ServiceHolder<NoteTypesSource> &NoteTypesSource::holder()
{
    static ServiceHolder<NoteTypesSource> h(AppServices::Tier::screens,
                                            [] { return std::make_unique<ServerNoteTypes>(); });
    return h;
}

NoteTypesSource &NoteTypesSource::instance()
{
    return holder().instance();
}

// The source is bound here for the life of the screen, so a replacement has to be installed before
// the screen is created. The order of the body matters as well: buildList() creates the models and
// views that showTypes() fills, and m_load must exist before reload() asks it for a ticket.
NoteTypesScreen::NoteTypesScreen(QWidget *parent)
    : ShellScreen(parent)
    , m_source(NoteTypesSource::instance())
    , m_print(new QAction(ShellIcons::icon(u"print"_s, ShellTheme::current().text, 22), QString(), this))
    , m_add(new QAction(ShellIcons::icon(u"add"_s, ShellTheme::current().text, 22), QString(), this))
{
    setObjectName(u"noteTypesScreen"_s);
    setScreenTitle(u"Note Types"_s);
    m_print->setObjectName(u"print-note-types"_s);
    m_print->setToolTip(u"Print the catalogue"_s);
    m_print->setText(u"Print the catalogue"_s);
    connect(m_print, &QAction::triggered, this, [this] { printCatalogue(); });
    m_add->setObjectName(u"addNoteTypeButton"_s);
    m_add->setToolTip(u"Add a note type"_s);
    m_add->setText(u"Add a note type"_s);
    connect(m_add, &QAction::triggered, this, [this] { addNoteType(); });
    auto *help = new HelpButton(noteTypesHelp(), this);
    help->setObjectName(u"noteTypesHelp"_s);
    setScreenActions({m_print, m_add, help});

    m_load = new ScreenLoad(buildList(), {}, this);
    m_load->setRetry([this] { reload(); });
    // The button is looked up by its object name; if there is none, its text is simply left alone.
    if (auto *retry = m_load->findChild<QPushButton *>(u"errorRetryButton"_s))
        retry->setText(u"Try again"_s);
    bodyLayout()->addWidget(m_load, 1);
    // Puts the actions in their starting state: no list has been read yet, so Add is off, while
    // Print stays on and explains itself when triggered.
    setBusy(false);
    // The task is not awaited, as a constructor cannot wait. reload() deals with its own failures
    // and with the screen closing in the meantime.
    reload();
}

NoteTypesScreen::~NoteTypesScreen() = default;

QCoro::Task<void> NoteTypesScreen::openOver(QWidget *host)
{
    auto *screen = new NoteTypesScreen();
    screen->setMayLiveOutsideShell(true);
    // The page brings its own bar (title and actions); the way back goes before the title.
    PageOver::addBackButton(screen);
    co_await PageOver::openWithOwnBar(host, screen);
}

// Builds the scrolling page with its introduction and both lists, and sets the heading, view and
// model members as it goes. The lists start empty; showTypes() fills them.
QWidget *NoteTypesScreen::buildList()
{
    auto *scroll = new QScrollArea();
    scroll->setObjectName(u"noteTypesPage"_s);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *page = new QWidget();
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(24, 16, 24, 24);
    column->setSpacing(8);
    column->addWidget(plainLabel(u"These are the kinds of record your team can write. Your sector suggests a starting "
                                 u"set; you can switch any of them off, switch on ones your sector is not offered, and "
                                 u"add your own."_s,
                                 QString(), page));
    column->addWidget(plainLabel(u"Switching a type off stops it being offered for NEW notes. Notes already written "
                                 u"keep their type and stay readable — nothing here deletes a record."_s,
                                 u"subdued"_s, page));

    // Makes one heading with its list. The label and view are written to the members through the
    // reference parameters, and the model is returned. `offered` is fixed for each list, so a
    // row's switch follows from the list it is in and not from the record.
    const auto makeList = [this, page, column](const QString &heading, const QString &headingName,
                                               const QString &listName, bool offered, QLabel *&headingLabel,
                                               QListView *&view) {
        headingLabel = plainLabel(heading, u"heading"_s, page);
        headingLabel->setObjectName(headingName);
        headingLabel->setContentsMargins(0, 12, 0, 4);
        column->addWidget(headingLabel);
        auto *model = new RecordTableModel<NoteTypeOption>(
            [](const NoteTypeOption &t) { return t.key; },
            {{u"Note type"_s,
              [](const NoteTypeOption &t) { return QVariant(t.label + u" · "_s + NoteTypesScreen::originOf(t)); }}},
            this);
        // One line for the description, if it is not blank, and one for the standing of the type.
        // An offered type with neither description nor basis gets an empty subtitle, whereas a
        // type in the other list always has its explanation.
        model->setRoleData(TileRoles::subtitle, [offered](const NoteTypeOption &t) {
            QStringList lines;
            const QString description = t.description.value_or(QString()).trimmed();
            if (!description.isEmpty())
                lines << description;
            if (offered) {
                if (t.basis)
                    lines << u"Basis: "_s + *t.basis;
            } else {
                lines << u"Not suggested for your sector, or switched off."_s;
            }
            return QVariant(lines.join(u'\n'));
        });
        // A click does not alter this value. The switch appears to move only when the re-read list
        // puts the type under the other heading.
        model->setRoleData(TileRoles::switchOn, [offered](const NoteTypeOption &) { return QVariant(offered); });
        // Read through the screen at the time of painting, which is why setBusy() has to announce
        // a data change.
        model->setRoleData(TileRoles::disabled, [this](const NoteTypeOption &) { return QVariant(m_busy); });
        view = tileListView(listName, model, page);
        // The switch signal comes from the delegate, so this relies on tileListView() having
        // installed a TileRowDelegate.
        auto *tiles = qobject_cast<TileRowDelegate *>(view->itemDelegate());
        connect(tiles, &TileRowDelegate::switchClicked, this, [this, model, offered](const QModelIndex &index) {
            // A click during a save is dropped, as is an index that no longer fits the records
            // after a reload.
            if (m_busy || !index.isValid() || index.row() >= model->rowCount())
                return;
            // Asks for the opposite of what the list stands for: a click under "Offered now"
            // switches the type off, one in the other list switches it on.
            setActive(!offered, model->at(index.row()).key);
        });
        column->addWidget(view);
        return model;
    };
    m_offered = makeList(u"Offered now"_s, u"noteTypesOfferedHeading"_s, u"noteTypesOffered"_s, true, m_offeredHeading,
                         m_offeredView);
    m_notOffered = makeList(u"Not currently offered"_s, u"noteTypesNotOfferedHeading"_s, u"noteTypesNotOffered"_s,
                            false, m_notOfferedHeading, m_notOfferedView);
    column->addStretch(1);
    scroll->setWidget(page);
    return scroll;
}

// The test for an own type comes first, so such a type is never worded as "Added by you", whatever
// its isOptedIn flag says.
QString NoteTypesScreen::originOf(const NoteTypeOption &type)
{
    if (!type.isBuiltin)
        return u"Your own type"_s;
    return type.isOptedIn ? u"Added by you"_s : u"Built-in"_s;
}

// Counts by the same flag that divides the lists on screen, so the printed figure agrees with
// them. An empty catalogue gives "0 of 0".
QString NoteTypesScreen::printSubtitle(const QList<NoteTypeOption> &types)
{
    const auto offered =
        std::count_if(types.begin(), types.end(), [](const NoteTypeOption &t) { return t.isOfferedToThisSector; });
    return QString::number(offered) + u" of "_s + QString::number(types.size())
           + u" offered to the team · A basis is stated only where one was checked against a primary source, so "
             u"\"None stated\" means exactly that"_s;
}

// Divides the types between the two lists, keeping the server's order within each.
void NoteTypesScreen::showTypes(const QList<NoteTypeOption> &types)
{
    QList<NoteTypeOption> offered, notOffered;
    for (const NoteTypeOption &t : types)
        (t.isOfferedToThisSector ? offered : notOffered).append(t);
    m_offered->setRecords(offered);
    m_notOffered->setRecords(notOffered);
    // Only the second section disappears when it has no rows; the "Offered now" heading stays even
    // above an empty list.
    m_notOfferedHeading->setVisible(!notOffered.isEmpty());
    m_notOfferedView->setVisible(!notOffered.isEmpty());
    // Measured after the records are set, because the height depends on the new rows.
    fitToRows(m_offeredView);
    fitToRows(m_notOfferedView);
}

// Sets the flag and brings everything that depends on it into line. It is also called with the
// flag unchanged, when m_types has changed.
void NoteTypesScreen::setBusy(bool busy)
{
    m_busy = busy;
    m_print->setEnabled(!busy);
    // Adding needs a list that has been read, so after a failed load Add stays off even when
    // nothing is running.
    m_add->setEnabled(!busy && m_types.has_value());
    // The switches read the flag when they paint; repaint them.
    for (RecordTableModel<NoteTypeOption> *model : {m_offered, m_notOffered})
        if (model && model->rowCount() > 0)
            Q_EMIT model->dataChanged(model->index(0), model->index(model->rowCount() - 1));
}

// Reads the catalogue and shows either the list or the error. It does not take the busy flag, so
// calls may overlap; the ticket decides which of them may still write to the screen.
QCoro::Task<void> NoteTypesScreen::reload()
{
    QPointer<NoteTypesScreen> self(this);
    // Cleared before the read, so that printCatalogue() can tell a load still running from one
    // that has failed.
    m_error.reset();
    // A list already shown stays in view while it is read again.
    const ScreenLoad::Ticket ticket = m_types ? m_load->beginQuiet() : m_load->begin();
    const Partial<QList<NoteTypeOption>> types = co_await attempt(m_source.noteTypes(), u"Could not load note types"_s,
                                                                  {.fallback = u"Could not load note types."_s});
    // The result is dropped if the screen has gone or the ticket is no longer the current one.
    // Without the second test a slow earlier answer could overwrite a newer list.
    if (!self || !ticket.current())
        co_return;
    // A failed read also discards the list known so far, even after a quiet start, so Add and
    // printing do not work from old data.
    if (!types) {
        m_types.reset();
        m_error = types.error();
        m_load->fail(ticket, *m_error);
    } else {
        m_types = *types.get();
        showTypes(*m_types);
        m_load->finish(ticket, true);
    }
    // Passes the flag back unchanged to have Add worked out again. After a first load it becomes
    // enabled; during a save the flag is still true and Add stays off.
    setBusy(m_busy);
}

// The follow-up to a successful change: first the catalogue, then the organisation. reload() keeps
// a failure to itself, so the organisation is read even when the list could not be.
QCoro::Task<void> NoteTypesScreen::refreshEverything()
{
    QPointer<NoteTypesScreen> self(this);
    co_await reload();
    if (!self)
        co_return;
    // A failure leaves the catalogue as it was until the organisation is next read.
    (void)co_await attempt(m_source.refreshOrganisation(),
                           u"Could not read the organisation after a note type change"_s);
}

// The key is a copy, since the reload that follows replaces the row it was taken from.
QCoro::Task<void> NoteTypesScreen::setActive(bool on, QString key)
{
    if (m_busy)
        co_return;
    // A failure leaves the list as the server last reported it.
    ScreenAction::Report report = noteTypeChangeReport(u"Could not save a note type switch"_s, u"Could not save: "_s,
                                                       u"Could not save that change."_s);
    // Returns the task instead of starting it unattended, so that the runner can wait for the
    // re-read.
    report.then = [this] { return refreshEverything(); };
    // Gives the runner the screen's own flag to test and to set, so a switch and an added type
    // exclude one another.
    report.busy = {.held = [this] { return m_busy; }, .set = [this](bool busy) { setBusy(busy); }};
    // No value for the label and description means "not given", which is different from an empty
    // text.
    co_await ScreenAction::run(this, noteTypeSave(&m_source, key, std::nullopt, std::nullopt, {}, on), report);
}

QCoro::Task<void> NoteTypesScreen::addNoteType()
{
    if (m_busy || !m_types)
        co_return;
    QPointer<NoteTypesScreen> self(this);
    // The dialog gets a copy of the draft, so clearing m_draft afterwards does not affect it.
    const std::optional<NewNoteType> made = co_await askNewNoteType(this, m_draft);
    if (!self)
        co_return;
    // Cleared however the dialog ended, so cancelling also throws away a draft kept from an
    // earlier failure.
    m_draft.reset();
    // Tested again because another change may have started while the dialog was open.
    if (!made || m_busy)
        co_return;
    ScreenAction::Report report = noteTypeChangeReport(
        u"Could not add a note type"_s, u"Could not add that note type: "_s, u"Could not add that note type."_s);
    report.then = [this] { return refreshEverything(); };
    report.busy = {.held = [this] { return m_busy; }, .set = [this](bool busy) { setBusy(busy); }};
    // Label and description are always given here, so a description left blank is sent as an empty
    // text and not as missing. The new type starts switched on.
    const bool added = co_await ScreenAction::run(
        this, noteTypeSave(&m_source, made->key, made->label, made->description, made->fields, true), report);
    // What was typed comes back the next time the dialog opens.
    if (self && !added)
        m_draft = made;
}

QCoro::Task<void> NoteTypesScreen::printCatalogue()
{
    if (m_busy)
        co_return;
    // Tells the two reasons for having no list apart: m_error is set after a failed read and empty
    // while one is running. During a quiet re-read the previous list is still held and is what
    // gets printed.
    if (!m_types) {
        SnackBar::show(this, m_error ? u"The note types could not be read, so there is nothing to print. Try again "
                                       u"first."_s
                                     : u"Still loading the note types."_s);
        co_return;
    }
    // One list supplies both the count in the subtitle and the rows, so the two agree.
    const QList<NoteTypeOption> types = *m_types;
    PdfReportRequest request;
    request.title = u"Note Types"_s;
    request.subtitle = printSubtitle(types);
    // The order has to match that of the cells from buildNoteTypeReportRows(), as headings and
    // cells are paired by position.
    request.headers = {u"Note type"_s, u"Where it came from"_s, u"Offered to the team"_s, u"What it is for"_s,
                       u"Legal basis"_s};
    request.sections = {PdfReportSection{QString(), reportrows::buildNoteTypeReportRows(types)}};
    request.landscape = true;
    request.emptyMessage = u"No note types configured."_s;
    co_await ScreenAction::printReport(this, std::move(request), ScreenAction::datedFileName(u"note-types"_s),
                                       ScreenAction::printerOf(m_source),
                                       {.logText = u"Could not print the note types"_s,
                                        .messagePrefix = u"Could not print the note types - "_s,
                                        .kind = SnackBar::Kind::neutral});
}
