// A table of value records for a screen's list: one row per record, one column per `Column` (header,
// display value, raw sort value, alignment), rows known by the record's id. `setRecords` takes a whole
// new list (a reload or a live value) and turns the difference into precise signals: rows inserted,
// removed or moved, `dataChanged` for the rows whose shown values changed, never a reset; `upsert` and
// `removeId` change one row. Put a RecordFilterProxy in front of it for sorting and search-as-you-type.
//
//     auto *model = new RecordTableModel<StaffModel>(
//         [](const StaffModel &s) { return s.id; },
//         {{u"Name"_s, [](const StaffModel &s) { return QVariant(s.name); }},
//          {u"Hours"_s, [](const StaffModel &s) { return QVariant(s.hoursText()); },
//           [](const StaffModel &s) { return QVariant(s.hours); }, Qt::AlignRight | Qt::AlignVCenter}},
//         this);
//     model->setRoleData(RecordTableRoles::firstCustomRole, [](const StaffModel &s) { return QVariant(s.active); });
//     model->setRecords(rows);                      // on each new value
//     model->setCheckable([this](const StaffModel &s) { return m_chosen.contains(s.id); },   // tick boxes
//                         [this](const StaffModel &s, bool on) { choose(s.id, on); });
//
// Whether a row changed is judged on what the model shows (every column's value and sort value and
// every role added with setRoleData), so a record changing in a field nobody shows sends nothing.
// Each row carries a revision (RecordTableRoles::revisionRole): a number no other row of any model has
// had, renewed whenever `dataChanged` covers the row (whoever emits it, other than for tick boxes alone),
// so a delegate can keep what it measured of a row until the row changes.
#pragma once

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>

#include <atomic>
#include <functional>
#include <utility>
#include <vector>

namespace RecordTableRoles {
/// The raw value to sort by (the display text when a column has no sort value).
inline constexpr int sortRole = Qt::UserRole;
/// The record's id, on every column.
inline constexpr int idRole = Qt::UserRole + 1;
/// quint64: the row's revision, renewed whenever its shown values may have changed.
inline constexpr int revisionRole = Qt::UserRole + 2;
/// A revision no row has had yet (process-wide, so rows of two models never share one).
inline quint64 nextRowRevision()
{
    static std::atomic<quint64> last{0};
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}
/// Roles of a screen's own (setRoleData) start here.
inline constexpr int firstCustomRole = Qt::UserRole + 16;
} // namespace RecordTableRoles

template<typename T>
class RecordTableModel : public QAbstractTableModel
{
public:
    using Value = std::function<QVariant(const T &)>;

    struct Column
    {
        Column(QString header_, Value value_, Value sortValue_ = {},
               Qt::Alignment alignment_ = Qt::AlignLeft | Qt::AlignVCenter)
            : header(std::move(header_))
            , value(std::move(value_))
            , sortValue(std::move(sortValue_))
            , alignment(alignment_)
        {
        }

        QString header;
        Value value;     ///< Qt::DisplayRole (and the accessible text)
        Value sortValue; ///< RecordTableRoles::sortRole; the display value when empty
        Qt::Alignment alignment;
    };

    RecordTableModel(std::function<QString(const T &)> id, std::vector<Column> columns, QObject *parent = nullptr)
        : QAbstractTableModel(parent)
        , m_id(std::move(id))
        , m_columns(std::move(columns))
    {
        // Connected first, so every view and proxy hears of a change after the revision moved on.
        QObject::connect(this, &QAbstractItemModel::dataChanged, this,
                         [this](const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles) {
                             if (roles.size() == 1 && roles.front() == Qt::CheckStateRole)
                                 return;
                             const int last = qMin(bottomRight.row(), int(m_revisions.size()) - 1);
                             for (int row = qMax(0, topLeft.row()); row <= last; ++row)
                                 m_revisions[row] = RecordTableRoles::nextRowRevision();
                         });
    }

