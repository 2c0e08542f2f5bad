/*
 * Shows the notes log by combining a polled stream of notes with checklist completions and tasks,
 * which are read once per range or refresh. The loaded lists are kept in members, and rebuild()
 * filters them into rows for the list model, as one timeline or grouped by client; changing a
 * filter or the view reruns rebuild() without fetching. The constructor starts bootstrap() and
 * loadSecondary() side by side, and the stream starts at the end of bootstrap(), when names and
 * sector are known. Coroutines that touch members after a wait first test a guarded pointer, since
 * the screen may be gone. Printing works from copies of the visible lists.
 */
#include "app/ui/screens/care_notes/handover_notes_screen.h"

#include "app/models/organization_model.h"
#include "app/services/core/care_notes/handover_note_display.h"
#include "app/services/core/care_notes/handover_print_pack.h"
#include "app/services/core/date_text.h"
#include "app/services/reports/pdf_report_service.h"
#include "app/ui/widgets/busy_action.h"
#include "app/services/core/care_notes/note_type_catalogue.h"
#include "app/services/core/child_entity_label.h"
#include "app/services/core/sector_vocabulary.h"
#include "app/services/core/text_notifier.h"
#include "app/services/logger_service.h"
#include "app/services/org_directory/org_directory.h"
#include "app/services/rota_api/poll_stream.h"
#include "app/ui/screens/care_notes/handover_log_delegate.h"
#include "app/ui/screens/care_notes/handover_note_detail_screen.h"
#include "app/ui/screens/care_notes/handover_note_editor.h"
#include "app/ui/screens/care_notes/handover_note_widgets.h"
#include "app/ui/screens/care_notes/handover_notes_dialogs.h"
#include "app/ui/screens/care_notes/handover_summary_dialogs.h"
#include "app/ui/screens/care_notes/handover_notes_source.h"
#include "app/ui/layout/screen_registry.h"
#include "app/ui/theme/button_text.h"
#include "app/ui/theme/shell_icons.h"
#include "app/ui/theme/shell_theme.h"
#include "app/ui/widgets/flow_layout.h"
#include "app/ui/widgets/help_button.h"
#include "app/ui/widgets/record_table_model.h"
#include "app/ui/widgets/screen_action.h"
#include "app/ui/widgets/screen_load.h"
#include "app/ui/widgets/snack_bar.h"
#include "app/ui/widgets/submission_state_label.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QLocale>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;

namespace hlog = handover_log;

namespace {

using Row = HandoverLogRow;

// Built on the first call and then shared by the screens that are given no source of their own.
HandoverNotesSource &defaultHandoverNotesSource()
{
    static HandoverNotesSource source;
    return source;
}

// One poll: the range's notes (a failure fails the poll), then every open follow-up (a failure is said
// above the list, never silent).
QCoro::Task<hlog::NotesDelivery> fetchHandoverNotes(HandoverNotesSource *source, hlog::DateRange range)
{
    const QList<HandoverNoteModel> notes = co_await source->rangeNotes(range.start, range.end);
    hlog::NotesDelivery delivery;
    const Partial<QList<HandoverNoteModel>> followUps =
        co_await attempt(source->openFollowUps(), u"Could not load the notes with an open follow-up"_s);
    // A failed follow-up read does not throw: it leaves an empty list to merge and sets this flag,
    // from which rebuild() makes the caveat row. Without the flag, "none open" and "could not
    // load" would look the same.
    delivery.followUpsFailed = !followUps;
    delivery.notes = hlog::mergeFollowUps(notes, followUps.valueOr({}));
    co_return delivery;
}

/// The organisation's clients, paired with the server's.
QCoro::Task<QList<ServiceUserModel>> pairedHandoverClients(OrgDirectory *directory)
{
    co_return co_await directory->fetchResolvedClients();
}

/// The interval setting, kept in `into` when it arrives.
std::function<QCoro::Task<void>()> handoverIntervalRead(HandoverNotesSource *source, std::shared_ptr<qint64> into)
{
    // The number is shared between the caller and this function, so neither depends on the other
    // still being there when the answer comes. The captures live in the function object and not in
    // the coroutine's frame, so the object has to outlive the task it returns.
    return [source, into]() -> QCoro::Task<void> { *into = co_await source->intervalMinutes(); };
}

// As with the interval read, the returned function must be kept alive until its task ends;
// saveInterval() holds it in a local across the wait.
std::function<QCoro::Task<void>()> handoverIntervalSave(HandoverNotesSource *source, qint64 minutes)
{
    return [source, minutes]() -> QCoro::Task<void> { co_await source->setIntervalMinutes(minutes); };
}

QString ukTime(const QDateTime &time, DateText::Style style)
{
    // Converted to local time before formatting, so the day can change too: on a computer set to
    // UK time, 23:30 UTC on 1 July reads as 00:30 on 2 July.
    return DateText::format(time.toLocalTime(), style, DateText::British);
}

// An empty string means there is no line to show; the row builders test for that before adding it.
QString submissionLine(bool autoSubmitted, const std::optional<QDateTime> &submittedAt)
{
    return submissionStateLabel(autoSubmitted, submittedAt).value_or(QString());
}

QString glyphFor(const QString &name)
{
    return handover_ui::glyphFor(name);
}

// The words in braces are placeholders that this function passes on as they stand, so their
// spelling matters. The text also quotes limits, such as the three-day opening range and the
// 92-day maximum; changing those limits in the code means changing the wording here.
HelpTopic notesHelp()
{
    return HelpTopic{
        u"Notes"_s,
        {
            {u"What this screen does"_s,
             u"Shows the notes {workers} log in Ostrail, filterable by note type and {client}. Only the shift log "
             "entry is a handover summary; the rest are records of something that happened."_s},
            {u"Which note types you get"_s,
             u"The list follows your Organisation Type. A care provider gets incident reports, ABC records, health "
             "reports and body maps; a nursery gets an accident record; a construction site gets a permit to work "
             "and a toolbox talk; a transport operator gets a vehicle check. Every sector gets incidents, shift log "
             "entries and handovers.\n\nYou are not limited to what your sector suggests. You can switch on a type "
             "your sector is not offered by default, switch off one you never use, or define your own with the "
             "fields you want."_s},
            {u"Where a note type comes from a regulation"_s,
             u"A few note types exist because a regulation asks for them, and where that is true the app says WHICH "
             "regulation, for YOUR sector \u2014 an accident record in a nursery names the Early Years Foundation "
             "Stage framework, and the same record on a building site names nothing.\n\nMost note types say "
             "nothing, and that is deliberate rather than missing. A record being useful and a record being "
             "legally required are different things, and we do not blur them."_s},
            {u"Needs follow-up"_s,
             u"Health reports can carry a recurring follow-up. Any note with an active follow-up is pinned at the "
             "top of the list, soonest due first, with overdue ones badged in red."_s},
            {u"Editing and history"_s,
             u"You can edit or delete most notes, including ones your {workers} wrote \u2014 Body Map notes are "
             "read-only here, since placing marks on the diagram is done in Ostrail. Edits and deletions are "
             "recorded in that note's Edit History, which {workers} never see; marking a follow-up complete is not "
             "recorded there. Deleting hides the note from {workers} but keeps the record."_s},
            {u"Titles"_s,
             u"Incident reports and ABC records can carry a short title the {worker} types, so a list of a "
             "{client}'s incidents reads as distinct events rather than as several rows all saying \"Incident\". "
             "Older entries have no title and show the incident type instead."_s},
            {u"Body maps"_s,
             u"A body map records marks on four views of the body \u2014 front, back, left side and right side "
             "\u2014 each with its own area, description and severity. It can also be attached to the incident "
             "report and the health report it belongs with, chosen from that {client}'s own entries from the "
             "previous three days, so the three records of one event stay connected."_s},
            {u"What {workers} can see"_s,
             u"{Workers} see notes for the {clients} they work with \u2014 the ones they are listed on as regular "
             "staff, and any they have been rostered to \u2014 plus notes that are not about a specific {client}, "
             "such as shift log entries. They do not see records for {clients} they have never worked with. You "
             "see everything in the organisation here."_s},
            {u"Date range"_s,
             u"The list opens on the last three days. Widen it with the date range picker \u2014 up to 92 days at "
             "a time. A busy range can be longer than one page; when it is, a banner says so rather than letting a "
             "shortened list read as the whole period."_s},
            {u"Completed checklists in the log"_s,
             u"Checklists and tasks staff signed off appear here alongside the notes, in the same order, one entry "
             "each. Open one to see every item and whether it was ticked. An entry marked \"Auto-submitted \u2014 "
             "not signed off\" was closed by the system two hours after the shift ended and nobody signed it: that "
             "is a different fact from the {worker} signing off, and worth reading as one."_s},
            {u"Printing"_s,
             u"Print produces the whole record for the range you have selected \u2014 every note and every "
             "completed checklist, fully expanded, not just the summary line you see in the list. The body map "
             "diagram itself is not reproduced; its marks print as text instead. The printout states the range, "
             "the filters and whether either half was shortened, so a printed pack never overstates what it "
             "covers."_s},
        },
    };
}

} // namespace

