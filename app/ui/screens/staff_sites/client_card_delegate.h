// One client card of the clients register, painted: the avatar in its location tint, the name, the
// address line, the group with the shift summary and the group-member count, and two trailing
// buttons (important dates, the Edit/Delete menu). No widget per row.
#pragma once

#include "app/ui/widgets/record_table_model.h"

#include <QSortFilterProxyModel>
#include <QStyledItemDelegate>

#include <optional>

class QAbstractItemView;
class ServiceUserModel;

namespace ClientCardRoles {
inline constexpr int avatar = RecordTableRoles::firstCustomRole;      ///< the avatar's text
inline constexpr int tint = RecordTableRoles::firstCustomRole + 1;    ///< location colour index, -1 for none
inline constexpr int address = RecordTableRoles::firstCustomRole + 2; ///< the address or "No address provided"
inline constexpr int details = RecordTableRoles::firstCustomRole + 3; ///< group • shifts, line break, members
} // namespace ClientCardRoles

using ClientTableModel = RecordTableModel<ServiceUserModel>;

class ClientCardDelegate final : public QStyledItemDelegate
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ClientCardDelegate)

public:
    enum class Zone { body, importantDates, menu };

    explicit ClientCardDelegate(QAbstractItemView *view);
    ~ClientCardDelegate() override;

    static constexpr int cardHeight = 100;
    /// Which part of a card drawn in `rect` is at `pos`.
    static Zone zoneAt(const QRect &rect, const QPoint &pos);
    /// The rectangles of the two trailing buttons of a card drawn in `rect`.
    static QRect importantDatesRect(const QRect &rect);
    static QRect menuRect(const QRect &rect);

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

private:
    QAbstractItemView *m_view;
};
