/*
 * Measures and paints the rows of the notes log from the data roles of the model, without a widget
 * per row. The kind of a row picks its layout: the heading, caveat and empty text are plain text,
 * and the other kinds share one card layout with an optional badge, chip or chevron, lines and
 * opened items. The view asks sizeHint for the height before paint fills it, so the two must add
 * up the same paddings, gaps and fonts; a change to one needs the matching change in the other.
 */
#include "app/ui/screens/care_notes/handover_log_delegate.h"

#include "app/ui/screens/care_notes/handover_notes_screen.h"
#include "app/ui/theme/shell_icons.h"
#include "app/ui/theme/shell_theme.h"

#include <QAbstractItemView>
#include <QPainter>
#include <QPainterPath>

using namespace Qt::StringLiterals;

namespace {

using Kind = HandoverLogRow::Kind;

constexpr int kPadH = 16;
constexpr int kPadV = 10;
constexpr int kBadge = 36;
constexpr int kSmallBadge = 28;
constexpr int kGap = 14;
constexpr int kItemHeight = 24;

Kind kindOf(const QModelIndex &index)
{
    return Kind(index.data(HandoverLogRoles::kind).toInt());
}

QFont boldFont(const QFont &base)
{
    QFont f = base;
    f.setWeight(QFont::DemiBold);
    return f;
}

QFont smallFont(const QFont &base)
{
    QFont f = base;
    f.setPointSizeF(base.pointSizeF() * 0.9);
    return f;
}

// The rectangle is made far taller than needed so that only the width limits the wrapping, and the
// width is held at 1 or more for a view that is still too narrow for its padding.
int wrappedHeight(const QFont &font, int width, const QString &text)
{
    return QFontMetrics(font).boundingRect(QRect(0, 0, qMax(1, width), 100000), Qt::TextWordWrap, text).height();
}

// A tone other than "error", an empty one included, falls back to the primary colour.
QColor toneColour(const ShellColors &c, const QString &tone)
{
    return tone == u"error" ? c.error : c.primary;
}

} // namespace

// The view is also the parent, so it deletes the delegate with itself and m_view does not outlive
// it.
HandoverLogDelegate::HandoverLogDelegate(QAbstractItemView *view) : QStyledItemDelegate(view), m_view(view) {}

QSize HandoverLogDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const int width = m_view ? m_view->viewport()->width() : option.rect.width();
    const QFontMetrics fm(option.font);
    switch (kindOf(index)) {
    case Kind::heading:
        return {width, fm.height() + 2 * kPadV + 4};
    case Kind::caveat:
        return {width, wrappedHeight(smallFont(option.font), width - 2 * kPadH, index.data().toString()) + 2 * kPadV};
    case Kind::emptyText:
        return {width, 120};
    case Kind::group:
        // Room for the title and one line below it, which is all that a group or a note nested in
        // one can show.
        return {width, 2 * fm.height() + 2 * kPadV + 4};
    case Kind::groupNote:
        return {width, 2 * fm.height() + 2 * kPadV};
    default:
        break;
    }
    const int lines = int(index.data(HandoverLogRoles::lines).toStringList().size());
    const int items = int(index.data(HandoverLogRoles::items).toStringList().size());
    // The title and each line take one text height, with 2 pixels before each line. With a text
    // height of 16 and two lines this is 52, which beats the 36 of the badge; padding and the last
    // gap make it 74, and three opened items add 78 for a row of 152.
    const int text = fm.height() * (1 + lines) + 2 * lines;
    return {width, qMax(kBadge, text) + 2 * kPadV + 2 + (items > 0 ? items * kItemHeight + 6 : 0)};
}

void HandoverLogDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const ShellColors c = ShellTheme::current();
    const QRect r = option.rect;
    const Kind kind = kindOf(index);
    const QString title = index.data().toString();
    const QFontMetrics fm(option.font);
    // Each early return below needs its own restore, or the pen, brush and font would leak into
    // the next row.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);

    if (kind == Kind::heading) {
        painter->setFont(boldFont(option.font));
        painter->setPen(c.text);
        painter->drawText(r.adjusted(kPadH, 0, -kPadH, 0), Qt::AlignLeft | Qt::AlignBottom, title);
        painter->restore();
        return;
    }
    if (kind == Kind::caveat) {
        painter->setFont(smallFont(option.font));
        painter->setPen(c.subdued);
        // The text area has the same font and side padding as the measurement in sizeHint, so the
        // text wraps at the same places.
        painter->drawText(r.adjusted(kPadH, kPadV, -kPadH, -kPadV), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop,
                          title);
        painter->restore();
        return;
    }
    if (kind == Kind::emptyText) {
        painter->setPen(c.subdued);
        painter->drawText(r, Qt::AlignCenter, title);
        painter->restore();
        return;
    }

    // Cards sit on the surface with a hairline under each.
    painter->setPen(c.outline);
    painter->drawLine(r.left() + kPadH, r.bottom(), r.right() - kPadH, r.bottom());
    // The fill comes after the hairline and stops one pixel short, which leaves the bottom pixel
    // row to the line. Selection wins over hover.
    if (option.state & QStyle::State_Selected)
        painter->fillRect(r.adjusted(0, 0, 0, -1), c.primaryContainer);
    else if (option.state & QStyle::State_MouseOver)
        painter->fillRect(r.adjusted(0, 0, 0, -1), c.surfaceVariant);

    const bool group = kind == Kind::group;
    const bool nested = kind == Kind::groupNote;
    const bool expandable = kind == Kind::completion || kind == Kind::task || group;
    const bool expanded = index.data(HandoverLogRoles::expanded).toBool();
    int left = r.left() + kPadH + (nested ? 24 : 0);
    const int badge = nested ? kSmallBadge : kBadge;

    if (!group) {
        const int colour = index.data(HandoverLogRoles::colour).toInt();
        // An index outside the palette falls back to the tone. A role that is not set reads as 0,
        // the first palette colour, so a row that wants its tone has to give -1.
        const QColor fill = colour >= 0 && colour < c.notePalette.size()
                                ? c.notePalette.at(colour)
                                : toneColour(c, index.data(HandoverLogRoles::tone).toString());
        const QRect circle(left, r.top() + kPadV, badge, badge);
        painter->setPen(Qt::NoPen);
        painter->setBrush(fill);
        painter->drawEllipse(circle);
        // Gives a 20 pixel glyph in the 36 pixel badge and a 15 pixel glyph in the 28 pixel one.
        const int glyph = badge * 5 / 9;
        const QPixmap pm = ShellIcons::pixmap(index.data(HandoverLogRoles::icon).toString(), c.inkOnStrong, glyph,
                                              painter->device() ? painter->device()->devicePixelRatioF() : 1.0);
        // The centre of an even-sized QRect rounds down, which the added 1 makes up for: in a 36
        // pixel badge the centre is at 17, so the glyph starts at 8 and leaves 8 free on both
        // sides.
        painter->drawPixmap(
            QRect(circle.center().x() - glyph / 2 + 1, circle.center().y() - glyph / 2 + 1, glyph, glyph), pm);
        left += badge + kGap;
    }

    int right = r.right() - kPadH;
    // Trailing: the follow-up chip, or the chevron of a card that opens.
    const QString chip = index.data(HandoverLogRoles::chip).toString();
    // The chip takes the place of the chevron when a row has both. Either one moves the right edge
    // of the text inwards.
    if (!chip.isEmpty()) {
        const bool overdue = index.data(HandoverLogRoles::chipOverdue).toBool();
        const QFont chipFont = smallFont(option.font);
        const int w = QFontMetrics(chipFont).horizontalAdvance(chip) + 20;
        const QRect chipRect(right - w, r.top() + kPadV + 4, w, QFontMetrics(chipFont).height() + 8);
        painter->setPen(overdue ? QPen(Qt::NoPen) : QPen(c.outline));
        painter->setBrush(overdue ? c.error : c.surfaceVariant);
        painter->drawRoundedRect(chipRect, chipRect.height() / 2.0, chipRect.height() / 2.0);
        painter->setFont(chipFont);
        painter->setPen(overdue ? c.onError : c.text);
        painter->drawText(chipRect, Qt::AlignCenter, chip);
        right = chipRect.left() - 8;
    } else if (expandable) {
        const int size = 20;
        // A group has no badge, so its chevron is centred one text height below the padding,
        // between its two lines; on other cards the offset of 8 centres it on the 36 pixel badge.
        const QRect chevron(right - size, r.top() + kPadV + (group ? fm.height() - size / 2 : 8), size, size);
        const QPixmap pm = ShellIcons::pixmap(u"chevron_right"_s, c.subdued, size,
                                              painter->device() ? painter->device()->devicePixelRatioF() : 1.0);
        painter->save();
        // Moving the origin to the middle of the chevron lets it turn about its own centre, from
        // pointing right to pointing down.
        painter->translate(chevron.center());
        if (expanded)
            painter->rotate(90);
        painter->drawPixmap(QRect(-size / 2, -size / 2, size, size), pm);
        painter->restore();
        right = chevron.left() - 8;
    }

    const int width = qMax(40, right - left);
    int y = r.top() + kPadV;
    painter->setFont(boldFont(option.font));
    painter->setPen(c.text);
    painter->drawText(QRect(left, y, width, fm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetrics(boldFont(option.font)).elidedText(title, Qt::ElideRight, width));
    y += fm.height() + 2;
    painter->setFont(option.font);
    painter->setPen(c.subdued);
    for (const QString &line : index.data(HandoverLogRoles::lines).toStringList()) {
        painter->drawText(QRect(left, y, width, fm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                          fm.elidedText(line, Qt::ElideRight, width));
        y += fm.height() + 2;
    }

    // Opened items: a ticked or empty box, the text and its time.
    const QStringList items = index.data(HandoverLogRoles::items).toStringList();
    if (!items.isEmpty()) {
        // Items start below the badge or the text, whichever reaches lower, so a card with a title
        // alone does not draw its first box over the badge.
        y = qMax(y, r.top() + kPadV + kBadge) + 6;
        const int itemRight = r.right() - kPadH;
        for (const QString &item : items) {
            // An item is three fields parted by tabs: "1" when ticked, the text, and the time. A
            // missing field reads as empty, so an item without a time gives the full width to its
            // text.
            const QStringList parts = item.split(u'\t');
            const bool ticked = parts.value(0) == u"1";
            const QRect box(left, y + (kItemHeight - 14) / 2, 14, 14);
            painter->setPen(QPen(ticked ? c.primary : c.outlineStrong, 1.5));
            painter->setBrush(ticked ? QBrush(c.primary) : QBrush(Qt::NoBrush));
            painter->drawRoundedRect(box, 3, 3);
            if (ticked)
                painter->drawPixmap(box, ShellIcons::pixmap(u"check"_s, c.onPrimary, 14));
            const QString time = parts.value(2);
            const int timeWidth = time.isEmpty() ? 0 : fm.horizontalAdvance(time) + 12;
            painter->setPen(c.text);
            const int textLeft = box.right() + 10;
            painter->drawText(QRect(textLeft, y, itemRight - textLeft - timeWidth, kItemHeight),
                              Qt::AlignLeft | Qt::AlignVCenter,
                              fm.elidedText(parts.value(1), Qt::ElideRight, itemRight - textLeft - timeWidth));
            if (!time.isEmpty()) {
                painter->setPen(c.subdued);
                painter->drawText(QRect(itemRight - timeWidth, y, timeWidth, kItemHeight),
                                  Qt::AlignRight | Qt::AlignVCenter, time);
            }
            y += kItemHeight;
        }
    }
    painter->restore();
}
