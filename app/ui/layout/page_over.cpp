/*
 * Covers a host widget with a child that holds a page, and lets a coroutine wait until that child
 * closes. The open functions create the cover, whose constructor already shows it, and then await
 * its closed signal. The Back button, Esc and closeContaining all end in closePage, the one place
 * that emits the signal. The host's layout does not manage the cover, so an event filter on the
 * host keeps the two the same size.
 */
#include "app/ui/layout/page_over.h"

#include "app/ui/layout/shell_screen.h"
#include "app/ui/theme/shell_theme.h"
#include "app/ui/theme/shell_icons.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QPointer>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;

PageOver::PageOver(QWidget *host, QWidget *page, const std::optional<QString> &title) : QWidget(host), m_page(page)
{
    setObjectName(u"pageOver"_s);
    setAttribute(Qt::WA_StyledBackground);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // Esc works only while the focus is on the cover or a widget inside it, so the constructor
    // takes the focus at its end.
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, &PageOver::closePage);
    if (title)
        addBar(column, *title);
    // The cover becomes the page's parent, so deleting the cover deletes the page too.
    page->setParent(this);
    column->addWidget(page, 1);
    setGeometry(host->rect());
    host->installEventFilter(this);
    raise();
    show();
    // The focus moves onto the page, so Esc reaches it and nothing underneath takes keys meant for it.
    setFocusPolicy(Qt::ClickFocus);
    setFocus();
}

void PageOver::addBar(QVBoxLayout *column, const QString &title)
{
    auto *bar = new QWidget(this);
    bar->setObjectName(u"screenTitleBar"_s);
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setFixedHeight(56);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 0, 16, 0);
    auto *back = new QToolButton(bar);
    back->setObjectName(u"pageBackButton"_s);
    back->setAutoRaise(true);
    back->setIcon(ShellIcons::icon(u"arrow_back"_s, ShellTheme::current().text, 22));
    back->setToolTip(u"Back"_s);
    back->setAccessibleName(u"Back"_s);
    connect(back, &QToolButton::clicked, this, &PageOver::closePage);
    row->addWidget(back);
    auto *label = new QLabel(title, bar);
    // A title containing markup is shown literally instead of being rendered as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setProperty("role", u"heading"_s);
    row->addWidget(label, 1);
    column->addWidget(bar);
}

PageOver *PageOver::current(const QWidget *host)
{
    // Covers nested deeper belong to another host and are left out. raise() moves a widget to the
    // end of its parent's children, so the last one found is the topmost.
    const QList<PageOver *> pages = host->findChildren<PageOver *>(Qt::FindDirectChildrenOnly);
    return pages.isEmpty() ? nullptr : pages.last();
}

void PageOver::closePage()
{
    // The cover is out of sight before closed goes out. Deletion waits for the event loop because
    // this can run inside the clicked signal of the cover's own Back button, which must outlive
    // that call.
    hide();
    Q_EMIT closed();
    deleteLater();
}

bool PageOver::eventFilter(QObject *watched, QEvent *event)
{
    // The event is only observed: the base class result is returned, so the host still handles its
    // own resize.
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

QCoro::Task<void> PageOver::open(QWidget *host, QWidget *page, const QString &title)
{
    QPointer<PageOver> over(new PageOver(host, page, title));
    co_await qCoro(over.data(), &PageOver::closed);
}

QCoro::Task<void> PageOver::openWithOwnBar(QWidget *host, QWidget *page)
{
    // Without a title the constructor adds no bar, so apart from Esc the page itself has to offer
    // the way to close.
    QPointer<PageOver> over(new PageOver(host, page, std::nullopt));
    co_await qCoro(over.data(), &PageOver::closed);
}

void PageOver::closeContaining(QWidget *page)
{
    // The walk starts at the page itself and stops at the nearest cover, so a cover further out
    // stays open.
    for (QWidget *w = page; w; w = w->parentWidget())
        if (auto *over = qobject_cast<PageOver *>(w)) {
            over->closePage();
            return;
        }
}

QCoro::Task<void> PageOver::openScreen(QWidget *host, AppScreen screen, const ScreenContext &context)
{
    // The copy lets the screen be replaced while the caller's context stays untouched. The label
    // is not looked up again, so it must already be the opened screen's title.
    ScreenContext c = context;
    c.screen = screen;
    QWidget *page = ScreenRegistry::build(c, host);
    co_await open(host, page, c.label);
}

void PageOver::addBackButton(ShellScreen *page)
{
    addBackButton(page->ownTitleBar(), page);
}

void PageOver::addBackButton(QWidget *bar, QWidget *page)
{
    // A null bar, or one whose layout is not horizontal, is left without a button.
    auto *row = bar ? qobject_cast<QHBoxLayout *>(bar->layout()) : nullptr;
    if (!row)
        return;
    auto *back = new QToolButton(bar);
    // ShellScreen::refresh searches its title bar for this very name to decide that the bar must
    // stay visible, so the two have to change together.
    back->setObjectName(u"pageBackButton"_s);
    back->setAutoRaise(true);
    back->setIcon(ShellIcons::icon(u"arrow_back"_s, ShellTheme::current().text, 22));
    back->setToolTip(u"Back"_s);
    back->setAccessibleName(u"Back"_s);
    // With the page as context object the connection ends when the page is destroyed, so the
    // lambda cannot run with a dead pointer.
    QObject::connect(back, &QToolButton::clicked, page, [page] { PageOver::closeContaining(page); });
    row->insertWidget(0, back);
}
