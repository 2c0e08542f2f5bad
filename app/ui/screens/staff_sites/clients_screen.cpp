/*
 * Shows the clients as a searchable, filterable list of cards and starts the add, edit, delete and
 * print work from it. Records arrive through a live value, go into the pane's model, and pass a
 * proxy whose predicate reads the current search text and group; showFiltered() then picks between
 * list and empty text. Shift patterns load separately and once, so cards and the report both cope
 * with them pending or failed. Slow steps are coroutines that hold a QPointer to the screen and
 * test it after waiting, because the screen can close meanwhile.
 */
#include "app/ui/screens/staff_sites/clients_screen.h"

#include "app/models/organization_model.h"
#include "app/base/app_clock.h"
#include "app/ui/layout/page_over.h"
#include "app/ui/layout/screen_registry.h"
#include "app/models/service_user_model.h"
#include "app/models/shift_pattern.h"
#include "app/services/bulk_data/bulk_delete_service.h"
#include "app/services/core/child_entity_label.h"
#include "app/services/core/client_rules.h"
#include "app/services/core/reports/people_report_rows.h"
#include "app/services/core/text_notifier.h"
#include "app/services/live/live_sources.h"
#include "app/services/reports/pdf_report_service.h"
#include "app/ui/theme/shell_theme.h"
#include "app/ui/widgets/help_button.h"
#include "app/ui/screens/staff_sites/client_record_dialog.h"
#include "app/ui/screens/staff_sites/clients_source.h"
#include "app/ui/theme/button_text.h"
#include "app/ui/widgets/dialog_await.h"
#include "app/ui/widgets/empty_state.h"
#include "app/ui/widgets/error_retry_view.h"
#include "app/ui/widgets/record_filter_proxy.h"
#include "app/ui/widgets/record_list_pane.h"
#include "app/ui/widgets/screen_action.h"
#include "app/ui/widgets/screen_load.h"
#include "app/ui/theme/shell_icons.h"
#include "app/ui/widgets/snack_bar.h"
#include "app/services/org_directory/org_directory.h"

#include <QAction>
#include <QComboBox>
#include <QDate>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;

