/*
 * Draws list rows from model roles and turns clicks on them into signals. Everything rests on
 * layout(), which works out where each part of a row lies: sizeHint takes the height from it,
 * paint draws into its rectangles, and editorEvent and helpEvent test the mouse against them, so
 * drawing and hit areas agree as long as all use the same width. Text heights go through one
 * shared TileTextHeights, and row heights are kept by revision on top of that. Both stores are
 * filled from const methods while the view measures and paints.
 */
#include "app/ui/widgets/tile_row_delegate.h"

#include "app/ui/widgets/screen_size.h"
#include "app/ui/theme/ink_on.h"
#include "app/ui/theme/shell_theme.h"
#include "app/ui/theme/shell_icons.h"

#include <QAbstractItemView>
#include <QColor>
#include <QHelpEvent>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QTextOption>
#include <QToolTip>

#include <utility>

using namespace Qt::StringLiterals;

namespace {

// Sizes in pixels. An avatar and the padding above and below it make 36 + 2 * 10 = 56, the least
// row height that layout() allows.
constexpr int tilePadH = 16;
constexpr int tilePadV = 10;
constexpr int tileAvatar = 36;
constexpr int tileGap = 12;
constexpr int tileButton = 34;
constexpr int tileSwitchW = 40;
constexpr int tileSwitchH = 22;
constexpr int tileComboW = 250;
constexpr int tileComboH = 34;
constexpr int tileChevron = 20;

// Layout and painting must take the title font from here alike: a text measured in one weight and
// drawn in another could wrap differently and leave its rectangle.
QFont tileTitleFont(const QFont &base)
{
    QFont f = base;
    f.setWeight(QFont::DemiBold);
    return f;
}

// Scales the point size, so the base font must be sized in points: 10 becomes 9.2.
QFont tileSmallFont(const QFont &base)
{
    QFont f = base;
    f.setPointSizeF(base.pointSizeF() * 0.92);
    return f;
}

/// Lays `layout` out in lines of `lineWidth` as the font metrics do for a word-wrapped bounding rectangle
/// (each line starts on a whole pixel, `leading` apart) and gives the height. For a text of one paragraph,
/// `unwrapped` gets the width and height it takes on one line: its glyphs are the lines' glyphs, shaped
/// once, so it is as wide as the lines and the spaces they end in, and as high and low as the highest and
/// lowest of them. A space is `spaceWidth` wide; any other blank at a break is counted as `blankWidth`.
qreal tileLinesHeight(QTextLayout &layout, qreal leading, qreal lineWidth, std::pair<qreal, qreal> blanks,
                      std::pair<qreal, int> *unwrapped)
{
    const QString &text = layout.text();
    qreal height = -leading;
    qreal width = 0;
    qreal ascent = 0;
    qreal descent = 0;
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(lineWidth);
        height += leading;
        height = qCeil(height);
        line.setPosition(QPointF(0, height));
        height += line.ascent() + line.descent();
        ascent = qMax(ascent, line.ascent());
        descent = qMax(descent, line.descent());
        const int end = line.textStart() + line.textLength();
        // naturalTextWidth() leaves out the blanks at a line's end, yet on one unbroken line they
        // would take up room, so they are added here. The last line is skipped because nothing
        // follows its blanks.
        if (end < text.size()) { // the blanks a broken line ends in
            for (int i = end - 1; i >= line.textStart() && text.at(i).isSpace(); --i)
                width += text.at(i) == u' ' ? blanks.first : blanks.second;
        }
        width += line.naturalTextWidth();
    }
    layout.endLayout();
    if (unwrapped)
        *unwrapped = {width, qCeil(ascent + descent)};
    return height;
}

/// A tone of the theme by name; `fallback` for an empty or unknown name.
QColor tileToneColour(const QString &name, const ShellColors &c, const QColor &fallback)
{
    if (name == u"error"_s)
        return c.error;
    if (name == u"primary"_s)
        return c.primary;
    if (name == u"success"_s)
        return c.success;
    if (name == u"warning"_s)
        return c.warning;
    if (name == u"subdued"_s)
        return c.subdued;
    if (name == u"text"_s)
        return c.text;
    return fallback;
}

