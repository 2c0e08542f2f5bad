/*
 * Hosts the Tasks and Checklists pages under one tab bar, with only the page of the current tab in
 * existence. Switching goes through showTab(), which deletes the old page, builds the new one on
 * the shared source and swaps the help action to match. Tab 0 means tasks and any other index
 * means checklists, both for the page and for its help text, so the two choices have to change
 * together.
 */
#include "app/ui/screens/care_tasks/tasks_and_checklists_screen.h"

#include "app/services/core/app_screen.h"
#include "app/ui/layout/screen_registry.h"
#include "app/ui/screens/care_tasks/checklists_screen.h"
#include "app/ui/screens/care_tasks/tasks_checklists_source.h"
#include "app/ui/screens/care_tasks/tasks_screen.h"
#include "app/ui/widgets/help_button.h"
#include "app/ui/widgets/help_topic.h"

#include <QTabBar>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Shared by both help topics, so the label is worded identically in each.
const QString autoSubmittedWords = u"\"Auto-submitted — not signed off\""_s;

} // namespace

// Builds the topic from the index alone. Words in braces such as {client} and {Workers} leave here
// unreplaced, so keep their spelling and capitals when editing the text.
HelpTopic TasksAndChecklistsScreen::helpTopic(int tab)
{
    if (tab == 0)
        return {u"Recurring Tasks"_s,
                {{u"What this screen does"_s,
                  u"Set up jobs that repeat on a schedule, independent of any specific shift — a weekly fire "
                  u"extinguisher check, a monthly deep clean, a quarterly fire drill. Staff see a task on their own "
                  u"shift once it becomes due, and tick it off as they work."_s},
                 {u"Frequency and first due date"_s,
                  u"Choose how often a task repeats: daily, weekly, monthly, quarterly, yearly, or a custom interval "
                  u"in days. First due date sets when the very first occurrence falls — every occurrence after that is "
                  u"generated automatically from the chosen frequency."_s},
                 {u"Editing an existing task"_s,
                  u"Changing the frequency or the date on an existing task only changes the step used the NEXT time "
                  u"the schedule advances — it never moves the occurrence already due. Check the \"Next due\" date "
                  u"shown on the task card to see when it will actually next fire."_s},
                 {u"Assigning to shifts"_s,
                  u"You assign a task to a SHIFT TYPE, not to individual shifts — assign it once to the AM pattern "
                  u"and it applies to every AM shift from then on, including ones not yet rostered. You can narrow it "
                  u"to one {client}, or assign to a {client} with any shift type for a task specific to that "
                  u"{client}."_s},
                 {u"Occurrences and overdue"_s,
                  u"The Occurrences tab lists every generated occurrence in a date range — an occurrence is one "
                  u"specific instance of a task falling due on one specific date. Pending means the due date hasn't "
                  u"passed yet; Overdue means it has passed with items still unticked; Completed means every item was "
                  u"ticked off."_s},
                 {u"Submitting and locking"_s,
                  u"The {worker} signs a task off with Submit, and it locks — the same rule as Shift Checklists, for "
                  u"the same reason. A partly-ticked task can be submitted deliberately. Anything still open two hours "
                  u"after its due day ends is closed automatically and labelled "_s
                      + autoSubmittedWords
                      + u", which is a different fact from the {worker} signing it and is shown as one."_s},
                 {u"Reopening a submitted task"_s,
                  u"Only an admin can reopen one, and only with a reason. The reopen is recorded — who, when, why, and "
                  u"who had signed it off before — so the original sign-off is not lost when the record is "
                  u"corrected."_s}}};
    // Any index other than 0 ends up here, matching the else branch in showTab().
    return {u"Shift Checklists"_s,
            {{u"What this screen does"_s,
              u"Build the task lists staff work through on shift — medication rounds, room turnovers, patrol checks. "
              u"Staff see the checklist on their own shift in Ostrail and tick items off as they go."_s},
             {u"Assigning to shifts"_s,
              u"You assign a checklist to a SHIFT TYPE, not to individual shifts — assign it once to the AM pattern "
              u"and it applies to every AM shift from then on, including ones not yet rostered. You can narrow it to "
              u"one {client}, or assign to a {client} with any shift type for a list specific to that {client}."_s},
             {u"Sample checklists"_s,
              u"Six ready-made checklists ship with the app, covering care, hospitality, security and cleaning. Copy "
              u"one in and edit it — your copy is yours, and changing it never affects the sample."_s},
             {u"Editing a live checklist"_s,
              u"Items are matched by position, so removing or reordering items clears any ticks staff already made "
              u"against those positions and they will be asked again. Deleting a checklist removes it from every "
              u"shift and clears its recorded ticks for good."_s},
             {u"Submitting and locking"_s,
              u"The {worker} taps Submit at the end of the checklist to sign it off, and from that moment it cannot "
              u"be changed — not by them, and not from the app. That is the point: the record an inspector reads must "
              u"not still be editable. They can submit a partly-ticked list on purpose; {workers} who genuinely could "
              u"not do an item must still be able to sign off, or the record would stay open forever."_s},
             {u"Auto-submitted"_s,
              u"Anything still open two hours after the shift ends is closed automatically, so nothing stays editable "
              u"indefinitely. Those records are labelled "_s
                  + autoSubmittedWords
                  + u" wherever they appear. The {worker} signing six of eight items and the system sealing an "
                    u"untouched list are different facts, and the label is there so nobody has to guess which "
                    u"happened."_s},
             {u"Reopening a submitted checklist"_s,
              u"Only an admin can reopen one, and only with a reason. Reopening lets the {worker} edit and re-submit "
              u"it. Every reopen is recorded — who did it, when, why, and who had signed it off before — so a "
              u"correction reads as a countersigned amendment rather than a silent edit. {Workers} cannot reopen "
              u"anything themselves."_s}}};
}

