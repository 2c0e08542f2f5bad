/*
 * Presents one month of availability as a table: the model answers through roles, the delegate
 * paints from those roles alone, and the header draws and hit-tests two small buttons per pattern
 * column. A month arrives whole through setMonth; later edits come in through setCells or setCell,
 * which signal just the cells concerned. Column 0 holds the day label, so pattern i sits in column
 * i + 1 throughout. Approved leave on a day outranks the stored value of its cells in painting,
 * tooltips, accessible text and flags.
 */
#include "app/ui/screens/leave_availability/availability_grid_model.h"

#include "app/services/core/date_text.h"
#include "app/ui/theme/shell_theme.h"
#include "app/ui/screens/leave_availability/availability_logic.h"
#include "app/ui/theme/shell_icons.h"

#include <QLocale>
#include <QMouseEvent>
#include <QPainter>

using namespace availabilitylogic;

namespace {

// The header must hold a name band above the buttons: 56 less 22 for a button and 4 below it puts
// the buttons at y = 30, and the name gets 24 pixels from y = 4.
constexpr int kHeaderHeight = 56;
// The screen fixes its view's rows at 40 pixels as well, so the two values have to change
// together.
constexpr int kRowHeight = 40;
constexpr int kButtonSize = 22;

// data() builds cell ids with this prefix and indexOfCellId strips it again, so both must keep
// using the same text.
const QString kCellIdPrefix = QStringLiteral("availability_cell_");

} // namespace

QColor availabilityLeaveColour(bool sick)
{
    const ShellColors theme = ShellTheme::current();
    return sick ? theme.availabilitySick : theme.availabilityLeave;
}

AvailabilityGridModel::AvailabilityGridModel(QObject *parent) : QAbstractTableModel(parent) {}

void AvailabilityGridModel::setMonth(QList<QDate> days, QList<ShiftPattern> patterns, AvailabilityMonth cells,
                                     QList<TimeOffRequestModel> leave, QDate today)
{
    // Days and patterns set the row and column counts, so the swap needs a full reset; views drop
    // their old indexes here.
    beginResetModel();
    m_days = std::move(days);
    m_patterns = std::move(patterns);
    m_cells = std::move(cells);
    m_leave = std::move(leave);
    m_today = today;
    endResetModel();
}

void AvailabilityGridModel::setCells(AvailabilityMonth cells)
{
    m_cells = std::move(cells);
    // Without a day or a pattern there is no cell block, and the corner indexes of the signal
    // would be invalid. Column 0 is left out because day labels do not depend on the cells.
    if (!m_days.isEmpty() && !m_patterns.isEmpty())
        Q_EMIT dataChanged(index(0, 1), index(rowCount() - 1, columnCount() - 1));
}

void AvailabilityGridModel::setCell(const QString &key, bool available)
{
    // The value is stored even when the key belongs to no visible cell; the lookup below just
    // decides whether there is something to repaint.
    m_cells.insert(key, available);
    const QModelIndex at = indexOfCellId(kCellIdPrefix + key);
    if (at.isValid())
        Q_EMIT dataChanged(at, at);
}

const TimeOffRequestModel *AvailabilityGridModel::leaveOn(int row) const
{
    if (row < 0 || row >= m_days.size())
        return nullptr;
    return approvedLeaveOn(m_leave, m_days[row]);
}

QModelIndex AvailabilityGridModel::indexOfCellId(const QString &cellId) const
{
    if (!cellId.startsWith(kCellIdPrefix))
        return {};
    // For "availability_cell_2025-03-04_am" the key is "2025-03-04_am": the first 10 characters
    // are the day, character 10 is the separator, and the rest from 11 is the pattern id, which
    // may itself contain underscores.
    const QString key = cellId.mid(kCellIdPrefix.size());
    const QDate day = DateText::parse(key.left(10), DateText::IsoDay);
    const QString patternId = key.mid(11);
    const int row = int(m_days.indexOf(day));
    // A day outside the month shown ends here, since indexOf gives -1 for it.
    if (row < 0)
        return {};
    for (int c = 0; c < m_patterns.size(); ++c)
        if (m_patterns[c].id() == patternId)
            return index(row, c + 1);
    return {};
}

int AvailabilityGridModel::rowCount(const QModelIndex &parent) const
{
    // The table is flat: a valid parent is a cell, and cells have no children.
    return parent.isValid() ? 0 : int(m_days.size());
}

int AvailabilityGridModel::columnCount(const QModelIndex &parent) const
{
    // The extra column is the day label, so a grid without patterns still has one column.
    return parent.isValid() ? 0 : int(m_patterns.size()) + 1;
}