QColor tileButtonColour(const QString &name, const ShellColors &c)
{
    // An absent button colour arrives as an empty name and so becomes subdued.
    return tileToneColour(name, c, c.subdued);
}

/// The height of the accent lines, each wrapped on its own, 2 pixels apart.
int tileAccentHeight(TileTextHeights &texts, const QFont &font, int width, const QString &accent)
{
    if (accent.isEmpty())
        return 0;
    // An empty line is measured as a space and so keeps its height as a gap; paint() does the
    // same. Three lines add two gaps, 4 pixels in all.
    int h = 0;
    const QStringList lines = accent.split(u'\n');
    for (const QString &line : lines)
        h += texts.height(font, width, line.isEmpty() ? u" "_s : line);
    return h + 2 * int(lines.size() - 1);
}

// An avatar and a glyph share one column at the row's start, so either of them reserves it. When
// both are given, paint() draws the avatar.
bool tileHasLeading(const QModelIndex &index)
{
    return !index.data(TileRoles::avatar).toString().isEmpty() || !index.data(TileRoles::icon).toString().isEmpty();
}

QString tileLines(const QModelIndex &index)
{
    return index.data(TileRoles::subtitle).toString();
}

} // namespace

// Looks for a kept height first and lays the text out only when neither the one-line height nor
// the last wrapped height fits the width. Empty text is 0 high, without being counted or kept.
int TileTextHeights::height(const QFont &font, int width, const QString &text)
{
    if (text.isEmpty())
        return 0;
    const int lineWidth = qMax(1, width);
    // Tabs, carriage returns and texts of several length variants are rewritten by the metrics first.
    if (text.contains(u'\t') || text.contains(u'\r') || text.contains(QChar(0x9c))) {
        // These texts are not kept, so each call measures them again and counts as a layout.
        ++m_laidOut;
        return QFontMetrics(font).boundingRect(QRect(0, 0, lineWidth, 100000), Qt::TextWordWrap, text).height();
    }
    FontTexts &kept = textsOf(font);
    if (const auto it = kept.texts.constFind(text); it != kept.texts.cend()) {
        // With a one-line width of 120 and an overhang of 18, every width from 138 up takes the
        // one-line height. Between 120 and 138 the text may still break, so it needs a height of
        // its own.
        if (lineWidth >= it->widest + kept.overhang)
            return it->height;
        if (lineWidth == it->wrappedWidth)
            return it->wrappedHeight;
    }

    ++m_laidOut;
    // Lines the text itself breaks are laid out on their own: only a text of one paragraph is known at
    // other widths.
    const bool paragraphs = text.contains(u'\n') || text.contains(QChar::LineSeparator);
    QString lines = text;
    // QTextLayout breaks lines at the Unicode line separator and not at '\n'. The table is still
    // keyed by the unchanged text.
    lines.replace(u'\n', QChar::LineSeparator);
    QTextLayout layout(lines, font);
    QTextOption option(Qt::AlignLeft);
    option.setTextDirection(Qt::LeftToRight);
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    // This huge width stays in place for a text of several paragraphs, since tileLinesHeight then
    // gets no place to write to. The one-line test above therefore fails for it, and only an equal
    // wrapped width is a match.
    std::pair<qreal, int> unwrapped{qreal(0x01000000), 0};
    const int height = qCeil(tileLinesHeight(layout, QFontMetricsF(font).leading(), lineWidth,
                                             {kept.spaceWidth, kept.overhang}, paragraphs ? nullptr : &unwrapped));
    // Replaces the earlier entry of the same text, so one wrapped width is remembered at a time; a
    // text asked for at two narrow widths in turn is laid out each time.
    kept.texts.insert(text, Kept{unwrapped.first, unwrapped.second, lineWidth, height});
    return height;
}

