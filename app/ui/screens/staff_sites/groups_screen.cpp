#include "app/ui/screens/staff_sites/groups_screen.h"

#include "app/models/employee_model.h"
#include "app/models/organization_model.h"
#include "app/services/core/child_entity_label.h"
#include "app/services/core/date_text.h"
#include "app/services/core/reports/people_report_rows.h"
#include "app/services/core/text_notifier.h"
#include "app/services/live/live_value.h"
#include "app/services/logger_service.h"
#include "app/services/reports/pdf_report_service.h"
#include "app/ui/layout/screen_registry.h"
#include "app/ui/widgets/divider_line.h"
#include "app/ui/widgets/screen_action.h"
#include "app/ui/widgets/screen_size.h"
#include "app/ui/theme/shell_theme.h"
#include "app/ui/widgets/help_button.h"
#include "app/ui/screens/staff_sites/group_members_manager.h"
#include "app/ui/widgets/team_screen_support.h"
#include "app/ui/screens/staff_sites/teams_source.h"
#include "app/ui/widgets/tile_row_delegate.h"
#include "app/ui/widgets/busy_action.h"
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
    , m_model(new RecordTableModel<ServiceUserModel>(
          [](const ServiceUserModel &c) { return c.id(); },
          {{u"Name"_s, [](const ServiceUserModel &c) { return QVariant(c.name()); }}}, this))
    , m_list(teamscreens::makeTileList(u"groupClientList"_s))
    , m_print(new BusyAction(u"print"_s, u"Print Groups"_s, this))
{
    setObjectName(u"groupsScreen"_s);
    setScreenTitle(u"Groups"_s);
    m_print->setObjectName(u"printGroups"_s);
    connect(m_print, &QAction::triggered, this, [this] { printGroups(); });
    setScreenActions({m_print, new HelpButton(groupsScreenHelp(), this)});

    m_model->setRoleData(TileRoles::subtitle, [](const ServiceUserModel &c) {
        return QVariant(QString::number(c.assignedStaffIds().size()) + u" Members"_s);
    });
    m_model->setRoleData(TileRoles::chevron, [](const ServiceUserModel &) { return QVariant(true); });
    m_model->setRoleData(TileRoles::selected, [this](const ServiceUserModel &c) {
        return QVariant(m_selected && m_selected->id() == c.id() && ScreenSizeOf::of(this) == ScreenSize::expanded);
    });
    m_list->setModel(m_model);
    m_list->viewport()->setCursor(Qt::PointingHandCursor);
    auto *delegate = new TileRowDelegate(m_list);
    m_list->setItemDelegate(delegate);
    m_list->setAccessibleName(u"Groups"_s);
    connect(delegate, &TileRowDelegate::rowClicked, this, [this](const QModelIndex &index) {
        if (index.isValid())
            openClient(m_model->at(index.row()));
    });

    m_load = new ScreenLoad(m_list, {.emptyIcon = u"group_work"_s, .emptyTitle = groupsScreenEmptyText()}, this);
    m_load->setRetry([this] { subscribe(); });

    m_listPane = new QWidget(this);
    m_listPane->setObjectName(u"groupListPane"_s);
    auto *listLayout = new QVBoxLayout(m_listPane);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->addWidget(m_load);

    m_detailPane = new QWidget(this);
    m_detailPane->setObjectName(u"groupDetailPane"_s);
    auto *detailLayout = new QVBoxLayout(m_detailPane);
    detailLayout->setContentsMargins(0, 0, 0, 0);
    detailLayout->setSpacing(0);
    m_detailHeader = new QWidget(m_detailPane);
    auto *header = new QHBoxLayout(m_detailHeader);
    header->setContentsMargins(8, 4, 16, 4);
    m_back = new QToolButton(m_detailHeader);
    m_back->setObjectName(u"groupBack"_s);
    m_back->setArrowType(Qt::LeftArrow);
    m_back->setAutoRaise(true);
    m_back->setToolTip(u"Back"_s);
    connect(m_back, &QToolButton::clicked, this, [this] {
        m_detailOpen = false;
        arrange();
    });
    m_detailTitle = new QLabel(m_detailHeader);
    m_detailTitle->setObjectName(u"groupPageTitle"_s);
    m_detailTitle->setProperty("role", u"heading"_s);
    header->addWidget(m_back);
    header->addWidget(m_detailTitle, 1);
    detailLayout->addWidget(m_detailHeader);
    m_detailStack = new QStackedWidget(m_detailPane);
    m_noSelection = new QLabel(m_detailStack);
    m_noSelection->setObjectName(u"groupNoSelection"_s);
    m_noSelection->setProperty("role", u"subdued"_s);
    m_noSelection->setAlignment(Qt::AlignCenter);
    m_detailStack->addWidget(m_noSelection);
    detailLayout->addWidget(m_detailStack, 1);

    auto *divider = dividerLine(this, Qt::Vertical);
    divider->setObjectName(u"groupDivider"_s);
    auto *split = new QHBoxLayout();
    split->setContentsMargins(0, 0, 0, 0);
    split->setSpacing(0);
    split->addWidget(m_listPane);
    split->addWidget(divider);
    split->addWidget(m_detailPane, 1);
    bodyLayout()->addLayout(split, 1);
    m_listPane->setProperty("groupDivider", QVariant::fromValue(static_cast<QObject *>(divider)));

    subscribe();
    arrange();
}

