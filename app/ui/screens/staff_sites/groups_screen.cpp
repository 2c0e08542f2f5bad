/*
 * Lists the clients as groups, opens a member page for the one that is tapped and prints all
 * groups as a PDF. subscribe() follows the live client list and keeps its latest value in
 * m_clients, from which printGroups() later takes its copy. openClient() stores the selection,
 * then showManager() builds a new page around a GroupMembersManager, whose callback writes changes
 * back into m_selected. arrange() fits the page's bar to the window size, so it runs after a
 * resize and again after a new page is built.
 */
#include "app/ui/screens/staff_sites/groups_screen.h"

#include "app/models/employee_model.h"
#include "app/models/organization_model.h"
#include "app/services/core/child_entity_label.h"
#include "app/services/core/date_text.h"
#include "app/services/core/reports/people_report_rows.h"
#include "app/services/core/text_notifier.h"
#include "app/services/live/live_value.h"
#include "app/services/reports/pdf_report_service.h"
#include "app/ui/layout/screen_registry.h"
#include "app/ui/widgets/screen_action.h"
#include "app/ui/widgets/screen_size.h"
#include "app/ui/theme/shell_theme.h"
#include "app/ui/widgets/help_button.h"
#include "app/ui/screens/staff_sites/group_members_manager.h"
#include "app/ui/widgets/team_screen_support.h"
#include "app/ui/screens/staff_sites/teams_source.h"
#include "app/ui/widgets/tile_row_delegate.h"
#include "app/ui/widgets/busy_action.h"
#include "app/ui/widgets/record_list_pane.h"
#include "app/ui/widgets/record_table_model.h"
#include "app/ui/widgets/screen_load.h"
#include "app/ui/theme/shell_icons.h"
#include "app/ui/widgets/snack_bar.h"
#include "app/services/org_directory/org_directory.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;

namespace {

HelpTopic groupsScreenHelp()
{
    return {u"Groups"_s,
            {{u"What groups are"_s,
              u"Teams linking staff to the {clients} they usually support. Membership feeds two scheduler preferences: "
              "group match and the \"Continuity of care\" rule (regular {workers} are chosen first)."_s}}};
}

// The wording is put together at each call from the current entity label. The text made in the
// constructor can therefore grow old, and subscribe() sets it again when clients arrive.
QString groupsScreenEmptyText()
{
    ChildEntityLabel &words = ChildEntityLabel::instance();
    return u"No "_s + words.pluralLower() + u" yet. Add one on the "_s + words.plural().value()
           + u" screen to group staff around it."_s;
}

} // namespace

GroupsScreen::GroupsScreen(QWidget *parent, TeamsSource *source)
    : ShellScreen(parent)
    , m_source(source ? *source : TeamsSource::instance())
    , m_pane(new RecordListPane<ServiceUserModel>(
          [](const ServiceUserModel &c) { return c.id(); },
          {{u"Name"_s, [](const ServiceUserModel &c) { return QVariant(c.name()); }}},
          {.objectName = u"groupClientList"_s,
           .texts = {.emptyIcon = u"group_work"_s, .emptyTitle = groupsScreenEmptyText()},
           .accessibleName = u"Groups"_s,
           .tiles = true,
           .listWidth = 300,
           .backButton = false},
          this))
    , m_print(new BusyAction(u"print"_s, u"Print Groups"_s, this))
{
    setObjectName(u"groupsScreen"_s);
    setScreenTitle(u"Groups"_s);
    m_print->setObjectName(u"printGroups"_s);
    connect(m_print, &QAction::triggered, this, [this] { printGroups(); });
    setScreenActions({m_print, new HelpButton(groupsScreenHelp(), this)});

    RecordTableModel<ServiceUserModel> *model = m_pane->model();
    // Counts the ids as they are stored, not the staff found for them: an id held twice counts
    // twice.
    model->setRoleData(TileRoles::subtitle, [](const ServiceUserModel &c) {
        return QVariant(QString::number(c.assignedStaffIds().size()) + u" Members"_s);
    });
    model->setRoleData(TileRoles::chevron, [](const ServiceUserModel &) { return QVariant(true); });
    // Worked out from m_selected and the window size each time the view asks, so nothing is stored
    // per row. The price is that a new selection must announce changed rows itself, as
    // openClient() does. Below the expanded size no row is marked.
    model->setRoleData(TileRoles::selected, [this](const ServiceUserModel &c) {
        return QVariant(m_selected && m_selected->id() == c.id() && ScreenSizeOf::of(this) == ScreenSize::expanded);
    });
    m_pane->list()->viewport()->setCursor(Qt::PointingHandCursor);
    connect(m_pane, &RecordListPaneBase::rowClicked, this, [this](int row) {
        if (const std::optional<ServiceUserModel> client = m_pane->recordAt(row))
            openClient(*client);
    });
    m_pane->load()->setRetry([this] { subscribe(); });

    // Created without text: arrange() fills it in, so the label has to exist before the
    // constructor's closing call to arrange().
    m_noSelection = new QLabel();
    m_noSelection->setObjectName(u"groupNoSelection"_s);
    m_noSelection->setProperty("role", u"subdued"_s);
    m_noSelection->setAlignment(Qt::AlignCenter);
    m_pane->setPlaceholder(m_noSelection);
    bodyLayout()->addWidget(m_pane, 1);

    subscribe();
    arrange();
}