// The opening range is worked out from m_source, so the class must declare m_source before
// m_range: members are initialised in the order of their declaration, not in the order of this
// list.
HandoverNotesScreen::HandoverNotesScreen(QWidget *parent, HandoverNotesSource *source)
    : ShellScreen(parent)
    , m_source(source ? *source : defaultHandoverNotesSource())
    , m_range(hlog::openingRange(m_source.today()))
    , m_refreshAction(new QAction(u"Refresh"_s, this))
    , m_print(new BusyAction(u"print"_s, u"Print Notes"_s, this))
    , m_intervalAction(new QAction(u"Periodic check-in interval\u2026"_s, this))
    , m_allButton(new QPushButton(u"All"_s))
    , m_byClientButton(new QPushButton())
    , m_rangeButton(new QPushButton())
    , m_typeBox(new QComboBox())
    , m_clientBox(new QComboBox())
    , m_typeCaption(new QLabel())
    , m_clientCaption(new QLabel())
    , m_showDeleted(new QCheckBox(u"Show deleted"_s))
    , m_banner(new QLabel())
    , m_list(new QListView())
    , m_model(new RecordTableModel<Row>([](const Row &r) { return r.key; },
                                        {{u"Entry"_s, [](const Row &r) { return QVariant(r.title); }}}, this))
{
    setObjectName(u"handoverNotesScreen"_s);
    setScreenTitle(u"Notes"_s);
    namespace R = HandoverLogRoles;
    // Row fields beyond the title are offered through the model by role. The kind travels as a
    // plain int, so a reader of that role has to cast it back to the enum.
    m_model->setRoleData(R::kind, [](const Row &r) { return QVariant(int(r.kind)); });
    m_model->setRoleData(R::lines, [](const Row &r) { return QVariant(r.lines); });
    m_model->setRoleData(R::icon, [](const Row &r) { return QVariant(r.icon); });
    m_model->setRoleData(R::colour, [](const Row &r) { return QVariant(r.colour); });
    m_model->setRoleData(R::tone, [](const Row &r) { return QVariant(r.tone); });
    m_model->setRoleData(R::chip, [](const Row &r) { return QVariant(r.chip); });
    m_model->setRoleData(R::chipOverdue, [](const Row &r) { return QVariant(r.chipOverdue); });
    m_model->setRoleData(R::items, [](const Row &r) { return QVariant(r.items); });
    m_model->setRoleData(R::expanded, [](const Row &r) { return QVariant(r.expanded); });

    m_refreshAction->setObjectName(u"notesRefresh"_s);
    m_refreshAction->setToolTip(u"Refresh"_s);
    connect(m_refreshAction, &QAction::triggered, this, [this] { refresh(); });
    m_intervalAction->setObjectName(u"notesInterval"_s);
    connect(m_intervalAction, &QAction::triggered, this, [this] { openIntervalDialog(); });
    auto *settings = new QAction(u"Note settings"_s, this);
    settings->setObjectName(u"notesSettings"_s);
    settings->setToolTip(u"Note settings"_s);
    auto *menu = new QMenu(this);
    menu->setObjectName(u"notesSettingsMenu"_s);
    menu->addAction(m_intervalAction);
    m_summaryAction = menu->addAction(u"Summarise notes\u2026"_s);
    m_summaryAction->setObjectName(u"notesSummarise"_s);
    // Stays hidden until bootstrap() has read the organisation's switch; if that read fails,
    // summaries count as off and the entry remains hidden.
    m_summaryAction->setVisible(false);
    connect(m_summaryAction, &QAction::triggered, this, [this] { openSummaryDialog(); });
    // popup() returns at once, where exec() would run a nested event loop inside this handler.
    connect(settings, &QAction::triggered, this, [menu] { menu->popup(QCursor::pos()); });
    m_print->setObjectName(u"notesPrint"_s);
    connect(m_print, &QAction::triggered, this, [this] { printNotes(); });
    setScreenActions({m_refreshAction, new HelpButton(notesHelp(), this), m_print, settings});

    // The view selector, then the filters: they narrow what is loaded and fetch nothing.
    auto *views = new QButtonGroup(this);
    for (QPushButton *b : {m_allButton, m_byClientButton}) {
        b->setCheckable(true);
        b->setProperty("variant", u"chip"_s);
        views->addButton(b);
    }
    m_allButton->setObjectName(u"notesViewAll"_s);
    m_byClientButton->setObjectName(u"notesViewByClient"_s);
    m_allButton->setChecked(true);
    // One connection serves both buttons. The group is exclusive, so choosing "All" unchecks this
    // button, and its toggled(false) switches the view back.
    connect(m_byClientButton, &QPushButton::toggled, this, [this](bool on) {
        m_byClient = on;
        updatePrintTip();
        rebuild();
    });
    // Applies the organisation's word for a client wherever this screen's controls use it. It runs
    // once at the end of the constructor and again when the word changes, and it refills the
    // client box because the "All ..." entry contains the plural.
    const auto clientWords = [this] {
        m_byClientButton->setText(buttonText(u"By "_s + ChildEntityLabel::instance().singular().value()));
        m_clientBox->setToolTip(ChildEntityLabel::instance().singular().value());
        m_clientCaption->setText(ChildEntityLabel::instance().singular().value());
        updatePrintTip();
        rebuildClientOptions();
    };
    connect(&ChildEntityLabel::instance().singular(), &TextNotifier::changed, this, clientWords);

    m_rangeButton->setObjectName(u"notesRange"_s);
    m_rangeButton->setProperty("variant", u"dateField"_s);
    connect(m_rangeButton, &QPushButton::clicked, this, [this] { pickRange(); });
    m_typeBox->setObjectName(u"notesTypeFilter"_s);
    m_typeBox->setToolTip(u"Note type"_s);
    m_typeBox->setAccessibleName(u"Note type"_s);
    m_typeBox->setFixedWidth(220);
    // activated() fires for a choice made by the user and not for changes made in code. The
    // rebuild functions can therefore refill the box and set its index without altering the filter
    // or causing another rebuild(). The "All" entry carries an empty key, which becomes no filter.
    connect(m_typeBox, &QComboBox::activated, this, [this](int index) {
        const QString key = m_typeBox->itemData(index).toString();
        m_filters.type = key.isEmpty() ? std::nullopt : std::optional<QString>(key);
        rebuild();
    });
    m_clientBox->setObjectName(u"notesClientFilter"_s);
    m_clientBox->setFixedWidth(220);
    connect(m_clientBox, &QComboBox::activated, this, [this](int index) {
        const QString id = m_clientBox->itemData(index).toString();
        m_filters.client = id.isEmpty() ? std::nullopt : std::optional<QString>(id);
        rebuild();
    });
    m_showDeleted->setObjectName(u"notesShowDeleted"_s);
    connect(m_showDeleted, &QCheckBox::toggled, this, [this](bool on) {
        m_filters.showDeleted = on;
        rebuild();
    });

    // One wrapping row: a narrow window puts the filters on a second line rather than widening itself.
    const auto group = [](std::initializer_list<QWidget *> widgets) {
        // A caption and its box share one widget, so the wrapping row moves them to the next line
        // together and never splits them.
        auto *box = new QWidget();
        auto *layout = new QHBoxLayout(box);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(6);
        for (QWidget *w : widgets)
            layout->addWidget(w);
        return box;
    };
    m_typeCaption->setText(u"Note type"_s);
    m_typeCaption->setProperty("role", u"subdued"_s);
    m_typeCaption->setBuddy(m_typeBox);
    m_clientCaption->setProperty("role", u"subdued"_s);
    m_clientCaption->setBuddy(m_clientBox);
    auto *filters = new QWidget();
    auto *filterRow = new FlowLayout(12, 8, filters);
    filterRow->setContentsMargins(16, 8, 16, 8);
    filterRow->addWidget(group({m_allButton, m_byClientButton}));
    filterRow->addWidget(m_rangeButton);
    filterRow->addWidget(group({m_typeCaption, m_typeBox}));
    filterRow->addWidget(group({m_clientCaption, m_clientBox}));
    filterRow->addWidget(m_showDeleted);
    bodyLayout()->addWidget(filters);
    auto *divider = new QFrame();
    divider->setProperty("role", u"divider"_s);
    divider->setFrameShape(QFrame::HLine);
    bodyLayout()->addWidget(divider);

    m_banner->setObjectName(u"notesTruncationBanner"_s);
    m_banner->setProperty("role", u"errorBox"_s);
    m_banner->setWordWrap(true);
    m_banner->setTextFormat(Qt::PlainText);
    m_banner->hide();
    bodyLayout()->addWidget(m_banner);

    m_list->setObjectName(u"notesList"_s);
    m_list->setProperty("role", u"tiles"_s);
    m_list->setModel(m_model);
    auto *delegate = new HandoverLogDelegate(m_list);
    m_list->setItemDelegate(delegate);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setResizeMode(QListView::Adjust);
    m_list->setUniformItemSizes(false);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setAccessibleName(u"Notes"_s);
    connect(m_list, &QListView::clicked, this, [this](const QModelIndex &index) {
        // Opening a card changes its height: never inside the list's own event handler.
        const int row = index.row();
        // The row number is captured, and not the model index, because a poll may replace the rows
        // before the timer fires. activateRow() checks the number against the current row count.
        QTimer::singleShot(0, this, [this, row] { activateRow(row); });
    });

    m_load = new ScreenLoad(m_list, {.emptyIcon = u"notes"_s, .emptyTitle = u"No handover notes yet."_s}, this);
    m_load->setRetry([this] { refresh(); });
    // The loading state is shown from the start, because the stream whose first delivery ends it
    // is not created until bootstrap() has finished its reads.
    m_load->begin();
    bodyLayout()->addWidget(m_load, 1);

    auto *actions = new QHBoxLayout();
    actions->setContentsMargins(16, 4, 16, 12);
    actions->addStretch(1);
    m_newNote = new QPushButton(ShellIcons::icon(u"add"_s, ShellTheme::current().onPrimary, 18), u"New Note"_s, this);
    m_newNote->setObjectName(u"notesNew"_s);
    m_newNote->setProperty("role", u"rotaFab"_s);
    connect(m_newNote, &QPushButton::clicked, this, [this] { openEditor(); });
    actions->addWidget(m_newNote);
    bodyLayout()->addLayout(actions);

    m_rangeButton->setText(hlog::rangeLabel(m_range));
    clientWords();
    // No sector is known yet, so this first list of types is provisional; bootstrap() fills the
    // box again once the sector has been read.
    rebuildTypeOptions();
    // Both coroutines run up to their first wait and then return here, so their answers can arrive
    // in either order. If completions come before the first notes, rebuild() returns early and
    // they appear with the first delivery.
    bootstrap();
    loadSecondary();
}