// Without a source given, the screen works on the shared instance; a caller can pass its own
// instead. Both pages receive this same source.
TasksAndChecklistsScreen::TasksAndChecklistsScreen(QWidget *parent, TasksChecklistsSource *source)
    : ShellScreen(parent)
    , m_source(source ? *source : TasksChecklistsSource::instance())
    , m_tabs(new QTabBar(this))
    , m_pageLayout(new QVBoxLayout())
{
    setObjectName(u"tasksAndChecklistsScreen"_s);
    setScreenTitle(u"Tasks & Checklists"_s);
    m_tabs->setObjectName(u"tasksChecklistsTabs"_s);
    m_tabs->addTab(u"Tasks"_s);
    m_tabs->addTab(u"Checklists"_s);
    m_tabs->setExpanding(false);
    bodyLayout()->addWidget(m_tabs);
    m_pageLayout->setContentsMargins(0, 0, 0, 0);
    // The page layout takes all the height the tab bar leaves, and being a separate layout it lets
    // pages be exchanged without touching the bar.
    bodyLayout()->addLayout(m_pageLayout, 1);
    // Connected only after the tabs are added, because QTabBar makes the first tab current and
    // emits currentChanged while adding it, before the page layout is in place.
    connect(m_tabs, &QTabBar::currentChanged, this, &TasksAndChecklistsScreen::showTab);
    // Since that early signal went unheard, the first page is created by this call. It needs
    // m_lastTab to start at a value other than 0, or showTab() would return at once.
    showTab(0);
}

TasksAndChecklistsScreen::~TasksAndChecklistsScreen() = default;

// Replaces the page and its help for the given tab. Returning to a tab later starts it afresh, so
// a date range or filter set there earlier is not kept.
void TasksAndChecklistsScreen::showTab(int index)
{
    // A repeated index leaves the current page alone; otherwise it would be rebuilt and lose its
    // state.
    if (index == m_lastTab)
        return;
    m_lastTab = index;
    // The page left goes with its state, its polls and its pending answers.
    delete m_page.data();
    // The delete above is immediate and harmless on the first call, when no page exists yet.
    // Deleting a widget also takes it out of its layout, so m_pageLayout holds just the page added
    // below.
    if (index == 0)
        m_page = new TasksScreen(m_source, this);
    else
        m_page = new ChecklistsScreen(m_source, this);
    m_pageLayout->addWidget(m_page);
    // The help follows the tab, here and in the shell's bar.
    QPointer<QAction> old = m_help;
    // The old action is remembered above before the member is overwritten, as it may still be in
    // use until the new one has taken its place.
    m_help = new HelpButton(helpTopic(index), this);
    m_help->setObjectName(u"tasksChecklistsHelp"_s);
    // Hands over the new action while the old one still exists, so the list of screen actions is
    // replaced before anything in it is deleted.
    setScreenActions({m_help});
    // Null on the first call. Afterwards deleteLater() puts the deletion off to the event loop, so
    // code still working with the old action in the current event can finish.
    if (old)
        old->deleteLater();
}

// Registers a factory and not a finished widget, so a screen is built when the factory is called.
// It passes no source, which makes the constructor fall back on the shared instance.
void TasksAndChecklistsScreen::registerForChecklists()
{
    ScreenRegistry::registerScreen(AppScreen::checklists, [](const ScreenContext &, QWidget *parent) -> QWidget * {
        return new TasksAndChecklistsScreen(parent);
    });
}
