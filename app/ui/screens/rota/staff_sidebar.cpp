/*
 * Builds the rota sidebar and works out the sizes of the staff sheet. A tab number is at once the
 * index of its button and of its page in the stack, so both must be added in the order of the Tab
 * enum. setTab() is the one place that changes the selection, whether a click or a caller asks for
 * it. setInputs() feeds the pages and leaves the selected tab alone.
 */
#include "app/ui/screens/rota/staff_sidebar.h"

#include "app/ui/theme/shell_theme.h"
#include "app/ui/theme/shell_icons.h"
#include "app/ui/widgets/divider_line.h"

#include <QBoxLayout>
#include <QFrame>
#include <QToolButton>
#include <QStackedWidget>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

// Aims at a collapsed height of 124 pixels. A body of 800 gives 0.155 collapsed and 0.7 expanded;
// one of 155 gives 0.8 and 0.9. A height that is zero, negative or not finite keeps the default
// 0.12.
StaffSheetFractions staffSheetFractions(double availableHeight)
{
    StaffSheetFractions f;
    if (std::isfinite(availableHeight) && availableHeight > 0)
        f.collapsed = std::clamp(124.0 / availableHeight, 0.05, 1.0);
    f.expanded = f.collapsed < 0.7 ? 0.7 : std::clamp(f.collapsed + 0.1, 0.0, 1.0);
    f.snaps = {f.collapsed};
    // The two are equal only when both reach 1.0, at a height of 124 or less; the sheet then has a
    // single size.
    if (f.expanded != f.collapsed)
        f.snaps.append(f.expanded);
    return f;
}

// With 0.155 and 0.7 the midpoint is 0.4275, so a release at 0.43 expands the sheet and one at
// 0.42 collapses it.
double staffSheetReleaseSize(const StaffSheetFractions &fractions, double size)
{
    const double midpoint = (fractions.collapsed + fractions.expanded) / 2;
    return size >= midpoint ? fractions.expanded : fractions.collapsed;
}

StaffSidebar::StaffSidebar(QWidget *parent, ShiftPatternWrites writes)
    : QWidget(parent)
    , m_stack(new QStackedWidget(this))
    , m_staff(new StaffSidebarList())
    , m_shifts(new RotaShiftPatternsTab(nullptr, std::move(writes)))
    , m_training(new RotaTrainingTab())
    , m_priorities(new RotaPrioritiesLink())
{
    setObjectName(u"staffSidebar"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *tabs = new QWidget(this);
    tabs->setObjectName(u"staffSidebarTabs"_s);
    tabs->setFixedHeight(60);
    auto *row = new QHBoxLayout(tabs);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    const struct
    {
        QString label;
        QString icon;
    } entries[] = {{u"Staff"_s, u"people"_s},
                   {u"Shifts"_s, u"schedule"_s},
                   {u"Train"_s, u"school"_s},
                   {u"Priorities"_s, u"low_priority"_s}};
    for (int i = 0; i < 4; ++i) {
        auto *button = new QToolButton(tabs);
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setObjectName(u"sidebarTab"_s + QString::number(i));
        button->setProperty("role", u"sidebarTab"_s);
        button->setText(entries[i].label);
        button->setIconSize(QSize(18, 18));
        button->setCheckable(true);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        // Kept on the button so that setTab() can draw the icon again in another colour.
        button->setProperty("tabIcon", entries[i].icon);
        connect(button, &QToolButton::clicked, this, [this, i] { setTab(i); });
        row->addWidget(button, 1);
        m_tabButtons.append(button);
    }
    column->addWidget(tabs);
    auto *line = dividerLine(this);
    column->addWidget(line);
    m_stack->addWidget(m_staff);
    m_stack->addWidget(m_shifts);
    m_stack->addWidget(m_training);
    m_stack->addWidget(m_priorities);
    column->addWidget(m_stack, 1);
    // m_tab already holds this value, so no tabChanged is emitted; the call is still needed to set
    // the first check mark, the icons and the page.
    setTab(staffTab);
}

StaffSidebar::~StaffSidebar() = default;

QToolButton *StaffSidebar::tabButton(int tab) const
{
    return tab >= 0 && tab < m_tabButtons.size() ? m_tabButtons[tab] : nullptr;
}

void StaffSidebar::setTab(int tab)
{
    const bool changed = tab != m_tab;
    m_tab = tab;
    for (int i = 0; i < m_tabButtons.size(); ++i) {
        QToolButton *button = m_tabButtons[i];
        const bool selected = i == tab;
        // Clicking a checkable button toggles it, so a click on the selected tab would leave it
        // unchecked without this line.
        button->setChecked(selected);
        // The selected tab in blue, the others in grey.
        button->setIcon(ShellIcons::icon(button->property("tabIcon").toString(),
                                         selected ? ShellTheme::current().rotaLive : ShellTheme::current().neutral,
                                         18));
        ShellTheme::setStyleProperty(button, "selected", selected);
    }
    if (tab >= 0 && tab < m_stack->count()) {
        m_stack->setCurrentIndex(tab);
        m_stack->show();
    } else {
        m_stack->hide(); // any other value shows nothing
    }
    // Emitted last, when buttons and page already show the new tab, and only for a real change.
    if (changed)
        Q_EMIT tabChanged(tab);
}

void StaffSidebar::setInputs(const StaffSidebarInputs &inputs, const QList<TrainingModel> &trainings)
{
    m_staff->setInputs(inputs);
    // The stored revision starts empty, so the first call always fills both tabs, even for
    // revision 0. New trainings under an unchanged revision are not taken over, so the revision
    // has to change with them.
    if (m_patternsRevision != inputs.revision) {
        m_shifts->setPatterns(inputs.shiftPatterns);
        m_training->setTrainings(trainings);
        m_patternsRevision = inputs.revision;
    }
}