GroupsScreen::~GroupsScreen() = default;

void GroupsScreen::registerForGroups()
{
    ScreenRegistry::registerScreen(AppScreen::groups, [](const ScreenContext &, QWidget *parent) -> QWidget * {
        return new GroupsScreen(parent);
    });
}

void GroupsScreen::resizeEvent(QResizeEvent *event)
{
    ShellScreen::resizeEvent(event);
    arrange();
}

void GroupsScreen::subscribe()
{
    delete m_live.data();
    LiveValue<QList<ServiceUserModel>> *live = nullptr;
    const QString prefix = u"Could not load "_s + ChildEntityLabel::instance().pluralLower() + u": "_s;
    try {
        live = OrgDirectory::instance().liveClients(this);
    } catch (...) {
        m_load->fail(m_load->begin(), prefix + LoggerService::describeForUser(std::current_exception()));
        return;
    }
    m_live = live;
    connect(live, &LiveValueSignals::failed, this,
            [this, prefix](const QString &error) { m_load->fail(m_load->begin(), prefix + error); });
    m_load->follow<QList<ServiceUserModel>>(live, [this](const QList<ServiceUserModel> &clients) {
        m_clients = clients;
        m_clientsLoaded = true;
        m_model->setRecords(clients);
        if (auto *title = m_load->findChild<QLabel *>(u"emptyStateTitle"_s))
            title->setText(groupsScreenEmptyText());
        return !clients.isEmpty();
    });
}

void GroupsScreen::arrange()
{
    const bool expanded = ScreenSizeOf::of(this) == ScreenSize::expanded;
    auto *divider = qobject_cast<QFrame *>(m_listPane->property("groupDivider").value<QObject *>());
    if (expanded) {
        m_listPane->setFixedWidth(300);
        m_listPane->show();
        m_detailPane->show();
        m_detailHeader->hide();
        if (divider)
            divider->show();
    } else {
        m_listPane->setMinimumWidth(0);
        m_listPane->setMaximumWidth(QWIDGETSIZE_MAX);
        m_listPane->setVisible(!m_detailOpen);
        m_detailPane->setVisible(m_detailOpen);
        m_detailHeader->show();
        if (divider)
            divider->hide();
    }
    m_noSelection->setText(u"Select a "_s + ChildEntityLabel::instance().singular().value()
                           + u" Group to manage members"_s);
}

void GroupsScreen::openClient(const ServiceUserModel &client)
{
    m_selected = client;
    m_detailOpen = ScreenSizeOf::of(this) != ScreenSize::expanded;
    showManager();
    m_model->setRecords(m_clients); // the highlight follows the selection
    if (!m_clients.isEmpty())
        Q_EMIT m_model->dataChanged(m_model->index(0, 0), m_model->index(m_model->rowCount() - 1, 0));
    arrange();
}

void GroupsScreen::showManager()
{
    delete m_manager.data();
    if (!m_selected) {
        m_detailStack->setCurrentWidget(m_noSelection);
        return;
    }
    m_detailTitle->setText(m_selected->name() + u" Group"_s);
    auto *manager = new GroupMembersManager(*m_selected, m_source, [this](const ServiceUserModel &updated) {
        m_selected = updated;
        m_detailTitle->setText(updated.name() + u" Group"_s);
    });
    m_manager = manager;
    m_detailStack->addWidget(manager);
    m_detailStack->setCurrentWidget(manager);
}

QCoro::Task<void> GroupsScreen::printGroups()
{
    if (m_print->isBusy())
        co_return;
    if (!m_clientsLoaded) {
        SnackBar::show(this, u"Cannot print - the group list has not loaded yet."_s, SnackBar::Kind::neutral, 4000);
        co_return;
    }
    co_await ScreenAction::run(this, printTask(m_clients), u"Error generating PDF"_s, m_print);
}

std::function<QCoro::Task<void>()> GroupsScreen::printTask(QList<ServiceUserModel> clients)
{
    const QPointer<GroupsScreen> self(this);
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
