/*
 * Lists the organisation's clients with a count of important dates for each, and manages one
 * client's dates beside the list or on a page of their own. The live client list drives the
 * screen: a non-empty delivery schedules a count when none is held and, once, opens the client
 * named at construction. A save or delete in the embedded manager calls back to the screen, which
 * drops its counts and counts again, and the manager then reloads its own cards. Work that waits
 * on the server may outlive its purpose, so results are checked against a ticket, a generation
 * number or a QPointer before use.
 */
#include "app/ui/screens/leave_availability/important_dates_screen.h"

#include "app/models/employee_model.h"
#include "app/models/staff_client_results.h"
#include "app/services/core/child_entity_label.h"
#include "app/services/core/date_text.h"
#include "app/services/core/text_notifier.h"
#include "app/services/live/live_value.h"
#include "app/services/rota_api/rota_api_important_dates.h"
#include "app/ui/layout/screen_registry.h"
#include "app/ui/widgets/screen_size.h"
#include "app/ui/widgets/help_button.h"
#include "app/ui/widgets/help_topic.h"
#include "app/ui/screens/leave_availability/important_date_dialogs.h"
#include "app/ui/screens/leave_availability/important_dates_manager_screen.h"
#include "app/ui/screens/leave_availability/important_dates_source.h"
#include "app/ui/widgets/team_screen_support.h"
#include "app/ui/widgets/tile_row_delegate.h"
#include "app/ui/widgets/busy_action.h"
#include "app/ui/widgets/dialog_await.h"
#include "app/ui/widgets/empty_state.h"
#include "app/ui/widgets/record_list_pane.h"
#include "app/ui/widgets/record_table_model.h"
#include "app/ui/widgets/screen_action.h"
#include "app/ui/widgets/screen_load.h"
#include "app/ui/theme/shell_icons.h"
#include "app/ui/widgets/snack_bar.h"
#include "app/services/org_directory/org_directory.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QLocale>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;

namespace {

// Built from the organisation's word at each call, so a later call picks up a changed word. With
// "clients" and "Clients" it reads "No clients yet. Add one on the Clients screen...".
QString importantDatesEmptyText()
{
    ChildEntityLabel &words = ChildEntityLabel::instance();
    return u"No "_s + words.pluralLower() + u" yet. Add one on the "_s + words.plural().value()
           + u" screen to record important dates against it."_s;
}

// The presence of an end date alone chooses the range form, so a range that ends on its start day
// still shows both days.
QString embeddedCardTitle(const ImportantDateModel &d)
{
    if (d.endDate())
        return d.type() + u" - "_s + DateText::format(d.date().date(), DateText::DayMonthPadded, DateText::British)
               + u" to "_s + DateText::format(d.endDate()->date(), DateText::DayPadded, DateText::British);
    return d.type() + u" - "_s + DateText::format(d.date().date(), DateText::DayPadded, DateText::British);
}

// Gives zero to three lines, since a field that is blank after trimming adds none. A requirement
// of " Driver ", no description and two staff give "Requires: Driver" above "Assigned: 2 Staff".
QString embeddedCardLines(const ImportantDateModel &d)
{
    QStringList lines;
    if (!d.requirement().trimmed().isEmpty())
        lines << u"Requires: "_s + d.requirement().trimmed();
    if (!d.description().trimmed().isEmpty())
        lines << d.description().trimmed();
    if (!d.assignedStaffIds().isEmpty())
        lines << u"Assigned: "_s + QString::number(d.assignedStaffIds().size()) + u" Staff"_s;
    return lines.join(u'\n');
}

/// Each client's number of important dates (by document-store id) in the screen's window.
QCoro::Task<QHash<QString, int>> countImportantDates(ImportantDatesSource &source, QList<ServiceUserModel> clients)
{
    // Awaited before the loop below, which translates each row's site id into the client id
    // without waiting.
    co_await OrgDirectory::instance().resolveClientIds(clients);
    co_await OrgDirectory::instance().fetchResolvedEmployees();
    const QList<OrgImportantDate> dates =
        co_await source.getOrgImportantDates(ImportantDatesScreen::countsFrom(), ImportantDatesScreen::countsTo());
    // Only clients with at least one date get an entry, as operator[] starts a new key at zero and
    // the loop adds one. Readers must take a missing key as 0.
    QHash<QString, int> counts;
    for (const OrgImportantDate &d : dates)
        ++counts[OrgDirectory::instance().firestoreClientId(d.siteId)];
    co_return counts;
}

} // namespace