namespace {

// The label is read on each call, so dialogs and messages use the wording current when they are
// built. The screen title, print tooltip and Add button text are set once in the constructor and
// keep the wording of that moment.
QString clientsPlural()
{
    return ChildEntityLabel::instance().plural().value();
}
QString clientSingular()
{
    return ChildEntityLabel::instance().singular().value();
}

// The words in braces go to HelpButton as they stand; no label is filled in here, unlike the
// titles built from clientsPlural(). New help text should keep the same braced words.
HelpTopic clientsHelpTopic()
{
    return {
        u"{Clients}"_s,
        {{u"What this screen does"_s, u"Your {client} register. Each {client} appears as a row on the rota."_s},
         {u"Staffing numbers"_s,
          u"AM/PM Staff Required set how many slots appear per day \u2014 e.g. AM Staff Required = 2 creates two AM "
          "slots that must be filled by two different people."_s},
         {u"Group and Location"_s,
          u"The scheduler prefers staff whose group and place of service match the {client}. Neither is a hard rule "
          "\u2014 they are preferences you can reorder in Priority Settings."_s},
         {u"Regular team"_s,
          u"Staff assigned to the {client}'s team (via Groups) get a continuity bonus so familiar faces are scheduled first."_s},
         {u"Site"_s,
          u"Every {client} belongs to exactly one of your sites \u2014 the branch that supports them. With one site "
          u"the "
          "editor just names it; with more than one it becomes a picker, so you can move somebody to another branch. "
          "There is no \"none\": a {client} always belongs somewhere. The site matters twice over \u2014 it decides "
          "which "
          "staff Auto-Fill will consider (see Employees help), and it is where check-in geofencing falls back to, below."_s},
         {u"Blank coordinates fall back to the site"_s,
          u"Latitude and longitude are optional. Leave them blank and this {client}'s {workers} are checked in against "
          "their SITE's address and position instead of their own. For someone visited in their own home that is "
          "rarely "
          "what you want: your {workers} standing at the right front door can be recorded as outside the check-in "
          "area, "
          "because the area is drawn round the branch office. Fill the coordinates in \u2014 or use the map picker "
          "\u2014 "
          "for anyone whose real location differs from the branch."_s},
         {u"How big the check-in area is"_s,
          u"The radius is taken from the first of these that is set: this {client}'s own, then their SITE's, then your "
          "organisation default. Leaving it blank is not \"no area\" \u2014 it means \"inherit\", so a whole branch "
          "can be "
          "given one sensible radius in the Sites screen instead of the same number being typed onto every {client} "
          "under it.\n\nSet one here only where this address genuinely differs from the rest of the branch \u2014 a "
          "tight town-centre flat, or somewhere with a long drive."_s}}};
}

/// A progress circle as an action's icon, turning while the action is shown (the print button's place).
class ClientsSpinnerAction final : public QAction
{
public:
    // The action is disabled because it only shows progress and must not be clicked. Each 80 ms
    // tick turns the arc by 30 degrees, so a full turn takes 12 ticks, or 960 ms. The first
    // repaint() gives it an icon before the timer has ever run.
    explicit ClientsSpinnerAction(QObject *parent) : QAction(parent), m_timer(new QTimer(this))
    {
        setEnabled(false);
        m_timer->setInterval(80);
        connect(m_timer, &QTimer::timeout, this, [this] {
            m_angle = (m_angle + 30) % 360;
            repaint();
        });
        repaint();
    }
    // Stopping keeps m_angle, so the next run carries on from the position where the arc stood.
    void setRunning(bool running)
    {
        if (running)
            m_timer->start();
        else
            m_timer->stop();
    }

private:
    void repaint()
    {
        // 44 pixels at a ratio of 2 make a 22 by 22 logical drawing area, the size asked for the
        // print icon it replaces. The coordinates below are in those logical units.
        QPixmap pixmap(44, 44);
        pixmap.setDevicePixelRatio(2.0);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(ShellTheme::current().primary, 2.4, Qt::SolidLine, Qt::RoundCap));
        // Qt counts arc angles in sixteenths of a degree, anticlockwise when positive. The negated
        // start makes the arc turn clockwise: at m_angle 30 it starts at -480. The span of 270
        // degrees leaves a quarter open, without which no turning would be seen.
        p.drawArc(QRectF(3, 3, 16, 16), -m_angle * 16, 270 * 16);
        p.end();
        QIcon icon;
        icon.addPixmap(pixmap, QIcon::Normal);
        // The same pixmap is set for the disabled state because the action is always disabled;
        // otherwise Qt would derive a greyed version from the normal one.
        icon.addPixmap(pixmap, QIcon::Disabled);
        setIcon(icon);
    }

    QTimer *m_timer;
    // In degrees, from 0 to 330 in steps of 30.
    int m_angle = 0;
};

/// The delete confirmation; its "Delete" runs the delete while it stays open.
class ClientDeleteDialog final : public QDialog
{
public:
    // Cancel is wired here, but Delete is not: confirmDelete() connects it to runDelete(), which
    // closes the dialog itself once the outcome is known. Connecting Delete to accept() here would
    // close the dialog before an error could be shown beside it.
    ClientDeleteDialog(const QString &name, QWidget *parent) : QDialog(parent)
    {
        setObjectName(u"clientDeleteDialog"_s);
        setWindowTitle(u"Delete "_s + clientSingular());
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(24, 20, 24, 16);
        auto *title = new QLabel(windowTitle(), this);
        title->setProperty("role", u"dialogTitle"_s);
        title->setTextFormat(Qt::PlainText);
        layout->addWidget(title);
        auto *text = new QLabel(u"Are you sure you want to delete "_s + name + u'?', this);
        text->setObjectName(u"clientDeleteText"_s);
        // The text contains a client's name, so plain text format keeps QLabel from treating
        // characters in it as markup.
        text->setTextFormat(Qt::PlainText);
        text->setWordWrap(true);
        layout->addWidget(text);
        auto *buttons = new QHBoxLayout();
        buttons->addStretch(1);
        auto *cancel = new QPushButton(u"Cancel"_s, this);
        cancel->setProperty("variant", u"text"_s);
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
        confirm = new QPushButton(u"Delete"_s, this);
        // runDelete() finds the button by this object name, so the two strings must stay the same.
        confirm->setObjectName(u"clientDeleteConfirm"_s);
        confirm->setProperty("variant", u"danger"_s);
        buttons->addWidget(cancel);
        buttons->addWidget(confirm);
        layout->addLayout(buttons);
        setMinimumWidth(380);
    }
    QPushButton *confirm;
};

} // namespace

