// Paints the rows of the team, group and shift-setting lists (no widget per row): a title, subdued
// lines under it, accent lines, an optional avatar or glyph, and at the end a trailing text, a drop-down
// face, a switch, icon buttons or a chevron. Clicks on those parts are reported as signals; a click
// elsewhere is a row click. Colours are tones of the theme in force: "text", "subdued", "primary",
// "success", "warning" or "error".
// A row's height is measured once per width, font and window class for each revision of the row
// (RecordTableRoles::revisionRole, which a RecordTableModel renews on every change of the row); rows of a
// model without revisions are measured on every call.
#pragma once

#include "app/ui/widgets/record_table_model.h"

#include <QFont>
#include <QHash>
#include <QList>
#include <QString>
#include <QStyledItemDelegate>

class QAbstractItemModel;
class QAbstractItemView;
class QListView;
class QWidget;

namespace TileRoles {
inline constexpr int subtitle = RecordTableRoles::firstCustomRole + 40; ///< QString, lines split by '\n'
inline constexpr int accent = subtitle + 1;                             ///< QString, a line in the primary colour
inline constexpr int trailing = subtitle + 2;                           ///< QString at the row's end
inline constexpr int avatar = subtitle + 3;                             ///< QString, the letter in a round avatar
inline constexpr int avatarColor = subtitle + 4;                        ///< QColor of the avatar (primary when absent)
inline constexpr int buttons = subtitle + 5;                            ///< QStringList of glyph names
inline constexpr int buttonTips = subtitle + 6;                         ///< QStringList of tooltips, one per button
inline constexpr int buttonColors = subtitle + 7;                       ///< QStringList: "primary", "error" or "text"
inline constexpr int switchOn = subtitle + 8;                           ///< bool; no switch when absent
inline constexpr int combo = subtitle + 9;        ///< QString shown in a drop-down face; none when absent
inline constexpr int comboHint = subtitle + 10;   ///< bool: the combo text is a hint (subdued)
inline constexpr int comboLabel = subtitle + 11;  ///< QString before the drop-down ("Team Leader: ")
inline constexpr int chevron = subtitle + 12;     ///< bool
inline constexpr int selected = subtitle + 13;    ///< bool: tinted with the primary container colour
inline constexpr int disabled = subtitle + 14;    ///< bool: controls show but do not react
inline constexpr int titleTone = subtitle + 15;   ///< QString tone of the title ("text" when absent)
inline constexpr int titleStrike = subtitle + 16; ///< bool: the title is struck through
inline constexpr int shaded = subtitle + 17;      ///< bool: the row sits on the shaded surface colour
inline constexpr int accentTones = subtitle + 18; ///< QStringList: the tone of each accent line ("primary" when absent)
inline constexpr int icon = subtitle + 19;        ///< QString glyph name at the row's start, where an avatar would be
inline constexpr int iconTone = subtitle + 20;    ///< QString tone of that glyph ("subdued" when absent)
} // namespace TileRoles

/// The heights of word-wrapped texts, equal to `QFontMetrics(font).boundingRect(QRect(0, 0, width, ...),
/// Qt::TextWordWrap, text).height()`, kept per font and text. A text is laid out (shaped) once; with its
/// height at that width is kept, for a text of one paragraph, the width and height it takes on one line,
/// so at any width that holds that line (and the font's overhang) its height is known without laying it out
/// again. Another narrower width, or a text of several paragraphs at another width, is laid out anew.
class TileTextHeights
{
public:
    int height(const QFont &font, int width, const QString &text);
    /// How many times a text was laid out rather than its height taken from what was kept.
    int laidOut() const { return m_laidOut; }
    /// Forgets the texts of any font that has more than `texts` kept (of rows changed or gone).
    void keepAtMost(qsizetype texts);

private:
    struct Kept
    {
        qreal widest = 0; ///< on one line (never reached for several paragraphs)
        int height = 0;   ///< on one line
        int wrappedWidth = 0;
        int wrappedHeight = 0; ///< at the width it was last laid out at
    };
    struct FontTexts
    {
        QFont font;
        qreal overhang = 0;
        qreal spaceWidth = 0;
        QHash<QString, Kept> texts;
    };
    FontTexts &textsOf(const QFont &font);

    QList<FontTexts> m_fonts; ///< a delegate draws in two or three fonts
    int m_laidOut = 0;
};

class TileRowDelegate final : public QStyledItemDelegate
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TileRowDelegate)

public:
    explicit TileRowDelegate(QAbstractItemView *view);

    /// Where the parts of a row of `width` pixels lie, relative to the row's top left.
    struct Geometry
    {
        QRect avatar, title, lines, combo, comboLabel, switchRect, trailing, chevron;
        QList<QRect> buttons;
        int height = 56;
    };
    Geometry layout(const QStyleOptionViewItem &option, const QModelIndex &index, int width) const;

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

    /// Without a view: rows narrower than this put the drop-down on a line of its own under the title
    /// (with one, every window class but the expanded one does).
    static constexpr int narrowWidth = 640;

    /// How many times a row was measured rather than its height taken from what was kept.
    int measuredRows() const { return m_measured; }

Q_SIGNALS:
    void rowClicked(const QModelIndex &index);
    void buttonClicked(const QModelIndex &index, int button);
    void switchClicked(const QModelIndex &index);
    /// `rect` is the drop-down face in the view's viewport coordinates.
    void comboClicked(const QModelIndex &index, const QRect &rect);

private:
    /// Rows narrower than `width` stack the drop-down under the title.
    bool isNarrow(int width) const;

    struct KeptHeight
    {
        int width = 0;
        bool narrow = false;
        QFont font;
        int height = 0;
    };

    QAbstractItemView *m_view;
    mutable QHash<quint64, KeptHeight> m_heights; ///< by row revision
    mutable TileTextHeights m_texts;
    mutable int m_measured = 0;
};

/// A frameless list of tiles over `model`, painted by a `TileRowDelegate`, as tall as its rows (it sits in
/// the card's own scroll area) and with nothing to select.
QListView *tileListView(const QString &name, QAbstractItemModel *model, QWidget *parent);