// Finds the texts kept for a font, or starts an empty table. The reference holds only until the
// next call, which may clear or grow the list, so height() fetches it once and finishes with it.
TileTextHeights::FontTexts &TileTextHeights::textsOf(const QFont &font)
{
    for (FontTexts &f : m_fonts)
        if (f.font == font)
            return f;
    // A ninth font drops the tables of all eight before it, which bounds the memory when fonts
    // keep changing, as they do with a new text size.
    if (m_fonts.size() >= 8)
        m_fonts.clear();
    // A negative right bearing means that a glyph reaches past its advance. Height 16 and a least
    // bearing of -2 give an overhang of 18; a positive bearing adds nothing.
    const QFontMetricsF metrics(font);
    // A line no wider than its text ends in a glyph that may reach past it, or a hyphen where a word is
    // broken: up to the font's height and its largest overhang more must be free for it to stay whole.
    m_fonts.append(FontTexts{
        font, metrics.height() + qMax<qreal>(0, -metrics.minRightBearing()), metrics.horizontalAdvance(u' '), {}});
    return m_fonts.last();
}

// A table over the limit is emptied whole, not trimmed, and texts still in use are laid out once
// more when next asked for.
void TileTextHeights::keepAtMost(qsizetype texts)
{
    for (FontTexts &f : m_fonts)
        if (f.texts.size() > texts)
            f.texts.clear();
}

// The view is also the QObject parent and so deletes the delegate. It may be null: isNarrow() and
// sizeHint() then fall back on fixed widths.
TileRowDelegate::TileRowDelegate(QAbstractItemView *view) : QStyledItemDelegate(view), m_view(view) {}

// Works in two passes. Horizontal places come first, taken from the right edge inwards, because
// the width left over decides how the text wraps; the wrapped text gives the row height, and only
// then can the parts be centred vertically. Parts that are absent keep empty rectangles.
TileRowDelegate::Geometry TileRowDelegate::layout(const QStyleOptionViewItem &option, const QModelIndex &index,
                                                  int width) const
{
    Geometry g;
    const QStringList buttons = index.data(TileRoles::buttons).toStringList();
    const bool hasSwitch = index.data(TileRoles::switchOn).isValid();
    const bool hasCombo = index.data(TileRoles::combo).isValid();
    const bool chevron = index.data(TileRoles::chevron).toBool();
    const QString trailing = index.data(TileRoles::trailing).toString();
    const bool avatar = tileHasLeading(index);
    const bool narrow = isNarrow(width);

    // The end of the row, from the right.
    int right = width - tilePadH;
    // Runs from the last button to the first and prepends, so g.buttons keeps the order of the
    // role and its index is the one buttonClicked reports. In a row of 800, two buttons start at
    // 750 and 714.
    for (int i = int(buttons.size()) - 1; i >= 0; --i) {
        right -= tileButton;
        g.buttons.prepend(QRect(right, 0, tileButton, tileButton));
        right -= 2;
    }
    if (chevron) {
        right -= tileChevron;
        g.chevron = QRect(right, 0, tileChevron, tileChevron);
        right -= tileGap;
    }
    if (hasSwitch) {
        right -= tileSwitchW;
        g.switchRect = QRect(right, 0, tileSwitchW, tileSwitchH);
        right -= tileGap;
    }
    if (!trailing.isEmpty()) {
        // Measured in the title font because paint() draws it in that font.
        const int w = QFontMetrics(tileTitleFont(option.font)).horizontalAdvance(trailing) + 4;
        right -= w;
        g.trailing = QRect(right, 0, w, QFontMetrics(option.font).height());
        right -= tileGap;
    }
    const QString comboLabel = index.data(TileRoles::comboLabel).toString();
    const int labelW = comboLabel.isEmpty() ? 0 : QFontMetrics(option.font).horizontalAdvance(comboLabel) + 6;
    if (hasCombo && !narrow) {
        right -= tileComboW;
        g.combo = QRect(right, 0, tileComboW, tileComboH);
        right -= labelW;
        g.comboLabel = QRect(right, 0, labelW, tileComboH);
        right -= tileGap;
    }

    const int left = tilePadH + (avatar ? tileAvatar + tileGap : 0);
    // The text starts at 64 with an avatar or glyph and at 16 without. However much the end of the
    // row takes, the text keeps 60 pixels to wrap in.
    const int textWidth = qMax(60, right - left);
    const QString title = index.data(Qt::DisplayRole).toString();
    const QString lines = tileLines(index);
    const QString accent = index.data(TileRoles::accent).toString();
    const QFont smallFont = tileSmallFont(option.font);
    const int titleH = m_texts.height(tileTitleFont(option.font), textWidth, title);
    const int linesH = m_texts.height(smallFont, textWidth, lines);
    const int accentH = tileAccentHeight(m_texts, smallFont, textWidth, accent);
    // Each block below the title brings its own 2 pixel gap, and an empty block brings none. A
    // title of 18 and lines of 15 give 35.
    int textH = titleH + (linesH ? 2 + linesH : 0) + (accentH ? 2 + accentH : 0);
    int comboRowH = 0;
    if (hasCombo && narrow)
        comboRowH = 8 + tileComboH;
    // A button's height counts even in rows without buttons. A text height of 35 gives 55 with
    // padding, raised to 56; a drop-down underneath adds 42, which makes the row 97.
    const int content = qMax(textH + comboRowH, qMax(avatar ? tileAvatar : 0, tileButton));
    g.height = qMax(56, content + 2 * tilePadV);

    const int top = (g.height - textH - comboRowH) / 2;
    g.title = QRect(left, top, textWidth, titleH);
    // QRect::bottom() is the last pixel inside, so 1 is added to get past the title and 2 for the
    // gap. Subdued and accent lines share this rectangle, and paint() divides it.
    g.lines = QRect(left, g.title.bottom() + 1 + 2, textWidth, linesH + (accentH ? 2 + accentH : 0));
    if (hasCombo && narrow) {
        const int y = top + textH + 8;
        g.comboLabel = QRect(left, y, labelW, tileComboH);
        // The face fills what is left beside its label: in a row of 400 with no avatar and a label
        // of 90 it starts at 106 and is 278 wide. It never goes below 80.
        g.combo = QRect(left + labelW, y, qMax(80, width - tilePadH - (left + labelW)), tileComboH);
    }
    // With the drop-down underneath, the controls are centred on the text and not on the whole
    // row: in the row of 97 above, at 27 instead of 48.
    const int mid = narrow && hasCombo ? top + textH / 2 : g.height / 2;
    if (avatar)
        g.avatar = QRect(tilePadH, (g.height - tileAvatar) / 2, tileAvatar, tileAvatar);
    for (QRect &r : g.buttons)
        r.moveTop(mid - tileButton / 2);
    g.chevron.moveTop(mid - tileChevron / 2);
    g.switchRect.moveTop(mid - tileSwitchH / 2);
    g.trailing.moveTop(mid - g.trailing.height() / 2);
    // A stacked drop-down already has its final place; only one beside the title is still at the
    // top of the row.
    if (!narrow) {
        g.combo.moveTop(g.height / 2 - tileComboH / 2);
        g.comboLabel.moveTop(g.combo.top());
    }
    return g;
}