QVariant AvailabilityGridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_days.size())
        return {};
    const QDate day = m_days[index.row()];
    const TimeOffRequestModel *leave = leaveOn(index.row());
    // Answered before the columns part ways, so the day label and the cells of a row agree on
    // leave. The delegate takes an invalid variant to mean no leave.
    if (role == LeaveLabelRole)
        return leave ? QVariant(leaveLabel(*leave)) : QVariant();
    if (index.column() == 0) {
        switch (role) {
        case Qt::DisplayRole:
            return DateText::format(day, DateText::DayNumberWeekday, DateText::British);
        case TodayRole:
            return day == m_today;
        default:
            return {};
        }
    }
    // Column 1 is pattern 0. Column 0 has already returned above, so the subtraction cannot go
    // below zero.
    const QString key = cellKey(day, m_patterns[index.column() - 1].id());
    switch (role) {
    case CellIdRole:
        return QString(kCellIdPrefix + key);
    case CellKeyRole:
        return key;
    case AvailableRole:
        // A key with no entry reads as unavailable; toggleCell in the screen uses the same
        // default, so the first click on such a cell makes it available.
        return m_cells.value(key, false);
    case Qt::ToolTipRole:
        return leave ? QVariant(leaveLabel(*leave) + QStringLiteral(" — cannot edit availability")) : QVariant();
    case Qt::AccessibleTextRole:
        if (leave)
            return leaveLabel(*leave);
        return m_cells.value(key, false) ? QStringLiteral("Available") : QStringLiteral("Unavailable");
    default:
        return {};
    }
}

QVariant AvailabilityGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    if (section == 0)
        return QStringLiteral("Date");
    return section - 1 < m_patterns.size() ? QVariant(m_patterns[section - 1].name()) : QVariant();
}

Qt::ItemFlags AvailabilityGridModel::flags(const QModelIndex &index) const
{
    // Day labels and leave days stay enabled so that they do not look greyed out, but they cannot
    // be selected. Clicks are refused separately, in the screen's toggleCell.
    if (!index.isValid() || index.column() == 0 || leaveOn(index.row()))
        return Qt::ItemIsEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

void AvailabilityGridDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                     const QModelIndex &index) const
{
    const ShellColors colours = ShellTheme::current();
    const QVariant leaveText = index.data(AvailabilityGridModel::LeaveLabelRole);
    const bool onLeave = leaveText.isValid();
    // The kind of leave is told from the label text, so this literal must match what leaveLabel
    // returns for sick leave; with any other text the row takes the holiday colour and symbol.
    const bool sick = leaveText.toString() == QLatin1String("Sick");
    const QColor leaveColour = availabilityLeaveColour(sick);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QRect r = option.rect;
    // The tint goes down first, under text and boxes. Its alpha of 28 out of 255 is about 11
    // percent, so the stronger cell fill of 70 still stands out on it.
    if (onLeave) {
        QColor tint = leaveColour;
        tint.setAlpha(28);
        painter->fillRect(r, tint);
    }
    if (index.column() == 0) {
        QFont font = option.font;
        const bool today = index.data(AvailabilityGridModel::TodayRole).toBool();
        font.setBold(today);
        painter->setFont(font);
        painter->setPen(today ? colours.primary : colours.text);
        const QRect text = r.adjusted(10, 0, -4, 0);
        // On leave the row is split in two: at 40 pixels high the day sits at the bottom of the
        // upper 20 and the leave label at the top of the lower 20, so the lines meet in the
        // middle.
        if (onLeave) {
            painter->drawText(text.adjusted(0, 2, 0, -r.height() / 2), Qt::AlignLeft | Qt::AlignBottom,
                              index.data().toString());
            QFont small = option.font;
            small.setPointSizeF(small.pointSizeF() * 0.85);
            painter->setFont(small);
            painter->setPen(leaveColour);
            painter->drawText(text.adjusted(0, r.height() / 2, 0, -2), Qt::AlignLeft | Qt::AlignTop,
                              leaveText.toString());
        } else {
            painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter, index.data().toString());
        }
    } else {
        // A 40 pixel row leaves a box 32 high, and the icon takes min(20, 28) = 20; lower rows
        // shrink the icon so that it keeps inside the box.
        const QRect box = r.adjusted(4, 4, -4, -4);
        QColor fill;
        QString icon;
        QColor iconColour;
        if (onLeave) {
            fill = leaveColour;
            fill.setAlpha(70);
            icon = sick ? QStringLiteral("add") : QStringLiteral("beach_access");
            iconColour = leaveColour;
        } else if (index.data(AvailabilityGridModel::AvailableRole).toBool()) {
            iconColour = ShellTheme::current().success;
            fill = iconColour;
            fill.setAlpha(40);
            icon = QStringLiteral("check");
        } else {
            iconColour = ShellTheme::current().error;
            fill = iconColour;
            fill.setAlpha(32);
            icon = QStringLiteral("close");
        }
        painter->setPen(Qt::NoPen);
        painter->setBrush(fill);
        painter->drawRoundedRect(box, 6, 6);
        const int size = std::min(20, box.height() - 4);
        const QRect iconRect(box.center().x() - size / 2, box.center().y() - size / 2, size, size);
        ShellIcons::icon(icon, iconColour, size).paint(painter, iconRect);
    }
    // This line separates the rows, as the screen turns the view's own grid lines off.
    painter->setPen(colours.outline);
    painter->drawLine(r.bottomLeft(), r.bottomRight());
    painter->restore();
}

