/*
 * Builds the legend as a toggle button above a wrapping row of entries, each a small picture and
 * its words. The constructor lays down the fixed validation colours once. Shift types follow
 * later: setShiftTypes stores the two lists and rebuildTypes replaces that part of the row,
 * leaving the colours alone. Whether the row shows depends on both m_collapsible and the toggle's
 * checked state.
 */
#include "app/ui/screens/rota/rota_legend.h"

#include "app/ui/theme/shell_icons.h"
#include "app/ui/widgets/divider_line.h"
#include "app/ui/widgets/flow_layout.h"
#include "app/ui/widgets/shift_type_presentation.h"
#include "app/ui/theme/shell_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
// Scales the pixel size by the screen's ratio but draws in 12 by 12 units: at ratio 2 the pixmap
// has 24 by 24 pixels and still takes up 12 by 12. The half-unit inset puts the one-unit outline
// on whole units, from 0 to 1 and from 11 to 12.
QPixmap rotaLegendSwatch(const QColor &colour, qreal ratio)
{
    QPixmap pm(QSize(12, 12) * ratio);
    pm.setDevicePixelRatio(ratio);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(ShellTheme::current().hairline, 1));
    p.setBrush(colour);
    p.drawRoundedRect(QRectF(0.5, 0.5, 11, 11), 2, 2);
    return pm;
}

QLabel *rotaLegendText(QWidget *parent, const QString &text, bool bold = false)
{
    auto *l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    if (bold)
        l->setProperty("role", u"bold"_s);
    return l;
}

// One entry of the legend: its swatch or icon and its words, which wrap to a new row together.
QWidget *rotaLegendItem(QWidget *parent, const QPixmap &mark, QLabel **text, const QString &words)
{
    // The swatch and the words share one parent widget, so the flow layout moves them as a unit.
    // The label is handed back through text so that the caller can name it or give it a tooltip.
    auto *item = new QWidget(parent);
    auto *row = new QHBoxLayout(item);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    auto *swatch = new QLabel(item);
    swatch->setPixmap(mark);
    row->addWidget(swatch);
    *text = rotaLegendText(item, words);
    row->addWidget(*text);
    return item;
}
} // namespace

RotaLegend::RotaLegend(QWidget *parent) : QFrame(parent)
{
    setObjectName(u"rotaLegend"_s);
    setProperty("role", u"rotaLegend"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_toggle = new QToolButton(this);
    m_toggle->setObjectName(u"rotaLegendToggle"_s);
    m_toggle->setText(u"Legend"_s);
    m_toggle->setCheckable(true);
    m_toggle->setAutoRaise(true);
    column->addWidget(m_toggle);
    m_row = new QWidget(this);
    m_row->setObjectName(u"rotaLegendItems"_s);
    m_flow = new FlowLayout(16, 6, m_row);
    m_flow->setContentsMargins(20, 8, 20, 8);
    m_flow->addWidget(rotaLegendText(m_row, u"Legend:"_s, true));
    // The colours are read once here and painted into pixmaps, so a swatch keeps the colours it
    // was made with.
    const ShellColors theme = ShellTheme::current();
    const struct
    {
        QColor colour;
        const char16_t *label;
    } items[] = {{theme.rotaOk, u"All OK"},
                 {theme.rotaDraft, u"P3-P6 Warning (Group/Hours)"},
                 {theme.rotaBlock, u"P1-P2 Block (Exp/Unavail/Manual)"},
                 {theme.rotaLive, u"Manual Lock"}};
    for (const auto &item : items) {
        QLabel *text = nullptr;
        m_flow->addWidget(rotaLegendItem(m_row, rotaLegendSwatch(item.colour, devicePixelRatioF()), &text,
                                         QString::fromUtf16(item.label)));
    }
    column->addWidget(m_row);
    // An open toggle matters while the legend is collapsible; otherwise the row shows whatever the
    // toggle says.
    connect(m_toggle, &QToolButton::toggled, m_row, [this](bool open) { m_row->setVisible(!m_collapsible || open); });
    setCollapsible(false);
}

void RotaLegend::setCollapsible(bool collapsible)
{
    if (collapsible == m_collapsible && m_toggle->isVisible() == collapsible)
        return;
    m_collapsible = collapsible;
    m_toggle->setVisible(collapsible);
    // On folding, the row takes up the toggle's present state, so a toggle left open keeps it
    // showing.
    m_row->setVisible(!collapsible || m_toggle->isChecked());
}

void RotaLegend::setShiftTypes(const QStringList &patternTypes, const QStringList &overrideTypes)
{
    // Equal lists skip the rebuild only while type labels are shown; with none shown, the lists
    // are looked up again.
    if (patternTypes == m_patternTypes && overrideTypes == m_overrideTypes && !m_typeLabels.isEmpty())
        return;
    m_patternTypes = patternTypes;
    m_overrideTypes = overrideTypes;
    rebuildTypes();
}

void RotaLegend::rebuildTypes()
{
    // Deleting a widget takes it out of the flow.
    qDeleteAll(m_typeItems);
    // The pointers are dangling after the delete, and the next rebuild would delete them a second
    // time.
    m_typeItems.clear();
    m_typeLabels.clear();
    const QList<ShiftTypePresentation> items = shiftTypeLegendItems(m_patternTypes, m_overrideTypes);
    // With no types to show, the divider and the heading are left out too.
    if (items.isEmpty())
        return;
    auto *rule = dividerLine(m_row, Qt::Vertical);
    rule->setFixedHeight(16);
    m_typeItems << rule << rotaLegendText(m_row, u"Shift types:"_s, true);
    for (const ShiftTypePresentation &p : items) {
        QLabel *label = nullptr;
        QWidget *item = rotaLegendItem(
            m_row, ShellIcons::pixmap(p.icon, QColor::fromRgba(p.color), 12, devicePixelRatioF()), &label, p.label);
        item->setToolTip(p.description);
        label->setObjectName(u"rotaLegendType-"_s + p.key);
        label->setToolTip(p.description);
        m_typeItems << item;
        m_typeLabels << p.label;
    }
    for (QWidget *w : std::as_const(m_typeItems))
        m_flow->addWidget(w);
}
