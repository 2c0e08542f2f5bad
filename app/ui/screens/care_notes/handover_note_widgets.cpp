/*
 * Supplies the shared widgets of the note pages: scrolling columns, label-over-value rows and
 * round badges. The functions in handover_ui build plain Qt widgets and return them to the caller,
 * while NoteTypeBadge paints itself from the theme that is current at each paint. glyphFor() turns
 * an icon name into a glyph name, which a badge can then draw. Nothing here keeps state between
 * calls except the fixed glyph table.
 */
#include "app/ui/screens/care_notes/handover_note_widgets.h"

#include "app/ui/layout/page_over.h"
#include "app/ui/layout/shell_screen.h"

#include "app/ui/theme/shell_icons.h"
#include "app/ui/theme/shell_theme.h"

#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace handover_ui {

QString glyphFor(const QString &iconName)
{
    // Built once, on the first call. A name that is not listed falls back to "event_note", so
    // "thermostat" gives "info" and an unlisted name still gets a glyph.
    static const QHash<QString, QString> glyphs = {
        {u"warning_amber"_s, u"warning"_s},
        {u"psychology_alt"_s, u"chat"_s},
        {u"medical_services"_s, u"add_circle_outline"_s},
        {u"accessibility_new"_s, u"accessibility"_s},
        {u"notes"_s, u"notes"_s},
        {u"cleaning_services"_s, u"checklist"_s},
        {u"assignment_turned_in"_s, u"assignment"_s},
        {u"description"_s, u"event_note"_s},
        {u"edit_note"_s, u"edit"_s},
        {u"personal_injury"_s, u"accessible"_s},
        {u"report_problem_outlined"_s, u"report"_s},
        {u"medication"_s, u"add_circle_outline"_s},
        {u"directions_car"_s, u"location_on"_s},
        {u"assignment"_s, u"assignment"_s},
        {u"thermostat"_s, u"info"_s},
        {u"engineering"_s, u"settings"_s},
    };
    return glyphs.value(iconName, u"event_note"_s);
}

QLabel *plainLabel(const QString &text, const QString &role, QWidget *parent)
{
    auto *label = new QLabel(parent);
    // The format is fixed before the text is set, so a note containing "<b>" shows those
    // characters instead of being detected as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setWordWrap(true);
    if (!role.isEmpty())
        label->setProperty("role", role);
    return label;
}

QWidget *labelledRow(const QString &label, const QString &value, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = new QVBoxLayout(row);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setSpacing(2);
    QLabel *caption = plainLabel(label, u"section"_s, row);
    caption->setObjectName(u"noteRowLabel"_s);
    QLabel *text = plainLabel(value, QString(), row);
    text->setObjectName(u"noteRowValue"_s);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(caption);
    layout->addWidget(text);
    return row;
}

QWidget *scrollingColumn(QVBoxLayout **column, const QString &objectName, QWidget *parent)
{
    auto *scroll = new QScrollArea(parent);
    scroll->setObjectName(objectName);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *inner = new QWidget();
    inner->setObjectName(objectName + u"Body"_s);
    auto *layout = new QVBoxLayout(inner);
    layout->setContentsMargins(24, 16, 24, 24);
    layout->setSpacing(8);
    // The layout must be in place before setWidget(), or the column would not show. The scroll
    // area also takes ownership of `inner` here, which is why it was created without a parent.
    scroll->setWidget(inner);
    *column = layout;
    return scroll;
}

} // namespace handover_ui

NoteTypeBadge::NoteTypeBadge(QString glyph, int paletteIndex, int diameter, QWidget *parent)
    : QWidget(parent)
    , m_glyph(std::move(glyph))
    , m_palette(paletteIndex)
{
    setFixedSize(diameter, diameter);
}

void NoteTypeBadge::paintEvent(QPaintEvent *)
{
    const ShellColors &c = ShellTheme::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // An index outside the palette, including a negative one, paints in the primary colour.
    painter.setBrush(m_palette >= 0 && m_palette < c.notePalette.size() ? c.notePalette.at(m_palette) : c.primary);
    painter.drawEllipse(rect());
    // The glyph takes five ninths of the diameter: a badge of 36 gets a glyph of 20, placed 8 from
    // the left and top.
    const int glyph = width() * 5 / 9;
    const QPixmap pm = ShellIcons::pixmap(m_glyph, c.inkOnStrong, glyph, devicePixelRatioF());
    painter.drawPixmap(QRect((width() - glyph) / 2, (height() - glyph) / 2, glyph, glyph), pm);
}