// --- the embedded manager ------------------------------------------------------------------------

ImportantDatesManager::ImportantDatesManager(ServiceUserModel client, ImportantDatesSource &source,
                                             std::function<void()> onChanged, QWidget *parent)
    : QWidget(parent)
    , m_client(std::move(client))
    , m_source(source)
    , m_onChanged(std::move(onChanged))
    , m_model(new RecordTableModel<ImportantDateModel>(
          [](const ImportantDateModel &d) { return d.id(); },
          {{u"Date"_s, [](const ImportantDateModel &d) { return QVariant(embeddedCardTitle(d)); }}}, this))
    , m_list(teamscreens::makeTileList(u"embeddedImportantDates"_s))
    , m_pages(new QStackedWidget(this))
    , m_print(new BusyAction(u"print"_s, u"Print Important Dates"_s, this))
{
    setObjectName(u"importantDatesManager"_s);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_print->setObjectName(u"printEmbeddedImportantDates"_s);
    // A QCoro task starts when called and runs on after its handle is dropped, so the slot need
    // not keep the result.
    connect(m_print, &QAction::triggered, this, [this] { printReport(); });
    auto *add = new QAction(u"Add Important Date"_s, this);
    add->setObjectName(u"addEmbeddedImportantDate"_s);
    add->setIcon(ShellIcons::icon(u"add"_s, palette().color(QPalette::WindowText)));
    connect(add, &QAction::triggered, this, [this] { addOrEditDate(std::nullopt); });

    auto *cards = new QWidget(m_pages);
    auto *cardsLayout = new QVBoxLayout(cards);
    cardsLayout->setContentsMargins(0, 0, 0, 0);
    cardsLayout->setSpacing(0);
    cardsLayout->addWidget(
        importantdates::makeBar(u"Important Dates for "_s + m_client.name(), u"embeddedImportantDatesBar"_s,
                                {new HelpButton(importantdates::helpTopic(), this), m_print, add}, cards));
    m_model->setRoleData(TileRoles::avatar,
                         [](const ImportantDateModel &d) { return QVariant(d.type().left(1).toUpper()); });
    m_model->setRoleData(TileRoles::subtitle,
                         [](const ImportantDateModel &d) { return QVariant(embeddedCardLines(d)); });
    // The three button roles are parallel lists: the same position in each describes the same
    // button.
    m_model->setRoleData(TileRoles::buttons,
                         [](const ImportantDateModel &) { return QVariant(QStringList{u"delete"_s}); });
    m_model->setRoleData(TileRoles::buttonTips,
                         [](const ImportantDateModel &) { return QVariant(QStringList{u"Delete"_s}); });
    m_model->setRoleData(TileRoles::buttonColors,
                         [](const ImportantDateModel &) { return QVariant(QStringList{u"error"_s}); });
    m_list->setModel(m_model);
    m_list->viewport()->setCursor(Qt::PointingHandCursor);
    auto *delegate = new TileRowDelegate(m_list);
    m_list->setItemDelegate(delegate);
    m_list->setAccessibleName(u"Important Dates"_s);
    connect(delegate, &TileRowDelegate::rowClicked, this, [this](const QModelIndex &index) {
        if (index.isValid())
            addOrEditDate(m_model->at(index.row()));
    });
    // The button's number is ignored because a card has just the delete button. Another entry in
    // the button lists would need it here to tell the two apart.
    connect(delegate, &TileRowDelegate::buttonClicked, this, [this](const QModelIndex &index, int) {
        if (index.isValid())
            deleteDate(m_model->at(index.row()));
    });
    cardsLayout->addWidget(m_list, 1);
    // Becomes page 0, and the empty state added below becomes page 1. load() picks between them by
    // these numbers, so the order of the two calls matters.
    m_pages->addWidget(cards);
    auto *empty = new EmptyState(
        u"event"_s, u"No Important Dates configured"_s, QString(), u"Add Important Date"_s,
        [this] { addOrEditDate(std::nullopt); }, m_pages);
    empty->setObjectName(u"embeddedImportantDatesEmpty"_s);
    m_pages->addWidget(empty);

    m_load = new ScreenLoad(m_pages, {}, this);
    m_load->setRetry([this] { load(); });
    layout->addWidget(m_load, 1);
    // Comes last because load() runs inside this call up to its first wait and already uses
    // m_load.
    load();
}

ImportantDatesManager::~ImportantDatesManager() = default;

