/*
 * Shows the rota as a table whose column 0 stays put while the days scroll sideways. It does this
 * by laying a second table view, sharing the model and delegate but showing only that column, over
 * the grid. One measuring pass sets row heights and column widths on both views whenever the model
 * resets or its position counts change, and the overlay is then placed again. Keyboard focus is
 * the view's current index plus a position number within that cell, because one cell can hold
 * several slots. Mouse, tooltip and drag handling turn a viewport point into a slot through the
 * delegate's position boxes, then report clicks, clears and drops as signals.
 */
#include "app/ui/screens/rota/rota_grid_view.h"

#include "app/ui/screens/rota/rota_grid_delegate.h"
#include "app/ui/screens/rota/rota_grid_model.h"
#include "app/ui/theme/shell_icons.h"
#include "app/ui/widgets/shift_type_presentation.h"
#include "app/ui/theme/ink_on.h"
#include "app/ui/theme/shell_theme.h"

#include <QDate>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QHash>
#include <QHeaderView>
#include <QHelpEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolButton>
#include <QToolTip>

using namespace Qt::StringLiterals;

namespace {

// Used both to measure a heading and to paint it, so the width worked out for a column matches the
// text drawn in it.
QFont rotaHeadingNameFont(const QFont &base)
{
    QFont f = base;
    f.setPixelSize(11);
    f.setBold(true);
    return f;
}

/// The width a day column's heading needs for its pattern name and chip to show whole.
int rotaHeadingWidth(const QFont &base, const QString &name, const QString &type)
{
    const ShiftTypeChipLook chip =
        shiftTypeChipWanted(type) ? shiftTypeChipLook(type, ShellTheme::current().text) : ShiftTypeChipLook{};
    // The 3 pixels are the gap paintSection leaves between name and chip. A name 50 wide with a
    // chip 20 wide gives 50 + 23 + 20 + 2 = 95.
    const int chipWidth = chip.visible ? shiftTypeChipSize(chip, true, base).width() + 3 : 0;
    // The box inset (4 each side), the text inset (6 each side) and a pixel of slack for rounding.
    return QFontMetrics(rotaHeadingNameFont(base)).horizontalAdvance(name) + chipWidth + 2 * (4 + 6) + 2;
}

/// The day-and-pattern headers: a box in the pattern's colour with day, name (and chip) and times; today's
/// columns framed.
class RotaGridHeader final : public QHeaderView
{
public:
    explicit RotaGridHeader(QWidget *parent) : QHeaderView(Qt::Horizontal, parent)
    {
        setSectionsClickable(false);
        setHighlightSections(false);
        setDefaultAlignment(Qt::AlignCenter);
    }

