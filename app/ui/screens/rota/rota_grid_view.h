// The rota grid's table view: sizes rows and columns to their positions, finds the slot under the pointer for
// clicks, tooltips and drags of staff cards, and asks the screen whether a dragged card may drop there.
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

Q_SIGNALS:
    void slotClicked(const QString &slotId, const QString &clientId);
    void staffDropped(const QString &slotId, const QString &staffId);
    void addClientClicked();

protected:
    bool viewportEvent(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    std::optional<std::pair<QString, int>> positionAt(const QPoint &viewportPos) const;
    void setHover(const std::optional<QString> &slotId);
    void placeAddClient();

    RotaGridModel *m_model = nullptr;
    RotaGridDelegate *m_delegate;
    QToolButton *m_addClient;
    /// The slot and staff last judged during the current drag, and the answer.
    QString m_dragSlot;
    QString m_dragStaff;
    bool m_dragAccepted = false;
};
