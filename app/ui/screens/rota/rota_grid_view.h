// The rota grid's table view: sizes rows and columns to their positions (and day columns to their headings),
// finds the slot under the pointer for clicks, tooltips and drags of staff cards, and asks the screen whether a
// dragged card may drop there. The Client/Service column stays put while the days scroll: a second view over
// the same model lies over it (Qt's frozen-column pattern). From the keyboard, the arrows move a focused slot
// between positions and cells, Enter opens it as a click does and Delete asks for it to be cleared.
#pragma once

#include <QString>
#include <QTableView>

#include <functional>
#include <optional>

class QToolButton;
class RotaGridDelegate;
class RotaGridModel;

class RotaGridView final : public QTableView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RotaGridView)

public:
    /// The mime type of a dragged staff card: the staff member's document id as UTF-8.
    static QString staffMimeType();

    explicit RotaGridView(QWidget *parent = nullptr);

    void setGridModel(RotaGridModel *model);
    RotaGridDelegate *gridDelegate() const { return m_delegate; }
    /// Positions one above the other (compact and medium) or side by side (expanded).
    void setStacked(bool stacked);
    /// Measures rows and columns again from the model's position counts.
    void measure();

    /// Asked when a dragged card enters a slot: true lets the drop through.
    std::function<bool(const QString &slotId, const QString &staffId)> dragCheck;

    /// The slot under a point of the viewport, or none.
    std::optional<QString> slotAt(const QPoint &viewportPos) const;
    /// The centre of a shown slot in viewport coordinates, or none.
    std::optional<QPoint> slotCentre(const QString &slotId) const;
    /// The slot tooltip (validation message, Auto-Fill reason) at a point, empty when none.
    QString tooltipAt(const QPoint &viewportPos) const;
    QToolButton *addClientButton() const { return m_addClient; }
    /// The view over the Client/Service column that stays while the days scroll.
    QTableView *frozenColumnView() const { return m_frozen; }
    /// The slot the keyboard is on, or none before the grid took the focus.
    std::optional<QString> focusedSlot() const;
    /// Puts the keyboard on a slot shown in the grid (none when it is not shown).
    void setFocusedSlot(const QString &slotId);
    /// The scroll bar values (horizontal, vertical) that bring the cell of a shown slot to the top left, just
    /// beside the Client/Service column, from the columns' and rows' measured sizes; none when it is not shown.
    std::optional<QPoint> scrollTargetOf(const QString &slotId) const;

Q_SIGNALS:
    void slotClicked(const QString &slotId, const QString &clientId);
    void staffDropped(const QString &slotId, const QString &staffId);
    void addClientClicked();
    /// Delete or Backspace on the focused slot.
    void slotClearRequested(const QString &slotId);

protected:
    bool viewportEvent(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

public:
    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;

private:
    std::optional<std::pair<QString, int>> positionAt(const QPoint &viewportPos) const;
    void setHover(const std::optional<QString> &slotId);
    void placeAddClient();
    void placeFrozen();
    /// Moves the keyboard's slot one step; false when there is no step that way.
    bool moveFocus(int dx, int dy);
    void showFocus(const QModelIndex &cell, int position);

    RotaGridModel *m_model = nullptr;
    RotaGridDelegate *m_delegate;
    QToolButton *m_addClient;
    QTableView *m_frozen;
    /// The keyboard's position within the current cell.
    int m_focusPosition = 0;
    /// The slot and staff last judged during the current drag, and the answer.
    QString m_dragSlot;
    QString m_dragStaff;
    bool m_dragAccepted = false;
};