    // The kept sizes are keyed by heading text alone, so they are dropped before another model's
    // headings are measured.
    void setModel(QAbstractItemModel *model) override
    {
        m_contentSizes.clear();
        QHeaderView::setModel(model);
    }

protected:
    QSize sectionSizeFromContents(int logicalIndex) const override
    {
        // The grid's model gives its headings no size, font or icon, so a heading's measure follows its text:
        // each text is laid out once for a font and style, not again on every layout of the page.
        // The font and style are compared here rather than on their change events: a header's size can be
        // asked for while a new font is being handed down, before the header's own change event.
        if (m_contentFont != font() || m_contentStyle != style()) {
            m_contentSizes.clear();
            m_contentFont = font();
            m_contentStyle = style();
        }
        const QString text =
            model() ? model()->headerData(logicalIndex, orientation(), Qt::DisplayRole).toString() : QString();
        if (const auto kept = m_contentSizes.constFind(text); kept != m_contentSizes.cend())
            return *kept;
        QSize s = QHeaderView::sectionSizeFromContents(logicalIndex);
        // The floor of 58 leaves room for three lines of text: the painted box is 50 high, which
        // gives 16 for each line.
        s.setHeight(std::max(s.height(), 58));
        // Clearing before the insert bounds the table while still keeping the size just worked
        // out.
        if (m_contentSizes.size() >= 4096) // years of days scrolled through: start again
            m_contentSizes.clear();
        m_contentSizes.insert(text, s);
        return s;
    }

    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override
    {
        // Each way out of this method has to restore the painter, since the header goes on to
        // paint other sections with it.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->fillRect(rect, palette().color(QPalette::AlternateBase));
        painter->setPen(palette().color(QPalette::Mid));
        painter->drawLine(rect.bottomLeft(), rect.bottomRight());
        const QAbstractItemModel *m = model();
        if (!m) {
            painter->restore();
            return;
        }
        const QString text = m->headerData(logicalIndex, Qt::Horizontal, Qt::DisplayRole).toString();
        if (logicalIndex == RotaGridModel::clientColumn) {
            QFont f = font();
            f.setBold(true);
            painter->setFont(f);
            painter->setPen(palette().color(QPalette::Text));
            // The 34 pixels kept free on the right are where placeAddClient puts its button, so a
            // long heading does not run under it.
            painter->drawText(rect.adjusted(12, 0, -34, 0), Qt::AlignLeft | Qt::AlignVCenter, text);
            painter->restore();
            return;
        }
        QColor colour = m->headerData(logicalIndex, Qt::Horizontal, Qt::BackgroundRole).value<QColor>();
        // On a dark page the pattern's colour is laid thinly over the surface, so the box keeps its hue
        // without a light block in a dark window.
        const QColor page = palette().color(QPalette::Base);
        // A page grey below 128 counts as dark. A channel of 200 over a page channel of 30 then
        // becomes 200 * 0.35 + 30 * 0.65, about 90.
        if (qGray(page.rgb()) < 128) {
            const qreal a = 0.35;
            colour = QColor::fromRgbF(float(colour.redF() * a + page.redF() * (1 - a)),
                                      float(colour.greenF() * a + page.greenF() * (1 - a)),
                                      float(colour.blueF() * a + page.blueF() * (1 - a)));
        }
        const QString type = m->headerData(logicalIndex, Qt::Horizontal, RotaGridModel::shiftTypeRole).toString();
        const QRectF box = QRectF(rect).adjusted(4, 4, -4, -4);
        const bool today = m->headerData(logicalIndex, Qt::Horizontal, RotaGridModel::todayRole).toBool();
        // Mid tones that neither ink reads on are shaded, box and all, until one does.
        const InkOn inkChoice = inkOn(colour);
        // The ink is chosen after the blend above, so it suits the colour really painted and not
        // the pattern's own.
        painter->setPen(today ? QPen(ShellTheme::current().rotaToday, 2) : Qt::NoPen);
        painter->setBrush(inkChoice.box.isValid() ? inkChoice.box : colour);
        painter->drawRoundedRect(box, 4, 4);
        // The heading text is read as day, name and times, one to a line. value() gives an empty
        // string for a line that is not there, so a shorter heading still paints.
        const QStringList lines = text.split(u'\n');
        const QColor ink = inkChoice.ink;
        QFont dayFont = font();
        dayFont.setPixelSize(10);
        dayFont.setWeight(QFont::DemiBold);
        const QFont nameFont = rotaHeadingNameFont(font());
        QFont timeFont = font();
        timeFont.setPixelSize(9);
        // With a box 50 high this is 16. The text starts 2 below the top of the box, so the third
        // line ends at 2 + 48 = 50, just at its bottom edge.
        const int lineH = int(box.height() / 3);
        QRect r = box.toRect().adjusted(6, 2, -6, -2);
        painter->setPen(ink);
        painter->setFont(dayFont);
        painter->drawText(QRect(r.left(), r.top(), r.width(), lineH), Qt::AlignCenter, lines.value(0));
        const ShiftTypeChipLook chip = shiftTypeChipWanted(type) ? shiftTypeChipLook(type, ink) : ShiftTypeChipLook{};
        const QSize chipSize = shiftTypeChipSize(chip, true, font());
        painter->setFont(nameFont);
        const QFontMetrics nm(nameFont);
        // The chip's room is taken off first, so a tight column shortens the name and keeps the
        // chip whole. In a column 115 wide the text area is 95, and a chip 20 wide leaves 72 for
        // the name.
        const int room = r.width() - (chip.visible ? chipSize.width() + 3 : 0);
        const QString name = nm.elidedText(lines.value(1), Qt::ElideRight, room);
        const int nameW = nm.horizontalAdvance(name);
        const int total = nameW + (chip.visible ? 3 + chipSize.width() : 0);
        // Name and chip are centred as one group: a name 50 wide and a chip 20 wide make 73, so in
        // an area of 95 they start 11 in.
        const int x0 = r.left() + (r.width() - total) / 2;
        painter->drawText(QRect(x0, r.top() + lineH, nameW + 1, lineH), Qt::AlignLeft | Qt::AlignVCenter, name);
        if (chip.visible)
            paintShiftTypeChip(painter, QPoint(x0 + nameW + 3, r.top() + lineH + (lineH - chipSize.height()) / 2), chip,
                               true, font());
        // The times use the same ink at three quarters strength, so they stand back from the name
        // on light and dark boxes alike.
        QColor muted = ink;
        muted.setAlphaF(0.75f);
        painter->setPen(muted);
        painter->setFont(timeFont);
        painter->drawText(QRect(r.left(), r.top() + 2 * lineH, r.width(), lineH), Qt::AlignCenter, lines.value(2));
        painter->restore();
    }

private:
    // These are mutable because sectionSizeFromContents is const yet fills them.
    mutable QHash<QString, QSize> m_contentSizes; ///< sectionSizeFromContents by heading text, in:
    mutable QFont m_contentFont;
    // Only compared with the current style, never followed, so it does not matter if that style
    // has since been destroyed.
    mutable const QStyle *m_contentStyle = nullptr;
};

} // namespace