HandoverNotesScreen::~HandoverNotesScreen() = default;

// Screens created through the registry are given no source, so they use the shared default one.
void HandoverNotesScreen::registerForHandoverNotes()
{
    ScreenRegistry::registerScreen(AppScreen::handoverNotes, [](const ScreenContext &, QWidget *parent) -> QWidget * {
        return new HandoverNotesScreen(parent);
    });
}

// The reads run one after another and their results wait in locals. The members are written
// together after the last wait, so a single test of `self` covers them all. `source` is copied out
// at the start so that the later reads do not go through a screen that may have been destroyed.
QCoro::Task<void> HandoverNotesScreen::bootstrap()
{
    QPointer<HandoverNotesScreen> self(this);
    HandoverNotesSource *source = &m_source;
    OrgDirectory &directory = OrgDirectory::instance();
    // Each step falls back on its own: no clients, no staff, summaries off, no sector.
    const QList<ServiceUserModel> clients =
        (co_await attempt(pairedHandoverClients(&directory), u"Could not load the clients for the notes"_s))
            .valueOr({});
    const QList<EmployeeModel> staff =
        (co_await attempt(directory.fetchResolvedEmployees(), u"Could not load the staff for the notes"_s)).valueOr({});
    const bool summaries =
        (co_await attempt(source->summariesEnabled(), u"Could not read whether note summaries are on"_s))
            .valueOr(false);
    const Partial<std::optional<QString>> sectorText =
        co_await attempt(source->sectorText(), u"Could not read the organisation's sector"_s);
    // Two cases are kept apart: a failed read gives a null get() and leaves the sector empty,
    // while a successful read of an unset profile still passes its empty value to fromValue().
    std::optional<OrganisationSector> sector;
    if (const std::optional<QString> *text = sectorText.get())
        sector = organisation_sector::fromValue(*text);
    if (!self)
        co_return;
    m_clients = clients;
    m_staffNames.clear();
    for (const EmployeeModel &e : staff)
        m_staffNames.insert(e.id(), e.name());
    m_summariesEnabled = summaries;
    m_summaryAction->setVisible(summaries);
    m_sector = sector;
    // The user may have picked a type while this was loading. If the sector does not offer that
    // type, the filter is dropped; otherwise the box would fall back to "All" while rows were
    // still being filtered by a type it no longer lists.
    if (m_filters.type) {
        bool offered = false;
        for (const NoteTypeOption &option : NoteTypeCatalogue::optionsFor(m_sector))
            offered = offered || option.key == *m_filters.type;
        if (!offered)
            m_filters.type.reset();
    }
    rebuildTypeOptions();
    rebuildClientOptions();
    // Started last, so the first delivery can already show client and staff names.
    startStream();
}

