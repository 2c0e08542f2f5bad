#include "app/ui/screens/rota/rota_grid_model.h"

#include "app/models/employee_model.h"
#include "app/models/important_date_model.h"
#include "app/models/shift_pattern.h"
#include "app/services/core/rota/rota_grid_logic.h"
#include "app/services/core/rota/slot_id.h"
#include "app/ui/screens/rota/rota_screen_state.h"

#include <QColor>
#include <QLocale>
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
    for (qsizetype i = 0; i < m_clients.size(); ++i)
        m_rowOfClient.insert(m_clients[i].id(), int(i));
    m_highest = RotaGridLogic::highestAssignedSlotIndexByBase(m_state->assignments);
    recountPositions();
    endResetModel();
    Q_EMIT geometryChanged();
}

void RotaGridModel::recountPositions()
{
    const int columns = columnCount();
    m_columnPositions = QList<int>(columns, 1);
    m_rowPositions = QList<int>(m_clients.size(), 1);
    for (int row = 0; row < m_clients.size(); ++row)
        for (int column = 1; column < columns; ++column) {
            const int n = positionCount(row, column);
            m_columnPositions[column] = std::max(m_columnPositions[column], n);
            m_rowPositions[row] = std::max(m_rowPositions[row], n);
        }
}

int RotaGridModel::positionCount(int row, int column) const
{
    const auto col = columnAt(column);
    if (!col || row < 0 || row >= m_clients.size())
        return 0;
    const ServiceUserModel &client = m_clients[row];
    const ShiftPattern &pattern = m_state->shiftPatterns[col->second];
    const QString base = client.id() + u'_' + col->first.toString(u"yyyy-MM-dd"_s) + u'_' + pattern.id();
    return RotaGridLogic::visibleSlotCount(base, m_highest,
                                           client.staffingRequirementFor(pattern.id(), m_state->shiftPatterns));
}

void RotaGridModel::slotsChanged(const QStringList &slotIds, bool keysAdded)
{
    const QHash<QString, qint64> highest =
        keysAdded ? RotaGridLogic::highestAssignedSlotIndexByBase(m_state->assignments) : m_highest;
    if (highest != m_highest) {
        m_highest = highest;
        const QList<int> columns = m_columnPositions;
        const QList<int> rows = m_rowPositions;
        recountPositions();
        if (columns != m_columnPositions || rows != m_rowPositions)
            Q_EMIT geometryChanged();
    }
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
    if (rowCount() > 0 && columnCount() > 1)
        Q_EMIT dataChanged(index(0, 1), index(rowCount() - 1, columnCount() - 1));
}

std::optional<std::pair<QDate, int>> RotaGridModel::columnAt(int column) const
{
    const int patterns = int(m_state->shiftPatterns.size());
    if (column < 1 || patterns == 0)
        return std::nullopt;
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
    const QString dateText = col->first.toString(u"yyyy-MM-dd"_s);
    Cell cell;
    cell.clientId = client.id();
    cell.day = col->first;
    cell.patternIndex = col->second;
    cell.baseId = client.id() + u'_' + dateText + u'_' + pattern.id();
    for (const ImportantDateModel &date : client.importantDates()) {
        if (date.date().date().toString(u"yyyy-MM-dd"_s) == dateText) {
            cell.importantDateText = date.type() + u": "_s + date.description();
            break;
        }
    }
    const int count = positionCount(index.row(), index.column());
    for (int i = 0; i < count; ++i) {
        Position p;
        p.slotId = RotaGridLogic::slotIdFor(cell.baseId, i);
        if (const auto it = m_state->assignments.constFind(p.slotId); it != m_state->assignments.cend() && *it)
            p.assigned = &**it;
        if (p.assigned && m_validator)
            p.validation = m_validator(p.slotId);
        if (const auto it = m_state->savedSlotTimes.constFind(p.slotId); it != m_state->savedSlotTimes.cend())
            p.savedTimesLabel = RotaGridLogic::savedTimesLabel(std::pair(it->startTime, it->endTime), pattern);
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
    const std::optional<RotaSlotId> slot = RotaSlotId::tryParse(slotId);
    if (!slot)
        return {};
    const auto row = m_rowOfClient.constFind(slot->clientId);
    if (row == m_rowOfClient.cend())
        return {};
    const qsizetype dayIndex = m_dates.indexOf(QDate::fromString(slot->date, u"yyyy-MM-dd"_s));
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
    return parent.isValid() ? 0 : 1 + int(m_dates.size() * m_state->shiftPatterns.size());
}

QVariant RotaGridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_clients.size())
        return {};
    if (index.column() == clientColumn && (role == Qt::DisplayRole || role == Qt::AccessibleTextRole))
        return m_clients[index.row()].name();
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
        return QString(QLocale::c().toString(col->first, u"ddd dd"_s) + u'\n' + pattern.name() + u'\n'
                       + pattern.startTime() + u'-' + pattern.endTime());
    case Qt::BackgroundRole:
        return QColor::fromRgba(QRgb(quint32(pattern.colorValue())));
    case shiftTypeRole:
        return pattern.shiftType();
    case dayRole:
        return col->first;
    case todayRole:
        return bool(m_today) && col->first == m_today();
    default:
        return {};
    }
}
