/*
 * Presents the rota as a table: a row per client, a first column of names, then a column per shift
 * pattern within each shown date. setLayout() copies in the clients and dates, while patterns,
 * assignments and the other slot details are read live from the RotaScreenState, which must
 * outlive its use here. recountPositions() works out the slots each cell, row and column needs,
 * and cellAt() builds a cell's contents on request. After a change of assignments slotsChanged()
 * has to be called, or the counts and the views stay behind.
 */
#include "app/ui/screens/rota/rota_grid_model.h"

#include "app/models/employee_model.h"
#include "app/models/important_date_model.h"
#include "app/models/shift_pattern.h"
#include "app/services/core/date_text.h"
#include "app/services/core/rota/rota_grid_logic.h"
#include "app/services/core/rota/rota_load_logic.h"
#include "app/services/core/rota/slot_id.h"
#include "app/ui/screens/rota/rota_screen_state.h"

#include <QColor>
#include <QSet>

#include <algorithm>

using namespace Qt::StringLiterals;

RotaGridModel::RotaGridModel(const RotaScreenState *state, Validator validator, QObject *parent)
    : QAbstractTableModel(parent)
    , m_state(state)
    , m_validator(std::move(validator))
{
}

RotaGridModel::~RotaGridModel() = default;

void RotaGridModel::setLayout(const QList<ServiceUserModel> &clients, const QList<QDate> &shownDates)
{
    beginResetModel();
    m_clients = clients;
    m_dates = shownDates;
    m_rowOfClient.clear();
    // If a client id appears twice, the later row replaces the earlier one here, and indexOfSlot()
    // finds that row.
    for (qsizetype i = 0; i < m_clients.size(); ++i)
        m_rowOfClient.insert(m_clients[i].id(), int(i));
    m_highest = RotaGridLogic::highestAssignedSlotIndexByBase(m_state->assignments);
    recountPositions();
    endResetModel();
    // Sent after the reset has ended, so that a listener reads the new counts.
    Q_EMIT geometryChanged();
}