// Replaces the running stream with one for the current range; refresh() and setRange() both come
// through here. The subscription is released before the assignment to m_stream destroys the old
// stream, so it never outlasts the stream it listens to.
void HandoverNotesScreen::startStream()
{
    m_subscription.reset();
    m_selectWhenListed.reset(); // a new range: the note saved before may not be in it
    HandoverNotesSource *source = &m_source;
    const hlog::DateRange range = m_range;
    // The range is copied into the fetch function, so a stream keeps the range it was made with.
    // Assigning m_range has no effect on a running stream, which is why a new range needs a new
    // one.
    m_stream = std::make_unique<PollStream<hlog::NotesDelivery>>(
        [source, range]() { return fetchHandoverNotes(source, range); },
        [](const hlog::NotesDelivery &a, const hlog::NotesDelivery &b) { return a == b; }, m_source.pollInterval(),
        m_source.pollTimers());
    // What is shown stays until the new stream delivers; only the first load shows the spinner. A failed
    // poll stands in place of the list until a later poll succeeds (the stream then delivers again).
    const ScreenLoad::Ticket ticket = m_delivered ? m_load->beginQuiet() : m_load->begin();
    // Both callbacks first test the ticket taken above, so an answer belonging to a load that has
    // since been replaced changes neither the rows nor the loading state.
    auto subscription = std::make_shared<PollStream<hlog::NotesDelivery>::Subscription>(m_stream->listen(
        this,
        [this, ticket](const hlog::NotesDelivery &delivery) {
            if (!ticket.current())
                return;
            // The rows go into the model before the load is marked finished, so the list is not
            // revealed with its earlier content.
            takeDelivery(delivery);
            m_load->finish(ticket, true);
        },
        [this, ticket](std::exception_ptr error) {
            if (!ticket.current())
                return;
            LoggerService::error(u"Could not load the notes"_s, error);
            m_load->fail(ticket, u"Error: "_s + rotaapi::userText(error));
        }));
    m_subscription = std::move(subscription);
}

// Stores a delivery and drops what was derived from the last one. m_order holds positions in the
// note list, so keeping it past a change of list could point at the wrong note or past the end.
// The cached time texts go as well, since an edited note keeps its id. Signatures are stored by
// note id, with a newer entry replacing the older.
void HandoverNotesScreen::takeDelivery(const hlog::NotesDelivery &delivery)
{
    m_delivered = delivery;
    m_whenTexts.clear();
    m_order.reset();
    for (const HandoverNoteModel &note : delivery.notes)
        if (auto signatures = HandoverSignaturesModel::fromNote(note))
            m_signatures.insert(note.id, *signatures);
    rebuild();
}

QCoro::Task<void> HandoverNotesScreen::loadSecondary()
{
    QPointer<HandoverNotesScreen> self(this);
    HandoverNotesSource *source = &m_source;
    // Numbers this load. If range A starts load 1 and the user then picks range B, load 2 begins;
    // when A's answer arrives it finds 2 instead of 1 and is dropped, so it cannot overwrite B's
    // lists.
    const quint64 generation = ++m_secondaryGeneration;
    const hlog::DateRange range = m_range;
    // Only the newest load applies: an older answer arriving late is dropped.
    Partial<QList<ChecklistCompletionModel>> completions =
        co_await attempt(source->completions(range.start, range.end), u"Could not load the checklist completions"_s);
    if (!self || self->m_secondaryGeneration != generation)
        co_return;
    m_completionsFailed = !completions;
    m_completions = completions.valueOr({});
    // A list that reaches the cap counts as shortened, because a list of exactly that length
    // cannot be told from one that was cut. A failed read is not called shortened: it has its own
    // flag.
    m_completionsTruncated = !m_completionsFailed && m_completions.size() >= hlog::kCompletionsCap;
    forgetSecondaryRows();
    // Completions are shown as soon as they arrive, without waiting for the tasks. Until those
    // come, the rows still use the tasks of the previous load.
    rebuild();
    Partial<QList<TaskOccurrenceModel>> tasks =
        co_await attempt(source->completedTasks(range.start, range.end), u"Could not load the completed tasks"_s);
    // Tested again after the second wait: the screen may have closed, or a newer load may have
    // begun, since the completions were stored.
    if (!self || self->m_secondaryGeneration != generation)
        co_return;
    m_tasksFailed = !tasks;
    m_tasks = tasks.valueOr({});
    m_tasksTruncated = !m_tasksFailed && m_tasks.size() >= hlog::kTasksCap;
    forgetSecondaryRows();
    rebuild();
}

// Must run after either secondary list is replaced and before rebuild(). The cached rows hold
// texts of the old entries, and m_order holds positions in the old lists.
void HandoverNotesScreen::forgetSecondaryRows()
{
    m_secondaryRows.clear();
    m_order.reset();
}

void HandoverNotesScreen::refresh()
{
    // Without a stream, bootstrap() is still running and the first loads are already on their way,
    // so there is nothing to repeat.
    if (!m_stream)
        return;
    startStream();
    loadSecondary();
}

// A refused range changes nothing: the old range, its label and its stream all stay, and the
// reason is shown in the bar.
void HandoverNotesScreen::setRange(const hlog::DateRange &range)
{
    if (const auto refusal = hlog::rangeRefusal(range)) {
        SnackBar::show(this, *refusal, SnackBar::Kind::error);
        return;
    }
    m_range = range;
    m_rangeButton->setText(hlog::rangeLabel(m_range));
    // During bootstrap() there is no stream to replace; the one it creates at its end reads
    // m_range then and so picks up the new range. The secondary load is started either way,
    // because the constructor has already begun one for the old range.
    if (m_stream)
        startStream();
    loadSecondary();
}

// Days from 1 January 2020 to today can be picked. open() returns at once, and the result comes
// back by signal to setRange(), which does the checking the dialog leaves out.
void HandoverNotesScreen::pickRange()
{
    auto *dialog = new NotesRangeDialog(m_range, QDate(2020, 1, 1), m_source.today(), this);
    connect(dialog, &NotesRangeDialog::picked, this, [this](const hlog::DateRange &range) { setRange(range); });
    dialog->open();
}

void HandoverNotesScreen::openIntervalDialog()
{
    runIntervalDialog();
}

// Reads the current setting first and opens the dialog only if that worked. The initial 0 is a
// placeholder that is never offered, so a failed read cannot lead the user to save over a value
// they have not seen.
QCoro::Task<void> HandoverNotesScreen::runIntervalDialog()
{
    QPointer<HandoverNotesScreen> self(this);
    HandoverNotesSource *source = &m_source;
    const auto minutes = std::make_shared<qint64>(0);
    const bool read =
        co_await ScreenAction::run(this, handoverIntervalRead(source, minutes),
                                   ScreenAction::Report{.logText = u"Could not load the interval setting"_s,
                                                        .messagePrefix = u"Could not load the interval setting: "_s,
                                                        .refusalAlone = true});
    if (!self || !read)
        co_return;
    auto *dialog = new IntervalDialog(*minutes, this);
    // The dialog deletes itself on closing, so it is handed on as a guarded pointer that turns
    // null if it goes away during the save.
    connect(dialog, &IntervalDialog::saveRequested, this,
            [this, dialog](int value) { saveInterval(QPointer<IntervalDialog>(dialog), value); });
    dialog->open();
}