// Reads the client's dates and fills the cards. A failure returns before m_dates is assigned, so a
// failed reload leaves the earlier list in place behind the error.
QCoro::Task<void> ImportantDatesManager::load()
{
    const ScreenLoad::Ticket ticket = m_load->begin();
    const Partial<QList<ImportantDateModel>> dates = co_await attempt(
        importantdates::loadClientDates(m_client, m_source), u"Could not load a client's important dates"_s);
    // Another load may have begun during the wait, for example after a save. Its ticket replaces
    // this one, and the older answer is dropped before it can overwrite the newer.
    if (!ticket.current())
        co_return;
    if (!dates) {
        m_load->fail(ticket, u"Could not load important dates for "_s + m_client.name() + u": "_s + dates.error());
        co_return;
    }
    // Kept beside the model because printReport() prints from this list.
    m_dates = *dates.get();
    m_model->setRecords(m_dates);
    m_pages->setCurrentIndex(m_dates.isEmpty() ? 1 : 0);
    // Passed as true for an empty list as well, because the empty state here is a page of m_pages.
    m_load->finish(ticket, true);
}

// Runs as the dialog's save callback. A failed request leaves through the co_await as an
// exception, so neither the owner's callback nor the reload runs and the dialog's await receives
// the failure.
QCoro::Task<void> ImportantDatesManager::saveDate(ImportantDateModel date)
{
    // The manager can be destroyed while the request is under way, so no member may be touched
    // after the wait until this pointer has been checked.
    QPointer<ImportantDatesManager> self(this);
    const QString siteId = OrgDirectory::instance().brokerClientId(m_client.id());
    // An empty id marks a date the server has not stored yet, so it is created; otherwise the
    // existing one is updated.
    if (date.id().isEmpty())
        co_await m_source.createImportantDate(siteId, date);
    else
        co_await m_source.updateImportantDate(siteId, date);
    if (!self)
        co_return;
    // Calling an empty std::function throws, hence the test.
    if (m_onChanged)
        m_onChanged();
    // Not awaited, so the save completes without waiting for the reload, which reports its own
    // failure.
    load();
}

// Returns as soon as the dialog has been created and its opening started; the saving happens later
// through the callback.
ImportantDateDialog *ImportantDatesManager::addOrEditDate(std::optional<ImportantDateModel> date)
{
    auto *dialog = new ImportantDateDialog(
        std::move(date), [this](ImportantDateModel d) { return saveDate(std::move(d)); }, this);
    // The dialog is a parameter and not a capture on purpose: parameters are copied into the
    // coroutine's frame, while captures would die with this temporary lambda at the end of the
    // statement.
    [](ImportantDateDialog *d) -> QCoro::Task<void> { co_await DialogAwait::openAndAwait(d); }(dialog);
    return dialog;
}

// Deletes without asking first. The date is taken by value, so the coroutine has its own copy even
// if the model's records are replaced meanwhile.
QCoro::Task<void> ImportantDatesManager::deleteDate(ImportantDateModel date)
{
    const QString id = date.id();
    // Held in a named local, which lives in the coroutine's frame until the await below ends. The
    // lambda itself only returns the source's task.
    const std::function<QCoro::Task<void>()> removal = [this, id] {
        return m_source.deleteImportantDate(OrgDirectory::instance().brokerClientId(m_client.id()), id);
    };
    const ScreenAction::Report report{.logText = u"Could not delete an important date"_s,
                                      .messagePrefix = u"Failed to delete important date: "_s,
                                      .kind = SnackBar::Kind::neutral,
                                      .then = [this] {
                                          // The owner is told before the reload, the same order as
                                          // in saveDate().
                                          if (m_onChanged)
                                              m_onChanged();
                                          return load();
                                      }};
    co_await ScreenAction::run(this, removal, report);
}

// Prints the dates already loaded and does not read them again. They are passed by value, so a
// reload during printing does not change the report.
QCoro::Task<void> ImportantDatesManager::printReport()
{
    const std::function<QCoro::Task<void>()> print = [this] {
        return importantdates::printImportantDatesReport(m_client, m_dates, m_source);
    };
    co_await ScreenAction::run(this, print,
                               {.logText = u"Could not print a client's important dates"_s,
                                .messagePrefix = u"Error generating PDF: "_s,
                                .kind = SnackBar::Kind::neutral},
                               m_print);
}

// --- the screen ----------------------------------------------------------------------------------