void RotaGridModel::recountPositions()
{
    const int columns = columnCount();
    const int days = int(m_dates.size());
    const int patterns = int(m_state->shiftPatterns.size());
    const int cellsInRow = std::max(columns - 1, 0);
    // The highest assigned position of each cell, -1 for none. Each base id of the assignments is read back
    // into the clients, days and patterns it names, so no cell's id is written out to be looked up.
    QHash<QString, QList<int>> rowsOfClient;
    for (int row = 0; row < m_clients.size(); ++row)
        rowsOfClient[m_clients[row].id()] << row;
    QHash<qint64, QList<int>> daysOfDate;
    for (int day = 0; day < days; ++day)
        daysOfDate[m_dates[day].toJulianDay()] << day;
    QHash<QString, QList<int>> patternsOfId;
    for (int p = 0; p < patterns; ++p)
        patternsOfId[m_state->shiftPatterns[p].id()] << p;
    // One flat list, row after row. With 7 days and 2 patterns a row has 14 cells, so row 1, day
    // 2, pattern 1 is 14 + 2 * 2 + 1 = 19; in the table that is column 6, and the loop below finds
    // it again as 14 + 6 - 1.
    QList<qint64> highest(qsizetype(m_clients.size()) * cellsInRow, -1);
    for (auto it = m_highest.cbegin(); it != m_highest.cend(); ++it) {
        const QStringView base(it.key());
        // "{client}_{yyyy-MM-dd}_{pattern}": every "_" followed by a date and another "_" is a way to read it.
        for (qsizetype cut = base.indexOf(u'_'); cut >= 0 && cut + 12 <= base.size();
             cut = base.indexOf(u'_', cut + 1)) {
            if (base[cut + 11] != u'_')
                continue;
            const QDate day = RotaLoadLogic::slotDayText(base.sliced(cut + 1, 10));
            const auto dayColumns = day.isValid() ? daysOfDate.constFind(day.toJulianDay()) : daysOfDate.cend();
            if (dayColumns == daysOfDate.cend())
                continue;
            // The pieces are looked up in place, without copying them out of the id.
            const QStringView client = base.left(cut);
            const QStringView pattern = base.sliced(cut + 12);
            // fromRawData only borrows the characters of the key, so these strings may be used for
            // the lookup but not kept.
            const auto rows = rowsOfClient.constFind(QString::fromRawData(client.data(), client.size()));
            const auto ids = patternsOfId.constFind(QString::fromRawData(pattern.data(), pattern.size()));
            if (rows == rowsOfClient.cend() || ids == patternsOfId.cend())
                continue;
            // A client, date or pattern listed more than once gets the count in each of its cells,
            // which is why the maps hold lists.
            for (const int row : *rows)
                for (const int d : *dayColumns)
                    for (const int p : *ids) {
                        qint64 &cell = highest[qsizetype(row) * cellsInRow + qsizetype(d) * patterns + p];
                        cell = std::max(cell, *it);
                    }
        }
    }
    m_dayTexts.clear();
    for (const QDate &day : std::as_const(m_dates))
        m_dayTexts << day.toString(Qt::ISODate);
    m_cellCounts = QList<int>(highest.size(), 0);
    // Remembered because the cell indexes depend on the number of patterns; positionCount()
    // compares it before it trusts the stored counts.
    m_countedPatterns = patterns;
    // Columns and rows start at 1, so one without any slots still has the room of a single slot.
    m_columnPositions = QList<int>(columns, 1);
    m_rowPositions = QList<int>(m_clients.size(), 1);
    for (int row = 0; row < m_clients.size(); ++row) {
        const ServiceUserModel &client = m_clients[row];
        QList<int> need(patterns, 0);
        // The requirement depends on the client and the pattern, not on the date, so it is read
        // once per row and used for every day.
        for (int p = 0; p < patterns; ++p)
            need[p] = client.staffingRequirementFor(m_state->shiftPatterns[p].id(), m_state->shiftPatterns);
        for (int column = 1; column < columns; ++column) {
            const qsizetype cell = qsizetype(row) * cellsInRow + column - 1;
            // Positions count from 0, so the highest index plus one is the number of slots, and -1
            // for "none" becomes 0. With index 2 assigned and a requirement of 4 the cell gets 4
            // slots; with a requirement of 1 it gets 3. The clamp limits only the part that comes
            // from assignments.
            const int fromAssignments =
                int(std::clamp<qint64>(highest[cell] + 1, 0, RotaGridLogic::maxVisiblePositions));
            const int n = std::max(fromAssignments, need[(column - 1) % patterns]);
            m_cellCounts[cell] = n;
            m_columnPositions[column] = std::max(m_columnPositions[column], n);
            m_rowPositions[row] = std::max(m_rowPositions[row], n);
        }
    }
}

int RotaGridModel::positionCount(int row, int column) const
{
    // The client column and anything outside the table have no positions.
    const auto col = columnAt(column);
    if (!col || row < 0 || row >= m_clients.size())
        return 0;
    if (m_countedPatterns == m_state->shiftPatterns.size()) {
        const qsizetype cell = qsizetype(row) * (columnCount() - 1) + column - 1;
        if (cell < m_cellCounts.size())
            return m_cellCounts[cell];
    }
    // The patterns changed since the layout: worked out the long way until the next one.
    const ServiceUserModel &client = m_clients[row];
    const ShiftPattern &pattern = m_state->shiftPatterns[col->second];
    const QString base = client.id() + u'_' + col->first.toString(Qt::ISODate) + u'_' + pattern.id();
    return RotaGridLogic::visibleSlotCount(base, m_highest,
                                           client.staffingRequirementFor(pattern.id(), m_state->shiftPatterns));
}