QCoro::Task<void> HandoverNotesScreen::saveInterval(QPointer<IntervalDialog> dialog, int minutes)
{
    QPointer<HandoverNotesScreen> self(this);
    HandoverNotesSource *source = &m_source;
    // The dialog closes before the bar says what went wrong.
    const std::function<QCoro::Task<void>()> save = handoverIntervalSave(source, minutes);
    // The report's callback writes here by reference. That works because this local lives in the
    // coroutine's frame, which stays in place while the save is awaited. The text is held back
    // instead of going straight to the bar, so that it can be shown after the dialog has closed.
    std::optional<QString> failure;
    const ScreenAction::Report report{.logText = u"Could not save the interval setting"_s,
                                      .messagePrefix = u"Could not save: "_s,
                                      .shown = [&failure](const QString &text) { failure = text; },
                                      .inBar = false,
                                      .refusalAlone = true};
    co_await ScreenAction::run(this, save, report);
    // finish() is called after success and failure alike, since it is what releases the dialog
    // from its saving state. The dialog is a child of the screen, so both pointers can be null by
    // now.
    if (dialog)
        dialog->finish();
    if (failure && self)
        SnackBar::show(self, *failure, SnackBar::Kind::error);
}

void HandoverNotesScreen::rebuildTypeOptions()
{
    m_typeBox->clear();
    m_typeBox->addItem(u"All"_s, QString());
    for (const NoteTypeOption &option : NoteTypeCatalogue::optionsFor(m_sector))
        m_typeBox->addItem(option.label, option.key);
    // findData() gives -1 for a key that is not in the list, and max() turns that into 0, the
    // "All" entry.
    const int at = m_filters.type ? m_typeBox->findData(*m_filters.type) : 0;
    m_typeBox->setCurrentIndex(std::max(at, 0));
}

void HandoverNotesScreen::rebuildClientOptions()
{
    m_clientBox->clear();
    m_clientBox->addItem(u"All "_s + ChildEntityLabel::instance().pluralLower(), QString());
    for (const ServiceUserModel &client : m_clients)
        m_clientBox->addItem(client.name(), client.id());
    const int at = m_filters.client ? m_clientBox->findData(*m_filters.client) : 0;
    m_clientBox->setCurrentIndex(std::max(at, 0));
}

// Two lookups are chained: the directory turns the note's staff id into the id that m_staffNames
// is keyed by, and that gives the name. A person who is not in the list yields an empty string,
// and authorName() decides what to show.
QString HandoverNotesScreen::staffName(const HandoverNoteModel &note) const
{
    OrgDirectory &directory = OrgDirectory::instance();
    return hlog::authorName(
        note, [&](const QString &staffId) { return m_staffNames.value(directory.firestoreEmployeeId(staffId)); });
}

// The note's site id is translated by the directory and then searched for among the loaded
// clients; no match gives an empty string. When the result has no value, noteRow() leaves the
// client out and byClientRows() uses "Unassigned".
std::optional<QString> HandoverNotesScreen::clientName(const HandoverNoteModel &note) const
{
    OrgDirectory &directory = OrgDirectory::instance();
    return hlog::clientName(
        note,
        [&](const QString &siteId) {
            const QString id = directory.firestoreClientId(siteId);
            for (const ServiceUserModel &c : m_clients)
                if (c.id() == id)
                    return c.name();
            return QString();
        },
        ChildEntityLabel::instance().singularLower());
}

// Time texts are worked out once per delivery and kept by note id, so repeated rebuilds, and a
// note listed both as pinned and in the timeline, reuse them. takeDelivery() empties the cache.
// The text is returned by value, as a later insert may move the stored entries.
QString HandoverNotesScreen::noteWhen(const HandoverNoteModel &note) const
{
    auto found = m_whenTexts.constFind(note.id);
    if (found == m_whenTexts.cend())
        found = m_whenTexts.insert(note.id, hlog::noteWhen(note));
    return *found;
}

// Builds a note's row in one of three forms. `now` is read for the follow-up form alone, so the
// callers of the other two pass an empty time.
HandoverLogRow HandoverNotesScreen::noteRow(const HandoverNoteModel &note, Row::Kind kind, const QDateTime &now) const
{
    Row row;
    row.kind = kind;
    row.noteId = note.id;
    // The prefix keeps keys unique when one note is listed twice: a note with id 42 and an active
    // follow-up appears as "fu:42" among the pinned rows and as "n:42" in the timeline.
    // selectListedNote() searches with these same prefixes, so the two must change together.
    row.key = (kind == Row::Kind::followUp ? u"fu:"_s : kind == Row::Kind::groupNote ? u"gn:"_s : u"n:"_s) + note.id;
    row.title = HandoverNoteDisplay::typeLabelForNote(note);
    row.icon = glyphFor(HandoverNoteDisplay::typeIcon(note.noteType, note.noteTypeText));
    row.colour = int(HandoverNoteDisplay::typeColor(note.noteType, note.noteTypeText));
    const QString deleted = note.isDeleted ? u" \u2022 Deleted"_s : QString();
    // Under a client's heading the row is shorter: the client is already named there, so one line
    // with time, author and any deleted mark is enough.
    if (kind == Row::Kind::groupNote) {
        row.lines << noteWhen(note) + u" \u2022 "_s + staffName(note) + deleted;
        return row;
    }
    row.lines << HandoverNoteDisplay::summaryLine(note);
    QString who;
    if (const auto client = clientName(note))
        who = *client + u" \u2022 "_s;
    row.lines << who + staffName(note) + u" \u2022 "_s + noteWhen(note) + deleted;
    if (note.noteType == HandoverNoteType::handover && m_signatures.contains(note.id))
        if (const auto line = HandoverNoteDisplay::countersignatureSummary(m_signatures.value(note.id)))
            row.lines << *line;
    if (kind == Row::Kind::followUp) {
        // The chip has three cases: past due gives a red-flagged "Overdue", an active follow-up
        // without a date gives "Due", and otherwise the chip shows the due day.
        if (HandoverNoteDisplay::isOverdue(note.followUpNextDueAt, now)) {
            row.chip = u"Overdue"_s;
            row.chipOverdue = true;
        } else if (!note.followUpNextDueAt) {
            row.chip = u"Due"_s;
        } else {
            row.chip = ukTime(*note.followUpNextDueAt, DateText::DayMonthPadded);
        }
    }
    return row;
}

HandoverLogRow HandoverNotesScreen::completionRow(const ChecklistCompletionModel &c, int index) const
{
    // With an id of 17 the key is "c:17". Without one it is made from the place among the shown
    // completions and the shift's start in milliseconds, for example "c:#3 1700000000000".
    const QString key = u"c:"_s + (c.id ? *c.id : u"#%1 %2"_s.arg(index).arg(c.shiftStartsAt.toMSecsSinceEpoch()));
    Row row;
    // Its texts hold local times: worked out once per loaded list. A completion without an id is known by
    // its place in the list shown, so it is worked out each time.
    if (const auto kept = m_secondaryRows.constFind(key); c.id && kept != m_secondaryRows.cend()) {
        row = *kept;
    } else {
        row.kind = Row::Kind::completion;
        row.key = key;
        row.icon = c.complete ? u"check_circle"_s : u"hourglass"_s;
        row.tone = c.complete ? u"primary"_s : u"error"_s;
        // The title joins its parts with middle dots, for example "Unknown staff member · Morning
        // checks · 4/5", followed by the time of the last tick when there is one.
        row.title = c.staffName.value_or(u"Unknown staff member"_s) + u" \u00b7 "_s + c.checklistName + u" \u00b7 "_s
                    + QString::number(c.tickedItems) + u"/"_s + QString::number(c.totalItems);
        if (c.lastTickedAt)
            row.title += u" \u00b7 "_s + ukTime(*c.lastTickedAt, DateText::Time);
        if (c.siteName)
            row.lines << *c.siteName;
        if (const QString s = submissionLine(c.autoSubmitted, c.submittedAt); !s.isEmpty())
            row.lines << s;
        // Stored before the open state and items are added, so the cached row is always the closed
        // form.
        if (c.id)
            m_secondaryRows.insert(key, row);
    }
    // Worked out on every call, because opening a card changes m_open without clearing the row
    // cache.
    row.expanded = m_open.contains(row.key);
    // An item is packed into one string of three tab-separated fields: "1" or "0" for ticked, the
    // text, and the time. The second tab is written even when there is no time, so the number of
    // fields stays the same. A closed card skips this work.
    if (row.expanded)
        for (const ChecklistCompletionItemModel &item : c.items)
            row.items << (item.ticked ? u"1"_s : u"0"_s) + u'\t' + item.text + u'\t'
                             + (item.tickedAt ? ukTime(*item.tickedAt, DateText::Time) : QString());
    return row;
}

