/*
 * Paints each client as a rounded card with an avatar, text lines and two icon buttons, and tells
 * which part of a card a point falls on. The buttons are not widgets: menuRect and
 * importantDatesRect compute their places from the item's rectangle, and painting, zoneAt and the
 * tooltips share those results. Drawn icons and hit areas therefore move together. What is shown
 * comes from the model through the display role and the ClientCardRoles.
 */
#include "app/ui/screens/staff_sites/client_card_delegate.h"

#include "app/models/service_user_model.h"
#include "app/services/core/client_rules.h"
#include "app/ui/theme/shell_theme.h"
#include "app/ui/theme/shell_icons.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QToolTip>
#include <QPainter>
#include <QPainterPath>

using namespace Qt::StringLiterals;

namespace {

// The margins inset the card within its item. Both menuRect and paint apply them, so a change
// moves the card and its buttons alike.
constexpr int clientCardMarginH = 16;
constexpr int clientCardMarginV = 5;
constexpr int clientCardPad = 14;
constexpr int clientCardAvatar = 44;
constexpr int clientCardButton = 36;

QFont clientCardFont(const QFont &base, qreal scale, QFont::Weight weight)
{
    // The base font must be sized in points, since pointSizeF() gives -1 for a font set in pixels.
    QFont f = base;
    f.setPointSizeF(base.pointSizeF() * scale);
    f.setWeight(weight);
    return f;
}

} // namespace

ClientCardDelegate::ClientCardDelegate(QAbstractItemView *view) : QStyledItemDelegate(view), m_view(view) {}

ClientCardDelegate::~ClientCardDelegate() = default;

QRect ClientCardDelegate::menuRect(const QRect &rect)
{
    // For an item 600 wide starting at x = 0, the card's right edge is 583 and the menu square
    // covers x 537 to 572.
    const QRect card = rect.adjusted(clientCardMarginH, clientCardMarginV, -clientCardMarginH, -clientCardMarginV);
    return QRect(card.right() - clientCardPad - clientCardButton + 4, card.center().y() - clientCardButton / 2,
                 clientCardButton, clientCardButton);
}

QRect ClientCardDelegate::importantDatesRect(const QRect &rect)
{
    // One button width plus a gap of 4 to the left of the menu: in the same example, x 497 to 532.
    return menuRect(rect).translated(-clientCardButton - 4, 0);
}

ClientCardDelegate::Zone ClientCardDelegate::zoneAt(const QRect &rect, const QPoint &pos)
{
    // The two squares do not overlap, so the order of the tests does not matter. Every other
    // point, including the margin around the card, counts as body.
    if (menuRect(rect).contains(pos))
        return Zone::menu;
    if (importantDatesRect(rect).contains(pos))
        return Zone::importantDates;
    return Zone::body;
}

QSize ClientCardDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    // Before the view has been laid out its viewport may have no width, so 600 stands in.
    const int width = m_view && m_view->viewport()->width() > 0 ? m_view->viewport()->width() : 600;
    return QSize(width, cardHeight);
}

void ClientCardDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const ShellColors c = ShellTheme::current();
    const QRect card =
        option.rect.adjusted(clientCardMarginH, clientCardMarginV, -clientCardMarginH, -clientCardMarginV);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // Fills the full item, so the margins between cards take the page background.
    painter->fillRect(option.rect, c.background);

    QPainterPath shape;
    // The half-pixel inset puts the one-pixel outline on whole pixels, which keeps it sharp with
    // antialiasing.
    shape.addRoundedRect(QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    painter->setPen(QPen(c.outline, 1));
    painter->setBrush((option.state & QStyle::State_MouseOver) ? c.surfaceVariant : c.surface);
    painter->drawPath(shape);

    // Avatar: the location's colour (dark text on the light tints), or the neutral surface.
    const int tint = index.data(ClientCardRoles::tint).toInt();
    const QRect avatar(card.left() + clientCardPad, card.center().y() - clientCardAvatar / 2, clientCardAvatar,
                       clientCardAvatar);
    painter->setPen(Qt::NoPen);
    // A negative tint means no location colour. The model has to return one explicitly, because a
    // missing value reads as 0 and counts as a tint.
    painter->setBrush(tint >= 0 ? QColor::fromRgba(clientrules::locationTintArgb(tint)) : c.surfaceVariant);
    painter->drawEllipse(avatar);
    painter->setPen(tint >= 0 ? c.inkOnLight : c.text);
    painter->setFont(clientCardFont(option.font, 1.0, QFont::Bold));
    painter->drawText(avatar, Qt::AlignCenter, index.data(ClientCardRoles::avatar).toString());

    // QRect::right() is the last pixel inside the rectangle, hence the extra 1 before the gap of
    // 14.
    const int textLeft = avatar.right() + 1 + 14;
    const int textRight = importantDatesRect(option.rect).left() - 12;
    // Text stops 12 short of the buttons. In the 600-wide example it runs from 88 to 485, a width
    // of 397; the minimum of 40 covers very narrow views.
    const int textWidth = qMax(40, textRight - textLeft);
    const QFont titleFont = clientCardFont(option.font, 1.08, QFont::DemiBold);
    const QFont smallFont = clientCardFont(option.font, 0.88, QFont::Normal);
    const int titleHeight = QFontMetrics(titleFont).height();
    const int lineHeight = QFontMetrics(option.font).height();
    const int smallHeight = QFontMetrics(smallFont).height();
    // Centres a block of title, address and two small lines, with 6 for the gaps. Two detail lines
    // are reserved even when fewer exist, so titles sit at the same height on every card. With
    // heights 20, 16 and 14 the block is 70.
    int y = card.top() + (card.height() - (titleHeight + lineHeight + 2 * smallHeight + 6)) / 2;

    painter->setFont(titleFont);
    painter->setPen(c.text);
    painter->drawText(
        QRect(textLeft, y, textWidth, titleHeight), Qt::AlignLeft | Qt::AlignVCenter,
        QFontMetrics(titleFont).elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, textWidth));
    y += titleHeight + 2;
    painter->setFont(option.font);
    painter->setPen(c.text);
    painter->drawText(QRect(textLeft, y, textWidth, lineHeight), Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetrics(option.font)
                          .elidedText(index.data(ClientCardRoles::address).toString(), Qt::ElideRight, textWidth));
    y += lineHeight + 4;
    painter->setFont(smallFont);
    painter->setPen(c.subdued);
    const QStringList details = index.data(ClientCardRoles::details).toString().split(u'\n');
    for (const QString &line : details) {
        painter->drawText(QRect(textLeft, y, textWidth, smallHeight), Qt::AlignLeft | Qt::AlignVCenter,
                          QFontMetrics(smallFont).elidedText(line, Qt::ElideRight, textWidth));
        y += smallHeight;
    }

    // The pixmap is requested at the device's pixel ratio so that icons stay crisp on high-density
    // screens.
    const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    const auto drawButton = [&](const QRect &r, const QString &icon) {
        const int glyph = 22;
        // The centre of an even-sized rectangle rounds down, so 1 is added back. A 22-pixel glyph
        // then has 7 pixels on each side of the 36-pixel square.
        painter->drawPixmap(r.center().x() - glyph / 2 + 1, r.center().y() - glyph / 2 + 1,
                            ShellIcons::pixmap(icon, c.subdued, glyph, dpr));
    };
    drawButton(importantDatesRect(option.rect), u"event_note"_s);
    drawButton(menuRect(option.rect), u"more_vert"_s);
    painter->restore();
}

bool ClientCardDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                                   const QModelIndex &index)
{
    if (!index.isValid())
        return false;
    // Uses the same zones as the hit test. Returning true marks the event as handled, and over the
    // body a tooltip left from a button is hidden.
    switch (zoneAt(option.rect, event->pos())) {
    case Zone::importantDates:
        QToolTip::showText(event->globalPos(), u"Important Dates"_s, view);
        return true;
    case Zone::menu:
        QToolTip::showText(event->globalPos(), u"More"_s, view);
        return true;
    case Zone::body:
        break;
    }
    QToolTip::hideText();
    return true;
}
