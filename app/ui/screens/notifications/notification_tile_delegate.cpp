/*
 * Paints a notification as a tile and tells the view how tall that tile must be. layout() measures
 * the texts and places the parts, and both sizeHint() and paint() call it, so the painted tile
 * fits the reserved row as long as width and font agree. Nothing is cached: each call reads the
 * model's roles afresh. paint() works from the back forwards, with the backgrounds before the
 * badge, texts and dot.
 */
#include "app/ui/screens/notifications/notification_tile_delegate.h"

#include "app/models/notification_model.h"
#include "app/services/core/date_text.h"
#include "app/ui/theme/shell_theme.h"
#include "app/ui/screens/notifications/notification_kind.h"
#include "app/ui/screens/notifications/notification_list_model.h"

#include <QAbstractItemView>
#include <QDateTime>
#include <QLocale>
#include <QPainter>

using namespace Qt::StringLiterals;

namespace {

constexpr int notifTilePadH = 16;
constexpr int notifTilePadV = 12;
constexpr int notifTileBadge = 40;
constexpr int notifTileGap = 16;
constexpr int notifTileTrailingGap = 12;
constexpr int notifTileDot = 8;
constexpr int notifTileMinHeight = 72;

// Bold text is wider and may wrap sooner, so measuring and painting must both take the title font
// from here.
QFont notifTileTitleFont(const QFont &base, bool read)
{
    QFont f = base;
    f.setWeight(read ? QFont::Normal : QFont::Bold);
    return f;
}

QFont notifTileTimeFont(const QFont &base)
{
    QFont f = base;
    f.setPointSizeF(base.pointSizeF() * 0.85);
    return f;
}

int notifTileTextHeight(const QFont &font, int width, const QString &text)
{
    // Zero rather than one line's height, so that layout() can leave out the gap as well.
    if (text.isEmpty())
        return 0;
    // The box is tall enough not to limit the result; only the width shapes the wrapping. The flag
    // must match the one paint() draws with.
    return QFontMetrics(font).boundingRect(QRect(0, 0, qMax(1, width), 100000), Qt::TextWordWrap, text).height();
}

} // namespace

// Positions are relative to the tile's top left corner; paint() shifts them to the row.
struct NotificationTileDelegate::Geometry
{
    QRect badge, title, body, time, dot;
    int height = notifTileMinHeight;
};

NotificationTileDelegate::NotificationTileDelegate(QAbstractItemView *view) : QStyledItemDelegate(view), m_view(view) {}

QString NotificationTileDelegate::timeText(const QDateTime &createdAt)
{
    // Converted first, so the text follows the user's own clock.
    return DateText::format(createdAt.toLocalTime(), DateText::DayMonthTimePadded);
}

NotificationTileDelegate::Geometry NotificationTileDelegate::layout(const QStyleOptionViewItem &option,
                                                                    const QModelIndex &index, int width) const
{
    const bool read = index.data(NotificationListModel::ReadRole).toBool();
    const QString title = index.data(Qt::DisplayRole).toString();
    const QString body = index.data(NotificationListModel::BodyRole).toString();
    const QString time = timeText(index.data(NotificationListModel::CreatedAtRole).toDateTime());

    const QFont timeFont = notifTileTimeFont(option.font);
    const int timeWidth = QFontMetrics(timeFont).horizontalAdvance(time) + 2;
    const int timeHeight = QFontMetrics(timeFont).height();
    const int textLeft = notifTilePadH + notifTileBadge + notifTileGap;
    // The text gets what the badge and time columns leave. With a width of 600 and a time 90 wide:
    // 600 - 72 - 12 - 90 - 16 = 410.
    const int textWidth = qMax(80, width - textLeft - notifTileTrailingGap - timeWidth - notifTilePadH);

    Geometry g;
    const int titleHeight = notifTileTextHeight(notifTileTitleFont(option.font, read), textWidth, title);
    const int bodyHeight = notifTileTextHeight(option.font, textWidth, body);
    // The 2-pixel gap counts only when there is a body. A title of 20 and a body of 40 make 62, so
    // the tile is 62 + 24 = 86 high and the text starts at 12; a lone title of 20 keeps the
    // minimum of 72.
    const int textHeight = titleHeight + (bodyHeight > 0 ? 2 + bodyHeight : 0);
    g.height = qMax(notifTileMinHeight, textHeight + 2 * notifTilePadV);

    const int textTop = (g.height - textHeight) / 2;
    g.title = QRect(textLeft, textTop, textWidth, titleHeight);
    // QRect::bottom() is the last row inside the rectangle, so + 1 steps just past it and + 2 is
    // the gap. The dot below is placed the same way.
    g.body = QRect(textLeft, g.title.bottom() + 1 + 2, textWidth, bodyHeight);
    g.badge = QRect(notifTilePadH, (g.height - notifTileBadge) / 2, notifTileBadge, notifTileBadge);
    g.time = QRect(width - notifTilePadH - timeWidth, textTop, timeWidth, timeHeight);
    g.dot = QRect(width - notifTilePadH - notifTileDot, g.time.bottom() + 1 + 6, notifTileDot, notifTileDot);
    return g;
}

