/*
 * Turns a stored shift type into what the user sees: a table lookup gives a presentation, that
 * becomes a chip look, and the look is measured and painted. The painting functions take only a
 * look, so a delegate and the chip widget draw the same chip. Text with no table row still gets a
 * look, in the muted colour, while blank text and "standard" give an invisible one that measures
 * zero and paints nothing.
 */
#include "app/ui/widgets/shift_type_presentation.h"

#include "app/services/core/shift_type_vocabulary.h"
#include "app/ui/theme/shell_icons.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>

#include <algorithm>

using namespace Qt::StringLiterals;

const QList<ShiftTypePresentation> &shiftTypePresentations()
{
    // Built once, on the first call, so the returned reference stays good for later callers. Keys
    // must be lower-case and without outer spaces, because the lookup normalises only the text it
    // is given.
    static const QList<ShiftTypePresentation> table = {
        {u"waking_night"_s, u"Waking night"_s, u"nightlight"_s, 0xFF3F51B5,
         u"Awake and working throughout. Counts in full for pay and hours."_s},
        {u"sleep_in"_s, u"Sleep-in"_s, u"bedtime"_s, 0xFF7E57C2,
         u"Permitted to sleep, expected to respond. Working time for the WTR; for the minimum wage only the awake "
         u"hours are paid hourly."_s},
        {u"on_call"_s, u"On call"_s, u"phone_in_talk"_s, 0xFF00897B,
         u"On call away from the workplace. Only time called out counts."_s},
        {u"standby"_s, u"Standby"_s, u"pause_circle_outline"_s, 0xFF546E7A,
         u"Available but not required to attend. Not working time unless called out, so it counts nothing towards "
         u"a weekly limit."_s},
        {u"split"_s, u"Split"_s, u"call_split"_s, 0xFF8D6E63,
         u"One duty in two or more blocks. The gap between is not worked."_s},
        {u"live_in"_s, u"Live-in"_s, u"home_work"_s, 0xFF00838F,
         u"Living at the workplace. Hours come from the written daily average agreement, not from the clock."_s},
    };
    return table;
}

std::optional<ShiftTypePresentation> shiftTypePresentationFor(const QString &shiftType)
{
    // Stored text may vary in case and outer spaces: " Sleep_In " becomes "sleep_in" and finds its
    // row.
    const QString key = shiftType.trimmed().toLower();
    if (key.isEmpty() || key == u"standard"_s)
        return std::nullopt;
    for (const ShiftTypePresentation &p : shiftTypePresentations())
        if (p.key == key)
            return p;
    return std::nullopt;
}

bool shiftTypeChipWanted(const QString &shiftType)
{
    // The vocabulary has a say here but not in shiftTypeChipLook: a known type without a table row
    // is not wanted as a chip, yet asking for its look directly can still give a visible one.
    return shiftTypePresentationFor(shiftType).has_value() || !isKnownShiftType(shiftType);
}

ShiftTypeChipLook shiftTypeChipLook(const QString &shiftType, const QColor &mutedColor)
{
    ShiftTypeChipLook look;
    if (const auto p = shiftTypePresentationFor(shiftType)) {
        look.visible = true;
        look.icon = p->icon;
        look.color = QColor::fromRgba(p->color);
        look.text = p->label;
        look.tooltip = p->label + u" — "_s + p->description;
        return look;
    }
    // Only the outer spaces go; the case stays as stored, so the reader sees the unknown type as
    // it was written.
    const QString trimmed = shiftType.trimmed();
    if (trimmed.isEmpty() || trimmed.compare(u"standard"_s, Qt::CaseInsensitive) == 0)
        return look;
    look.visible = true;
    look.icon = u"help_outline"_s;
    look.color = mutedColor;
    look.text = trimmed;
    look.tooltip = u"Shift type \""_s + trimmed + u"\" — set in a newer version of Tavrin."_s;
    return look;
}