// With a view the window class decides and `width` is ignored, so the answer can change while the
// width stays the same.
bool TileRowDelegate::isNarrow(int width) const
{
    // The drop-down shares the title's line only in the expanded window class.
    return m_view ? ScreenSizeOf::of(m_view) != ScreenSize::expanded : width < narrowWidth;
}

QSize TileRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // Before the view is first laid out its viewport may have no width; 600 stands in until then.
    const int width = m_view && m_view->viewport()->width() > 0 ? m_view->viewport()->width() : 600;
    const QVariant revision = index.data(RecordTableRoles::revisionRole);
    if (!revision.isValid()) {
        ++m_measured;
        return QSize(width, layout(option, index, width).height);
    }
    const quint64 key = revision.value<quint64>();
    const bool narrow = isNarrow(width);
    // All three conditions must match besides the revision, as each can alter the wrapping or the
    // stacking. A mismatch measures the row again and overwrites its entry.
    if (const auto kept = m_heights.constFind(key);
        kept != m_heights.cend() && kept->width == width && kept->narrow == narrow && kept->font == option.font)
        return QSize(width, kept->height);
    ++m_measured;
    const int height = layout(option, index, width).height;
    // Revisions of changed or removed rows are never asked for again: start afresh well before the kept
    // heights outgrow the rows they can be of.
    const int rows = index.model() ? index.model()->rowCount(index.parent()) : 0;
    // With 100 rows the heights are dropped once more than 456 are kept, and a font's texts once
    // there are more than 856. Clearing comes before the insert, so the new height survives.
    if (m_heights.size() > 2 * qsizetype(rows) + 256)
        m_heights.clear();
    m_texts.keepAtMost(6 * qsizetype(rows) + 256);
    m_heights.insert(key, KeptHeight{width, narrow, option.font, height});
    return QSize(width, height);
}