// Defined here because ScreenLoad::Ticket is nested in a class that the header only
// forward-declares. The ticket is empty until subscribe() first runs and is replaced each time it
// runs again.
struct ClientsScreen::Follow
{
    std::optional<ScreenLoad::Ticket> ticket;
};

// The list, model, proxy and load pointers are all taken from m_pane, so m_pane must stay declared
// before them in the class: members are initialised in declaration order, not in the order written
// here.
ClientsScreen::ClientsScreen(std::optional<QString> initialSearch, Navigate onNavigate, QWidget *parent,
                             ClientsSource *source)
    : ShellScreen(parent)
    , m_onNavigate(std::move(onNavigate))
    , m_source(source ? *source : ClientsSource::instance())
    , m_search(new QLineEdit())
    , m_pane(new RecordListPane<ServiceUserModel>(
          [](const ServiceUserModel &c) { return c.id(); },
          {{u"Name"_s, [](const ServiceUserModel &c) { return QVariant(c.name()); }}},
          {.objectName = u"clientsList"_s,
           .texts = {.emptyIcon = u"location_history"_s},
           .accessibleName = clientsPlural(),
           .cards = true},
          this))
    , m_list(m_pane->list())
    , m_model(m_pane->model())
    , m_proxy(m_pane->proxy())
    , m_load(m_pane->load())
    , m_follow(std::make_unique<Follow>())
{
    setObjectName(u"clientsScreen"_s);
    const QString plural = clientsPlural();
    setScreenTitle(plural);

    m_model->setRoleData(ClientCardRoles::avatar,
                         [](const ServiceUserModel &c) { return QVariant(clientrules::avatarText(c)); });
    // A location without a tint index is stored as -1, so whoever reads this role must treat -1 as
    // no tint.
    m_model->setRoleData(ClientCardRoles::tint, [](const ServiceUserModel &c) {
        return QVariant(clientrules::locationTintIndex(c.location()).value_or(-1));
    });
    m_model->setRoleData(ClientCardRoles::address, [](const ServiceUserModel &c) {
        return QVariant(c.address().isEmpty() ? u"No address provided"_s : c.address());
    });
    // Gives two lines, for example "A • Loading shifts…" above "Group Members: 3". The shift part
    // depends on m_patternsState as well as on the record, so a change of that state has to be
    // announced to the view even when no record changed.
    m_model->setRoleData(ClientCardRoles::details, [this](const ServiceUserModel &c) {
        return QVariant(c.group() + u" \u2022 "_s + shiftLine(c) + u"\nGroup Members: "_s
                        + QString::number(c.assignedStaffIds().size()));
    });

    m_help = new HelpButton(clientsHelpTopic(), this);
    m_print = new QAction(ShellIcons::icon(u"print"_s, ShellTheme::current().text, 22), {}, this);
    m_print->setObjectName(u"printClients"_s);
    m_print->setToolTip(u"Print "_s + plural);
    connect(m_print, &QAction::triggered, this, [this] { printClientsReport(); });
    m_printingIndicator = new ClientsSpinnerAction(this);
    m_printingIndicator->setObjectName(u"printingClients"_s);
    m_filter = new QAction(ShellIcons::icon(u"filter_list"_s, ShellTheme::current().text, 22), {}, this);
    m_filter->setObjectName(u"filterClients"_s);
    m_filter->setToolTip(u"Filter"_s);
    connect(m_filter, &QAction::triggered, this, [this] { showFilterSheet(); });
    setScreenActions({m_help, m_print, m_filter});

    m_search->setObjectName(u"clientSearch"_s);
    m_search->setPlaceholderText(u"Search by name"_s);
    m_search->addAction(ShellIcons::icon(u"search"_s, ShellTheme::current().subdued, 18), QLineEdit::LeadingPosition);
    m_search->setClearButtonEnabled(true);
    // The initial text is set before textChanged is connected, so the handler does not run for it.
    // That is why m_searchText is copied by hand on the next line, before the predicate first
    // needs it.
    m_search->setText(initialSearch.value_or(QString()));
    m_searchText = m_search->text();
    // The predicate reads m_searchText and m_group through this at the time of filtering. Changing
    // either has no effect on the rows until refilter() is called.
    m_proxy->setPredicate<ServiceUserModel>(
        [this](const ServiceUserModel &c) { return clientrules::matchesFilters(c, m_searchText, m_group); });
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (text != m_searchText) {
            m_searchText = text;
            m_proxy->refilter();
        }
        showFiltered();
    });
    auto *searchRow = new QHBoxLayout();
    searchRow->setContentsMargins(16, 12, 16, 6);
    searchRow->addWidget(m_search);
    bodyLayout()->addLayout(searchRow);

    m_pane->setDelegate(new ClientCardDelegate(m_list));
    m_list->setUniformItemSizes(true); // every client card is one height
    // The clicked signal carries no position, so the cursor is read and mapped to the viewport,
    // the same coordinates that visualRect() uses when the card's zones are worked out.
    connect(m_list, &QListView::clicked, this, [this](const QModelIndex &index) {
        onCardClicked(index, m_list->viewport()->mapFromGlobal(QCursor::pos()));
    });

    // A retry runs the whole subscription again, with a new ticket and a new live value. The shift
    // patterns are not read again by it.
    m_load->setRetry([this] { subscribe(); });
    bodyLayout()->addWidget(m_pane, 1);

    // The button floats over the list and belongs to no layout; placeAddButton() gives it its
    // place on every resize.
    m_add = new QPushButton(ShellIcons::icon(u"add"_s, ShellTheme::current().onPrimary, 20),
                            buttonText(u"Add "_s + clientSingular()), this);
    m_add->setObjectName(u"addClient"_s);
    m_add->setProperty("variant", u"filled"_s);
    m_add->setMinimumHeight(44);
    m_add->setCursor(Qt::PointingHandCursor);
    connect(m_add, &QPushButton::clicked, this, [this] { showServiceUserDialog(std::nullopt); });
    m_add->raise();

    // These two calls stay last. A live value that already holds records makes subscribe() fill
    // the model and call showFiltered() before it returns, which needs the pane, proxy and search
    // text set up above. Clients and patterns may then arrive in either order.
    subscribe();
    loadPatterns();
}

