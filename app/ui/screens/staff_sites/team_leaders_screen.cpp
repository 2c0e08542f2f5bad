/*
 * Shows the two team leader tabs and prints whichever one is open. Each tab hands its latest lists
 * to this screen through a report callback, and the screen keeps them, with two loaded flags, for
 * the printed report alone. Switching tabs, or a change of the shared word for a client, leads
 * back to the print action's text, so that text keeps naming the open tab. Printing works from the
 * kept lists and not from a fresh read, so it is refused until the data for the open tab has been
 * reported.
 */
#include "app/ui/screens/staff_sites/team_leaders_screen.h"

#include "app/models/organization_model.h"
#include "app/services/core/child_entity_label.h"
#include "app/services/core/date_text.h"
#include "app/services/core/reports/people_report_rows.h"
#include "app/services/core/text_notifier.h"
#include "app/services/reports/pdf_report_service.h"
#include "app/ui/layout/screen_registry.h"
#include "app/ui/theme/shell_theme.h"
#include "app/ui/widgets/help_button.h"
#include "app/ui/screens/staff_sites/team_leader_tabs.h"
#include "app/ui/widgets/team_screen_support.h"
#include "app/ui/screens/staff_sites/teams_source.h"
#include "app/ui/widgets/busy_action.h"
#include "app/ui/theme/shell_icons.h"
#include "app/ui/widgets/screen_action.h"
#include "app/ui/widgets/snack_bar.h"
#include "app/services/org_directory/org_directory.h"

#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;

namespace {

// The {client} and {workers} marks are passed on as they stand; nothing here fills them in, unlike
// the tab title below, which is built from the current word.
HelpTopic teamLeadersHelp()
{
    return {
        u"Team Leaders"_s,
        {{u"{Client} assignments"_s,
          u"Assign a Team Leader per {client}. Auto-Fill then prefers that person for every one of that {client}'s "
          "shifts. How strongly is up to you: the \"Team Leader match\" rule's position in Priority Settings sets its "
          "weight, and switching that rule off disables the preference entirely."_s},
         {u"It is a preference, not a lock"_s,
          u"Other staff can still be scheduled for that {client}, and they are not flagged for it \u2014 a {client} "
          "needing two {workers} on a shift can only ever have one team leader."_s},
         {u"General Team Leaders"_s,
          u"A flag on the employee marking org-wide seniority. It does not currently affect scheduling scores \u2014 "
          "use {client} assignments for that."_s}}};
}

// Reads the word at each call and keeps nothing, so text already set from it must be set again
// when the word changes. "Client" gives "Client Assignments".
QString teamLeaderAssignmentsWord()
{
    return ChildEntityLabel::instance().singular().value() + u" Assignments"_s;
}

} // namespace

// The source is held by reference and not owned, so one passed in must outlive the screen.
TeamLeadersScreen::TeamLeadersScreen(QWidget *parent, TeamsSource *source)
    : ShellScreen(parent)
    , m_source(source ? *source : TeamsSource::instance())
    , m_tabs(new QTabBar(this))
    , m_pages(new QStackedWidget(this))
    , m_print(new BusyAction(u"print"_s, QString(), this))
{
    setObjectName(u"teamLeadersScreen"_s);
    setScreenTitle(u"Team Leaders"_s);
    m_print->setObjectName(u"printTeamLeaders"_s);
    connect(m_print, &QAction::triggered, this, [this] { printReport(); });
    setScreenActions({new HelpButton(teamLeadersHelp(), this), m_print});

    m_tabs->setObjectName(u"teamLeaderTabs"_s);
    m_tabs->setExpanding(false);
    m_tabs->setDrawBase(true);
    m_tabs->addTab(ShellIcons::icon(u"assignment"_s, ShellTheme::current().subdued, 18), teamLeaderAssignmentsWord());
    m_tabs->addTab(ShellIcons::icon(u"star"_s, ShellTheme::current().subdued, 18), u"General Team Leaders"_s);
    // Only the first tab's title contains the word; the print text may contain it too, so both are
    // refreshed together.
    connect(&ChildEntityLabel::instance().singular(), &TextNotifier::changed, this, [this] {
        m_tabs->setTabText(0, teamLeaderAssignmentsWord());
        refreshPrintTip();
    });

    m_assignments = new ClientAssignmentsTab(
        m_source,
        [this](const QList<ServiceUserModel> &clients, const QList<EmployeeModel> &staff) {
            m_clients = clients;
            m_staff = staff;
            // This tab reports clients and staff together, so one report is enough for either
            // printout.
            m_assignmentsLoaded = true;
            m_staffLoaded = true;
        },
        m_pages);
    m_general = new GeneralTeamLeadersTab(
        m_source,
        [this](const QList<EmployeeModel> &staff) {
            // Both tabs write the same staff list and the latest report wins. The client flag
            // stays untouched here, because this tab brings no clients.
            m_staff = staff;
            m_staffLoaded = true;
        },
        m_pages);
    // Pages must be added in the order of the tabs: onTabChanged() uses the tab index as the page
    // index, and onAssignmentsTab() takes index 0 to be this page.
    m_pages->addWidget(m_assignments);
    m_pages->addWidget(m_general);
    // Connected after the tabs are added, because a QTabBar emits currentChanged for its first
    // tab, when the pages would not exist yet.
    connect(m_tabs, &QTabBar::currentChanged, this, &TeamLeadersScreen::onTabChanged);

    auto *tabRow = new QWidget(this);
    auto *row = new QVBoxLayout(tabRow);
    row->setContentsMargins(16, 4, 16, 0);
    row->addWidget(m_tabs);
    bodyLayout()->addWidget(tabRow);
    bodyLayout()->addWidget(m_pages, 1);
    refreshPrintTip();
}

