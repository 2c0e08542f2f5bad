#include "app/ui/screens/rota/staff_sidebar_wiring.h"

#include "app/ui/layout/page_over.h"
#include "app/ui/screens/rota/rota_screen.h"
#include "app/ui/screens/rota/rota_screen_state.h"
#include "app/ui/screens/rota/rota_staff_list.h"
#include "app/ui/screens/rota/rota_tabs_conflict_panel.h"
#include "app/ui/widgets/screen_size.h"
#include "app/ui/screens/rota/staff_sidebar.h"
#include "app/ui/screens/rota/staff_sidebar_sheet.h"

#include <QBoxLayout>
#include <QPushButton>
#include <QEvent>
#include <QLabel>

#include <memory>
#include <utility>

#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;

namespace {

QHash<QString, QString> branchMap(const QList<std::pair<QString, std::optional<QString>>> &pairs)
{
    QHash<QString, QString> out;
    for (const auto &[id, branch] : pairs)
        if (branch)
            out.insert(id, *branch);
    return out;
}

/// Opens a destination over the rota as a page; with `reloadAfter` the rota is read again when it closes,
/// after the unsaved-changes question (asked before the page opens).
QCoro::Task<void> openOver(QPointer<RotaScreen> screen, AppScreen destination, QString label, bool reloadAfter)
{
    if (!screen)
        co_return;
    if (reloadAfter && (!co_await screen->askDiscardUnsaved() || !screen))
        co_return;
    ScreenContext context = screen->context();
    context.label = label;
    co_await PageOver::openScreen(screen, destination, context);
    if (screen && reloadAfter)
        co_await screen->reload();
}

/// Opens one staff member's availability grid over the rota as a page; the rota is not read again when it
/// closes. A person the planner does not list (gone meanwhile) opens the availability list instead.
QCoro::Task<void> openAvailabilityGrid(QPointer<RotaScreen> screen, QString staffId)
{
    if (!screen)
        co_return;
    for (const EmployeeModel &e : screen->state().staff) {
        if (e.id() != staffId)
            continue;
        ScreenContext context = screen->context();
        context.label = e.name() + u" Availability"_s;
        context.pendingAvailabilityEmployee = std::make_shared<const EmployeeModel>(e);
        co_await PageOver::openScreen(screen, AppScreen::shiftAvailability, context);
        co_return;
    }
    co_await openOver(screen, AppScreen::shiftAvailability, u"Availability"_s, false);
}

/// Hides every widget of `layout`, those of nested layouts included.
void hideLaidOut(QLayout *layout)
{
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        if (QWidget *w = item->widget())
            w->hide();
        else if (QLayout *inner = item->layout())
            hideLaidOut(inner);
    }
}

QCoro::Task<void> reloadAfterChange(QPointer<RotaScreen> screen)
{
    if (!screen || !co_await screen->askDiscardUnsaved() || !screen)
        co_return;
    co_await screen->reload();
}

} // namespace

void StaffSidebarWiring::install()
{
    static bool installed = false; // start-up may register the screens more than once (tests)
    if (std::exchange(installed, true))
        return;
    RotaScreen::addExtension([](RotaScreen *screen) { new StaffSidebarWiring(screen); });
}