// Defaulted here rather than in the header because unique_ptr needs the full definition of Follow
// to delete it.
ClientsScreen::~ClientsScreen() = default;

// No source is passed, so a screen opened through the registry uses the shared one.
void ClientsScreen::registerForClients()
{
    ScreenRegistry::registerScreen(AppScreen::clients, [](const ScreenContext &context, QWidget *parent) -> QWidget * {
        return new ClientsScreen(context.pendingClientSearch, context.dashboardNavigate, parent);
    });
}

// Drops the previous live value, if there is one, and starts a new load. An error found at once
// and one reported later both end on the load's error page, whose retry comes back here.
void ClientsScreen::subscribe()
{
    delete m_live.data();
    // The ticket is taken before the source is asked for its stream, because the failure branch
    // just below already has to hand it in.
    m_follow->ticket = m_load->begin();
    using LiveClients = LiveValue<QList<ServiceUserModel>> *;
    const Partial<LiveClients> followed = attemptNow<LiveClients>(
        [this] { return liveFromStore(m_source.streamServiceUsers(this), this); }, u"Could not load the clients"_s);
    if (!followed) {
        m_load->errorPage()->setTitle(u"Error: "_s + followed.error());
        m_load->fail(*m_follow->ticket, {});
        return;
    }
    LiveClients live = *followed.get();
    m_live = live;
    // Both handlers compare this guarded pointer with m_live, so a signal from a live value that
    // has since been replaced cannot overwrite the newer list or show an old error.
    const QPointer<LiveValue<QList<ServiceUserModel>>> source(live);
    connect(live, &LiveValueSignals::changed, this, [this, source] {
        if (source && source == m_live)
            takeClients(source->value());
    });
    connect(live, &LiveValueSignals::failed, this, [this, source](const QString &error) {
        if (!source || source != m_live)
            return;
        m_load->errorPage()->setTitle(u"Error: "_s + error);
        m_load->fail(*m_follow->ticket, {});
    });
    // A value that was there before the connections were made would not be announced by a later
    // signal, so it is taken directly.
    if (live->hasValue())
        takeClients(live->value());
}