// Paints from back to front: background, leading column, texts, controls, divider. The geometry is
// worked out again for every paint, which stays cheap while the text heights are already kept.
void TileRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const ShellColors c = ShellTheme::current();
    const Geometry g = layout(option, index, option.rect.width());
    const QPoint o = option.rect.topLeft();

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // The selected colour covers the shaded one, while hover is laid over either at 4% opacity so
    // that the colour below still shows.
    painter->fillRect(option.rect, index.data(TileRoles::shaded).toBool() ? c.surfaceVariant : c.surface);
    if (index.data(TileRoles::selected).toBool())
        painter->fillRect(option.rect, c.primaryContainer);
    if (option.state & QStyle::State_MouseOver) {
        QColor hover = c.text;
        hover.setAlphaF(0.04f);
        painter->fillRect(option.rect, hover);
    }
    if (option.state & QStyle::State_HasFocus)
        painter->fillRect(QRect(option.rect.left(), option.rect.top(), 3, option.rect.height()), c.primary);

    const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    const QString avatar = index.data(TileRoles::avatar).toString();
    if (!avatar.isEmpty()) {
        const QVariant colourValue = index.data(TileRoles::avatarColor);
        const QColor colour = colourValue.isValid() ? colourValue.value<QColor>() : c.primary;
        painter->setPen(Qt::NoPen);
        painter->setBrush(colour);
        painter->drawEllipse(g.avatar.translated(o));
        QFont f = tileTitleFont(option.font);
        f.setWeight(QFont::Bold);
        painter->setFont(f);
        paintInkText(painter, g.avatar.translated(o), Qt::AlignCenter, avatar, inkOn(colour, c));
    } else if (const QString glyph = index.data(TileRoles::icon).toString(); !glyph.isEmpty()) {
        const QColor colour = tileToneColour(index.data(TileRoles::iconTone).toString(), c, c.subdued);
        const int size = 24;
        const QRect r = g.avatar.translated(o);
        // QRect::center() falls half a pixel short for even sizes, which the + 1 makes up for. In
        // a 36 pixel square the 24 pixel glyph starts at 17 - 12 + 1 = 6 and has 6 free on both
        // sides.
        painter->drawPixmap(r.center().x() - size / 2 + 1, r.center().y() - size / 2 + 1,
                            ShellIcons::pixmap(glyph, colour, size, dpr));
    }

    painter->setPen(tileToneColour(index.data(TileRoles::titleTone).toString(), c, c.text));
    QFont titleFont = tileTitleFont(option.font);
    // Set for drawing only. A strike-out does not change how wide the glyphs are, so the height
    // measured with the plain title font still holds.
    titleFont.setStrikeOut(index.data(TileRoles::titleStrike).toBool());
    painter->setFont(titleFont);
    painter->drawText(g.title.translated(o), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop,
                      index.data(Qt::DisplayRole).toString());
    painter->setFont(tileSmallFont(option.font));
    const QString lines = tileLines(index);
    const QString accent = index.data(TileRoles::accent).toString();
    QRect linesRect = g.lines.translated(o);
    if (!lines.isEmpty()) {
        painter->setPen(c.subdued);
        const int h = m_texts.height(tileSmallFont(option.font), linesRect.width(), lines);
        painter->drawText(QRect(linesRect.topLeft(), QSize(linesRect.width(), h)),
                          Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, lines);
        // Moves the top edge down past the subdued lines for the accent lines to start there.
        // Without subdued lines they start at the top of the shared rectangle.
        linesRect.setTop(linesRect.top() + h + 2);
    }
    if (!accent.isEmpty()) {
        const QStringList tones = index.data(TileRoles::accentTones).toStringList();
        const QStringList accentLines = accent.split(u'\n');
        for (int i = 0; i < int(accentLines.size()); ++i) {
            // The last tone carries on when there are more lines than tones: "error", "subdued"
            // over four lines gives one error line and three subdued ones. With no tones at all
            // every line is primary.
            const QString tone = i < tones.size() ? tones.at(i) : tones.isEmpty() ? QString() : tones.last();
            painter->setPen(tileToneColour(tone, c, c.primary));
            // Must measure empty lines as tileAccentHeight() does, or the lines after them would
            // drift from the height reserved for the row.
            const int h = m_texts.height(tileSmallFont(option.font), linesRect.width(),
                                         accentLines.at(i).isEmpty() ? u" "_s : accentLines.at(i));
            painter->drawText(QRect(linesRect.topLeft(), QSize(linesRect.width(), h)),
                              Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, accentLines.at(i));
            linesRect.setTop(linesRect.top() + h + 2);
        }
    }

    const QString trailing = index.data(TileRoles::trailing).toString();
    if (!trailing.isEmpty()) {
        painter->setFont(tileTitleFont(option.font));
        painter->setPen(c.text);
        painter->drawText(g.trailing.translated(o), Qt::AlignRight | Qt::AlignVCenter, trailing);
    }

    // Presence of the role counts, not its text: an empty string still draws the face.
    if (index.data(TileRoles::combo).isValid()) {
        painter->setFont(option.font);
        painter->setPen(c.subdued);
        painter->drawText(g.comboLabel.translated(o), Qt::AlignLeft | Qt::AlignVCenter,
                          index.data(TileRoles::comboLabel).toString());
        // Half a pixel inwards, the 1 pixel outline covers whole pixels instead of blurring over
        // two under antialiasing.
        const QRectF face = QRectF(g.combo.translated(o)).adjusted(0.5, 0.5, -0.5, -0.5);
        painter->setPen(QPen(c.outlineStrong, 1));
        painter->setBrush(c.surface);
        painter->drawRoundedRect(face, 8, 8);
        const bool hint = index.data(TileRoles::comboHint).toBool();
        painter->setPen(hint ? c.subdued : c.text);
        // The 30 pixels at the right keep the text clear of the arrow, whose left corner lies
        // about 21 from the edge; longer text is elided.
        const QRect textRect = g.combo.translated(o).adjusted(12, 0, -30, 0);
        painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
                          QFontMetrics(option.font)
                              .elidedText(index.data(TileRoles::combo).toString(), Qt::ElideRight, textRect.width()));
        // The drop-down arrow.
        const QPointF tip(face.right() - 16, face.center().y() + 3);
        QPainterPath arrow;
        arrow.moveTo(tip.x() - 5, tip.y() - 5);
        arrow.lineTo(tip.x() + 5, tip.y() - 5);
        arrow.lineTo(tip);
        arrow.closeSubpath();
        painter->setPen(Qt::NoPen);
        painter->setBrush(c.subdued);
        painter->drawPath(arrow);
    }

    const QVariant switchValue = index.data(TileRoles::switchOn);
    if (switchValue.isValid()) {
        const bool on = switchValue.toBool();
        const QRectF track = QRectF(g.switchRect.translated(o));
        painter->setPen(on ? Qt::NoPen : QPen(c.outlineStrong, 1.5));
        painter->setBrush(on ? c.primary : c.surfaceVariant);
        painter->drawRoundedRect(track, track.height() / 2, track.height() / 2);
        // A track 22 high gives a knob of 14 with 4 pixels around it. In the 40 pixel track it
        // starts at 4 when off and at 22 when on.
        const qreal knob = track.height() - 8;
        const qreal x = on ? track.right() - 4 - knob : track.left() + 4;
        painter->setPen(Qt::NoPen);
        painter->setBrush(on ? c.onPrimary : c.subdued);
        painter->drawEllipse(QRectF(x, track.top() + 4, knob, knob));
    }

    const QStringList buttons = index.data(TileRoles::buttons).toStringList();
    const QStringList colours = index.data(TileRoles::buttonColors).toStringList();
    for (int i = 0; i < int(buttons.size()) && i < int(g.buttons.size()); ++i) {
        const QColor colour = tileButtonColour(i < colours.size() ? colours.at(i) : QString(), c);
        const QRect r = g.buttons.at(i).translated(o);
        const int glyph = 20;
        painter->drawPixmap(r.center().x() - glyph / 2 + 1, r.center().y() - glyph / 2 + 1,
                            ShellIcons::pixmap(buttons.at(i), colour, glyph, dpr));
    }
    if (index.data(TileRoles::chevron).toBool()) {
        const QRect r = g.chevron.translated(o);
        painter->drawPixmap(r.topLeft(), ShellIcons::pixmap(u"chevron_right"_s, c.subdued, tileChevron, dpr));
    }

    // The divider takes the row's own bottom pixel line, and the last row has none.
    if (index.row() + 1 < index.model()->rowCount()) {
        painter->setPen(QPen(c.outline, 1));
        painter->drawLine(option.rect.left() + tilePadH, option.rect.bottom(), option.rect.right() - tilePadH,
                          option.rect.bottom());
    }
    painter->restore();
}

