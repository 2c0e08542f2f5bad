/*
 * Shows the rota's conflict report as a heading that folds a list of findings in and out. New
 * inputs pass through a cache keyed by revision; only when that computes a new report are the
 * warnings, the rows, the visible page and the heading replaced, in that order. The list rows and
 * the stored warnings share one order, so a clicked row leads straight back to its warning and
 * slot. Separately, the panel watches a floating button and its own geometry, and keeps a margin
 * under the list wherever the button covers it.
 */
#include "app/ui/screens/rota/rota_tabs_conflict_panel.h"

#include "app/services/core/rota/rota_grid_logic.h"
#include "app/ui/theme/shell_theme.h"
#include "app/ui/widgets/record_table_model.h"
#include "app/ui/theme/shell_icons.h"

#include <QBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QListView>
#include <QStackedWidget>
#include <QToolButton>

#include <algorithm>

using namespace Qt::StringLiterals;

// Only the revision is compared, never the data, so changed data under an old revision would still
// give the old report. The stored revision starts unset, which makes the first call compute even
// for revision 0: calls with 0, 0 and 1 compute twice. The returned reference points into the
// cache, and the next computation overwrites what it shows.
const QList<SchedulerWarning> &ConflictReportCache::report(const RotaConflictInputs &in)
{
    if (m_revision != in.revision) {
        m_report = RotaRulesEngine::computeConflicts(
            in.adjustmentConstraints, in.trainings, in.breakMinutesByPattern, in.clientBranchIds, in.clients,
            in.complianceRecords, in.contextAssignments, in.priorityConfigs, in.rightToWorkStatuses, in.assignments,
            in.shiftPatterns, in.sponsorshipStatuses, in.staff, in.teamLeaderAssignments, in.weekStart);
        m_revision = in.revision;
        ++m_computations;
    }
    return m_report;
}

namespace {
// The panel's list, which can leave room under its last row for a button floating over it.
class ConflictListView final : public QListView
{
public:
    // The viewport margins are a protected setting of the scroll area, which is why the list needs
    // a subclass. They shrink the viewport and leave the widget's own size alone.
    void setRoomBelow(int pixels) { setViewportMargins(0, 0, 0, pixels); }
};

// The gap kept between the last row and a floating button above it.
constexpr int floatingGap = 8;
} // namespace

RotaConflictPanel::RotaConflictPanel(QWidget *parent)
    : QWidget(parent)
    , m_heading(new QToolButton(this))
    , m_body(new QStackedWidget(this))
    , m_view(new ConflictListView())
    , m_model(new RecordTableModel<ConflictRow>(
          [](const ConflictRow &r) { return QString::number(r.index); },
          {{u"Conflict"_s, [](const ConflictRow &r) { return QVariant(RotaConflictPanel::rowText(r)); }}}, this))
{
    setObjectName(u"rotaConflictPanel"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_heading->setObjectName(u"conflictPanelHeading"_s);
    m_heading->setProperty("role", u"conflictHeading"_s);
    m_heading->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_heading->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_heading->setMinimumHeight(44);
    // The signal is sent for a click and not from setExpanded, so restoring a stored state from
    // outside does not echo back as a user action.
    connect(m_heading, &QToolButton::clicked, this, [this] {
        setExpanded(!m_expanded);
        Q_EMIT expandedChanged(m_expanded);
    });
    column->addWidget(m_heading);

    // A block and a warning look different, as on the grid's slots.
    const ShellColors colours = ShellTheme::current();
    const QIcon errorIcon = ShellIcons::icon(u"error"_s, colours.error, 16);
    const QIcon warningIcon = ShellIcons::icon(u"warning"_s, colours.warning, 16);
    m_model->setRoleData(Qt::DecorationRole, [errorIcon, warningIcon](const ConflictRow &r) {
        return QVariant(r.warning.severity == ValidationSeverity::block ? errorIcon : warningIcon);
    });
    connect(m_view, &QListView::clicked, this, [this](const QModelIndex &index) {
        // Rows are built from m_warnings in order, so the row number is also the index there. A
        // finding without a slot does nothing when clicked.
        if (index.row() < 0 || index.row() >= m_warnings.size())
            return;
        if (const QString &slot = m_warnings[index.row()].slotId; !slot.isEmpty())
            Q_EMIT slotChosen(slot);
    });
    m_view->setObjectName(u"conflictPanelList"_s);
    m_view->setProperty("role", u"tiles"_s);
    m_view->setModel(m_model);
    m_view->setFrameShape(QFrame::NoFrame);
    m_view->setSelectionMode(QAbstractItemView::NoSelection);
    // Lets the view measure one row and use that size for the rest, which holds because rows do
    // not wrap.
    m_view->setUniformItemSizes(true);
    m_view->setWordWrap(false);
    QFont small = m_view->font();
    small.setPointSizeF(9);
    m_view->setFont(small);
    auto *allGood = new QLabel(u"All good!"_s);
    allGood->setObjectName(u"conflictPanelAllGood"_s);
    allGood->setAlignment(Qt::AlignCenter);
    // The order of these two calls matters: the list becomes page 0 and the label page 1, the
    // numbers setInputs switches between.
    m_body->addWidget(m_view);
    m_body->addWidget(allGood);
    // The height is fixed, so a long report scrolls instead of pushing the grid up. The body
    // starts hidden to match m_expanded.
    m_body->setFixedHeight(120);
    m_body->hide();
    column->addWidget(m_body);
    refreshHeading();
}

RotaConflictPanel::~RotaConflictPanel() = default;

// Replaces any button watched before; null just stops the watching and clears the room.
void RotaConflictPanel::keepClearOf(QWidget *floating)
{
    if (m_floating)
        m_floating->removeEventFilter(this);
    m_floating = floating;
    if (floating)
        floating->installEventFilter(this);
    // The list is watched too, as its own resizing or showing changes the overlap. Installing the
    // same filter again does not double it.
    m_view->installEventFilter(this);
    updateRoomBelow();
}

bool RotaConflictPanel::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
        if (watched == m_floating || watched == m_view)
            updateRoomBelow();
        break;
    default:
        break;
    }
    // The events are only observed and still reach their widget.
    return QWidget::eventFilter(watched, event);
}