// Runs once, from the constructor, so a failed read leaves the cards with the failure text for the
// life of this screen. Names are also put in a hash by id, which shiftLine() passes on together
// with the list.
QCoro::Task<void> ClientsScreen::loadPatterns()
{
    QPointer<ClientsScreen> self(this);
    Partial<QList<ShiftPattern>> patterns =
        co_await attempt(m_source.getShiftPatterns(), u"Could not load the shift patterns for the clients list"_s);
    if (!self)
        co_return;
    if (patterns) {
        m_patterns = std::move(*patterns.get());
        m_patternNames.clear();
        for (const ShiftPattern &p : m_patterns)
            m_patternNames.insert(p.id(), p.name());
        m_patternsState = Patterns::loaded;
    } else {
        m_patternsState = Patterns::failed;
    }
    // Every card's shift line changes at once.
    if (m_model->rowCount() > 0)
        Q_EMIT m_model->dataChanged(m_model->index(0, 0), m_model->index(m_model->rowCount() - 1, 0));
    // Emitted after the state is set, and on failure too: printClientsReport() may be waiting for
    // it and reads m_patternsState as soon as it resumes. Leaving it out on failure would keep
    // that print waiting.
    Q_EMIT patternsSettled();
}

// The pattern list and names are used only in the loaded state, the one case that leaves the
// switch without returning.
QString ClientsScreen::shiftLine(const ServiceUserModel &client) const
{
    switch (m_patternsState) {
    case Patterns::pending:
        return u"Loading shifts\u2026"_s;
    case Patterns::failed:
        return u"Shifts could not be loaded"_s;
    case Patterns::loaded:
        break;
    }
    return clientrules::shiftSummary(client, m_patterns, m_patternNames, u" \u2022 "_s);
}

// m_listLoaded must be set before showFiltered(), which returns early without it. m_storeEmpty
// records whether the unfiltered list was empty, which the proxy's row count alone cannot tell.
void ClientsScreen::takeClients(const QList<ServiceUserModel> &clients)
{
    m_model->setRecords(clients);
    m_storeEmpty = clients.isEmpty();
    m_listLoaded = true;
    showFiltered();
}

// Tells two kinds of empty apart. With five clients stored and a search that fits none, the proxy
// has 0 rows but m_storeEmpty is false, so the text speaks of the search or filters; with none
// stored it says that none were found.
void ClientsScreen::showFiltered()
{
    // Typing or filtering before the first list arrives stops here, so the load is not marked as
    // finished with nothing to show.
    if (!m_listLoaded || !m_follow->ticket)
        return;
    const QString plural = clientsPlural().toLower();
    // The title label is looked up by object name and used directly, so the empty page must keep a
    // QLabel with this name.
    m_load->emptyPage()
        ->findChild<QLabel *>(u"emptyStateTitle"_s)
        ->setText(m_storeEmpty ? u"No "_s + plural + u" found"_s
                               : u"No "_s + plural + u" match your search or filters"_s);
    m_load->finish(*m_follow->ticket, m_proxy->rowCount() > 0);
}

