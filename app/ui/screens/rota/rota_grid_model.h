// The rota grid as a table: one row per shown client, column 0 the client, then one column per shown day and
// shift pattern. A cell's positions are worked out when the cell is asked for (so only cells that are painted
// are validated); a change to some slots repaints only their cells.
#pragma once

#include "app/models/service_user_model.h"
#include "app/services/core/rota/assignment_validation.h"

#include <QAbstractTableModel>
#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class EmployeeModel;
class ShiftPattern;
struct RotaScreenState;

class RotaGridModel final : public QAbstractTableModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RotaGridModel)

public:
    static constexpr int clientColumn = 0;
    /// Heading roles of a day column: the shift type, the day, and whether the day is today.
    static constexpr int shiftTypeRole = Qt::UserRole;
    static constexpr int dayRole = Qt::UserRole + 1;
    static constexpr int todayRole = Qt::UserRole + 2;

    /// One position of a cell.
    struct Position
    {
        QString slotId;
        const EmployeeModel *assigned = nullptr; ///< into the state's assignments; valid until the next change
        ValidationResult validation;             ///< of the current assignment (valid when empty)
        std::optional<QString> savedTimesLabel;
        QString shiftType; ///< the slot's override, else the pattern's
        std::optional<QString> autoFillReason;
        bool highlighted = false;
    };

    /// One client, day and pattern.
    struct Cell
    {
        QString baseId;
        QString clientId;
        QDate day;
        int patternIndex = -1;
        QList<Position> positions;
        std::optional<QString> importantDateText; ///< "type: description" of the client's date that day
    };

    /// Gives the validation of a slot's current assignment (the screen's cached one).
    using Validator = std::function<ValidationResult(const QString &slotId)>;

    RotaGridModel(const RotaScreenState *state, Validator validator, QObject *parent = nullptr);
    ~RotaGridModel() override;

    /// Where the headings read today's date (the screen's clock); none reads no day as today.
    void setToday(std::function<QDate()> today) { m_today = std::move(today); }

    /// Lays the grid out again from the state (rows, columns, position counts): a model reset.
    void setLayout(const QList<ServiceUserModel> &clients, const QList<QDate> &shownDates);
    /// The slots whose holder or validation may have changed: their cells are repainted, and the layout grows
    /// or shrinks when a cell's position count changed (which only a key new to the assignments can do: pass
    /// `keysAdded` false when every key was there before).
    void slotsChanged(const QStringList &slotIds, bool keysAdded = true);
    /// Every filled cell's validation may have changed (new facts arrived): all cells repaint.
    void validationChanged();

    const QList<QDate> &shownDates() const { return m_dates; }
    const QList<ServiceUserModel> &shownClients() const { return m_clients; }
    /// The cell of a day column; none for the client column or an index outside the grid.
    std::optional<Cell> cellAt(const QModelIndex &index) const;
    /// The day and pattern of a column (none for the client column).
    std::optional<std::pair<QDate, int>> columnAt(int column) const;
    /// The index of the cell holding `slotId`, or an invalid index when it is not shown.
    QModelIndex indexOfSlot(const QString &slotId) const;
    /// The largest number of positions of any cell in the column (at least 1), for its width.
    int positionsInColumn(int column) const;
    /// The largest number of positions of any cell in the row (at least 1), for its height.
    int positionsInRow(int row) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

Q_SIGNALS:
    /// The position count of some cell changed: column widths and row heights need measuring again.
    void geometryChanged();

private:
    int positionCount(int row, int column) const;
    /// Works out every cell's position count from m_highest (read once into the cells by client, day and
    /// pattern, with no slot id written out) and the clients' needs, and the rows' and columns' largest.
    void recountPositions();

    const RotaScreenState *m_state;
    Validator m_validator;
    std::function<QDate()> m_today;
    QList<ServiceUserModel> m_clients;
    QList<QDate> m_dates;
    QHash<QString, qint64> m_highest;
    QHash<QString, int> m_rowOfClient;
    QList<int> m_columnPositions;
    QList<int> m_rowPositions;
    QStringList m_dayTexts;           ///< the shown dates as slot ids write them ("yyyy-MM-dd")
    QList<int> m_cellCounts;          ///< by row, then column from 1: the cell's position count
    qsizetype m_countedPatterns = -1; ///< the number of shift patterns m_cellCounts was laid out for
};