    /// A role served on every column of a row (a delegate's extra values). The display, accessible text,
    /// alignment, sort and id roles come from the columns and the id function: a value set here for one of
    /// them would never be read.
    void setRoleData(int role, Value value)
    {
        Q_ASSERT_X(role != Qt::DisplayRole && role != Qt::AccessibleTextRole && role != Qt::TextAlignmentRole
                       && role != RecordTableRoles::sortRole && role != RecordTableRoles::idRole,
                   "RecordTableModel::setRoleData", "this role is read from the columns");
        m_roles.insert(role, std::move(value));
    }

    /// Rows with a tick box in the first column: `ticked` says whether a record is ticked (the screen
    /// keeps the choice, so a new list or a search never loses it); a tick by the user calls `toggled`.
    /// After the screen changes the choice itself (select all), `refreshTicks()` repaints the boxes.
    void setCheckable(std::function<bool(const T &)> ticked, std::function<void(const T &, bool)> toggled)
    {
        m_ticked = std::move(ticked);
        m_toggled = std::move(toggled);
    }
    void refreshTicks()
    {
        if (m_ticked && !m_rows.isEmpty())
            Q_EMIT dataChanged(index(0, 0), index(int(m_rows.size()) - 1, 0), {Qt::CheckStateRole});
    }

    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        Qt::ItemFlags f = QAbstractTableModel::flags(index);
        if (m_ticked && index.isValid() && index.column() == 0)
            f |= Qt::ItemIsUserCheckable;
        return f;
    }

    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override
    {
        if (role != Qt::CheckStateRole || !m_ticked || !index.isValid() || index.column() != 0
            || index.row() >= int(m_rows.size()))
            return false;
        const T record = m_rows.at(index.row());
        const bool on = value.toInt() == Qt::Checked;
        if (on == m_ticked(record))
            return true;
        if (m_toggled)
            m_toggled(record, on);
        Q_EMIT dataChanged(index, index, {Qt::CheckStateRole});
        return true;
    }

    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
    int columnCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_columns.size());
    }
    /// As QAbstractTableModel's, with the first column by default (list views show one column).
    QModelIndex index(int row, int column = 0, const QModelIndex &parent = {}) const override
    {
        return QAbstractTableModel::index(row, column, parent);
    }

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override
    {
        if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
            return {};
        if (role == RecordTableRoles::revisionRole)
            return QVariant::fromValue(m_revisions.at(index.row()));
        return valueOf(m_rows.at(index.row()), index.column(), role);
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override
    {
        if (orientation != Qt::Horizontal || section < 0 || section >= int(m_columns.size()))
            return {};
        if (role == Qt::DisplayRole)
            return m_columns[std::size_t(section)].header;
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(m_columns[std::size_t(section)].alignment);
        return {};
    }

    /// Takes the full new list in its order: rows of ids that went are removed, new ids inserted,
    /// moved ids moved, rows whose shown values changed get one `dataChanged` each. Ids must be unique.
    void setRecords(const QList<T> &records)
    {
        // 1. Remove the rows whose id is gone (from the end, so indexes stay valid).
        QHash<QString, qsizetype> wanted;
        wanted.reserve(records.size());
        for (qsizetype i = 0; i < records.size(); ++i)
            wanted.insert(m_id(records.at(i)), i);
        for (qsizetype row = m_rows.size() - 1; row >= 0; --row) {
            if (wanted.contains(m_id(m_rows.at(row))))
                continue;
            qsizetype first = row;
            while (first > 0 && !wanted.contains(m_id(m_rows.at(first - 1))))
                --first;
            beginRemoveRows({}, int(first), int(row));
            m_rows.remove(first, row - first + 1);
            m_revisions.remove(first, row - first + 1);
            endRemoveRows();
            row = first;
        }
        // 2. Walk the new order: keep, move up, or insert each record at its place.
        for (qsizetype i = 0; i < records.size(); ++i) {
            const T &record = records.at(i);
            const QString id = m_id(record);
            if (i < m_rows.size() && m_id(m_rows.at(i)) == id) {
                replaceAt(i, record);
                continue;
            }
            qsizetype from = -1;
            for (qsizetype j = i + 1; j < m_rows.size(); ++j)
                if (m_id(m_rows.at(j)) == id) {
                    from = j;
                    break;
                }
            if (from >= 0) {
                beginMoveRows({}, int(from), int(from), {}, int(i));
                m_rows.move(from, i);
                m_revisions.move(from, i);
                endMoveRows();
                replaceAt(i, record);
            } else {
                beginInsertRows({}, int(i), int(i));
                m_rows.insert(i, record);
                m_revisions.insert(i, RecordTableRoles::nextRowRevision());
                endInsertRows();
            }
        }
    }

    /// Changes the row of `record`'s id in place, or appends it when the id is new.
    void upsert(const T &record)
    {
        const int row = rowOf(m_id(record));
        if (row >= 0) {
            replaceAt(row, record);
            return;
        }
        beginInsertRows({}, int(m_rows.size()), int(m_rows.size()));
        m_rows.append(record);
        m_revisions.append(RecordTableRoles::nextRowRevision());
        endInsertRows();
    }

    /// Removes the row of `id`; answers whether there was one.
    bool removeId(const QString &id)
    {
        const int row = rowOf(id);
        if (row < 0)
            return false;
        beginRemoveRows({}, row, row);
        m_rows.removeAt(row);
        m_revisions.removeAt(row);
        endRemoveRows();
        return true;
    }

    /// The row of `id`, or -1.
    int rowOf(const QString &id) const
    {
        for (qsizetype i = 0; i < m_rows.size(); ++i)
            if (m_id(m_rows.at(i)) == id)
                return int(i);
        return -1;
    }
    /// The record of `row`; `row` must be valid.
    const T &at(int row) const { return m_rows.at(row); }
    const QList<T> &records() const { return m_rows; }

private:
    QVariant valueOf(const T &record, int column, int role) const
    {
        const Column &c = m_columns[std::size_t(column)];
        switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
            return c.value ? c.value(record) : QVariant();
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(c.alignment);
        case RecordTableRoles::sortRole:
            return c.sortValue ? c.sortValue(record) : (c.value ? c.value(record) : QVariant());
        case RecordTableRoles::idRole:
            return m_id(record);
        case Qt::CheckStateRole:
            if (m_ticked && column == 0)
                return int(m_ticked(record) ? Qt::Checked : Qt::Unchecked);
            [[fallthrough]];
        default: {
            const auto found = m_roles.constFind(role);
            return found == m_roles.cend() ? QVariant() : (*found)(record);
        }
        }
    }

    bool sameShown(const T &a, const T &b) const
    {
        for (int column = 0; column < int(m_columns.size()); ++column)
            if (valueOf(a, column, Qt::DisplayRole) != valueOf(b, column, Qt::DisplayRole)
                || valueOf(a, column, RecordTableRoles::sortRole) != valueOf(b, column, RecordTableRoles::sortRole))
                return false;
        for (auto it = m_roles.cbegin(); it != m_roles.cend(); ++it)
            if ((*it)(a) != (*it)(b))
                return false;
        return true;
    }

    void replaceAt(qsizetype row, const T &record)
    {
        const bool same = sameShown(m_rows.at(row), record);
        m_rows[row] = record;
        if (!same)
            Q_EMIT dataChanged(index(int(row), 0), index(int(row), int(m_columns.size()) - 1));
    }

    std::function<QString(const T &)> m_id;
    std::vector<Column> m_columns;
    QHash<int, Value> m_roles;
    std::function<bool(const T &)> m_ticked;
    std::function<void(const T &, bool)> m_toggled;
    QList<T> m_rows;
    QList<quint64> m_revisions; ///< one per row, in the rows' order
};