StaffSidebarWiring *StaffSidebarWiring::of(const RotaScreen *screen)
{
    return screen ? screen->findChild<StaffSidebarWiring *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

StaffSidebarWiring::StaffSidebarWiring(RotaScreen *screen)
    : QObject(screen)
    , m_screen(screen)
    , m_sidebar(new StaffSidebar())
    , m_panel(new RotaConflictPanel())
{
    // The sidebar takes the place of the plain card list and its hint.
    QVBoxLayout *area = screen->sidebarArea();
    hideLaidOut(area);
    area->addWidget(m_sidebar, 1);
    screen->conflictPanelArea()->addWidget(m_panel);
    m_panel->keepClearOf(screen->autoFillButton());

    m_panel->setExpanded(screen->state().conflictPanelExpanded);
    connect(m_panel, &RotaConflictPanel::expandedChanged, this, [this](bool expanded) {
        if (m_screen)
            m_screen->mutableState().conflictPanelExpanded = expanded;
    });
    connect(m_panel, &RotaConflictPanel::slotChosen, this, [this](const QString &slotId) {
        if (!m_screen)
            return;
        m_screen->highlightSlot(slotId);
        m_screen->scrollToSlot(slotId);
    });
    connectSidebar(m_sidebar);
    screen->installEventFilter(this);
    // A double click on a planner card opens that person's availability.
    connect(screen, &RotaScreen::staffCardActivated, this,
            [this](const QString &staffId) { openAvailabilityGrid(m_screen, staffId); });

    connect(screen, &RotaScreen::loaded, this, &StaffSidebarWiring::dataChanged);
    connect(screen, &RotaScreen::assignmentsChanged, this, &StaffSidebarWiring::dataChanged);
    connect(screen, &RotaScreen::legalRuleLoadsSettled, this, &StaffSidebarWiring::dataChanged);
    connect(screen, &RotaScreen::stateChanged, this, [this] {
        push();
        applyFrame();
    });
    push();
    applyFrame();
}

void StaffSidebarWiring::connectSidebar(StaffSidebar *sidebar)
{
    sidebar->setTab(m_screen->state().sidebarTab);
    connect(sidebar, &StaffSidebar::tabChanged, this, [this](int tab) {
        if (!m_screen)
            return;
        m_screen->mutableState().sidebarTab = tab;
        for (StaffSidebar *other : {m_sidebar, m_sheet ? m_sheet->sidebar() : nullptr})
            if (other && other->tab() != tab)
                other->setTab(tab);
    });
    const QPointer<RotaScreen> guarded(m_screen);
    StaffSidebarList *staff = sidebar->staffList();
    connect(staff, &StaffSidebarList::manageEmployeesRequested, this,
            [guarded] { openOver(guarded, AppScreen::employees, u"Staff"_s, true); });
    connect(staff, &StaffSidebarList::availabilityRequested, this,
            [guarded](const QString &staffId) { openAvailabilityGrid(guarded, staffId); });
    connect(sidebar->trainingList(), &RotaTrainingTab::trainingManagementRequested, this,
            [guarded] { openOver(guarded, AppScreen::training, u"Training"_s, true); });
    connect(sidebar->prioritiesLink(), &RotaPrioritiesLink::prioritySettingsRequested, this,
            [guarded] { openOver(guarded, AppScreen::priorities, u"Priorities"_s, false); });
    connect(sidebar->shiftsList(), &RotaShiftPatternsTab::reloadRequested, this,
            [guarded] { reloadAfterChange(guarded); });
}

bool StaffSidebarWiring::eventFilter(QObject *watched, QEvent *event)
{
    // The type first: while the screen is being destroyed it still sends child events here, and reading
    // the guarded pointer then would treat a half-destroyed widget as a rota screen.
    if (event->type() == QEvent::Resize && watched == m_screen)
        applyFrame();
    return QObject::eventFilter(watched, event);
}

void StaffSidebarWiring::applyFrame()
{
    if (!m_screen)
        return;
    QWidget *sidebarBox = m_screen->sidebarArea()->parentWidget();
    const bool expanded = ScreenSizeOf::of(m_screen) == ScreenSize::expanded;
    if (!expanded && !m_sheet && sidebarBox && sidebarBox->parentWidget()) {
        m_sheet = new StaffSidebarSheet(sidebarBox->parentWidget());
        connectSidebar(m_sheet->sidebar());
        connect(m_sheet->strip(), &RotaStaffList::staffActivated, this,
                [this](const QString &staffId) { openAvailabilityGrid(m_screen, staffId); });
        m_pushed = 0; // the sheet takes the current data too
        push();
    }
    if (sidebarBox)
        sidebarBox->setVisible(expanded);
    if (m_sheet) {
        // The sheet replaces the planner's own strip of cards, which it carries at its top.
        if (RotaStaffList *strip = m_screen->staffStrip(); strip && !expanded)
            strip->hide();
        m_sheet->setVisible(!expanded);
        if (!expanded)
            m_sheet->raise();
    }
}

void StaffSidebarWiring::dataChanged()
{
    ++m_revision;
    push();
}

void StaffSidebarWiring::push()
{
    if (!m_screen || m_pushed == m_revision)
        return; // a rebuild of the same data: nothing to hand on
    m_pushed = m_revision;
    const RotaScreenState &s = m_screen->state();
    StaffSidebarInputs sidebar;
    sidebar.revision = m_revision;
    sidebar.staff = s.staff;
    sidebar.assignments = s.assignments;
    sidebar.shiftPatterns = s.shiftPatterns;
    sidebar.breakMinutesByPattern = s.breakMinutesByPattern();
    sidebar.today = m_screen->today();
    m_sidebar->setInputs(sidebar, s.trainings);
    if (m_sheet)
        m_sheet->setInputs(sidebar, s.trainings, sidebar.today);

    RotaConflictInputs conflicts;
    conflicts.revision = m_revision;
    conflicts.assignments = s.assignments;
    conflicts.contextAssignments = s.contextAssignments;
    conflicts.staff = s.staff;
    conflicts.clients = s.clients;
    conflicts.shiftPatterns = s.shiftPatterns;
    conflicts.weekStart = s.weekStart;
    conflicts.trainings = s.trainings;
    conflicts.teamLeaderAssignments = s.teamLeaderAssignments;
    conflicts.priorityConfigs = s.priorityConfigs;
    conflicts.complianceRecords = s.complianceRecords;
    conflicts.rightToWorkStatuses = s.rightToWorkStatuses;
    conflicts.sponsorshipStatuses = s.sponsorshipStatuses;
    conflicts.adjustmentConstraints = s.adjustmentConstraints;
    conflicts.breakMinutesByPattern = s.breakMinutesByPattern();
    conflicts.clientBranchIds = branchMap(m_screen->schedulerClientBranchIds());
    m_panel->setInputs(conflicts);
}