// The drag handlers look for this format and read its data as a staff id in UTF-8, so a drag
// source has to write it the same way.
QString RotaGridView::staffMimeType()
{
    return u"application/x-tavrin-staff-id"_s;
}

RotaGridView::RotaGridView(QWidget *parent)
    : QTableView(parent)
    , m_delegate(new RotaGridDelegate(this))
    , m_frozen(new QTableView(this))
{
    setObjectName(u"rotaGrid"_s);
    setItemDelegate(m_delegate);
    // Replaces the default header, so it has to come before the header settings below, which would
    // otherwise go to the one thrown away.
    setHorizontalHeader(new RotaGridHeader(this));
    verticalHeader()->hide();
    // With fixed sections the user cannot drag sizes; they come from measure(), which keeps the
    // grid and the frozen column in step.
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Nothing is ever selected: the place the keys act on is the current index with
    // m_focusPosition.
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFocusPolicy(Qt::StrongFocus);
    // Tab moves on to the next widget instead of stepping through the cells; the arrow keys do
    // that.
    setTabKeyNavigation(false);
    // Scrolling by pixel makes the scroll bar values pixel offsets, which scrollTo and
    // scrollTargetOf rely on when they do sums with section positions.
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DropOnly);
    setDropIndicatorShown(false);
    setMouseTracking(true);
    setCornerButtonEnabled(false);
    setAccessibleName(u"Rota"_s);

    // The frozen Client/Service column: the same model and delegate, only column 0, no scroll bars of its
    // own; its rows follow the grid's vertical scrolling both ways.
    m_frozen->setObjectName(u"rotaGridClients"_s);
    m_frozen->setItemDelegate(m_delegate);
    m_frozen->setHorizontalHeader(new RotaGridHeader(m_frozen));
    m_frozen->verticalHeader()->hide();
    m_frozen->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_frozen->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // The frozen view takes no focus, so a click on it does not draw the keys away from the grid's
    // own handling.
    m_frozen->setFocusPolicy(Qt::NoFocus);
    m_frozen->setSelectionMode(QAbstractItemView::NoSelection);
    m_frozen->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_frozen->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_frozen->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_frozen->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_frozen->setFrameShape(QFrame::NoFrame);
    m_frozen->setCornerButtonEnabled(false);
    m_frozen->setShowGrid(showGrid());
    viewport()->stackUnder(m_frozen);
    // Joining the bars both ways does not loop, because a scroll bar emits valueChanged only when
    // its value really changes.
    connect(m_frozen->verticalScrollBar(), &QAbstractSlider::valueChanged, verticalScrollBar(),
            &QAbstractSlider::setValue);
    connect(verticalScrollBar(), &QAbstractSlider::valueChanged, m_frozen->verticalScrollBar(),
            &QAbstractSlider::setValue);

    // A child of the frozen heading, so it moves, shows and hides together with it.
    m_addClient = new QToolButton(m_frozen->horizontalHeader());
    m_addClient->setObjectName(u"addClientButton"_s);
    m_addClient->setAutoRaise(true);
    m_addClient->setIcon(ShellIcons::icon(u"person_add"_s, palette().color(QPalette::Text), 18));
    m_addClient->setToolTip(u"Add client"_s);
    m_addClient->setAccessibleName(u"Add client"_s);
    connect(m_addClient, &QToolButton::clicked, this, &RotaGridView::addClientClicked);
    m_frozen->raise(); // over the grid's own heading too, which was made after it
}