TeamLeadersScreen::~TeamLeadersScreen() = default;

void TeamLeadersScreen::registerForTeamLeaders()
{
    ScreenRegistry::registerScreen(AppScreen::teamLeaders, [](const ScreenContext &, QWidget *parent) -> QWidget * {
        return new TeamLeadersScreen(parent);
    });
}

bool TeamLeadersScreen::onAssignmentsTab() const
{
    return m_tabs->currentIndex() == 0;
}

void TeamLeadersScreen::onTabChanged(int index)
{
    if (index == m_lastTab)
        return;
    m_lastTab = index;
    // Counts real switches only; a repeated signal for the same index has already returned above.
    ++m_rebuilds;
    m_pages->setCurrentIndex(index);
    refreshPrintTip();
}

void TeamLeadersScreen::refreshPrintTip()
{
    const QString tip =
        onAssignmentsTab() ? u"Print "_s + teamLeaderAssignmentsWord() : u"Print General Team Leaders"_s;
    m_print->setText(tip);
    m_print->setToolTip(tip);
}

QCoro::Task<void> TeamLeadersScreen::printReport()
{
    if (m_print->isBusy())
        co_return;
    // Read once, so the title, headers, rows and file name all describe the same tab.
    const bool assignments = onAssignmentsTab();
    // The client tab needs both flags and the general tab only the staff one. With staff reported
    // but no clients yet, the general tab prints and the client tab shows the message.
    if ((assignments && !m_assignmentsLoaded) || !m_staffLoaded) {
        SnackBar::show(this, u"Cannot print - this tab has not loaded yet."_s, SnackBar::Kind::neutral, 4000);
        co_return;
    }
    const QList<ServiceUserModel> clients = m_clients;
    const QList<EmployeeModel> staff = m_staff;
    const QString date = teamscreens::todayText(DateText::CompactDay);
    PdfReportRequest request;
    request.landscape = false;
    QString fileName;
    ChildEntityLabel &words = ChildEntityLabel::instance();
    if (assignments) {
        request.title = teamLeaderAssignmentsWord();
        request.subtitle = words.counted(clients.size());
        request.headers = QStringList{u"Name"_s, u"Location"_s, u"Team Leader"_s};
        request.sections.append(
            teamscreens::untitledSection(reportrows::buildTeamLeaderAssignmentRows(clients, staff)));
        request.emptyMessage = u"No "_s + words.pluralLower() + u" found."_s;
        fileName = u"Team_Leader_Assignments_"_s + date + u".pdf"_s;
    } else {
        request.title = u"General Team Leaders"_s;
        request.subtitle = QString::number(staff.size()) + u" staff"_s;
        request.headers = QStringList{u"Name"_s, u"Role"_s, u"General Team Leader"_s};
        request.sections.append(teamscreens::untitledSection(reportrows::buildGeneralTeamLeaderRows(staff)));
        request.emptyMessage = u"No staff yet."_s;
        fileName = u"General_Team_Leaders_"_s + date + u".pdf"_s;
    }
    // The print action goes along as the last argument; its busy state is what the check at the
    // top uses to turn away a second print.
    co_await ScreenAction::printReport(
        this, request, fileName, ScreenAction::printerOf(m_source),
        {.logText = u"Could not print the team leaders"_s, .messagePrefix = u"Error generating PDF: "_s}, m_print);
}
