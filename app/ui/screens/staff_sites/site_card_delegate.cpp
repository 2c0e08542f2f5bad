/*
 * Draws a site as a rounded card in an item view and tells which part of the card a point falls
 * on. The static rectangles for the edit and delete buttons are the shared geometry: paint()
 * places the icons by them, and zoneAt() tests points against the same ones, so drawing and hit
 * testing agree. helpEvent() uses zoneAt() to choose a tooltip. The default site has no delete
 * button, a rule that painting and hit testing both apply. Records are read from the model by row,
 * so the view's rows must be the model's own.
 */
#include "app/ui/screens/staff_sites/site_card_delegate.h"

#include "app/models/site_model.h"
#include "app/ui/theme/shell_theme.h"
#include "app/ui/screens/staff_sites/site_form_rules.h"
#include "app/ui/theme/shell_icons.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

using namespace Qt::StringLiterals;

namespace {

constexpr int siteCardMarginH = 16;
constexpr int siteCardMarginV = 5;
constexpr int siteCardPad = 14;
constexpr int siteCardButton = 36;

// Insets the row to the visible card: a row 600 wide starting at 0 gives a card from 16 to 583.
// Anything that depends on the card's edges should start from this rectangle.
QRect siteCardRect(const QRect &rect)
{
    return rect.adjusted(siteCardMarginH, siteCardMarginV, -siteCardMarginH, -siteCardMarginV);
}

} // namespace

SiteCardDelegate::SiteCardDelegate(SiteTableModel *model, QAbstractItemView *view)
    : QStyledItemDelegate(view)
    , m_model(model)
    , m_view(view)
{
}

SiteCardDelegate::~SiteCardDelegate() = default;

QRect SiteCardDelegate::deleteRect(const QRect &rect)
{
    const QRect card = siteCardRect(rect);
    // For a row at (0, 0) and 600 wide the card's right edge is 583 and its top is 5, which puts
    // the 36 pixel square at (537, 15).
    return QRect(card.right() - siteCardPad - siteCardButton + 4, card.top() + siteCardPad - 4, siteCardButton,
                 siteCardButton);
}

QRect SiteCardDelegate::editRect(const QRect &rect)
{
    // One button and a gap of 4 to the left: with the delete button at 537 this one starts at 497.
    // It keeps that place on the default site too, where the space beside it stays empty.
    return deleteRect(rect).translated(-siteCardButton - 4, 0);
}

SiteCardDelegate::Zone SiteCardDelegate::zoneAt(const SiteModel &site, const QRect &rect, const QPoint &pos)
{
    // On the default site a point on the unused delete square falls through to the body. The
    // rectangle and the point must be in the same coordinates.
    if (!site.isDefault() && deleteRect(rect).contains(pos))
        return Zone::remove;
    if (editRect(rect).contains(pos))
        return Zone::edit;
    return Zone::body;
}

QSize SiteCardDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const
{
    // Falls back to 600 while there is no view or its viewport has no width yet.
    const int width = m_view && m_view->viewport()->width() > 0 ? m_view->viewport()->width() : 600;
    // A card without tags is a tag row shorter.
    const bool tagged = index.isValid() && !siteform::tags(m_model->at(index.row())).isEmpty();
    return QSize(width, tagged ? cardHeight : cardHeight - 24);
}

void SiteCardDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const SiteModel &site = m_model->at(index.row());
    const ShellColors c = ShellTheme::current();
    const QRect card = siteCardRect(option.rect);
    // The painter is shared with the other rows, so its pen, brush, font and hints are put back by
    // the restore() at the end.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->fillRect(option.rect, c.background);
    QPainterPath shape;
    // The half pixel inset centres the 1 pixel outline on whole pixels, which keeps its straight
    // edges sharp under antialiasing.
    shape.addRoundedRect(QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    painter->setPen(QPen(c.outline, 1));
    painter->setBrush(c.surface);
    painter->drawPath(shape);

    const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    const int glyph = 24;
    painter->drawPixmap(card.left() + siteCardPad, card.top() + siteCardPad,
                        ShellIcons::pixmap(u"apartment"_s, c.primary, glyph, dpr));

    const int left = card.left() + siteCardPad + glyph + 12;
    const int right = editRect(option.rect).left() - 8;
    // The title ends 8 pixels before the edit button and is elided to fit; the minimum of 40 keeps
    // the width positive in a very narrow view.
    const int width = qMax(40, right - left);
    QFont title = option.font;
    title.setPointSizeF(option.font.pointSizeF() * 1.08);
    title.setWeight(QFont::DemiBold);
    QFont small = option.font;
    small.setPointSizeF(option.font.pointSizeF() * 0.88);
    int y = card.top() + siteCardPad - 2;
    const int titleHeight = QFontMetrics(title).height();
    painter->setFont(title);
    painter->setPen(c.text);
    painter->drawText(QRect(left, y, width, titleHeight), Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetrics(title).elidedText(site.name(), Qt::ElideRight, width));
    y += titleHeight + 2;
    const int line = QFontMetrics(option.font).height();
    painter->setFont(option.font);
    painter->setPen(site.addressSet() ? c.text : c.subdued);
    const int wide = card.right() - siteCardPad - left;
    painter->drawText(
        QRect(left, y, wide, line), Qt::AlignLeft | Qt::AlignVCenter,
        QFontMetrics(option.font)
            .elidedText(site.addressSet() ? site.address() : u"No address set yet"_s, Qt::ElideRight, wide));
    y += line + 1;
    const int smallLine = QFontMetrics(small).height();
    painter->setFont(small);
    painter->setPen(c.subdued);
    painter->drawText(QRect(left, y, wide, smallLine), Qt::AlignLeft | Qt::AlignVCenter, siteform::positionLine(site));
    y += smallLine + 6;

    // Tags: rounded chips in the tint of what they say.
    QFont tagFont = small;
    tagFont.setPointSizeF(option.font.pointSizeF() * 0.8);
    tagFont.setWeight(QFont::DemiBold);
    const QFontMetrics tagMetrics(tagFont);
    int x = left;
    painter->setFont(tagFont);
    for (const QString &tag : siteform::tags(site)) {
        // Tags are recognised by their text, so a change of wording in siteform::tags() must be
        // repeated here or the chip loses its colours. The site's own state has to agree as well.
        const bool setup = tag == u"Needs setup" && site.needsSetup();
        const bool isDefault = tag == u"Default" && site.isDefault();
        QColor fill = isDefault ? c.primaryContainer : c.surfaceVariant;
        QColor ink = isDefault ? c.onPrimaryContainer : c.subdued;
        if (setup) {
            fill = c.warning;
            fill.setAlpha(40);
            ink = c.warning;
        }
        const int iconWidth = setup ? 14 : 0;
        // A text 60 wide gives a chip of 76, or 90 with the warning icon. The text is then inset
        // by 22 on the left and 8 on the right, which leaves exactly its 60.
        const QRect chip(x, y, tagMetrics.horizontalAdvance(tag) + 16 + iconWidth, tagMetrics.height() + 6);
        painter->setPen(Qt::NoPen);
        painter->setBrush(fill);
        painter->drawRoundedRect(chip, chip.height() / 2.0, chip.height() / 2.0);
        if (setup)
            painter->drawPixmap(chip.left() + 6, chip.center().y() - 6, ShellIcons::pixmap(u"warning"_s, ink, 12, dpr));
        painter->setPen(ink);
        painter->drawText(chip.adjusted(8 + iconWidth, 0, -8, 0), Qt::AlignLeft | Qt::AlignVCenter, tag);
        // right() is the chip's last pixel, so adding 7 leaves a gap of 6.
        x = chip.right() + 7;
    }

    const int button = 20;
    const QRect edit = editRect(option.rect);
    // The centre of a 36 pixel square rounds down to offset 17; minus 10 plus 1 puts the 20 pixel
    // icon at 8, with 8 left on either side.
    painter->drawPixmap(edit.center().x() - button / 2 + 1, edit.center().y() - button / 2 + 1,
                        ShellIcons::pixmap(u"edit"_s, c.subdued, button, dpr));
    if (!site.isDefault()) {
        const QRect del = deleteRect(option.rect);
        painter->drawPixmap(del.center().x() - button / 2 + 1, del.center().y() - button / 2 + 1,
                            ShellIcons::pixmap(u"delete"_s, c.error, button, dpr));
    }
    painter->restore();
}

bool SiteCardDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                                 const QModelIndex &index)
{
    if (!index.isValid())
        return false;
    const SiteModel &site = m_model->at(index.row());
    switch (zoneAt(site, option.rect, event->pos())) {
    case Zone::edit:
        QToolTip::showText(event->globalPos(), site.isDefault() ? u"Rename or set up"_s : u"Edit"_s, view);
        return true;
    case Zone::remove:
        QToolTip::showText(event->globalPos(), u"Delete"_s, view);
        return true;
    case Zone::body:
        break;
    }
    // Removes a button's tip once the pointer rests on the body. Returning true marks the event as
    // handled, so the base class's tooltip is not used.
    QToolTip::hideText();
    return true;
}