// Follows the same pattern as completionRow(), with "t:" keys. A task with an empty id is neither
// looked up in the cache nor stored there, as several such tasks would share one key.
HandoverLogRow HandoverNotesScreen::taskRow(const TaskOccurrenceModel &t) const
{
    const QString key = u"t:"_s + t.id;
    Row row;
    // Worked out once per loaded list, as a completion's.
    if (const auto kept = m_secondaryRows.constFind(key); !t.id.isEmpty() && kept != m_secondaryRows.cend()) {
        row = *kept;
    } else {
        row.kind = Row::Kind::task;
        row.key = key;
        row.icon = t.isComplete() ? u"event_available"_s : u"hourglass"_s;
        row.tone = t.isComplete() ? u"primary"_s : u"error"_s;
        row.title = u"Task \u00b7 "_s + t.taskName + u" \u00b7 "_s + QString::number(t.tickedItems) + u"/"_s
                    + QString::number(t.totalItems);
        // Shows the completion time, or the submission time if the task was never completed; with
        // neither, the title ends at the count.
        if (const auto at = t.completedAt ? t.completedAt : t.submittedAt)
            row.title += u" \u00b7 "_s + ukTime(*at, DateText::Time);
        row.lines << u"Due "_s + DateText::format(t.dueAt.date(), DateText::Day, DateText::British);
        if (const QString s = submissionLine(t.autoSubmitted, t.submittedAt); !s.isEmpty())
            row.lines << s;
        if (!t.id.isEmpty())
            m_secondaryRows.insert(key, row);
    }
    row.expanded = m_open.contains(row.key);
    // Task items get no time here, but the trailing tab keeps the three-field form used for
    // completions.
    if (row.expanded)
        for (const TaskOccurrenceItemModel &item : t.items)
            row.items << (item.ticked ? u"1"_s : u"0"_s) + u'\t' + item.text + u'\t';
    return row;
}

// Builds the combined view from top to bottom: pinned follow-ups under a heading, the caveat about
// checklists and tasks, then the timeline. A pinned note also keeps its place in the timeline. It
// relies on rebuild() having just filled the visible lists and the shown flags.
QList<HandoverLogRow> HandoverNotesScreen::allEntryRows()
{
    QList<Row> rows;
    const bool typeFilter = m_filters.type.has_value();
    const auto caveat = [&] {
        Row r;
        r.kind = Row::Kind::caveat;
        r.key = u"caveat"_s;
        r.title =
            hlog::secondaryCaveat(m_completionsFailed, m_tasksFailed, SectorVocabulary::instance().workerPluralLower());
        return r;
    };
    if (m_visibleNotes.isEmpty() && m_visibleCompletions.isEmpty() && m_visibleTasks.isEmpty()) {
        // With a type filter on, the view is about notes of one kind, so the caveat about
        // checklists and tasks is left out, here and above the timeline.
        if (!typeFilter)
            rows << caveat();
        Row empty;
        empty.kind = Row::Kind::emptyText;
        empty.key = u"empty"_s;
        empty.title =
            typeFilter || m_filters.client ? u"No notes match the current filter."_s : u"No handover notes yet."_s;
        rows << empty;
        return rows;
    }
    QList<HandoverNoteModel> pinned;
    for (const HandoverNoteModel &note : m_visibleNotes)
        if (note.hasActiveFollowUp())
            pinned << note;
    if (!pinned.isEmpty()) {
        // A stable sort, so follow-ups that compare as equally due keep the order in which they
        // were loaded.
        std::stable_sort(pinned.begin(), pinned.end(), hlog::followUpDueBefore);
        Row heading;
        heading.kind = Row::Kind::heading;
        heading.key = u"heading:followUp"_s;
        heading.title = u"Needs follow-up"_s;
        rows << heading;
        // Read once for the whole group, so that all the pinned rows are judged overdue or not
        // against the same moment.
        const QDateTime now = m_source.now();
        for (const HandoverNoteModel &note : pinned)
            rows << noteRow(note, Row::Kind::followUp, now);
    }
    if (!typeFilter)
        rows << caveat();
    // The timeline of everything loaded, sorted once per loaded list; the shown entries keep its order
    // (what the timeline of the shown lists alone would be). The shown tasks are all of them or none.
    if (!m_order)
        m_order = hlog::timelineOrder(m_delivered->notes, m_completions, m_tasks);
    const bool tasksShown = !m_visibleTasks.isEmpty();
    // Counts the completions actually shown, not their positions in the loaded list;
    // completionRow() uses it in the key of an entry without an id.
    int index = 0;
    // A slot names a list and a position in the full loaded list, and the shown flags use the same
    // positions. With notes A, B, C and flags true, false, true, the slot for position 1 is passed
    // over and A and C keep their order. A filter change therefore needs new flags but no new
    // sort.
    for (const hlog::TimelineSlot &slot : *m_order) {
        if (slot.list == hlog::TimelineSlot::notes) {
            if (m_noteShown.at(slot.at))
                rows << noteRow(m_delivered->notes.at(slot.at), Row::Kind::note, {});
        } else if (slot.list == hlog::TimelineSlot::completions) {
            if (m_completionShown.at(slot.at))
                rows << completionRow(m_completions.at(slot.at), index++);
        } else if (tasksShown) {
            rows << taskRow(m_tasks.at(slot.at));
        }
    }
    return rows;
}

// Builds the grouped view from notes alone; completions and tasks have no place in it. Notes are
// gathered by site, the groups are sorted by title, and a closed group contributes just its
// header.
QList<HandoverLogRow> HandoverNotesScreen::byClientRows()
{
    QList<Row> rows;
    if (m_visibleNotes.isEmpty()) {
        Row empty;
        empty.kind = Row::Kind::emptyText;
        empty.key = u"empty"_s;
        empty.title =
            m_filters.type || m_filters.client ? u"No notes match the current filter."_s : u"No handover notes yet."_s;
        rows << empty;
        return rows;
    }
    struct Group
    {
        QString key;
        QString title;
        QList<HandoverNoteModel> notes;
    };
    QList<Group> groups;
    // Maps a site to its position in `groups`. The positions hold during the gathering loop and
    // stop being right once the groups are sorted, so nothing may look them up after that.
    QHash<QString, qsizetype> at;
    for (const HandoverNoteModel &note : m_visibleNotes) {
        // Notes without a site share one made-up key, so they form a single group and its open
        // state can be remembered like any other.
        const QString key = note.siteId.value_or(u"__unassigned__"_s);
        if (!at.contains(key)) {
            at.insert(key, groups.size());
            groups.append({key, clientName(note).value_or(u"Unassigned"_s), {}});
        }
        groups[at.value(key)].notes.append(note);
    }
    // Titles in plain character-code order ("Bob" < "Unassigned" < "ada").
    std::stable_sort(groups.begin(), groups.end(), [](const Group &a, const Group &b) {
        return QString::compare(a.title, b.title, Qt::CaseSensitive) < 0;
    });
    for (Group &g : groups) {
        Row header;
        header.kind = Row::Kind::group;
        header.key = u"g:"_s + g.key;
        header.title = g.title;
        // A group is closed until its key is in m_open. Since the key is built from the site id,
        // the open state survives a poll or a change of title.
        header.expanded = m_open.contains(header.key);
        header.lines << (g.notes.size() == 1 ? u"1 note"_s : u"%1 notes"_s.arg(g.notes.size()));
        rows << header;
        if (!header.expanded)
            continue;
        // Newest first within a client. This comes after the check for a closed group, so hidden
        // notes are not sorted.
        std::stable_sort(g.notes.begin(), g.notes.end(), [](const HandoverNoteModel &a, const HandoverNoteModel &b) {
            return a.createdAt > b.createdAt;
        });
        for (const HandoverNoteModel &note : g.notes)
            rows << noteRow(note, Row::Kind::groupNote, {});
    }
    return rows;
}

