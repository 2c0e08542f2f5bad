/*
 * Paints a radio button as a full-width row with wrapped text, leaving the checked state and the
 * exclusive group to QRadioButton. heightForWidth() measures the label and description for a given
 * width and paintEvent() lays them out with the same margins, gap and fonts, so the two must be
 * changed together or text gets cut off.
 */
#include "app/ui/widgets/choice_tile.h"

#include "app/ui/theme/shell_theme.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionButton>

using namespace Qt::StringLiterals;

namespace {

constexpr int kChoiceMark = 20;
constexpr int kChoiceGap = 12;

QFont choiceSmallFont(const QFont &base)
{
    QFont small = base;
    // pointSizeF() is -1 for a font sized in pixels, so 9 points is used then; a 10-point font
    // gives 8.8.
    small.setPointSizeF(base.pointSizeF() > 0 ? base.pointSizeF() * 0.88 : 9);
    return small;
}

} // namespace

ChoiceTile::ChoiceTile(const QString &label, const QString &description, QWidget *parent)
    : QRadioButton(label, parent)
    , m_description(description)
{
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    setAccessibleDescription(description);
}

void ChoiceTile::setSelected(bool selected)
{
    if (selected || !isChecked() || !autoExclusive()) {
        setChecked(selected);
        return;
    }
    // The chosen row of an exclusive group refuses to clear itself: step out of the group for the change.
    setAutoExclusive(false);
    setChecked(false);
    setAutoExclusive(true);
}

void ChoiceTile::setDense(bool dense)
{
    m_dense = dense;
    // The row's height depends on the padding, so the layout has to ask for it again.
    updateGeometry();
    update();
}

int ChoiceTile::textLeft() const
{
    return kChoiceMark + kChoiceGap;
}

int ChoiceTile::verticalPadding() const
{
    return m_dense ? 4 : 10;
}

int ChoiceTile::heightForWidth(int width) const
{
    // At a width of 360 the text gets 360 - 32 - 4 = 324 pixels; the floor of 40 keeps wrapping
    // workable in very narrow rows.
    const int textWidth = qMax(40, width - textLeft() - 4);
    const QFontMetrics fm(font());
    int h = fm.boundingRect(QRect(0, 0, textWidth, 10000), Qt::TextWordWrap, text()).height();
    if (!m_description.isEmpty()) {
        const QFontMetrics small(choiceSmallFont(font()));
        h += 2 + small.boundingRect(QRect(0, 0, textWidth, 10000), Qt::TextWordWrap, m_description).height();
    }
    // The row is at least as tall as its mark: a 16-pixel label alone gives 20 + 20 = 40, or 28
    // when dense.
    return qMax(h, kChoiceMark) + 2 * verticalPadding();
}

QSize ChoiceTile::sizeHint() const
{
    const int width = 360;
    return {width, heightForWidth(width)};
}

QSize ChoiceTile::minimumSizeHint() const
{
    return {160, heightForWidth(qMax(width(), 160))};
}

// A radio button by default takes clicks only on its mark and label; this makes the empty rest of
// the row count too.
bool ChoiceTile::hitButton(const QPoint &pos) const
{
    return rect().contains(pos);
}

void ChoiceTile::nextCheckState()
{
    setChecked(true);
}

void ChoiceTile::paintEvent(QPaintEvent *)
{
    const ShellColors theme = ShellTheme::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (underMouse() && isEnabled())
        p.fillRect(rect(), theme.surfaceVariant);
    if (hasFocus()) {
        p.setPen(QPen(theme.primary, 1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    }
    const int top = verticalPadding();
    const QFontMetrics fm(font());
    // Centres the mark on the label's first line: a 26-pixel line moves it down by 3, and a line
    // lower than the mark leaves it at the top.
    const int markTop = top + qMax(0, (fm.height() - kChoiceMark) / 2);
    const QRectF mark(1, markTop + 1, kChoiceMark - 2, kChoiceMark - 2);
    const QColor markColour = !isEnabled() ? theme.subdued : (isChecked() ? theme.primary : theme.subdued);
    p.setPen(QPen(markColour, 2));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(mark);
    if (isChecked()) {
        p.setPen(Qt::NoPen);
        p.setBrush(markColour);
        // Insets the 18-pixel ring by 4.5 on each side, which leaves a 9-pixel dot.
        p.drawEllipse(mark.adjusted(4.5, 4.5, -4.5, -4.5));
    }
    const int left = textLeft();
    const int textWidth = qMax(40, width() - left - 4);
    p.setPen(isEnabled() ? theme.text : theme.subdued);
    p.setFont(font());
    const QRect labelRect = fm.boundingRect(QRect(left, top, textWidth, 10000), Qt::TextWordWrap, text());
    p.drawText(QRect(left, top, textWidth, labelRect.height()), Qt::TextWordWrap, text());
    if (!m_description.isEmpty()) {
        const QFont small = choiceSmallFont(font());
        p.setFont(small);
        p.setPen(theme.subdued);
        // The same 2-pixel gap that heightForWidth() adds.
        const int descTop = top + labelRect.height() + 2;
        p.drawText(QRect(left, descTop, textWidth, height() - descTop), Qt::TextWordWrap, m_description);
    }
}