QSize NotificationTileDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The viewport's width decides the wrapping; 600 stands in until the view has one.
    const int width = m_view && m_view->viewport()->width() > 0 ? m_view->viewport()->width() : 600;
    return QSize(width, layout(option, index, width).height);
}

void NotificationTileDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                     const QModelIndex &index) const
{
    const ShellColors c = ShellTheme::current();
    const bool read = index.data(NotificationListModel::ReadRole).toBool();
    const auto type = static_cast<NotificationType>(index.data(NotificationListModel::TypeRole).toInt());
    const Geometry g = layout(option, index, option.rect.width());
    const QPoint origin = option.rect.topLeft();

    // The view uses one painter for its rows, so pen, brush and font are put back at the end.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->fillRect(option.rect, c.surface);
    // The unread and hover tints are translucent and need the opaque surface under them; an unread
    // row under the mouse shows both.
    if (!read) {
        QColor wash = c.primary;
        wash.setAlphaF(0.06f);
        painter->fillRect(option.rect, wash);
    }
    if (option.state & QStyle::State_MouseOver) {
        QColor hover = c.text;
        hover.setAlphaF(0.04f);
        painter->fillRect(option.rect, hover);
    }
    // A bar at the left edge shows which row Return would open, as rows are not selectable.
    if (option.state & QStyle::State_HasFocus)
        painter->fillRect(QRect(option.rect.left(), option.rect.top(), 3, option.rect.height()), c.primary);

    // Leading badge: the kind's glyph in its colour on the same colour at 15 %.
    const QColor colour = notificationKindColour(type, c);
    QColor disc = colour;
    disc.setAlphaF(0.15f);
    const QRect badge = g.badge.translated(origin);
    painter->setPen(Qt::NoPen);
    painter->setBrush(disc);
    painter->drawEllipse(badge);
    const int glyph = 22;
    const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    // QRect::center() rounds down for an even size, hence the + 1. A badge from 16 to 55 has its
    // centre at 35, so the glyph starts at 35 - 11 + 1 = 25, leaving 9 pixels on both sides.
    painter->drawPixmap(badge.center().x() - glyph / 2 + 1, badge.center().y() - glyph / 2 + 1,
                        notificationGlyph(notificationKind(type).icon, colour, glyph, dpr));

    painter->setPen(c.text);
    painter->setFont(notifTileTitleFont(option.font, read));
    // Same font, width and wrapping as in layout(); a difference would cut the text off or leave a
    // gap.
    painter->drawText(g.title.translated(origin), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop,
                      index.data(Qt::DisplayRole).toString());
    painter->setFont(option.font);
    painter->setPen(c.subdued);
    painter->drawText(g.body.translated(origin), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop,
                      index.data(NotificationListModel::BodyRole).toString());

    painter->setFont(notifTileTimeFont(option.font));
    painter->setPen(c.subdued);
    painter->drawText(g.time.translated(origin), Qt::AlignRight | Qt::AlignTop,
                      timeText(index.data(NotificationListModel::CreatedAtRole).toDateTime()));
    if (!read) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(c.primary);
        painter->drawEllipse(g.dot.translated(origin));
    }

    // The last row gets no divider: with three rows, row 2 gives 3 < 3, which is false.
    if (index.row() + 1 < index.model()->rowCount()) {
        painter->setPen(QPen(c.outline, 1));
        painter->drawLine(option.rect.left() + notifTilePadH, option.rect.bottom(), option.rect.right() - notifTilePadH,
                          option.rect.bottom());
    }
    painter->restore();
}
