// The staff beside the rota grid as draggable cards (a list model and a painting delegate; no widget per
// card). An active card drags the staff member's id onto a slot; an inactive one (ended or expired) is shown
// grey and struck through and cannot be dragged.
#pragma once

#include <QDate>
#include <QList>
#include <QListView>
#include <QString>

class EmployeeModel;
class QAbstractListModel;

class RotaStaffList final : public QListView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RotaStaffList)

public:
    explicit RotaStaffList(QWidget *parent = nullptr);
    ~RotaStaffList() override;

    /// The cards, in order; `today` decides who is inactive.
    void setStaff(const QList<EmployeeModel> &staff, const QDate &today);
    /// One card per row (the sidebar) or a horizontal strip (the compact staff sheet).
    void setStrip(bool strip);

    /// Inactive: the service end date is before today (date only) or the contract status is "expired".
    static bool isInactive(const EmployeeModel &staff, const QDate &today);
    /// The first character of the name, "?" for an empty name.
    static QString initialOf(const QString &name);
    /// The second line of a card: the role, then " • " and the groups when there are any.
    static QString subtitleOf(const EmployeeModel &staff);

    /// The drag data of the card in `row`; nullptr for an inactive card or a row outside the list.
    QMimeData *dragDataFor(int row) const;
    const EmployeeModel *staffAt(int row) const;

Q_SIGNALS:
    void staffActivated(const QString &staffId);

protected:
    void startDrag(Qt::DropActions supportedActions) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    class Model;
    class Delegate;
    Model *m_model;
    Delegate *m_delegate;
    QDate m_today;
};
