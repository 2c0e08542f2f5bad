// Paints every row of the notes log (no widget per row): note cards with their round type badge and
// follow-up chip, checklist completion and task cards that open to show their items, the section
// heading, the caveat lines, the empty text, and the client groups of the by-client view.
#pragma once

#include "app/ui/widgets/record_table_model.h"

#include <QStyledItemDelegate>

class QAbstractItemView;

namespace HandoverLogRoles {
inline constexpr int kind = RecordTableRoles::firstCustomRole + 70; ///< int, HandoverLogRow::Kind
inline constexpr int lines = kind + 1;                              ///< QStringList under the title
inline constexpr int icon = kind + 2;                               ///< QString glyph of the badge
inline constexpr int colour = kind + 3;                             ///< int note palette index, -1 for a tone
inline constexpr int tone = kind + 4;                               ///< QString "primary" or "error"
inline constexpr int chip = kind + 5;                               ///< QString follow-up chip
inline constexpr int chipOverdue = kind + 6;                        ///< bool
inline constexpr int items = kind + 7;                              ///< QStringList of opened items
inline constexpr int expanded = kind + 8;                           ///< bool
} // namespace HandoverLogRoles

class HandoverLogDelegate final : public QStyledItemDelegate
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HandoverLogDelegate)

public:
    explicit HandoverLogDelegate(QAbstractItemView *view);

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    QAbstractItemView *m_view;
};