QList<ServiceUserModel> ClientsScreen::shownClients() const
{
    return m_proxy->shown<ServiceUserModel>();
}

// No value means any group. Filtering is repeated only when the choice really changed.
void ClientsScreen::setGroupFilter(const std::optional<QString> &group)
{
    if (group != m_group) {
        m_group = group;
        m_proxy->refilter();
    }
    showFiltered();
}

const std::optional<QString> &ClientsScreen::groupFilter() const
{
    return m_group;
}

// A choice in the box filters the list behind the sheet at once. Apply therefore only closes the
// sheet, and closing it in another way does not undo the choice.
QDialog *ClientsScreen::showFilterSheet()
{
    auto *sheet = new QDialog(this);
    sheet->setObjectName(u"clientFilterSheet"_s);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowTitle(u"Filter "_s + clientsPlural());
    auto *layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(12);
    auto *heading = new QLabel(sheet->windowTitle(), sheet);
    heading->setObjectName(u"clientFilterHeading"_s);
    heading->setProperty("role", u"dialogTitle"_s);
    heading->setTextFormat(Qt::PlainText);
    layout->addWidget(heading);
    auto *caption = new QLabel(u"Group"_s, sheet);
    caption->setProperty("role", u"semibold"_s);
    layout->addWidget(caption);
    auto *group = new QComboBox(sheet);
    group->setObjectName(u"clientFilterGroup"_s);
    group->addItem(u"Any"_s, QString());
    for (const QString &name : clientrules::groupChoices())
        group->addItem(name, name);
    // findData() returns -1 for a group that is no longer among the choices; the box then shows no
    // selection while the filter itself stays in force.
    group->setCurrentIndex(groupFilter() ? group->findData(*groupFilter()) : 0);
    layout->addWidget(group);
    // The activated signal comes from the user's choice and not from setCurrentIndex(). Clear must
    // for that reason reset the filter itself as well as the box.
    connect(group, &QComboBox::activated, this, [this, group](int index) {
        const QString value = group->itemData(index).toString();
        setGroupFilter(value.isEmpty() ? std::nullopt : std::optional<QString>(value));
    });
    auto *buttons = new QHBoxLayout();
    auto *clear = new QPushButton(u"Clear"_s, sheet);
    clear->setObjectName(u"clientFilterClear"_s);
    auto *apply = new QPushButton(u"Apply"_s, sheet);
    apply->setObjectName(u"clientFilterApply"_s);
    apply->setProperty("variant", u"filled"_s);
    connect(clear, &QPushButton::clicked, this, [this, group] {
        setGroupFilter(std::nullopt);
        group->setCurrentIndex(0);
    });
    connect(apply, &QPushButton::clicked, sheet, &QDialog::accept);
    buttons->addWidget(clear, 1);
    buttons->addWidget(apply, 1);
    layout->addLayout(buttons);
    sheet->setMinimumWidth(360);
    sheet->open();
    return sheet;
}

// Swaps the print action for the spinner in the same place, and back again. The cast holds because
// the constructor always creates m_printingIndicator as a ClientsSpinnerAction, a type the header
// does not know.
void ClientsScreen::setPrinting(bool printing)
{
    m_printing = printing;
    static_cast<ClientsSpinnerAction *>(m_printingIndicator)->setRunning(printing);
    setScreenActions({m_help, printing ? m_printingIndicator : m_print, m_filter});
}