GroupsScreen::~GroupsScreen() = default;

ScreenLoad *GroupsScreen::screenLoad() const
{
    return m_pane->load();
}

QListView *GroupsScreen::list() const
{
    return m_pane->list();
}

RecordTableModel<ServiceUserModel> *GroupsScreen::model() const
{
    return m_pane->model();
}

void GroupsScreen::registerForGroups()
{
    // The factory passes no source, so a screen opened through the registry works on the shared
    // TeamsSource.
    ScreenRegistry::registerScreen(AppScreen::groups, [](const ScreenContext &, QWidget *parent) -> QWidget * {
        return new GroupsScreen(parent);
    });
}

void GroupsScreen::resizeEvent(QResizeEvent *event)
{
    ShellScreen::resizeEvent(event);
    arrange();
}

// Runs once from the constructor and again for each retry. Deleting the old live value first also
// ends its connections, so two subscriptions cannot feed the list at once. On the first run m_live
// is empty and the delete does nothing.
void GroupsScreen::subscribe()
{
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
    // Each delivery replaces m_clients as a whole. m_clientsLoaded turns true even for an empty
    // list, which tells "no clients" from "not arrived yet" and lets an empty report be printed.
    // It is not reset by a later failure, so printing then still uses the last list received. The
    // returned value says whether there are rows to show.
    m_pane->follow(live, [this, load](const QList<ServiceUserModel> &clients) {
        m_clients = clients;
        m_clientsLoaded = true;
        if (auto *title = load->findChild<QLabel *>(u"emptyStateTitle"_s))
            title->setText(groupsScreenEmptyText());
        return !clients.isEmpty();
    });
}

// m_detailHeader is empty until a group has been opened and again once its page is deleted, hence
// the check. The placeholder text is renewed here too, so a changed entity label shows after the
// next resize or selection.
void GroupsScreen::arrange()
{
    // The group page's own bar (the way back and its title) shows where the page stands alone.
    if (m_detailHeader)
        m_detailHeader->setVisible(ScreenSizeOf::of(this) != ScreenSize::expanded);
    m_noSelection->setText(u"Select a "_s + ChildEntityLabel::instance().singular().value()
                           + u" Group to manage members"_s);
}

// The selection is stored first because both showManager() and the rows' selected role read it.
void GroupsScreen::openClient(const ServiceUserModel &client)
{
    m_selected = client;
    showManager();
    // The highlight follows the selection.
    RecordTableModel<ServiceUserModel> *model = m_pane->model();
    // The row that loses the highlight is not remembered, so all rows are reported as changed:
    // with 5 rows, 0 to 4. An empty model is skipped, since its last row would be -1.
    if (model->rowCount() > 0)
        Q_EMIT model->dataChanged(model->index(0, 0), model->index(model->rowCount() - 1, 0));
    // The page just built has a new bar whose visibility has not been set yet.
    arrange();
}

