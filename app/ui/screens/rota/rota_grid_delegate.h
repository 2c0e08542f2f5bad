// Paints one rota grid cell: its positions as drop slots (border by validation, fill by holder, name, saved
// times, shift-type chip, a band and icon of the warning or block colour, the important-date star; an open
// slot as a dashed outline saying so; the keyboard's slot ringed). No widget per slot.
#pragma once

#include <QRect>
#include <QString>
#include <QStyledItemDelegate>

#include <optional>

class RotaGridDelegate final : public QStyledItemDelegate
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RotaGridDelegate)

public:
    static constexpr int slotWidth = 90;
    static constexpr int slotHeight = 45;
    static constexpr int slotGap = 4;
    static constexpr int cellPadding = 6;
    static constexpr int expandedRowHeight = 70;
    static constexpr int stackedRowHeight = 110;

    explicit RotaGridDelegate(QObject *parent = nullptr);

    /// Positions side by side (expanded) or one above the other (compact and medium).
    void setStacked(bool stacked) { m_stacked = stacked; }
    bool stacked() const { return m_stacked; }
    /// The slot a dragged card hovers over (let through by the drag check), or none.
    void setHoverSlot(const std::optional<QString> &slotId) { m_hover = slotId; }
    const std::optional<QString> &hoverSlot() const { return m_hover; }
    /// The slot the keyboard is on while the grid has the focus, or none: it gets a focus ring.
    void setFocusSlot(const std::optional<QString> &slotId) { m_focus = slotId; }
    const std::optional<QString> &focusSlot() const { return m_focus; }

    /// The box of position `i` within a cell's rectangle.
    QRect positionRect(const QRect &cell, int i) const;
    /// The warning or block icon of a position box.
    static QRect iconRect(const QRect &box);
    /// The important-date star of a position box.
    static QRect starRect(const QRect &box);
    /// The word an open (unfilled) slot shows.
    static QString openSlotText();
    /// The cell size for `positions` positions.
    QSize cellSize(int positions) const;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    bool m_stacked = false;
    std::optional<QString> m_hover;
    std::optional<QString> m_focus;
};
