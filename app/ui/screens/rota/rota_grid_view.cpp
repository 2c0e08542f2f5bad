#include "app/ui/screens/rota/rota_grid_view.h"

#include "app/ui/screens/rota/rota_grid_delegate.h"
#include "app/ui/screens/rota/rota_grid_model.h"
#include "app/ui/theme/shell_icons.h"
#include "app/ui/widgets/shift_type_presentation.h"

#include <QDate>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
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

protected:
    QSize sectionSizeFromContents(int logicalIndex) const override
    {
        QSize s = QHeaderView::sectionSizeFromContents(logicalIndex);
        s.setHeight(std::max(s.height(), 58));
        return s;
    }

    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override
    {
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
            painter->drawText(rect.adjusted(12, 0, -34, 0), Qt::AlignLeft | Qt::AlignVCenter, text);
            painter->restore();
            return;
        }
        const QColor colour = m->headerData(logicalIndex, Qt::Horizontal, Qt::BackgroundRole).value<QColor>();
        const QString type = m->headerData(logicalIndex, Qt::Horizontal, Qt::UserRole).toString();
        const QDate day = m->headerData(logicalIndex, Qt::Horizontal, Qt::UserRole + 1).toDate();
        const QRectF box = QRectF(rect).adjusted(4, 4, -4, -4);
        const bool today = day == QDate::currentDate();
        painter->setPen(today ? QPen(QColor(0xFF6A89A7), 2) : Qt::NoPen);
        painter->setBrush(colour);
        painter->drawRoundedRect(box, 4, 4);
        const QStringList lines = text.split(u'\n');
        const QColor ink = qGray(colour.rgb()) < 140 ? QColor(Qt::white) : QColor(0x21, 0x21, 0x21);
        QFont dayFont = font();
        dayFont.setPixelSize(10);
        dayFont.setWeight(QFont::DemiBold);
        QFont nameFont = font();
        nameFont.setPixelSize(11);
        nameFont.setBold(true);
        QFont timeFont = font();
        timeFont.setPixelSize(9);
        const int lineH = int(box.height() / 3);
        QRect r = box.toRect().adjusted(6, 2, -6, -2);
        painter->setPen(ink);
        painter->setFont(dayFont);
        painter->drawText(QRect(r.left(), r.top(), r.width(), lineH), Qt::AlignCenter, lines.value(0));
        const ShiftTypeChipLook chip = shiftTypeChipWanted(type) ? shiftTypeChipLook(type, ink) : ShiftTypeChipLook{};
        const QSize chipSize = shiftTypeChipSize(chip, true, font());
        painter->setFont(nameFont);
        const QFontMetrics nm(nameFont);
        const int room = r.width() - (chip.visible ? chipSize.width() + 3 : 0);
        const QString name = nm.elidedText(lines.value(1), Qt::ElideRight, room);
        const int nameW = nm.horizontalAdvance(name);
        const int total = nameW + (chip.visible ? 3 + chipSize.width() : 0);
        const int x0 = r.left() + (r.width() - total) / 2;
        painter->drawText(QRect(x0, r.top() + lineH, nameW + 1, lineH), Qt::AlignLeft | Qt::AlignVCenter, name);
        if (chip.visible)
            paintShiftTypeChip(painter, QPoint(x0 + nameW + 3, r.top() + lineH + (lineH - chipSize.height()) / 2), chip,
                               true, font());
        QColor muted = ink;
        muted.setAlphaF(0.75f);
        painter->setPen(muted);
        painter->setFont(timeFont);
        painter->drawText(QRect(r.left(), r.top() + 2 * lineH, r.width(), lineH), Qt::AlignCenter, lines.value(2));
        painter->restore();
    }
};

} // namespace

QString RotaGridView::staffMimeType()
{
    return u"application/x-tavrin-staff-id"_s;
}

RotaGridView::RotaGridView(QWidget *parent) : QTableView(parent), m_delegate(new RotaGridDelegate(this))
{
    setObjectName(u"rotaGrid"_s);
    setItemDelegate(m_delegate);
    setHorizontalHeader(new RotaGridHeader(this));
    verticalHeader()->hide();
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFocusPolicy(Qt::NoFocus);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DropOnly);
    setDropIndicatorShown(false);
    setMouseTracking(true);
    setCornerButtonEnabled(false);

    m_addClient = new QToolButton(horizontalHeader());
    m_addClient->setObjectName(u"addClientButton"_s);
    m_addClient->setAutoRaise(true);
    m_addClient->setIcon(ShellIcons::icon(u"person_add"_s, palette().color(QPalette::Text), 18));
    m_addClient->setToolTip(u"Add client"_s);
    m_addClient->setAccessibleName(u"Add client"_s);
    connect(m_addClient, &QToolButton::clicked, this, &RotaGridView::addClientClicked);
}

void RotaGridView::setGridModel(RotaGridModel *model)
{
    m_model = model;
    setModel(model);
    connect(model, &RotaGridModel::geometryChanged, this, &RotaGridView::measure);
    connect(model, &QAbstractItemModel::modelReset, this, &RotaGridView::measure);
    measure();
}

void RotaGridView::setStacked(bool stacked)
{
    if (m_delegate->stacked() == stacked)
        return;
    m_delegate->setStacked(stacked);
    measure();
}

void RotaGridView::measure()
{
    if (!m_model)
        return;
    horizontalHeader()->resizeSection(RotaGridModel::clientColumn, 170);
    for (int c = 1; c < m_model->columnCount(); ++c)
        horizontalHeader()->resizeSection(c,
                                          std::max(115, m_delegate->cellSize(m_model->positionsInColumn(c)).width()));
    for (int r = 0; r < m_model->rowCount(); ++r)
        verticalHeader()->resizeSection(r, m_delegate->stacked()
                                               ? m_delegate->cellSize(m_model->positionsInRow(r)).height()
                                               : RotaGridDelegate::expandedRowHeight);
    placeAddClient();
}

void RotaGridView::placeAddClient()
{
    const int right = horizontalHeader()->sectionViewportPosition(RotaGridModel::clientColumn)
                      + horizontalHeader()->sectionSize(RotaGridModel::clientColumn);
    m_addClient->setGeometry(right - 32, (horizontalHeader()->height() - 28) / 2, 28, 28);
    m_addClient->setVisible(right > 32);
}

void RotaGridView::resizeEvent(QResizeEvent *event)
{
    QTableView::resizeEvent(event);
    placeAddClient();
}

void RotaGridView::scrollContentsBy(int dx, int dy)
{
    QTableView::scrollContentsBy(dx, dy);
    placeAddClient();
}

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

QString RotaGridView::tooltipAt(const QPoint &viewportPos) const
{
    const auto hit = positionAt(viewportPos);
    if (!hit)
        return {};
    const QModelIndex index = indexAt(viewportPos);
    const std::optional<RotaGridModel::Cell> cell = m_model->cellAt(index);
    const RotaGridModel::Position &p = cell->positions[hit->second];
    const QRect box = m_delegate->positionRect(visualRect(index), hit->second);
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
    if (const auto slot = slotAt(event->position().toPoint()))
        Q_EMIT slotClicked(*slot, slot->section(u'_', 0, 0));
}

void RotaGridView::setHover(const std::optional<QString> &slotId)
{
    if (m_delegate->hoverSlot() == slotId)
        return;
    const std::optional<QString> old = m_delegate->hoverSlot();
    m_delegate->setHoverSlot(slotId);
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
        m_dragSlot.clear();
        event->ignore();
        return;
    }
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
    event->acceptProposedAction();
    Q_EMIT staffDropped(*slot, staffId);
}