// The single place where loaded data and filters become rows. It is called after a delivery, a
// secondary load, a filter or view change and the opening of a card. Before the first delivery it
// does nothing, so those callers need not check whether notes have loaded.
void HandoverNotesScreen::rebuild()
{
    if (!m_delivered)
        return;
    OrgDirectory &directory = OrgDirectory::instance();
    const hlog::ClientIdOf clientIdOf = [&](const QString &siteId) { return directory.firestoreClientId(siteId); };
    m_visibleNotes.clear();
    // Holds one flag per loaded note, in the same order, including the notes that are filtered
    // out. allEntryRows() indexes it by a note's position in the delivery, so a skipped entry
    // would shift all the later ones.
    m_noteShown.clear();
    for (const HandoverNoteModel &note : m_delivered->notes) {
        m_noteShown << hlog::noteShown(note, m_filters, clientIdOf);
        if (m_noteShown.constLast())
            m_visibleNotes << note;
    }
    m_visibleCompletions.clear();
    m_completionShown.clear();
    for (const ChecklistCompletionModel &c : m_completions) {
        m_completionShown << hlog::completionShown(c, m_filters, clientIdOf);
        if (m_completionShown.constLast())
            m_visibleCompletions << c;
    }
    // A type filter removes the tasks altogether, while a client filter leaves them in. The
    // grouped view does not list tasks, so nothing is worked out for it.
    if (!m_byClient)
        m_visibleTasks = m_filters.type ? QList<TaskOccurrenceModel>() : m_tasks;

    QList<Row> rows;
    if (m_delivered->followUpsFailed) {
        Row caveat;
        caveat.kind = Row::Kind::caveat;
        caveat.key = u"caveat:followUps"_s;
        caveat.title = hlog::followUpsCaveat();
        rows << caveat;
    }
    rows << (m_byClient ? byClientRows() : allEntryRows());
    m_model->setRecords(rows);
    // Comes after the new records are in the model, because it looks for the saved note by row
    // key.
    selectListedNote();

    // Judged on all loaded notes, not on the filtered ones: a filter may leave three rows on
    // screen although the period behind them was cut short.
    const bool notesCut = hlog::notesTruncated(m_delivered->notes);
    // The grouped view shows no completions or tasks, so it passes false for both and does not
    // warn about lists that are absent from it.
    const auto banner = m_byClient ? hlog::truncationBanner(notesCut, false, false)
                                   : hlog::truncationBanner(notesCut, m_completionsTruncated, m_tasksTruncated);
    m_banner->setText(banner.value_or(QString()));
    m_banner->setVisible(banner.has_value());
}

QAction *HandoverNotesScreen::printAction() const
{
    return m_print;
}

void HandoverNotesScreen::updatePrintTip()
{
    m_print->setToolTip(m_byClient ? u"Print Notes by "_s + ChildEntityLabel::instance().singular().value()
                                   : u"Print Notes"_s);
}

// Empty unless something sets it. rowsOnWorker() calls it on the worker thread, so it must not
// touch widgets and should be set before a print begins.
std::function<void()> &handoverPrintRowsObserver()
{
    static std::function<void()> observer;
    return observer;
}

// Named (not anonymous): the print's coroutine frame holds what this returns.
namespace handoverprint {

/// The print's sections, built on a worker thread from copies; the names are looked up by note id.
QFuture<QList<PdfReportSection>>
rowsOnWorker(bool byClient, QList<HandoverNoteModel> notes, QList<ChecklistCompletionModel> completions,
             QList<TaskOccurrenceModel> tasks, QHash<QString, HandoverSignaturesModel> signatures,
             QHash<QString, QString> staffNames, QHash<QString, std::optional<QString>> clientNames)
{
    // The closure owns everything it reads, so it uses neither the screen nor the directory. Qt's
    // containers share their data until written to, which keeps these copies cheap. Both name
    // tables are keyed by note id, not by staff or client id.
    return QtConcurrent::run([byClient, notes = std::move(notes), completions = std::move(completions),
                              tasks = std::move(tasks), signatures = std::move(signatures),
                              staffNames = std::move(staffNames), clientNames = std::move(clientNames)] {
        if (handoverPrintRowsObserver())
            handoverPrintRowsObserver()();
        const handover_pack::NoteName staff = [&](const HandoverNoteModel &n) { return staffNames.value(n.id); };
        const handover_pack::NoteClientName client = [&](const HandoverNoteModel &n) {
            return clientNames.value(n.id);
        };
        return byClient ? handover_pack::byClientSections(notes, client, staff)
                        : handover_pack::packSections(notes, completions, tasks, signatures, client, staff,
                                                      &submissionStateLabel);
    });
}

// The parameters are taken by value, so they live in the coroutine's frame for as long as the
// print runs. `context` is tested after each wait that another step follows; if the screen has
// closed by then, the print ends quietly.
QCoro::Task<void> printPack(QPointer<QWidget> context, HandoverNotesSource *source, PdfReportRequest request,
                            QString fileName, QFuture<QList<PdfReportSection>> rows)
{
    request.sections = co_await rows;
    if (!context)
        co_return;
    request.organization = co_await OrgDirectory::instance().fetchOrganization();
    if (!context)
        co_return;
    co_await source->printReport(std::move(request), fileName);
}

std::function<QCoro::Task<void>()> printing(QPointer<QWidget> context, HandoverNotesSource *source,
                                            PdfReportRequest request, QString fileName,
                                            QFuture<QList<PdfReportSection>> rows)
{
    // This lambda is not itself a coroutine: it passes copies to printPack(), whose frame then
    // owns them, so the print does not depend on the lambda staying alive.
    return [context, source, request, fileName, rows] { return printPack(context, source, request, fileName, rows); };
}

} // namespace handoverprint

