// Draws one notification row: a round badge with the kind's glyph, the title (bold while unread),
// the body, the creation time and, while unread, a dot beneath it and a faint wash of the primary
// colour; rows are separated by thin dividers.
#pragma once

#include <QStyledItemDelegate>

class QAbstractItemView;

class NotificationTileDelegate final : public QStyledItemDelegate
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NotificationTileDelegate)

public:
    /// `view` is the list the rows are drawn in (its width decides how the texts wrap).
    explicit NotificationTileDelegate(QAbstractItemView *view);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    /// "dd MMM, HH:mm" of the instant in the machine's local time.
    static QString timeText(const QDateTime &createdAt);

private:
    struct Geometry;
    Geometry layout(const QStyleOptionViewItem &option, const QModelIndex &index, int width) const;

    QAbstractItemView *m_view;
};
