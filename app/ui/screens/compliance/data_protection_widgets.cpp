/*
 * Builds the labels, cards, scrolling column and bar actions from which the compliance pages are
 * put together. Appearance is chosen through the dynamic properties "role" and "tone", which the
 * builders set before handing a widget back. Cards and columns are returned together with their
 * layout, so a page fills them and then adds the frame to its own column. To redraw, a page
 * empties that column with clear() and builds its contents anew.
 */
#include "app/ui/screens/compliance/data_protection_widgets.h"

#include "app/ui/layout/shell_screen.h"
#include "app/ui/theme/shell_icons.h"
#include "app/ui/theme/shell_theme.h"
#include "app/ui/widgets/screen_load.h"

#include <QAction>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QRegularExpression>
#include <QScrollArea>
#include <QShortcut>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

QLabel *dpui::text(const QString &text, const QString &role, QWidget *parent)
{
    auto *label = new QLabel(parent);
    // Set before the text: a QLabel otherwise guesses the format and would render text that looks
    // like HTML.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    if (!role.isEmpty())
        label->setProperty("role", role);
    return label;
}

QFrame *dpui::card(const QString &tone, QWidget *parent)
{
    auto *frame = new QFrame(parent);
    frame->setProperty("role", u"dpCard"_s);
    if (!tone.isEmpty())
        frame->setProperty("tone", tone);
    return frame;
}

QLabel *dpui::chip(const QString &text, const QString &tone, QWidget *parent)
{
    QLabel *label = dpui::text(text, u"dpChip"_s, parent);
    // Undoes the wrapping that text() turned on, so a chip stays on one line; the Maximum width
    // policy below stops it growing past its size hint.
    label->setWordWrap(false);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    if (!tone.isEmpty())
        label->setProperty("tone", tone);
    label->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    return label;
}

QLabel *dpui::heading(const QString &text, QWidget *parent)
{
    QLabel *label = dpui::text(text, u"dpHeading"_s, parent);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    label->setContentsMargins(0, 12, 0, 2);
    return label;
}

QScrollArea *dpui::scrollingColumn(QVBoxLayout **column, const QString &objectName)
{
    auto *scroll = new QScrollArea();
    scroll->setObjectName(objectName);
    // The page follows the viewport's width, so long labels wrap. That is needed because the
    // horizontal bar is off and wider content could not be reached.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *page = new QWidget();
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(8);
    scroll->setWidget(page);
    *column = layout;
    return scroll;
}

QString dpui::fileNamePart(const QString &name)
{
    // Only ASCII letters and digits survive, and an existing "-" counts among the others. "Ward 3
    // (East)" becomes "Ward-3-East-": the closing bracket leaves a dash at the end. An accented
    // letter becomes a dash too, and an empty name stays empty.
    static const QRegularExpression others(u"[^A-Za-z0-9]+"_s);
    return QString(name).replace(others, u"-"_s);
}

dpui::Card dpui::cardColumn(const QString &name, const QString &tone, int verticalMargin, int spacing)
{
    QFrame *frame = dpui::card(tone);
    frame->setObjectName(name);
    auto *column = new QVBoxLayout(frame);
    column->setContentsMargins(16, verticalMargin, 16, verticalMargin);
    if (spacing >= 0)
        column->setSpacing(spacing);
    return {frame, column};
}

dpui::Card dpui::iconCard(const QString &name, const QString &tone, const QString &icon,
                          ShellIconLabel::ColorRole colour, int verticalMargin, int iconSize)
{
    QFrame *frame = dpui::card(tone);
    frame->setObjectName(name);
    auto *row = new QHBoxLayout(frame);
    row->setContentsMargins(16, verticalMargin, 16, verticalMargin);
    if (!icon.isEmpty())
        row->addWidget(new ShellIconLabel(icon, colour, iconSize), 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout();
    row->addLayout(texts, 1);
    return {frame, texts};
}

void dpui::addTitleRow(QVBoxLayout *column, QLabel *title, QLabel *chip)
{
    auto *top = new QHBoxLayout();
    top->addWidget(title);
    top->addWidget(chip);
    top->addStretch(1);
    column->addLayout(top);
}

void dpui::clear(QLayout *layout)
{
    // Taking item 0 moves the rest up, so the loop ends when the layout is empty. Deleting an item
    // does not delete its widget, hence the separate deleteLater(), which also lets a button in
    // the layout trigger the redraw that removes it. An inner layout is its own item, so it is
    // emptied first and then deleted.
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            w->hide();
            w->setParent(nullptr);
            w->deleteLater();
        } else if (QLayout *inner = item->layout())
            clear(inner);
        delete item;
    }
}

void dpui::setPrintAndRefresh(ShellScreen *screen, QAction *print, const QString &printName, const QString &printText,
                              std::function<void()> onPrint, QAction *refresh, const QString &refreshName,
                              std::function<void()> onRefresh, std::function<bool()> loading)
{
    print->setObjectName(printName);
    print->setIcon(ShellIcons::icon(u"print"_s, ShellTheme::current().text, 20));
    print->setText(printText);
    print->setToolTip(printText);
    QObject::connect(print, &QAction::triggered, screen, std::move(onPrint));
    refresh->setObjectName(refreshName);
    refresh->setIcon(ShellIcons::icon(u"refresh"_s, ShellTheme::current().primary, 22));
    refresh->setText(u"Refresh"_s);
    refresh->setToolTip(u"Refresh"_s);
    // Copied rather than moved, because the F5 shortcut below needs the same callback.
    QObject::connect(refresh, &QAction::triggered, screen, onRefresh);
    screen->setScreenActions({print, refresh});
    auto *f5 = new QShortcut(QKeySequence::Refresh, screen);
    // `loading` is asked at each key press, so it sees the screen's state at that moment.
    QObject::connect(f5, &QShortcut::activated, screen, [loading = std::move(loading), onRefresh] {
        if (!loading())
            onRefresh();
    });
}

ScreenLoad *dpui::addScrollingLoad(ShellScreen *screen, QVBoxLayout **column, const QString &objectName,
                                   const QString &errorMessage, std::function<void()> retry)
{
    QScrollArea *scroll = dpui::scrollingColumn(column, objectName);
    auto *load = new ScreenLoad(scroll, {.errorMessage = errorMessage}, screen);
    load->setRetry(std::move(retry));
    screen->bodyLayout()->addWidget(load, 1);
    return load;
}