QCoro::Task<void> HandoverNotesScreen::printNotes()
{
    if (!m_delivered) {
        SnackBar::show(this, u"Cannot print - the notes have not loaded yet."_s, SnackBar::Kind::neutral, 4000);
        co_return;
    }
    // Preparing and printing take several waits, during which the action could be triggered again;
    // a second print is ignored until the first clears the busy state.
    if (m_print->isBusy())
        co_return;
    QPointer<HandoverNotesScreen> self(this);
    HandoverNotesSource *source = &m_source;
    m_print->setBusy(true);
    // What the view shows now is what prints, whatever arrives meanwhile.
    const bool byClient = m_byClient;
    const QList<HandoverNoteModel> notes = m_visibleNotes;
    const QList<ChecklistCompletionModel> completions = m_visibleCompletions;
    const QList<TaskOccurrenceModel> tasks = m_visibleTasks;
    const QHash<QString, HandoverSignaturesModel> signatures = m_signatures;
    handover_pack::PackState state;
    state.range = m_range;
    state.notes = notes.size();
    state.completions = completions.size();
    state.tasks = tasks.size();
    std::optional<QString> clientPart;
    if (m_filters.client) {
        // Starts as the id and is replaced by the name when the client is in the loaded list, so
        // the printed filter line says something even if the clients failed to load.
        QString name = *m_filters.client;
        for (const ServiceUserModel &c : m_clients)
            if (c.id() == *m_filters.client)
                name = c.name();
        clientPart = ChildEntityLabel::instance().singularLower() + u' ' + name;
    }
    state.filters = handover_pack::filterDescription(
        m_filters.type ? std::optional<QString>(NoteTypeCatalogue::labelForKey(*m_filters.type)) : std::nullopt,
        clientPart, m_filters.showDeleted);
    // Like the banner, this is judged on everything loaded and not on what the filters left, so
    // the printout can say the period was cut short.
    state.notesTruncated = hlog::notesTruncated(m_delivered->notes);
    state.completionsTruncated = m_completionsTruncated;
    state.completionsFailed = m_completionsFailed;
    state.tasksFailed = m_tasksFailed;
    state.followUpsFailed = m_delivered->followUpsFailed;
    state.workersLower = SectorVocabulary::instance().workerPluralLower();
    // The names are looked up here (the directory lives on the window's thread); the rows of a month of
    // notes are built on a worker from the copies.
    QHash<QString, QString> staffNames;
    QHash<QString, std::optional<QString>> clientNames;
    staffNames.reserve(notes.size());
    clientNames.reserve(notes.size());
    // Resolved for the copied notes alone and stored by note id, which is the key the worker looks
    // names up by.
    for (const HandoverNoteModel &n : notes) {
        staffNames.insert(n.id, staffName(n));
        clientNames.insert(n.id, clientName(n));
    }
    PdfReportRequest request;
    if (byClient) {
        request.title = u"Notes by "_s + ChildEntityLabel::instance().singular().value();
        request.subtitle = handover_pack::byClientSubtitle(state);
        request.headers = {u"Type"_s, u"When"_s, u"Logged by"_s};
        request.emptyMessage = u"No notes match the current filter."_s;
    } else {
        request.title = u"Notes"_s;
        request.subtitle = handover_pack::packSubtitle(state);
        request.headers = {u"Field"_s, u"Detail"_s};
        request.emptyMessage = u"No handover notes or checklist completions in this date range."_s;
        request.landscape = true;
    }
    const QString fileName = (byClient ? u"notes-by-client-"_s : u"notes-"_s)
                             + DateText::format(m_source.now().date(), DateText::CompactDay) + u".pdf"_s;
    // The worker starts here, before the print action runs, and printPack() waits for its result.
    // The local name tables are moved in because nothing below reads them; the lists are passed as
    // cheap shared copies.
    QFuture<QList<PdfReportSection>> rows = handoverprint::rowsOnWorker(byClient, notes, completions, tasks, signatures,
                                                                        std::move(staffNames), std::move(clientNames));
    co_await ScreenAction::run(
        this, handoverprint::printing(self.data(), source, std::move(request), fileName, rows),
        {.logText = u"Could not print the notes"_s, .messagePrefix = u"Error generating PDF: "_s});
    // Reached after success and after a reported failure, so the action becomes usable again in
    // both cases, provided the screen still exists.
    if (self)
        m_print->setBusy(false);
}

// Passing no note opens the editor for a new one. An empty result means nothing was saved, so the
// log is left as it is.
QCoro::Task<void> HandoverNotesScreen::openEditor()
{
    QPointer<HandoverNotesScreen> self(this);
    const std::optional<HandoverNoteModel> saved =
        co_await HandoverNoteEditor::openOver(this, std::nullopt, m_noteSource);
    if (saved && self)
        self->showSaved(*saved);
}

void HandoverNotesScreen::showSaved(const HandoverNoteModel &note)
{
    // The log shows the note now, not at the next poll, and a note that falls in the range shown is also
    // selected and scrolled to once it is listed.
    const QDate day = note.createdAt.isValid() ? note.createdAt.toLocalTime().date() : QDate();
    // Uses the local calendar day and includes both ends: with a range of the 1st to the 3rd, a
    // note of the 3rd is marked for selection and one of the 4th is not. A note without an id or a
    // valid creation time is not marked either, as it could not be found or placed.
    if (!note.id.isEmpty() && day.isValid() && day >= m_range.start && day <= m_range.end)
        m_selectWhenListed = note.id;
    if (m_stream)
        m_stream->pollNow();
    // Handles a note that is already listed, such as one the poll has brought in by now. Otherwise
    // the id stays in m_selectWhenListed, and rebuild() tries again after the next delivery.
    selectListedNote();
}

// The id is taken by value, because the row it came from may be replaced while the detail page is
// open.
QCoro::Task<void> HandoverNotesScreen::openDetail(QString noteId)
{
    QPointer<HandoverNotesScreen> self(this);
    co_await HandoverNoteDetailScreen::openOver(this, std::move(noteId), m_noteSource);
    // An edit, a delete or a countersignature there shows here at once.
    if (self && self->m_stream)
        self->m_stream->pollNow();
}

void HandoverNotesScreen::selectListedNote()
{
    if (!m_selectWhenListed)
        return;
    // The timeline row is preferred over the pinned one; "gn:" rows occur in the grouped view. If
    // the note has no row, for instance because its client's group is closed, the request stays
    // pending for a later rebuild().
    for (const QString &prefix : {u"n:"_s, u"fu:"_s, u"gn:"_s}) {
        const int row = m_model->rowOf(prefix + *m_selectWhenListed);
        if (row < 0)
            continue;
        const QModelIndex index = m_model->index(row, 0);
        m_list->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
        m_list->scrollTo(index, QAbstractItemView::PositionAtCenter);
        // Cleared once the note is found, so that later polls do not keep pulling the list back to
        // it.
        m_selectWhenListed.reset();
        return;
    }
}

QCoro::Task<void> HandoverNotesScreen::openSummaryDialog()
{
    co_await showHandoverSummaryScopeDialog(this, m_clients, m_filters.client, m_noteSource);
}

// Keeps the pointer without taking ownership, so the source has to outlive its use here. It is
// passed to the editor, the detail page and the summary dialog when they are opened; one already
// open is not affected.
void HandoverNotesScreen::setNoteSource(HandoverNoteSource *source)
{
    m_noteSource = source;
}

void HandoverNotesScreen::activateRow(int row)
{
    // The click is handled a moment later from a timer, and the list may have become shorter by
    // then.
    if (row < 0 || row >= m_model->rowCount())
        return;
    const Row &r = m_model->at(row);
    if ((r.kind == Row::Kind::note || r.kind == Row::Kind::followUp || r.kind == Row::Kind::groupNote)
        && !r.noteId.isEmpty()) {
        openDetail(r.noteId);
        return;
    }
    if (r.kind != Row::Kind::completion && r.kind != Row::Kind::task && r.kind != Row::Kind::group)
        return;
    // remove() tells whether the key was there, so this one test toggles the card: an open card is
    // closed, and a closed one is added. The key prefixes let checklists, tasks and client groups
    // share one set.
    if (!m_open.remove(r.key))
        m_open.insert(r.key);
    // Replaces the model's records, so `r` must not be used after this call.
    rebuild();
}