ImportantDatesScreen::ImportantDatesScreen(std::optional<QString> openClientId, QWidget *parent,
                                           ImportantDatesSource *source)
    : ShellScreen(parent)
    , m_source(source ? *source : ImportantDatesSource::instance())
    , m_openClientId(std::move(openClientId))
    , m_pane(new RecordListPane<ServiceUserModel>(
          [](const ServiceUserModel &c) { return c.id(); },
          {{u"Name"_s, [](const ServiceUserModel &c) { return QVariant(c.name()); }}},
          {.objectName = u"importantDateClients"_s,
           .texts = {.emptyIcon = u"event_note"_s, .emptyTitle = importantDatesEmptyText()},
           .accessibleName = u"Important Dates"_s,
           .tiles = true,
           .listWidth = 300,
           .backButton = false},
          this))
{
    setObjectName(u"importantDatesScreen"_s);
    setScreenTitle(u"Important Dates"_s);

    RecordTableModel<ServiceUserModel> *model = m_pane->model();
    // Three cases: no counts yet shows "…", a client missing from the map shows 0, and otherwise
    // the number is shown. Unset counts and an empty map therefore mean different things.
    model->setRoleData(TileRoles::subtitle, [this](const ServiceUserModel &c) {
        const QString count = m_counts ? QString::number(m_counts->value(c.id(), 0)) : u"…"_s;
        return QVariant(count + u" important dates"_s);
    });
    model->setRoleData(TileRoles::chevron, [](const ServiceUserModel &) { return QVariant(true); });
    // Worked out whenever the role is read. Only an expanded window marks a row, as narrower ones
    // open a page in place of a manager beside the list.
    model->setRoleData(TileRoles::selected, [this](const ServiceUserModel &c) {
        return QVariant(m_selected && m_selected->id() == c.id() && ScreenSizeOf::of(this) == ScreenSize::expanded);
    });
    m_pane->list()->viewport()->setCursor(Qt::PointingHandCursor);
    connect(m_pane, &RecordListPaneBase::rowClicked, this, [this](int row) {
        if (const std::optional<ServiceUserModel> client = m_pane->recordAt(row))
            openClient(*client);
    });
    m_pane->load()->setRetry([this] { subscribe(); });

    // Created without text; arrange() supplies it and so must not run before this point.
    m_noSelection = new QLabel();
    m_noSelection->setObjectName(u"importantDateNoSelection"_s);
    m_noSelection->setProperty("role", u"subdued"_s);
    m_noSelection->setAlignment(Qt::AlignCenter);
    m_pane->setPlaceholder(m_noSelection);
    bodyLayout()->addWidget(m_pane, 1);

    subscribe();
    arrange();
}

ImportantDatesScreen::~ImportantDatesScreen() = default;

void ImportantDatesScreen::registerForImportantDates()
{
    ScreenRegistry::registerScreen(AppScreen::importantDates,
                                   [](const ScreenContext &context, QWidget *parent) -> QWidget * {
                                       // No source is passed, so the screen falls back to the
                                       // shared one.
                                       return new ImportantDatesScreen(context.pendingImportantDatesClient, parent);
                                   });
}

void ImportantDatesScreen::resizeEvent(QResizeEvent *event)
{
    ShellScreen::resizeEvent(event);
    arrange();
}

// Starts following the clients, and serves as the retry too, so it has to cope with an earlier
// subscription.
void ImportantDatesScreen::subscribe()
{
    // Deleting the old value also removes its connections, so it can no longer report into the
    // pane. On the first call the pointer is null and the delete does nothing.
    delete m_live.data();
    using LiveClients = LiveValue<QList<ServiceUserModel>> *;
    const QString prefix = u"Could not load "_s + ChildEntityLabel::instance().pluralLower() + u": "_s;
    const Partial<LiveClients> followed = attemptNow<LiveClients>(
        [this] { return OrgDirectory::instance().liveClients(this); }, u"Could not follow the clients"_s);
    ScreenLoad *load = m_pane->load();
    if (!followed) {
        load->fail(load->begin(), prefix + followed.error());
        return;
    }
    LiveClients live = *followed.get();
    m_live = live;
    connect(live, &LiveValueSignals::failed, this,
            [load, prefix](const QString &error) { load->fail(load->begin(), prefix + error); });
    m_pane->follow(live, [this, load](const QList<ServiceUserModel> &clients) {
        m_clients = clients;
        // The title set at construction may hold an outdated word for clients, so it is written
        // again with each delivery.
        if (auto *title = load->findChild<QLabel *>(u"emptyStateTitle"_s))
            title->setText(importantDatesEmptyText());
        if (!clients.isEmpty()) {
            scheduleCounts();
            if (m_openClientId && !m_openHandled) {
                // Set before the search, so the first non-empty list uses up the request whether
                // or not it holds the client. Later deliveries never move the user to another
                // client.
                m_openHandled = true;
                for (const ServiceUserModel &c : clients)
                    if (c.id() == *m_openClientId) {
                        // Deferred so that the pane is not given a new detail from within its own
                        // delivery. The client is captured by copy, and the timer is dropped if
                        // the screen is destroyed first.
                        QTimer::singleShot(0, this, [this, c] { openClient(c); });
                        break;
                    }
            }
        }
        // Tells the pane whether there is something to show; false leads to the empty text.
        return !clients.isEmpty();
    });
}

