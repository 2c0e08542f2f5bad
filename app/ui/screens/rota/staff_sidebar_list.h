// The staff tab of the rota's sidebar: every staff member as a draggable card (a leaver greyed and struck, and
// never dragged) with their fairness bar
// under it, painted by a delegate over one list model (no widget per card). The hours are kept per data
// revision: a rebuild of the same revision works nothing out again and changes no row.
#pragma once

#include "app/models/employee_model.h"
#include "app/models/shift_pattern.h"
#include "app/services/core/rota/worker_shift_index.h"
#include "app/ui/screens/rota/fairness_bar.h"

#include <QDate>
#include <QList>
#include <QMap>
#include <QString>
#include <QStyledItemDelegate>
#include <QWidget>

class QListView;
class StaffSidebarModel;

/// What the staff list shows, with the revision of the rota data it was taken from.
struct StaffSidebarInputs
{
    quint64 revision = 0; ///< changes whenever staff, assignments, patterns or breaks change
    QList<EmployeeModel> staff;
    RotaAssignments assignments;
    QList<ShiftPattern> shiftPatterns;
    QMap<QString, int> breakMinutesByPattern;
    QDate today; ///< leavers (service ended before it, or expired) are shown struck through and never dragged
};

struct StaffSidebarRow
{
    QString id;
    QString name;
    QString role;
    qint64 colorValue = 0;
    bool inactive = false; ///< a leaver: greyed, struck through, not draggable
    FairnessFigures fairness;

    bool operator==(const StaffSidebarRow &) const = default;
};

/// The rows of the staff list in staff order (the rota's filters do not apply here).
/// Leavers are judged against `today` as the rota's staff cards judge them (an invalid date: only expired ones).
QList<StaffSidebarRow> staffSidebarRows(const QList<EmployeeModel> &staff, const QHash<QString, double> &hours,
                                        const QDate &today = {});

/// Paints one staff card (avatar, name, role) with the fairness bar and its text under it.
class StaffSidebarDelegate final : public QStyledItemDelegate
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StaffSidebarDelegate)

public:
    using QStyledItemDelegate::QStyledItemDelegate;
    static constexpr int rowHeight = 86;

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

class StaffSidebarList final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StaffSidebarList)

public:
    explicit StaffSidebarList(QWidget *parent = nullptr);
    ~StaffSidebarList() override;

    /// Takes new inputs; the hours are worked out again only when the revision differs.
    void setInputs(const StaffSidebarInputs &inputs);

    QListView *view() const { return m_view; }
    StaffSidebarModel *model() const { return m_model; }
    const FairnessCache &fairness() const { return m_fairness; }
    /// The row of a staff member, or none.
    std::optional<StaffSidebarRow> row(const QString &staffId) const;

Q_SIGNALS:
    void manageEmployeesRequested();
    /// A double click on a card.
    void availabilityRequested(const QString &staffId);

private:
    QListView *m_view;
    StaffSidebarModel *m_model;
    FairnessCache m_fairness;
    std::optional<quint64> m_shownRevision;
};