// Acts on the release of the left button and leaves other events unhandled. Controls are tested
// before the row, so a click on one never counts as a row click as well.
bool TileRowDelegate::editorEvent(QEvent *event, QAbstractItemModel *, const QStyleOptionViewItem &option,
                                  const QModelIndex &index)
{
    if (event->type() != QEvent::MouseButtonRelease)
        return false;
    auto *mouse = static_cast<QMouseEvent *>(event);
    if (mouse->button() != Qt::LeftButton)
        return false;
    const Geometry g = layout(option, index, option.rect.width());
    const QPoint at = mouse->position().toPoint() - option.rect.topLeft();
    const bool disabled = index.data(TileRoles::disabled).toBool();
    for (int i = 0; i < int(g.buttons.size()); ++i) {
        if (g.buttons.at(i).contains(at)) {
            // A disabled control still swallows the click; otherwise it would fall through to
            // rowClicked. The row itself keeps reacting while its controls are disabled.
            if (!disabled)
                Q_EMIT buttonClicked(index, i);
            return true;
        }
    }
    // The target is 52 by 38, larger than the switch drawn. The role has to be checked first:
    // growing the empty rectangle of an absent switch would give a clickable patch at the row's
    // left edge.
    if (index.data(TileRoles::switchOn).isValid() && g.switchRect.adjusted(-6, -8, 6, 8).contains(at)) {
        if (!disabled)
            Q_EMIT switchClicked(index);
        return true;
    }
    if (index.data(TileRoles::combo).isValid() && g.combo.contains(at)) {
        // Shifted back from row to viewport coordinates, so that a receiver can place something at
        // the face.
        if (!disabled)
            Q_EMIT comboClicked(index, g.combo.translated(option.rect.topLeft()));
        return true;
    }
    Q_EMIT rowClicked(index);
    return true;
}

