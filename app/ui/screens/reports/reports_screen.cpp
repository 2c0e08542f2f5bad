/*
 * Builds the Reports screen as a tab bar above a layout that holds one report at a time. A change
 * of tab reaches showTab(), which deletes the old report widget and creates the one for the new
 * index. The reports share nothing but the ReportsSource reference, taken once at construction, so
 * that source must outlive the screen.
 */
#include "app/ui/screens/reports/reports_screen.h"

#include "app/services/core/app_screen.h"
#include "app/ui/layout/screen_registry.h"
#include "app/ui/screens/reports/adjustment_breaches_tab.h"
#include "app/ui/screens/reports/hours_worked_tab.h"
#include "app/ui/screens/reports/leave_balances_tab.h"
#include "app/ui/screens/reports/reports_source.h"
#include "app/ui/theme/shell_icons.h"
#include "app/ui/theme/shell_theme.h"
#include "app/ui/widgets/help_button.h"
#include "app/ui/widgets/help_topic.h"

#include <QTabBar>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

ReportsScreen::ReportsScreen(QWidget *parent, ReportsSource *source)
    : ShellScreen(parent)
    , m_source(source ? *source : ReportsSource::instance())
    , m_tabs(new QTabBar(this))
    , m_page(new QVBoxLayout())
{
    setObjectName(u"reportsScreen"_s);
    setScreenTitle(u"Reports"_s);
    auto *help = new HelpButton(helpTopic(), this);
    help->setObjectName(u"reportsHelp"_s);
    setScreenActions({help});

    m_tabs->setObjectName(u"reportsTabs"_s);
    m_tabs->setExpanding(false);
    m_tabs->setDrawBase(false);
    const QColor ink = ShellTheme::current().primary;
    // The order of these calls fixes the indexes showTab() switches on: 0, 1 and 2. Moving or
    // inserting a tab means changing both places.
    m_tabs->addTab(ShellIcons::icon(u"beach_access"_s, ink, 18), u"Leave Balances"_s);
    m_tabs->addTab(ShellIcons::icon(u"schedule"_s, ink, 18), u"Hours Worked"_s);
    m_tabs->addTab(ShellIcons::icon(u"accessibility"_s, ink, 18), u"Adjustments"_s);
    bodyLayout()->addWidget(m_tabs);
    m_page->setContentsMargins(0, 0, 0, 0);
    bodyLayout()->addLayout(m_page, 1);
    // Connected after the tabs are added, because QTabBar already emits currentChanged when it
    // gets its first tab. The call below then builds the first report exactly once, with m_page in
    // place.
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int index) { showTab(index); });
    showTab(0);
}

void ReportsScreen::registerForReports()
{
    // The registry keeps a factory, so no screen is built here. Each one it makes is given no
    // source and falls back to ReportsSource::instance().
    ScreenRegistry::registerScreen(AppScreen::reports, [](const ScreenContext &, QWidget *parent) -> QWidget * {
        return new ReportsScreen(parent);
    });
}

void ReportsScreen::showTab(int index)
{
    // The tab's state goes with it; the new one starts afresh.
    delete m_current;
    // Cleared before the switch, so that an index without a report, such as the -1 of an empty tab
    // bar, leaves no dangling pointer for currentTab() or the next delete.
    m_current = nullptr;
    switch (index) {
    case 0:
        m_current = new LeaveBalancesTab(m_source, this);
        break;
    case 1:
        m_current = new HoursWorkedTab(m_source, this);
        break;
    case 2:
        m_current = new AdjustmentBreachesTab(m_source, this);
        break;
    default:
        return;
    }
    m_page->addWidget(m_current, 1);
}

// Static, so the texts can be had without a screen. By the leave wording, 28 days of entitlement
// plus 3 carried over less 10 taken leaves 21, and 28 less 30 taken shows as 0.
HelpTopic ReportsScreen::helpTopic()
{
    return {u"Reports"_s,
            {{u"Leave Balances"_s,
              u"Every employee's annual leave position: entitlement, any carried-over balance from last year, what "
              u"they've taken, and what remains (entitlement + carried over − taken, never shown below zero). "
              u"Shows every current employee by default — including anyone on notice or suspended, who still "
              u"holds a real balance. Only expired contracts are hidden, until you tick \"Include expired\"."_s},
             {u"Hours Worked"_s,
              u"Each employee's total SCHEDULED hours across a date range, summed from their assigned shifts on the "
              u"live rota — not clocked/actual time. Pick a range (defaults to the current month) and the table "
              u"updates, with a grand total at the bottom."_s},
             {u"Export CSV"_s,
              u"Downloads the table currently on screen as a CSV file and opens your device's share sheet, ready "
              u"to AirDrop, email, or save."_s}}};
}