// Both views get the model before measure() is connected to its reset. Slots run in the order they
// were connected, so the headers have rebuilt their sections by the time measure() sizes them. The
// direct call at the end covers a model that was already laid out.
void RotaGridView::setGridModel(RotaGridModel *model)
{
    m_model = model;
    setModel(model);
    m_frozen->setModel(model);
    connect(model, &RotaGridModel::geometryChanged, this, &RotaGridView::measure);
    connect(model, &QAbstractItemModel::modelReset, this, &RotaGridView::measure);
    measure();
}

// The delegate has to change first, since measure() asks it for the cell sizes and the row height
// of the new layout.
void RotaGridView::setStacked(bool stacked)
{
    if (m_delegate->stacked() == stacked)
        return;
    m_delegate->setStacked(stacked);
    measure();
}

// Sets every section size in both views from the model's current position counts. It has to run
// again after anything that changes those counts, the headings or the stacked setting.
void RotaGridView::measure()
{
    if (!m_model)
        return;
    constexpr int clientWidth = 170;
    horizontalHeader()->resizeSection(RotaGridModel::clientColumn, clientWidth);
    // A day column is as wide as its positions need and as its heading needs (capped, so one long pattern
    // name cannot push the week off the window).
    // Every day repeats the same few patterns: each name and type is measured once.
    QHash<QString, int> headingWidths;
    for (int c = 1; c < m_model->columnCount(); ++c) {
        // Takes the second line of the heading text, the pattern's name, which is the part the
        // heading's width is measured for.
        const QString name = m_model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString().section(u'\n', 1, 1);
        const QString type = m_model->headerData(c, Qt::Horizontal, RotaGridModel::shiftTypeRole).toString();
        const QString key = name + u'\n' + type;
        auto known = headingWidths.constFind(key);
        // The cap of 200 applies to the heading alone; a column whose positions need more still
        // gets more.
        if (known == headingWidths.cend())
            known = headingWidths.insert(key, std::min(200, rotaHeadingWidth(horizontalHeader()->font(), name, type)));
        const int heading = *known;
        // The widest need wins. A heading of 200 with cells of 150 gives 200, while a heading of
        // 90 with cells of 100 gives the floor of 115.
        horizontalHeader()->resizeSection(
            c, std::max({115, heading, m_delegate->cellSize(m_model->positionsInColumn(c)).width()}));
    }
    for (int r = 0; r < m_model->rowCount(); ++r) {
        // Stacked positions lie one below another, so a row grows with its fullest cell. Otherwise
        // the height is the same for each row and extra positions widen the column instead.
        const int height = m_delegate->stacked() ? m_delegate->cellSize(m_model->positionsInRow(r)).height()
                                                 : RotaGridDelegate::expandedRowHeight;
        verticalHeader()->resizeSection(r, height);
        // Both views need the same height for each row, or the client names would drift away from
        // their days.
        m_frozen->verticalHeader()->resizeSection(r, height);
    }
    m_frozen->horizontalHeader()->resizeSection(RotaGridModel::clientColumn, clientWidth);
    // Done on each measure, so columns that a new layout has added are hidden here too.
    for (int c = 0; c < m_model->columnCount(); ++c)
        m_frozen->setColumnHidden(c, c != RotaGridModel::clientColumn);
    m_frozen->horizontalHeader()->setFixedHeight(horizontalHeader()->height());
    placeFrozen();
}