void RotaGridModel::slotsChanged(const QStringList &slotIds, bool keysAdded)
{
    // Without keysAdded the scan of all assignments is skipped and the old counts stay. The caller
    // must pass true whenever a new slot id may raise a cell's count.
    const QHash<QString, qint64> highest =
        keysAdded ? RotaGridLogic::highestAssignedSlotIndexByBase(m_state->assignments) : m_highest;
    if (highest != m_highest) {
        m_highest = highest;
        // The old maxima are kept for comparison, because sizes depend on them and not on single
        // cells. A cell going from 1 to 2 slots in a row and column that already have 3 sends no
        // geometryChanged.
        const QList<int> columns = m_columnPositions;
        const QList<int> rows = m_rowPositions;
        recountPositions();
        if (columns != m_columnPositions || rows != m_rowPositions)
            Q_EMIT geometryChanged();
    }
    // Several slots can lie in one cell, which is then announced once. Ids that are not on the
    // grid are passed over.
    QSet<std::pair<int, int>> done;
    for (const QString &slotId : slotIds) {
        const QModelIndex index = indexOfSlot(slotId);
        if (!index.isValid() || done.contains({index.row(), index.column()}))
            continue;
        done.insert({index.row(), index.column()});
        Q_EMIT dataChanged(index, index);
    }
}

void RotaGridModel::validationChanged()
{
    // The name column does not depend on validation and is left out. An empty table has no valid
    // corner indexes to send.
    if (rowCount() > 0 && columnCount() > 1)
        Q_EMIT dataChanged(index(0, 1), index(rowCount() - 1, columnCount() - 1));
}

std::optional<std::pair<QDate, int>> RotaGridModel::columnAt(int column) const
{
    const int patterns = int(m_state->shiftPatterns.size());
    if (column < 1 || patterns == 0)
        return std::nullopt;
    // With 2 patterns, column 6 gives (6 - 1) / 2 = 2, the third day, and (6 - 1) % 2 = 1, the
    // second pattern. indexOfSlot() does the reverse, so both must change together.
    const int day = (column - 1) / patterns;
    if (day >= m_dates.size())
        return std::nullopt;
    return std::pair(m_dates[day], (column - 1) % patterns);
}

std::optional<RotaGridModel::Cell> RotaGridModel::cellAt(const QModelIndex &index) const
{
    if (!index.isValid() || index.row() >= m_clients.size())
        return std::nullopt;
    const auto col = columnAt(index.column());
    if (!col)
        return std::nullopt;
    const ServiceUserModel &client = m_clients[index.row()];
    const ShiftPattern &pattern = m_state->shiftPatterns[col->second];
    const int patterns = int(m_state->shiftPatterns.size());
    const int dayIndex = (index.column() - 1) / patterns;
    const QString dateText = dayIndex < m_dayTexts.size() ? m_dayTexts[dayIndex] : col->first.toString(Qt::ISODate);
    Cell cell;
    cell.clientId = client.id();
    cell.day = col->first;
    cell.patternIndex = col->second;
    cell.baseId = client.id() + u'_' + dateText + u'_' + pattern.id();
    // The first entry for the day wins; further ones on the same day are not shown.
    for (const ImportantDateModel &date : client.importantDates()) {
        // The same day is the same "yyyy-MM-dd" text: compared as days, nothing is written out.
        if (date.date().date() == col->first) {
            cell.importantDateText = date.type() + u": "_s + date.description();
            break;
        }
    }
    const int count = positionCount(index.row(), index.column());
    for (int i = 0; i < count; ++i) {
        Position p;
        p.slotId = RotaGridLogic::slotIdFor(cell.baseId, i);
        // An id stored with a null entry counts as an open slot. The pointer leads into the
        // state's own data, so a Cell is meant for use at once and not for keeping across a change
        // of assignments.
        if (const auto it = m_state->assignments.constFind(p.slotId); it != m_state->assignments.cend() && *it)
            p.assigned = &**it;
        // Only filled slots are validated; an open one keeps the default result. The validator
        // runs on each call, and the delegate calls cellAt() on every paint, so it needs to be
        // quick.
        if (p.assigned && m_validator)
            p.validation = m_validator(p.slotId);
        if (const auto it = m_state->savedSlotTimes.constFind(p.slotId); it != m_state->savedSlotTimes.cend())
            p.savedTimesLabel = RotaGridLogic::savedTimesLabel(std::pair(it->startTime, it->endTime), pattern);
        // A type set for this very slot comes before the pattern's own.
        p.shiftType = m_state->shiftTypeOverrides.value(p.slotId, pattern.shiftType());
        if (const auto it = m_state->autoFillReasons.constFind(p.slotId); it != m_state->autoFillReasons.cend())
            p.autoFillReason = *it;
        p.highlighted = m_state->highlightedSlotId == p.slotId;
        cell.positions.append(std::move(p));
    }
    return cell;
}