// Merges requests made in the same pass of the event loop into one count. A count already held
// blocks another until clearCounts() drops it.
void ImportantDatesScreen::scheduleCounts()
{
    if (m_counts || m_countsScheduled || m_clients.isEmpty())
        return;
    m_countsScheduled = true;
    QTimer::singleShot(0, this, [this] {
        m_countsScheduled = false;
        // Checked again because counts may have arrived, or the clients gone, since the timer was
        // set.
        if (!m_counts && !m_clients.isEmpty())
            loadCounts(m_clients);
    });
}

QCoro::Task<void> ImportantDatesScreen::loadCounts(QList<ServiceUserModel> clients)
{
    QPointer<ImportantDatesScreen> self(this);
    // Each count takes a new number and only the latest may store its result. If count 1 is
    // running when clearCounts() moves the number to 2, the next count takes 3 and the answer of
    // count 1 is dropped.
    const quint64 generation = ++m_countsGeneration;
    if (clients.isEmpty()) {
        // An empty map, not an unset one: the counting is done and there was nothing to ask the
        // server.
        m_counts = QHash<QString, int>();
        refreshRows();
        co_return;
    }
    const Partial<QHash<QString, int>> counts =
        co_await attempt(countImportantDates(m_source, clients), u"Could not count the clients' important dates"_s);
    // The pointer is tested first, since the generation is a member and cannot be read once the
    // screen is gone.
    if (!self || generation != m_countsGeneration)
        co_return;
    // A failure stores an empty map, so the rows change from "…" to 0 and further deliveries do
    // not start another count.
    m_counts = counts.valueOr({});
    if (!counts)
        SnackBar::show(this, u"Failed to load important-date counts: "_s + counts.error());
    refreshRows();
}

// The counts must be reset before scheduleCounts(), which returns at once while they are set.
void ImportantDatesScreen::clearCounts()
{
    m_counts.reset();
    ++m_countsGeneration; // an older count arriving now is stale
    refreshRows();
    scheduleCounts();
}

// Counts and selection are held by the screen, outside the model, so the view has to be told to
// read the rows again. Three rows announce 0 to 2; with none, the last index would be invalid.
void ImportantDatesScreen::refreshRows()
{
    RecordTableModel<ServiceUserModel> *model = m_pane->model();
    if (model->rowCount() > 0)
        Q_EMIT model->dataChanged(model->index(0, 0), model->index(model->rowCount() - 1, 0));
}

// This and the next two accessors are defined here because the header only forward-declares the
// pane's template.
ScreenLoad *ImportantDatesScreen::screenLoad() const
{
    return m_pane->load();
}

QListView *ImportantDatesScreen::list() const
{
    return m_pane->list();
}

RecordTableModel<ServiceUserModel> *ImportantDatesScreen::model() const
{
    return m_pane->model();
}

void ImportantDatesScreen::arrange()
{
    m_noSelection->setText(u"Select a "_s + ChildEntityLabel::instance().singular().value()
                           + u" to manage Important Dates"_s);
}

// Only the wide layout changes m_selected. Both branches hand on this screen's own source, so a
// replaced one is used there too.
void ImportantDatesScreen::openClient(const ServiceUserModel &client)
{
    if (ScreenSizeOf::of(this) != ScreenSize::expanded) {
        // A compact window: the client's manager page, which brings its own way back.
        auto *page = new ImportantDatesManagerScreen(
            client, [this] { m_pane->closeDetail(); }, nullptr, &m_source);
        m_page = page;
        m_pane->showDetail(page);
        return;
    }
    m_selected = client;
    auto *manager = new ImportantDatesManager(client, m_source, [this] { clearCounts(); });
    m_manager = manager;
    m_pane->showDetail(manager);
    // Redraws after m_selected has changed, so the old row loses its mark and the new one gains
    // it.
    refreshRows();
}
