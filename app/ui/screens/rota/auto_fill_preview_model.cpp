/*
 * Turns one scheduler result into a checkable list: the constructor copies each proposal into a
 * row with its finished texts, and a view then reads those rows through data(). Single ticks
 * arrive through setData() or toggle() and meet in setSelected(), while toggleAll() writes the
 * flags itself. Both paths keep m_selected equal to the number of ticked rows and emit dataChanged
 * before selectionChanged, so a listener finds the count already settled. selection() gathers the
 * rows still ticked.
 */
#include "app/ui/screens/rota/auto_fill_preview_model.h"

#include "app/models/rota/pre_publish_checks.h"
#include "app/services/core/rota/auto_scheduler.h"

#include <cmath>

using namespace Qt::StringLiterals;

AutoFillPreviewModel::AutoFillPreviewModel(const ScheduleResult &result, const SlotLabel &slotLabel,
                                           const QHash<QString, NoticePreviewShift> &notice, QObject *parent)
    : QAbstractListModel(parent)
{
    // QMap keeps the slot ids in code-unit order.
    m_rows.reserve(result.proposals.size());
    for (auto it = result.proposals.cbegin(); it != result.proposals.cend(); ++it) {
        Row row{it.key(), it.value(), {}, result.reasons.value(it.key()), {}, true};
        row.title = (slotLabel ? slotLabel(it.key()) : it.key()) + u"  →  "_s + it.value().name();
        // A slot missing from the notice map, or present without short notice, keeps an empty
        // notice text. Hours are rounded to the nearest whole number, so 5.6 reads as 6 hours.
        const auto shift = notice.constFind(it.key());
        // Notice is never below nothing: a shift already under way has had none.
        if (shift != notice.cend() && shift->isShortNotice())
            row.notice = shift->noticeHours <= 0
                             ? u"Short notice — the shift has already started."_s
                             : u"Short notice — "_s + QString::number(std::llround(shift->noticeHours))
                                   + u" hours before the shift starts."_s;
        m_rows.append(std::move(row));
    }
    m_selected = m_rows.size();
}

int AutoFillPreviewModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat: a valid parent is itself a row, and rows have no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant AutoFillPreviewModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Row &row = m_rows[index.row()];
    switch (role) {
    case Qt::DisplayRole:
        return row.title;
    case Qt::CheckStateRole:
        return row.selected ? Qt::Checked : Qt::Unchecked;
    case Qt::ToolTipRole:
        return row.reason.isEmpty() ? QVariant() : QVariant(row.reason);
    case ReasonRole:
        return row.reason;
    case NoticeRole:
        return row.notice;
    case SlotIdRole:
        return row.slotId;
    default:
        return {};
    }
}

Qt::ItemFlags AutoFillPreviewModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable;
}

bool AutoFillPreviewModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::CheckStateRole || index.row() >= m_rows.size())
        return false;
    // Anything other than Checked, a partial check included, clears the tick.
    setSelected(index.row(), value.value<Qt::CheckState>() == Qt::Checked);
    return true;
}

void AutoFillPreviewModel::setSelected(int row, bool selected)
{
    // An unchanged flag must not reach the counter, or m_selected would drift from the rows. The
    // row is not range-checked here; setData() and toggle() do that first.
    if (m_rows[row].selected == selected)
        return;
    m_rows[row].selected = selected;
    m_selected += selected ? 1 : -1;
    const QModelIndex at = index(row);
    Q_EMIT dataChanged(at, at, {Qt::CheckStateRole});
    Q_EMIT selectionChanged();
}

void AutoFillPreviewModel::toggle(int row)
{
    if (row >= 0 && row < m_rows.size())
        setSelected(row, !m_rows[row].selected);
}

void AutoFillPreviewModel::toggleAll()
{
    if (m_rows.isEmpty())
        return;
    // With 2 of 5 rows ticked this is true and all 5 become ticked; with 5 of 5 it is false and
    // the count drops to 0.
    const bool select = m_selected != m_rows.size();
    for (Row &row : m_rows)
        row.selected = select;
    m_selected = select ? m_rows.size() : 0;
    Q_EMIT dataChanged(index(0), index(int(m_rows.size()) - 1), {Qt::CheckStateRole});
    Q_EMIT selectionChanged();
}

QMap<QString, EmployeeModel> AutoFillPreviewModel::selection() const
{
    QMap<QString, EmployeeModel> out;
    for (const Row &row : m_rows)
        if (row.selected)
            out.insert(row.slotId, row.staff);
    return out;
}