QModelIndex RotaGridModel::indexOfSlot(const QString &slotId) const
{
    const std::optional<RotaSlotIdView> slot = RotaSlotIdView::tryParse(slotId);
    if (!slot)
        return {};
    // The position number in the slot id plays no part below, so all positions of a cell lead to
    // the same index.
    const auto row = m_rowOfClient.constFind(slot->clientId.toString());
    if (row == m_rowOfClient.cend())
        return {};
    // The usual "yyyy-MM-dd" read by hand; anything else by the general parser, which has the last word.
    QDate day = RotaLoadLogic::slotDayText(slot->date);
    if (!day.isValid())
        day = QDate::fromString(slot->date.toString(), u"yyyy-MM-dd"_s);
    const qsizetype dayIndex = m_dates.indexOf(day);
    if (dayIndex < 0)
        return {};
    const int patterns = int(m_state->shiftPatterns.size());
    for (int i = 0; i < patterns; ++i)
        if (m_state->shiftPatterns[i].id() == slot->shiftPatternId)
            return index(*row, 1 + int(dayIndex) * patterns + i);
    return {};
}

int RotaGridModel::positionsInColumn(int column) const
{
    // Outside the counted range the answer is 1, so a caller that works out sizes still gets room
    // for one slot.
    return column >= 0 && column < m_columnPositions.size() ? m_columnPositions[column] : 1;
}

int RotaGridModel::positionsInRow(int row) const
{
    return row >= 0 && row < m_rowPositions.size() ? m_rowPositions[row] : 1;
}

int RotaGridModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_clients.size());
}

int RotaGridModel::columnCount(const QModelIndex &parent) const
{
    // The patterns are read live, so this number changes with the state, while views hear of it
    // through the reset in setLayout(). Without patterns only the name column is left.
    return parent.isValid() ? 0 : 1 + int(m_dates.size() * m_state->shiftPatterns.size());
}

QVariant RotaGridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_clients.size())
        return {};
    if (index.column() == clientColumn && (role == Qt::DisplayRole || role == Qt::AccessibleTextRole))
        return m_clients[index.row()].name();
    // Slot cells give nothing through the roles; their contents come from cellAt().
    return {};
}

QVariant RotaGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    if (section == clientColumn)
        return role == Qt::DisplayRole ? QVariant(u"Client/Service"_s) : QVariant();
    const auto col = columnAt(section);
    if (!col)
        return {};
    const ShiftPattern &pattern = m_state->shiftPatterns[col->second];
    switch (role) {
    case Qt::DisplayRole:
        return QString(DateText::format(col->first, DateText::WeekdayDayNumber) + u'\n' + pattern.name() + u'\n'
                       + pattern.startTime() + u'-' + pattern.endTime());
    case Qt::BackgroundRole:
        return QColor::fromRgba(QRgb(quint32(pattern.colorValue())));
    case shiftTypeRole:
        return pattern.shiftType();
    case dayRole:
        return col->first;
    case todayRole:
        // Without a "today" callback no column is marked as today.
        return bool(m_today) && col->first == m_today();
    default:
        return {};
    }
}