namespace {
QFont shiftChipFont(const QFont &base)
{
    QFont f = base;
    f.setPixelSize(10);
    f.setWeight(QFont::DemiBold);
    return f;
}
} // namespace

QSize shiftTypeChipSize(const ShiftTypeChipLook &look, bool compact, const QFont &font)
{
    if (!look.visible)
        return {0, 0};
    // These two numbers are repeated in paintShiftTypeChip and must change together. A compact
    // chip comes to 3 * 2 + 9 = 15 wide and 9 + 2 = 11 high.
    const int iconSize = compact ? 9 : 12;
    const int side = compact ? 3 : 6;
    int width = side * 2 + iconSize;
    int height = iconSize + 2;
    if (!compact) {
        const QFontMetrics metrics(shiftChipFont(font));
        width += 3 + metrics.horizontalAdvance(look.text);
        // The taller of icon and text wins: a font height of 12 gives int(13.2) + 2 = 15, which
        // beats the icon's 14.
        height = std::max(height, int(metrics.height() * 1.1) + 2);
    }
    return {width, height};
}

void paintShiftTypeChip(QPainter *painter, const QPoint &topLeft, const ShiftTypeChipLook &look, bool compact,
                        const QFont &font)
{
    if (!look.visible)
        return;
    const QSize size = shiftTypeChipSize(look, compact, font);
    // A one-pixel pen is centred on its path, so the half-pixel inset puts the border on whole
    // pixels and inside the chip's size: 15 by 11 is outlined as 14 by 10.
    const QRectF box(QPointF(topLeft) + QPointF(0.5, 0.5), QSizeF(size) - QSizeF(1, 1));
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QColor fill = look.color;
    fill.setAlphaF(0.12f);
    QColor border = look.color;
    border.setAlphaF(0.45f);
    painter->setPen(QPen(border, 1));
    painter->setBrush(fill);
    painter->drawRoundedRect(box, 3, 3);
    const int iconSize = compact ? 9 : 12;
    const int side = compact ? 3 : 6;
    const int iconTop = topLeft.y() + (size.height() - iconSize) / 2;
    painter->drawPixmap(QPoint(topLeft.x() + side, iconTop),
                        ShellIcons::pixmap(look.icon, look.color, iconSize, painter->device()->devicePixelRatioF()));
    if (!compact) {
        painter->setFont(shiftChipFont(font));
        painter->setPen(look.color);
        painter->drawText(QRect(topLeft.x() + side + iconSize + 3, topLeft.y(), size.width(), size.height()),
                          Qt::AlignLeft | Qt::AlignVCenter, look.text);
    }
    painter->restore();
}

QList<ShiftTypePresentation> shiftTypeLegendItems(const QStringList &patternTypes, const QStringList &overrideTypes)
{
    QList<ShiftTypePresentation> out;
    // Walking the table rather than the arguments gives the legend order and lists a type once,
    // however often it occurs in either list.
    for (const ShiftTypePresentation &p : shiftTypePresentations())
        if (patternTypes.contains(p.key) || overrideTypes.contains(p.key))
            out.append(p);
    return out;
}

ShiftTypeChip::ShiftTypeChip(const QString &shiftType, bool compact, QWidget *parent)
    : QWidget(parent)
    , m_type(shiftType)
    , m_compact(compact)
{
    setObjectName(u"shiftTypeChip-"_s + shiftType);
    m_look = shiftTypeChipLook(shiftType, palette().color(QPalette::PlaceholderText));
    setToolTip(m_look.tooltip);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // An invisible chip is pinned to nothing, so it takes no room of its own in a layout.
    if (!m_look.visible)
        setFixedSize(0, 0);
}

QSize ShiftTypeChip::sizeHint() const
{
    return shiftTypeChipSize(m_look, m_compact, font());
}

void ShiftTypeChip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintShiftTypeChip(&painter, QPoint(0, 0), m_look, m_compact, font());
}