// Lays the frozen view over the grid's first column, heading included. The viewport's height
// leaves out the horizontal scroll bar, so that bar stays uncovered: a viewport of 600 under a
// heading of 58 gives 658.
void RotaGridView::placeFrozen()
{
    const int width = horizontalHeader()->sectionSize(RotaGridModel::clientColumn);
    m_frozen->horizontalHeader()->setFixedHeight(horizontalHeader()->height());
    m_frozen->setGeometry(frameWidth(), frameWidth(), width, viewport()->height() + horizontalHeader()->height());
    m_frozen->setVisible(m_model != nullptr);
    // A new height can change the frozen view's scroll range, so the offset is copied over again
    // after the resize.
    m_frozen->verticalScrollBar()->setValue(verticalScrollBar()->value());
    placeAddClient();
}

void RotaGridView::placeAddClient()
{
    const int right = m_frozen->horizontalHeader()->sectionSize(RotaGridModel::clientColumn);
    // In a heading 170 wide and 58 high the button sits at x 138 and y 15, ending 4 short of the
    // right edge.
    m_addClient->setGeometry(right - 32, (m_frozen->horizontalHeader()->height() - 28) / 2, 28, 28);
    m_addClient->setVisible(right > 32);
}

void RotaGridView::resizeEvent(QResizeEvent *event)
{
    QTableView::resizeEvent(event);
    placeFrozen();
}

void RotaGridView::scrollContentsBy(int dx, int dy)
{
    QTableView::scrollContentsBy(dx, dy);
    // A sideways scroll leaves the frozen column alone; only a vertical one has to be passed on.
    if (dy != 0)
        m_frozen->verticalScrollBar()->setValue(verticalScrollBar()->value());
}

void RotaGridView::scrollTo(const QModelIndex &index, ScrollHint hint)
{
    // The client column never scrolls; a day cell that would lie under it is brought out beside it.
    if (!index.isValid() || index.column() == RotaGridModel::clientColumn)
        return;
    // The base class knows nothing of the frozen column and may count a cell hidden under it as
    // visible, hence the correction that follows.
    QTableView::scrollTo(index, hint);
    const int frozenRight = horizontalHeader()->sectionSize(RotaGridModel::clientColumn);
    const QRect cell = visualRect(index);
    // With a frozen column 170 wide, a cell whose left edge is at 100 moves the bar back by 70,
    // which brings that edge to 170.
    if (cell.left() < frozenRight)
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() - (frozenRight - cell.left()));
}

// Gives the scroll bar values that put the slot's cell at the top, just beside the frozen column,
// without scrolling there. It gives none when the slot is not shown.
std::optional<QPoint> RotaGridView::scrollTargetOf(const QString &slotId) const
{
    if (!m_model)
        return std::nullopt;
    const QModelIndex index = m_model->indexOfSlot(slotId);
    if (!index.isValid() || index.column() == RotaGridModel::clientColumn)
        return std::nullopt;
    // Section positions count from the start of the content, whatever the scroll offset. With
    // columns of 170 and 115, the second day column starts at 285 and its target is 115.
    const int x = horizontalHeader()->sectionPosition(index.column())
                  - horizontalHeader()->sectionSize(RotaGridModel::clientColumn);
    const int y = verticalHeader()->sectionPosition(index.row());
    // Cells near the end cannot reach the corner, so the target stops at the furthest the bars can
    // go.
    return QPoint(std::clamp(x, 0, horizontalScrollBar()->maximum()), std::clamp(y, 0, verticalScrollBar()->maximum()));
}

std::optional<QString> RotaGridView::focusedSlot() const
{
    if (!m_model)
        return std::nullopt;
    const std::optional<RotaGridModel::Cell> cell = m_model->cellAt(currentIndex());
    if (!cell || cell->positions.isEmpty())
        return std::nullopt;
    // The cell may have lost positions since the focus was set. Position 2 in a cell that now has
    // two reads as the last one, index 1.
    return cell->positions[std::clamp(m_focusPosition, 0, int(cell->positions.size()) - 1)].slotId;
}