// Prints what the search and group filter keep, not the whole store. It refuses while no list has
// arrived, ignores a second request while one is running, and waits for the shift patterns if they
// are still loading.
QCoro::Task<void> ClientsScreen::printClientsReport()
{
    if (!m_listLoaded) {
        SnackBar::show(this, u"Cannot print - the "_s + clientsPlural().toLower() + u" list has not loaded yet."_s);
        co_return;
    }
    if (m_printing)
        co_return;
    QPointer<ClientsScreen> self(this);
    // Set before the first wait, so that a second trigger during that wait meets the m_printing
    // check above.
    setPrinting(true);
    if (m_patternsState == Patterns::pending)
        co_await qCoro(this, &ClientsScreen::patternsSettled);
    if (!self)
        co_return;
    // A failed pattern read prints the pattern ids.
    const QList<ShiftPattern> patterns = m_patternsState == Patterns::loaded ? m_patterns : QList<ShiftPattern>();
    // Read after the wait for the patterns, so the rows and the filter description below both
    // reflect the screen as it is now, not as it was when print was pressed.
    const QList<ServiceUserModel> shown = shownClients();
    const QString plural = clientsPlural();
    const QString description = clientrules::filterDescription(m_searchText, groupFilter());
    PdfReportRequest request;
    request.title = plural;
    request.subtitle = clientrules::printSubtitle(ChildEntityLabel::instance().counted(shown.size()), description);
    request.headers = {u"Name"_s, u"Address"_s, u"Group"_s, u"Location"_s, u"Shifts"_s, u"Group Members"_s};
    request.sections = {PdfReportSection{QString(), reportrows::buildClientsReportRows(shown, patterns)}};
    request.emptyMessage = u"No "_s + plural.toLower() + u" match the current filters."_s;
    request.landscape = true;
    co_await ScreenAction::printReport(this, request, clientrules::printFileName(plural, AppClock::today()),
                                       ScreenAction::printerOf(m_source),
                                       {.logText = u"Could not print the clients"_s,
                                        .messagePrefix = u"Error generating PDF: "_s,
                                        .kind = SnackBar::Kind::neutral});
    // The screen may have closed while the report was being made; otherwise the print action is
    // put back, whatever came of the report.
    if (self)
        self->setPrinting(false);
}

