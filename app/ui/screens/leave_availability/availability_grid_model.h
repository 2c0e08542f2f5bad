// The availability grid of one month: a row per day, the day label in column 0 and a column per shift
// pattern. One model, one delegate and one header for the whole grid (no widget per cell): the header
// paints each pattern's name with a green tick and a red minus under it, the delegate paints the cells.
#pragma once

#include "app/models/availability/availability_records.h"
#include "app/models/shift_pattern.h"
#include "app/models/staff_request_models.h"

#include <QAbstractTableModel>
#include <QDate>
#include <QHeaderView>
#include <QList>
#include <QStyledItemDelegate>

class AvailabilityGridModel final : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Role {
        CellIdRole = Qt::UserRole + 1, ///< "availability_cell_" + day key + "_" + pattern id (cells only)
        CellKeyRole,                   ///< the cell key (cells only)
        AvailableRole,                 ///< true when the cell is available (a missing cell is not)
        LeaveLabelRole,                ///< "Holiday" or "Sick" on a day with approved leave, else null
        TodayRole,                     ///< the day label of today
    };

    explicit AvailabilityGridModel(QObject *parent = nullptr);

    /// A new month (a reset): its days, the columns, the cells shown and the approved leave.
    void setMonth(QList<QDate> days, QList<ShiftPattern> patterns, AvailabilityMonth cells,
                  QList<TimeOffRequestModel> leave, QDate today);
    /// New cells for the same month and columns: one change signal over the cell block.
    void setCells(AvailabilityMonth cells);
    /// One cell changed (its key): one change signal for that cell.
    void setCell(const QString &key, bool available);

    const QList<QDate> &days() const { return m_days; }
    const QList<ShiftPattern> &patterns() const { return m_patterns; }
    const AvailabilityMonth &cells() const { return m_cells; }
    /// The approved leave covering the row's day, or none.
    const TimeOffRequestModel *leaveOn(int row) const;
    /// The model index of a cell id ("availability_cell_…"); invalid when none.
    QModelIndex indexOfCellId(const QString &cellId) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    QList<QDate> m_days;
    QList<ShiftPattern> m_patterns;
    AvailabilityMonth m_cells;
    QList<TimeOffRequestModel> m_leave;
    QDate m_today;
};

/// Paints day labels (today bold and blue, the leave label under it) and cells (tick on pale green,
/// cross on pale red, the leave symbol on the leave colour), rows with leave faintly tinted.
class AvailabilityGridDelegate final : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

/// The grid's column header: "Date", then each pattern's name with a green tick (all available) and a
/// red minus (all unavailable) under it. Follows the view's horizontal scroll as a header does.
class AvailabilityGridHeader final : public QHeaderView
{
    Q_OBJECT
public:
    explicit AvailabilityGridHeader(QWidget *parent = nullptr);
    /// Where the tick and the minus of a pattern column sit, in header coordinates.
    QRect tickRect(int section) const;
    QRect minusRect(int section) const;

Q_SIGNALS:
    /// The tick (true) or minus (false) under the pattern of column `section` was pressed.
    void patternSetAll(int section, bool available);

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
    QSize sizeHint() const override;
    void mousePressEvent(QMouseEvent *event) override;
};

/// Leave colours: amber for holiday, purple for sick.
QColor availabilityLeaveColour(bool sick);