void RotaGridView::setFocusedSlot(const QString &slotId)
{
    if (!m_model)
        return;
    const QModelIndex index = m_model->indexOfSlot(slotId);
    // A slot that is not shown gives an invalid index and so no cell, which leaves the focus where
    // it was.
    const std::optional<RotaGridModel::Cell> cell = m_model->cellAt(index);
    if (!cell)
        return;
    for (int i = 0; i < cell->positions.size(); ++i)
        if (cell->positions[i].slotId == slotId)
            showFocus(index, i);
}

// The one place that moves the focus within the grid. The index and position are both set before
// focusedSlot() is asked, because it reads the two together.
void RotaGridView::showFocus(const QModelIndex &cell, int position)
{
    const QModelIndex old = currentIndex();
    m_focusPosition = position;
    setCurrentIndex(cell);
    // Without keyboard focus no slot is marked; focusInEvent marks it when the focus arrives.
    m_delegate->setFocusSlot(hasFocus() ? focusedSlot() : std::nullopt);
    // The cell left behind is repainted as well, or its focus mark would stay on screen.
    for (const QModelIndex &i : {old, cell})
        if (i.isValid())
            viewport()->update(visualRect(i));
    scrollTo(cell);
}

// Moves the focus one step and returns false when there is nowhere to go. While no day cell is
// current, the direction is ignored and the focus is simply placed.
bool RotaGridView::moveFocus(int dx, int dy)
{
    if (!m_model || m_model->rowCount() == 0 || m_model->columnCount() <= 1)
        return false;
    QModelIndex at = currentIndex();
    if (!m_model->cellAt(at)) {
        // The first key lands on the first day cell shown.
        showFocus(m_model->index(std::max(0, rowAt(0)), std::max(1, columnAt(horizontalHeader()->sectionSize(0)))), 0);
        return true;
    }
    const int positions = int(m_model->cellAt(at)->positions.size());
    // Along the axis a cell's positions are laid out on, the keys step through them before leaving the cell.
    const int along = m_delegate->stacked() ? dy : dx;
    // In a stacked cell of three with the focus on 1, Down goes to 2; another Down fails this test
    // and leaves for the row below.
    if (along != 0 && m_focusPosition + along >= 0 && m_focusPosition + along < positions) {
        showFocus(at, m_focusPosition + along);
        return true;
    }
    const int row = at.row() + dy;
    const int column = at.column() + dx;
    // Columns start at 1 here, so the keys cannot enter the client column.
    if (row < 0 || row >= m_model->rowCount() || column < 1 || column >= m_model->columnCount())
        return false;
    const QModelIndex next = m_model->index(row, column);
    const int nextPositions = m_model->cellAt(next) ? int(m_model->cellAt(next)->positions.size()) : 1;
    int position = 0;
    if (along < 0)
        position = nextPositions - 1; // entering from the far side
    else if (along == 0)
        position = std::min(m_focusPosition, nextPositions - 1);
    showFocus(next, position);
    return true;
}

void RotaGridView::keyPressEvent(QKeyEvent *event)
{
    // Arrows and Enter on the numeric keypad carry the keypad modifier, so it is dropped to let
    // them work like the main keys. With any other modifier the key goes to the base class.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    if (mods != Qt::NoModifier) {
        QTableView::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down: {
        const int dx = event->key() == Qt::Key_Left ? -1 : event->key() == Qt::Key_Right ? 1 : 0;
        const int dy = event->key() == Qt::Key_Up ? -1 : event->key() == Qt::Key_Down ? 1 : 0;
        moveFocus(dx, dy);
        event->accept(); // at an edge the key does nothing: it never pages the week from the grid
        return;
    }
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // Does the same as a click on the slot. The second argument is the slot id up to its first
        // underscore, or the whole id if it has none. With no focused slot the key goes on to the
        // base class.
        if (const auto slot = focusedSlot()) {
            Q_EMIT slotClicked(*slot, slot->section(u'_', 0, 0));
            event->accept();
            return;
        }
        break;
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
        if (const auto slot = focusedSlot()) {
            Q_EMIT slotClearRequested(*slot);
            event->accept();
            return;
        }
        break;
    default:
        break;
    }
    QTableView::keyPressEvent(event);
}