void ClientsScreen::onCardClicked(const QModelIndex &index, const QPoint &pos)
{
    if (!index.isValid())
        return;
    // The index belongs to the proxy, so its row must be mapped before it is used on the model:
    // with the first two clients filtered out, proxy row 0 can be source row 2. The record is
    // copied because a live update may replace the model's list while a menu or dialog is open.
    const ServiceUserModel client = m_model->at(m_proxy->mapToSource(index).row());
    const QRect rect = m_list->visualRect(index);
    switch (ClientCardDelegate::zoneAt(rect, pos)) {
    case ClientCardDelegate::Zone::importantDates:
        // The zero timer opens the page on a later pass of the event loop, after the list view has
        // finished handling the click.
        QTimer::singleShot(0, this, [this, client] { openImportantDates(client); });
        return;
    case ClientCardDelegate::Zone::menu: {
        auto *menu = new QMenu(this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        QAction *edit = menu->addAction(ShellIcons::icon(u"edit"_s, ShellTheme::current().text, 18), u"Edit"_s);
        edit->setData(u"edit"_s);
        QAction *remove = menu->addAction(ShellIcons::icon(u"delete"_s, ShellTheme::current().error, 18), u"Delete"_s);
        remove->setData(u"delete"_s);
        // The menu has just two actions, so anything other than edit means delete. A third action
        // would need a branch of its own here.
        connect(menu, &QMenu::triggered, this, [this, client](QAction *chosen) {
            if (chosen->data().toString() == u"edit")
                showServiceUserDialog(client);
            else
                confirmDelete(client);
        });
        menu->popup(m_list->viewport()->mapToGlobal(ClientCardDelegate::menuRect(rect).bottomLeft()));
        return;
    }
    case ClientCardDelegate::Zone::body:
        QTimer::singleShot(0, this, [this, client] { showServiceUserDialog(client); });
        return;
    }
}

void ClientsScreen::openImportantDates(const ServiceUserModel &client)
{
    // Pushed over this screen, opened on the client: going back comes back to the clients as they were.
    ScreenContext context;
    context.label = u"Important Dates"_s;
    context.pendingImportantDatesClient = client.id();
    PageOver::openScreen(this, AppScreen::importantDates, context);
}

// The slot gets a guarded pointer because the dialog deletes itself on closing, while the deletion
// started from it may still be running.
QDialog *ClientsScreen::confirmDelete(const ServiceUserModel &client)
{
    auto *dialog = new ClientDeleteDialog(client.name(), this);
    QPointer<QDialog> guard(dialog);
    connect(dialog->confirm, &QPushButton::clicked, this, [this, guard, client] { runDelete(guard, client); });
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    return dialog;
}

// Both parameters are taken by value so that the coroutine keeps its own copies across the wait;
// references could outlive what they point to. The button is disabled first, so a second click
// cannot start another job for the same client.
QCoro::Task<void> ClientsScreen::runDelete(QPointer<QDialog> dialog, ServiceUserModel client)
{
    QPointer<ClientsScreen> self(this);
    auto *confirm = dialog ? dialog->findChild<QPushButton *>(u"clientDeleteConfirm"_s) : nullptr;
    if (confirm)
        confirm->setEnabled(false);
    // A job of its own: the server first, then the document once the server has let the client go. It runs
    // to its end whether or not this screen is still open.
    BulkDeleteJob *job = BulkDeleteJob::startOne(client, m_source.deleteBackendFor(client));
    const BulkDeleteEnd end = co_await qCoro(job, &BulkDeleteJob::ended);
    // If the user cancels the dialog while the job runs, the job still goes on, but no message
    // about its result is shown.
    if (!self || !dialog)
        co_return;
    // A missing run means the job as a whole failed and gives its own reason. Otherwise the first
    // local failure is used, and the text stays empty when there is none.
    const QString failure = !end.run                            ? end.failure
                            : !end.run->localFailures.isEmpty() ? end.run->localFailures.cbegin().value()
                                                                : QString();
    // On failure the dialog stays open with Delete enabled again, so the user can retry or cancel.
    if (!end.run || !end.run->localFailures.isEmpty()) {
        LoggerService::error(u"Could not delete the client"_s, failure);
        if (confirm)
            confirm->setEnabled(true);
        SnackBar::show(self, u"Error: "_s + failure, SnackBar::Kind::error);
        co_return;
    }
    dialog->accept();
    // Here the run completed, but the client is not among those removed. The result's own error
    // text is preferred, and the general sentence about shifts or important dates stands in when
    // that text is absent or empty.
    if (!end.run->removedLocally.contains(client.id()) && !end.run->result.results.isEmpty()) {
        const auto &error = end.run->result.results.first().error;
        SnackBar::show(self,
                       error && !error->isEmpty() ? *error
                                                  : u"Shifts or important dates are still recorded against "_s
                                                        + client.name() + u", so it was not deleted."_s,
                       SnackBar::Kind::warning, 6000);
        co_return;
    }
    SnackBar::show(self, client.name() + u" deleted"_s, SnackBar::Kind::warning);
}

// Without a client the dialog adds a new one. prepare() gathers the inputs first, and when it
// returns none, no dialog is opened.
QCoro::Task<void> ClientsScreen::showServiceUserDialog(std::optional<ServiceUserModel> client)
{
    QPointer<ClientsScreen> self(this);
    std::optional<ClientDialogInputs> inputs =
        co_await ClientRecordDialog::prepare(m_source, QPointer<QWidget>(this), client);
    if (!self || !inputs)
        co_return;
    auto *dialog = new ClientRecordDialog(std::move(*inputs), m_source, this, this);
    co_await DialogAwait::openAndAwait(dialog);
}

void ClientsScreen::resizeEvent(QResizeEvent *event)
{
    ShellScreen::resizeEvent(event);
    placeAddButton();
}

// Sits 24 from the right and bottom edges and is at least 160 by 44. With a size hint of 150 by 40
// on a 1000 by 700 screen, the width is 150 + 24 = 174 and the height 44, which puts the corner at
// 802, 632.
void ClientsScreen::placeAddButton()
{
    m_add->adjustSize();
    const QSize size(qMax(160, m_add->sizeHint().width() + 24), qMax(44, m_add->sizeHint().height()));
    m_add->setGeometry(width() - size.width() - 24, height() - size.height() - 24, size.width(), size.height());
    m_add->raise();
}
