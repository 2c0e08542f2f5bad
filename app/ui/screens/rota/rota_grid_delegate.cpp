/*
 * Measures and paints grid cells from one set of fixed slot sizes. positionRect() places the boxes
 * and cellSize() reserves the room for them, so the two have to change together. paint() asks
 * RotaGridModel for the cell's contents and draws each position in layers: box, state band, focus
 * ring, text or icon, then star. The hovered and focused slots are set from outside and matched by
 * slot id; painting changes no state of the delegate.
 */
#include "app/ui/screens/rota/rota_grid_delegate.h"

#include "app/models/employee_model.h"
#include "app/ui/screens/rota/rota_grid_model.h"
#include "app/ui/theme/ink_on.h"
#include "app/ui/theme/shell_icons.h"
#include "app/ui/widgets/shift_type_presentation.h"
#include "app/ui/theme/shell_theme.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

using namespace Qt::StringLiterals;

namespace {

QFont rotaCellFont(const QFont &base, qreal points, bool bold, bool italic = false)
{
    QFont f = base;
    // The value is used as whole pixels, whatever the parameter's name says, so the text keeps its
    // proportion to slots that are also sized in pixels.
    f.setPixelSize(int(points));
    f.setBold(bold);
    f.setItalic(italic);
    return f;
}
} // namespace

RotaGridDelegate::RotaGridDelegate(QObject *parent) : QStyledItemDelegate(parent) {}

QString RotaGridDelegate::openSlotText()
{
    return u"Open"_s;
}

QRect RotaGridDelegate::positionRect(const QRect &cell, int i) const
{
    // Stacked boxes are 49 pixels apart: box 1 starts 6 + 49 = 55 below the cell's top. Side by
    // side they are 94 apart, so box 1 starts 100 from the left, centred in the row's height.
    if (m_stacked)
        return {cell.left() + cellPadding, cell.top() + cellPadding + i * (slotHeight + slotGap), slotWidth,
                slotHeight};
    return {cell.left() + cellPadding + i * (slotWidth + slotGap), cell.top() + (cell.height() - slotHeight) / 2,
            slotWidth, slotHeight};
}

QRect RotaGridDelegate::iconRect(const QRect &box)
{
    // QRect::right() is the last pixel inside, hence the + 1. In a box 90 wide starting at 0,
    // right() is 89 and the icon covers 76 to 87, which leaves two pixels free at the edge.
    return {box.right() - 2 - 12 + 1, box.bottom() - 2 - 12 + 1, 12, 12};
}

QRect RotaGridDelegate::starRect(const QRect &box)
{
    return {box.right() - 12, box.top() + 1, 12, 12};
}

QSize RotaGridDelegate::cellSize(int positions) const
{
    // A cell without positions is measured as if it had one. Each slot counts with its gap, the
    // last one included: two stacked slots need 12 + 2 * 49 = 110, just the minimum row height,
    // and three need 159.
    const int n = std::max(1, positions);
    if (m_stacked)
        return {cellPadding * 2 + slotWidth, std::max(stackedRowHeight, cellPadding * 2 + n * (slotHeight + slotGap))};
    return {cellPadding * 2 + n * (slotWidth + slotGap), expandedRowHeight};
}

QSize RotaGridDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (index.column() == RotaGridModel::clientColumn)
        return {160, m_stacked ? stackedRowHeight : expandedRowHeight};
    const auto *model = qobject_cast<const RotaGridModel *>(index.model());
    if (!model)
        return QStyledItemDelegate::sizeHint(option, index);
    return cellSize(model->positionsInColumn(index.column()));
}

void RotaGridDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto *model = qobject_cast<const RotaGridModel *>(index.model());
    if (!model)
        return;
    const QPalette &pal = option.palette;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (index.column() == RotaGridModel::clientColumn) {
        painter->setFont(rotaCellFont(option.font, 12, false));
        QFont f = painter->font();
        f.setWeight(QFont::DemiBold);
        painter->setFont(f);
        painter->setPen(pal.color(QPalette::Text));
        // The text may wrap, so it is cut at twice the width, which is roughly two lines, instead
        // of at one.
        const QRect text = option.rect.adjusted(12, 0, -6, 0);
        painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap,
                          QFontMetrics(f).elidedText(index.data().toString(), Qt::ElideRight, text.width() * 2));
        painter->restore();
        return;
    }
    const std::optional<RotaGridModel::Cell> cell = model->cellAt(index);
    // Each early return restores the painter first; a save() left open would carry this cell's
    // font and pen into the next one.
    if (!cell) {
        painter->restore();
        return;
    }
    const QColor outline = pal.color(QPalette::Dark);
    const QColor surface = pal.color(QPalette::AlternateBase);
    const ShellColors theme = ShellTheme::current();
    for (int i = 0; i < cell->positions.size(); ++i) {
        const RotaGridModel::Position &p = cell->positions[i];
        const QRect box = positionRect(option.rect, i);
        // An unset hover slot equals no id, so nothing counts as hovered when no card is being
        // dragged.
        const bool hovering = m_hover == p.slotId;
        const bool filled = p.assigned != nullptr;
        // The validation of an open slot is not looked at, so an empty place is never drawn as a
        // broken rule.
        const bool broken = filled && !p.validation.isValid;
        const bool block = broken && p.validation.severity == ValidationSeverity::block;
        const QColor state = (block ? theme.rotaBlock : theme.rotaDraft);
        QColor border = outline;
        // The first match wins: highlight, then hover, then the rule state. A blocked slot under a
        // dragged card therefore has the hover border, and its band is left out below.
        if (p.highlighted)
            border = theme.rotaAmber;
        else if (hovering)
            border = theme.rotaLive;
        else if (filled && p.validation.isValid)
            border = theme.rotaOk;
        else if (broken)
            border = state;
        const int width = (p.highlighted || hovering || broken) ? 2 : 1;
        QColor fill = surface;
        // The order differs from the border's. A highlighted slot that is filled keeps the staff
        // colour inside an amber border, and a highlighted slot under a dragged card shows the
        // hover tint.
        if (hovering)
            fill = theme.rotaLiveTint;
        else if (filled)
            fill = QColor::fromRgba(QRgb(quint32(p.assigned->colorValue())));
        else if (p.highlighted)
            fill = theme.rotaAmberTint;
        QPen pen(border, width);
        // An open slot is a dashed outline: a place to fill, not a faint box.
        if (!filled && !hovering && !p.highlighted)
            pen.setStyle(Qt::DashLine);
        painter->setPen(pen);
        painter->setBrush(filled || hovering || p.highlighted ? fill : Qt::transparent);
        // The pen is centred on the outline, so half its width is taken off each side to keep the
        // stroke inside the box.
        const qreal inset = width / 2.0;
        const QRectF shape = QRectF(box).adjusted(inset, inset, -inset, -inset);
        painter->drawRoundedRect(shape, 4, 4);
        if (broken && !hovering && !p.highlighted) {
            // The rule state at a glance: a band of the state's colour down the slot's left edge.
            QPainterPath band;
            // The rounded shape is 9 wide but cut to 5, which leaves the left corners round and
            // the band's right edge straight.
            band.addRoundedRect(QRectF(box.left(), box.top(), 9, box.height()), 4, 4);
            QPainterPath clip;
            clip.addRect(QRectF(box.left(), box.top(), 5, box.height()));
            painter->fillPath(band.intersected(clip), state);
        }
        // The ring's stroke reaches 3 pixels beyond the box, which still fits in the 4-pixel gap
        // between slots and the 6-pixel cell padding.
        if (m_focus == p.slotId) {
            painter->setPen(QPen(pal.color(QPalette::Highlight), 2));
            painter->setBrush(Qt::NoBrush);
            painter->drawRoundedRect(QRectF(box).adjusted(-2, -2, 2, 2), 6, 6);
        }

        if (!filled) {
            if (hovering) {
                painter->drawPixmap(
                    box.center() - QPoint(8, 8),
                    ShellIcons::pixmap(u"add"_s, theme.rotaLive, 16, painter->device()->devicePixelRatioF()));
            } else if (!p.highlighted) {
                painter->setFont(rotaCellFont(option.font, 10, false, true));
                painter->setPen(pal.color(QPalette::PlaceholderText));
                painter->drawText(box, Qt::AlignCenter, openSlotText());
            }
        } else {
            // Name, saved times and the chip, centred in a column.
            const QFont nameFont = rotaCellFont(option.font, 10, true);
            const QFont timesFont = rotaCellFont(option.font, 8, false, true);
            const QFontMetrics nameMetrics(nameFont);
            const QFontMetrics timesMetrics(timesFont);
            const ShiftTypeChipLook chip = shiftTypeChipWanted(p.shiftType)
                                               ? shiftTypeChipLook(p.shiftType, pal.color(QPalette::PlaceholderText))
                                               : ShiftTypeChipLook{};
            const QSize chipSize = shiftTypeChipSize(chip, true, option.font);
            // The height is added up first so that the column can be centred, and y then moves
            // down by the same amounts. A new line has to be added in both places. For example, a
            // name of 12 and times of 10 without a chip make 22, so y starts (45 - 22) / 2 = 11
            // below the top.
            int total = nameMetrics.height();
            if (p.savedTimesLabel)
                total += timesMetrics.height();
            if (chip.visible)
                total += 1 + chipSize.height();
            int y = box.top() + (box.height() - total) / 2;
            // The ink is chosen for the fill really painted, which under a dragged card is the
            // hover tint and not the staff colour.
            const InkOn ink = inkOn(fill, theme);
            painter->setFont(nameFont);
            // The wider left margin keeps the text clear of the 5-pixel band.
            const QRect inner = box.adjusted(broken ? 7 : 4, 0, -4, 0);
            paintInkText(painter, QRect(inner.left(), y, inner.width(), nameMetrics.height()), Qt::AlignCenter,
                         nameMetrics.elidedText(p.assigned->name(), Qt::ElideRight, inner.width()), ink);
            y += nameMetrics.height();
            if (p.savedTimesLabel) {
                painter->setFont(timesFont);
                paintInkText(painter, QRect(inner.left(), y, inner.width(), timesMetrics.height()), Qt::AlignCenter,
                             timesMetrics.elidedText(*p.savedTimesLabel, Qt::ElideRight, inner.width()), ink);
                y += timesMetrics.height();
            }
            if (chip.visible)
                paintShiftTypeChip(painter, QPoint(box.center().x() - chipSize.width() / 2, y + 1), chip, true,
                                   option.font);
            // Unlike the band, the icon stays while the slot is hovered or highlighted, so the
            // rule state can still be read.
            if (broken) {
                // The icon on a white disc, so it reads on any staff colour.
                const QRect icon = iconRect(box);
                painter->setPen(Qt::NoPen);
                painter->setBrush(theme.inkOnStrong);
                painter->drawEllipse(QRectF(icon).adjusted(-1.5, -1.5, 1.5, 1.5));
                painter->drawPixmap(icon.topLeft(), ShellIcons::pixmap(block ? u"report"_s : u"warning"_s, state, 12,
                                                                       painter->device()->devicePixelRatioF()));
            }
        }
        // The date belongs to the whole cell, so only its first box carries the star.
        if (i == 0 && cell->importantDateText)
            painter->drawPixmap(starRect(box).topLeft(), ShellIcons::pixmap(u"star"_s, theme.rotaDraft, 12,
                                                                            painter->device()->devicePixelRatioF()));
    }
    painter->restore();
}