void RotaGridView::focusInEvent(QFocusEvent *event)
{
    QTableView::focusInEvent(event);
    // On the first focus, or when the current cell is gone after a new layout, this puts the focus
    // on the first day cell in view.
    if (!m_model || !m_model->cellAt(currentIndex()))
        moveFocus(0, 0);
    m_delegate->setFocusSlot(focusedSlot());
    if (currentIndex().isValid())
        viewport()->update(visualRect(currentIndex()));
}

void RotaGridView::focusOutEvent(QFocusEvent *event)
{
    QTableView::focusOutEvent(event);
    // Only the mark is removed. The current index and position stay, so the focus comes back to
    // the same slot.
    m_delegate->setFocusSlot(std::nullopt);
    if (currentIndex().isValid())
        viewport()->update(visualRect(currentIndex()));
}

// Finds the position whose box holds the point, with its number in the cell. The client column,
// and the space in a cell outside its boxes, give none.
std::optional<std::pair<QString, int>> RotaGridView::positionAt(const QPoint &viewportPos) const
{
    if (!m_model)
        return std::nullopt;
    const QModelIndex index = indexAt(viewportPos);
    const std::optional<RotaGridModel::Cell> cell = m_model->cellAt(index);
    if (!cell)
        return std::nullopt;
    const QRect rect = visualRect(index);
    for (int i = 0; i < cell->positions.size(); ++i)
        if (m_delegate->positionRect(rect, i).contains(viewportPos))
            return std::pair(cell->positions[i].slotId, i);
    return std::nullopt;
}

std::optional<QString> RotaGridView::slotAt(const QPoint &viewportPos) const
{
    if (const auto p = positionAt(viewportPos))
        return p->first;
    return std::nullopt;
}

// The centre is in viewport coordinates and follows the scrolling, so for a cell scrolled out of
// view it lies outside the viewport.
std::optional<QPoint> RotaGridView::slotCentre(const QString &slotId) const
{
    if (!m_model)
        return std::nullopt;
    const QModelIndex index = m_model->indexOfSlot(slotId);
    const std::optional<RotaGridModel::Cell> cell = m_model->cellAt(index);
    if (!cell)
        return std::nullopt;
    for (int i = 0; i < cell->positions.size(); ++i)
        if (cell->positions[i].slotId == slotId)
            return m_delegate->positionRect(visualRect(index), i).center();
    return std::nullopt;
}

// The star and the warning icon each have their own text; elsewhere on the box the warning and the
// auto-fill reason are shown together, one to a line.
QString RotaGridView::tooltipAt(const QPoint &viewportPos) const
{
    const auto hit = positionAt(viewportPos);
    if (!hit)
        return {};
    const QModelIndex index = indexAt(viewportPos);
    const std::optional<RotaGridModel::Cell> cell = m_model->cellAt(index);
    // The hit came from this same cell, so the cell exists and the position number is within its
    // list.
    const RotaGridModel::Position &p = cell->positions[hit->second];
    const QRect box = m_delegate->positionRect(visualRect(index), hit->second);
    // The important date belongs to the whole cell, so its star is looked for only in the first
    // position's box.
    if (hit->second == 0 && cell->importantDateText && RotaGridDelegate::starRect(box).contains(viewportPos))
        return *cell->importantDateText;
    if (p.assigned && !p.validation.isValid && RotaGridDelegate::iconRect(box).contains(viewportPos))
        return p.validation.message;
    QStringList lines;
    if (p.assigned && !p.validation.isValid)
        lines << p.validation.message;
    if (p.assigned && p.autoFillReason)
        lines << u"Auto-fill: "_s + *p.autoFillReason;
    return lines.join(u'\n');
}