// When the panel moves, the list keeps its position within its parent and gets no move event, so
// the overlap has to be worked out again from here.
void RotaConflictPanel::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    updateRoomBelow();
}

void RotaConflictPanel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    updateRoomBelow();
}

void RotaConflictPanel::updateRoomBelow()
{
    int room = 0;
    QWidget *over = m_floating ? m_floating->parentWidget() : nullptr;
    if (over && m_floating->isVisible() && m_view->isVisible() && over->isAncestorOf(m_view)) {
        // The button's geometry is in its parent's coordinates, so the list is mapped into that
        // same parent; mapTo needs it to be an ancestor, hence the test above.
        const QRect list(m_view->mapTo(over, QPoint(0, 0)), m_view->size());
        const QRect button = m_floating->geometry();
        if (list.intersects(button))
            room = list.bottom() - button.top() + 1 + floatingGap;
        // However far it reaches, a row's height of the list stays in view.
        const int row = m_view->sizeHintForRow(0) > 0 ? m_view->sizeHintForRow(0) : m_view->fontMetrics().height();
        // QRect::bottom() is the last pixel inside, hence the + 1. With the list from 300 to 419
        // and the button's top at 400, the room is 419 - 400 + 1 + 8 = 28. With the top at 310 it
        // would be 118, and a row height of 20 limits it to 120 - 20 = 100.
        room = std::clamp(room, 0, std::max(0, list.height() - row));
    }
    // Skips the margin change, and the new layout it causes, when nothing differs.
    if (room == m_roomBelow)
        return;
    m_roomBelow = room;
    // The cast holds because the constructor creates the view as a ConflictListView.
    static_cast<ConflictListView *>(m_view)->setRoomBelow(room);
}

void RotaConflictPanel::setInputs(const RotaConflictInputs &inputs)
{
    // The cache returns a report either way, so the count before and after tells whether it was
    // computed anew.
    const int before = m_cache.computations();
    const QList<SchedulerWarning> &report = m_cache.report(inputs);
    if (m_cache.computations() == before)
        return; // the same revision: nothing to show again
    m_warnings = report;
    QList<ConflictRow> rows;
    rows.reserve(report.size());
    for (int i = 0; i < report.size(); ++i) {
        ConflictRow row;
        row.index = i;
        row.warning = report[i];
        // The label is resolved now, while the clients and patterns are at hand; the inputs are
        // not kept.
        if (!row.warning.slotId.isEmpty())
            row.slotLabel = RotaGridLogic::slotLabel(row.warning.slotId, inputs.clients, inputs.shiftPatterns);
        rows.append(row);
    }
    m_model->setRecords(rows);
    m_body->setCurrentIndex(rows.isEmpty() ? 1 : 0);
    refreshHeading();
}

void RotaConflictPanel::setExpanded(bool expanded)
{
    m_expanded = expanded;
    m_body->setVisible(expanded);
}

// With a slot label the row reads "label — name: message", without one just "name: message".
QString RotaConflictPanel::rowText(const ConflictRow &row)
{
    const QString finding = row.warning.staffName + u": "_s + row.warning.message;
    return row.slotLabel.isEmpty() ? finding : row.slotLabel + u" — "_s + finding;
}

QString RotaConflictPanel::headingText() const
{
    if (m_warnings.isEmpty())
        return u"No Conflicts"_s;
    return QString::number(m_warnings.size()) + u" Conflicts"_s;
}

// Reads m_warnings, so it must run after they are replaced. The "alert" property lets the style
// sheet tell the two states apart.
void RotaConflictPanel::refreshHeading()
{
    const bool any = !m_warnings.isEmpty();
    m_heading->setText(headingText());
    m_heading->setIcon(ShellIcons::icon(any ? u"warning"_s : u"check_circle"_s,
                                        any ? ShellTheme::current().warning : ShellTheme::current().rotaPublish, 20));
    ShellTheme::setStyleProperty(m_heading, "alert", any);
}