QSize AvailabilityGridDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    return QSize(QStyledItemDelegate::sizeHint(option, index).width(), kRowHeight);
}

AvailabilityGridHeader::AvailabilityGridHeader(QWidget *parent) : QHeaderView(Qt::Horizontal, parent)
{
    // Sections take no clicks of their own; the tick and minus are handled in mousePressEvent
    // instead.
    setSectionsClickable(false);
    setHighlightSections(false);
    setDefaultAlignment(Qt::AlignCenter);
}

QSize AvailabilityGridHeader::sizeHint() const
{
    return QSize(QHeaderView::sizeHint().width(), kHeaderHeight);
}

QRect AvailabilityGridHeader::tickRect(int section) const
{
    // The viewport position already includes the horizontal scroll, so hit-testing follows it. For
    // a section at x = 80 and 108 wide the centre is 134: the tick spans 109 to 130 and the minus
    // starts at 137, a gap of 6 pixels.
    const int x = sectionViewportPosition(section);
    const int centre = x + sectionSize(section) / 2;
    return QRect(centre - kButtonSize - 3, kHeaderHeight - kButtonSize - 4, kButtonSize, kButtonSize);
}

QRect AvailabilityGridHeader::minusRect(int section) const
{
    const int x = sectionViewportPosition(section);
    const int centre = x + sectionSize(section) / 2;
    return QRect(centre + 3, kHeaderHeight - kButtonSize - 4, kButtonSize, kButtonSize);
}

void AvailabilityGridHeader::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    const ShellColors colours = ShellTheme::current();
    painter->save();
    painter->fillRect(rect, colours.surfaceVariant);
    painter->setPen(colours.outline);
    painter->drawLine(rect.bottomLeft(), rect.bottomRight());
    QFont font = painter->font();
    font.setBold(true);
    painter->setFont(font);
    painter->setPen(colours.text);
    const QString name = model() ? model()->headerData(logicalIndex, Qt::Horizontal).toString() : QString();
    if (logicalIndex == 0) {
        painter->drawText(rect.adjusted(10, 0, -4, 0), Qt::AlignLeft | Qt::AlignVCenter, name);
    } else {
        const QRect top = rect.adjusted(4, 4, -4, -(kButtonSize + 6));
        painter->drawText(top, Qt::AlignCenter, painter->fontMetrics().elidedText(name, Qt::ElideRight, top.width()));
        // tickRect and minusRect work in viewport positions, while the rectangle to paint may lie
        // elsewhere. The shift moves both marks along with it, and is 0 when the section is
        // painted in place.
        const int shift = rect.x() - sectionViewportPosition(logicalIndex);
        const QRect tick = tickRect(logicalIndex).translated(shift, 0);
        const QRect minus = minusRect(logicalIndex).translated(shift, 0);
        ShellIcons::icon(QStringLiteral("check"), ShellTheme::current().success, kButtonSize).paint(painter, tick);
        painter->setRenderHint(QPainter::Antialiasing);
        QPen pen(ShellTheme::current().error, 3);
        pen.setCapStyle(Qt::RoundCap);
        painter->setPen(pen);
        const int y = minus.center().y();
        painter->drawLine(minus.left() + 5, y, minus.right() - 5, y);
    }
    painter->restore();
}

void AvailabilityGridHeader::mousePressEvent(QMouseEvent *event)
{
    const QPoint at = event->position().toPoint();
    const int section = logicalIndexAt(at);
    // logicalIndexAt gives -1 beyond the last section and 0 for the date column, and neither has
    // buttons. A press that hits a button stops here; other presses go on to the base class.
    if (section > 0) {
        if (tickRect(section).contains(at)) {
            Q_EMIT patternSetAll(section, true);
            return;
        }
        if (minusRect(section).contains(at)) {
            Q_EMIT patternSetAll(section, false);
            return;
        }
    }
    QHeaderView::mousePressEvent(event);
}