void GroupsScreen::showManager()
{
    if (!m_selected) {
        m_pane->closeDetail();
        return;
    }
    // The group page: on a compact window its bar (back arrow, title) heads it, as it stands alone.
    auto *page = new QWidget();
    page->setObjectName(u"groupDetailPane"_s);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Points at the new page's bar from here on, so arrange() no longer touches the bar of an
    // earlier page.
    m_detailHeader = new QWidget(page);
    auto *header = new QHBoxLayout(m_detailHeader);
    header->setContentsMargins(8, 4, 16, 4);
    auto *back = new QToolButton(m_detailHeader);
    back->setObjectName(u"groupBack"_s);
    back->setArrowType(Qt::LeftArrow);
    back->setAutoRaise(true);
    back->setToolTip(u"Back"_s);
    connect(back, &QToolButton::clicked, this, [this] {
        m_pane->closeDetail();
        arrange();
    });
    auto *title = new QLabel(m_selected->name() + u" Group"_s, m_detailHeader);
    title->setObjectName(u"groupPageTitle"_s);
    title->setProperty("role", u"heading"_s);
    header->addWidget(back);
    header->addWidget(title, 1);
    layout->addWidget(m_detailHeader);
    // The callback keeps m_selected in step with what the manager has written; without it the
    // screen would go on holding the member list from the moment of the tap. It may hold the bare
    // title pointer because title and manager belong to the same page.
    auto *manager = new GroupMembersManager(*m_selected, m_source, [this, title](const ServiceUserModel &updated) {
        m_selected = updated;
        title->setText(updated.name() + u" Group"_s);
    });
    m_manager = manager;
    // The manager was made without a parent; adding it to the page's layout makes the page its
    // owner.
    layout->addWidget(manager, 1);
    m_pane->showDetail(page);
}

QCoro::Task<void> GroupsScreen::printGroups()
{
    if (m_print->isBusy())
        co_return;
    // An unloaded list is refused here, because m_clients would be empty and the report would
    // wrongly say that there are no groups.
    if (!m_clientsLoaded) {
        SnackBar::show(this, u"Cannot print - the group list has not loaded yet."_s, SnackBar::Kind::neutral, 4000);
        co_return;
    }
    co_await ScreenAction::run(this, printTask(m_clients), u"Error generating PDF"_s, m_print);
}

std::function<QCoro::Task<void>()> GroupsScreen::printTask(QList<ServiceUserModel> clients)
{
    const QPointer<GroupsScreen> self(this);
    // The captures live in this function object and not in the coroutine's own frame, so the
    // object must be kept until the task has ended. The clients are a copy: a live update during
    // the fetches does not change the report. The screen can be closed at either fetch, so self is
    // checked after each before m_source is used.
    return [this, self, clients]() -> QCoro::Task<void> {
        const QList<EmployeeModel> staff = co_await OrgDirectory::instance().fetchEmployees();
        if (!self)
            co_return;
        const OrganizationModel organization = co_await OrgDirectory::instance().fetchOrganization();
        if (!self)
            co_return;
        ChildEntityLabel &words = ChildEntityLabel::instance();
        PdfReportRequest request;
        request.title = words.singular().value() + u" Groups"_s;
        // One client gives "1 group"; none gives "0 groups".
        request.subtitle = QString::number(clients.size()) + (clients.size() == 1 ? u" group"_s : u" groups"_s);
        request.headers = QStringList{u"Name"_s, u"Role"_s};
        request.sections = reportrows::buildGroupMembersSections(clients, staff);
        request.organization = organization;
        request.emptyMessage = u"No "_s + words.pluralLower() + u" yet."_s;
        request.landscape = false;
        co_await m_source.printReport(std::move(request),
                                      u"Groups_"_s + teamscreens::todayText(DateText::CompactDay) + u".pdf"_s);
    };
}