bool TileRowDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                                const QModelIndex &index)
{
    if (event->type() == QEvent::ToolTip) {
        const Geometry g = layout(option, index, option.rect.width());
        const QPoint at = event->pos() - option.rect.topLeft();
        const QStringList tips = index.data(TileRoles::buttonTips).toStringList();
        // A button without a tip of its own falls through to the base class, which shows the row's
        // tooltip if the model has one.
        for (int i = 0; i < int(g.buttons.size()) && i < int(tips.size()); ++i) {
            if (g.buttons.at(i).contains(at)) {
                QToolTip::showText(event->globalPos(), tips.at(i), view);
                return true;
            }
        }
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

QListView *tileListView(const QString &name, QAbstractItemModel *model, QWidget *parent)
{
    auto *view = new QListView(parent);
    view->setObjectName(name);
    view->setModel(model);
    // setItemDelegate() does not take ownership; the delegate is freed because the view is its
    // parent.
    view->setItemDelegate(new TileRowDelegate(view));
    view->setSelectionMode(QAbstractItemView::NoSelection);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // With both scroll bars off, rows beyond the view's height could not be reached by a bar, so
    // its size hint has to follow the contents.
    view->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    view->setFrameShape(QFrame::NoFrame);
    view->setProperty("role", u"tileList"_s);
    return view;
}