bool RotaGridView::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const QString text = tooltipAt(help->pos());
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), text, viewport());
        // Handled here even when there is no text, so the base class does not go on to ask the
        // model for a tooltip.
        return true;
    }
    if (event->type() == QEvent::HoverMove) {
        auto *hover = static_cast<QHoverEvent *>(event);
        viewport()->setCursor(slotAt(hover->position().toPoint()) ? Qt::PointingHandCursor : Qt::ArrowCursor);
    }
    return QTableView::viewportEvent(event);
}

void RotaGridView::mouseReleaseEvent(QMouseEvent *event)
{
    QTableView::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    if (const auto slot = slotAt(event->position().toPoint())) {
        // The focus moves before the signal goes out, so whoever receives it already finds the
        // clicked slot focused.
        setFocusedSlot(*slot);
        Q_EMIT slotClicked(*slot, slot->section(u'_', 0, 0));
    }
}

void RotaGridView::setHover(const std::optional<QString> &slotId)
{
    // Drag moves arrive in quick succession, and most stay over the same slot; those cause no
    // repaint.
    if (m_delegate->hoverSlot() == slotId)
        return;
    const std::optional<QString> old = m_delegate->hoverSlot();
    m_delegate->setHoverSlot(slotId);
    // Both the slot left and the slot entered need painting again. One that is no longer shown has
    // no valid index and is passed over.
    for (const auto &id : {old, slotId})
        if (id && m_model)
            if (const QModelIndex index = m_model->indexOfSlot(*id); index.isValid())
                viewport()->update(visualRect(index));
}

void RotaGridView::dragEnterEvent(QDragEnterEvent *event)
{
    if (!event->mimeData()->hasFormat(staffMimeType())) {
        event->ignore();
        return;
    }
    // Forgetting the last target makes the first move of this drag ask dragCheck afresh.
    m_dragSlot.clear();
    m_dragStaff.clear();
    event->acceptProposedAction();
}

void RotaGridView::dragMoveEvent(QDragMoveEvent *event)
{
    const QString staffId = QString::fromUtf8(event->mimeData()->data(staffMimeType()));
    const std::optional<QString> slot = slotAt(event->position().toPoint());
    if (!slot || staffId.isEmpty()) {
        setHover(std::nullopt);
        // Clearing the slot means that coming back to it asks dragCheck again instead of using the
        // earlier answer.
        m_dragSlot.clear();
        event->ignore();
        return;
    }
    // The check runs once for each slot and staff pair the drag comes to, not on every mouse move.
    // With no dragCheck set, each slot accepts.
    if (*slot != m_dragSlot || staffId != m_dragStaff) {
        m_dragSlot = *slot;
        m_dragStaff = staffId;
        m_dragAccepted = !dragCheck || dragCheck(*slot, staffId);
    }
    setHover(m_dragAccepted ? slot : std::nullopt);
    if (m_dragAccepted)
        event->acceptProposedAction();
    else
        event->ignore();
}

void RotaGridView::dragLeaveEvent(QDragLeaveEvent *event)
{
    setHover(std::nullopt);
    m_dragSlot.clear();
    QTableView::dragLeaveEvent(event);
}

void RotaGridView::dropEvent(QDropEvent *event)
{
    const QString staffId = QString::fromUtf8(event->mimeData()->data(staffMimeType()));
    const std::optional<QString> slot = slotAt(event->position().toPoint());
    setHover(std::nullopt);
    bool accepted = false;
    if (slot && !staffId.isEmpty()) {
        // The answer from the last move is used again when the drop is on that same slot with the
        // same staff id; otherwise the check runs now.
        if (*slot != m_dragSlot || staffId != m_dragStaff)
            m_dragAccepted = !dragCheck || dragCheck(*slot, staffId);
        accepted = m_dragAccepted;
    }
    m_dragSlot.clear();
    m_dragStaff.clear();
    if (!accepted) {
        event->ignore();
        return;
    }
    // The drag state is already cleared and the event answered before the signal, so a receiver
    // may change the model freely; the slot and staff id passed on are local copies.
    event->acceptProposedAction();
    Q_EMIT staffDropped(*slot, staffId);
}
