// A page opened over the shown destination (the way a screen opens another screen as a new page): it
// covers the destination under a bar with a back action and the page's title (or, for a page that has a
// bar and a close button of its own, without one), and is awaited until it closes; Esc closes it as the
// back action does. The destination underneath stays as it was.
#pragma once

#include "app/ui/layout/app_screen.h"
#include "app/ui/layout/screen_registry.h"

#include <QString>

#include <optional>
#include <QWidget>

namespace QCoro {
template<typename T>
class Task;
}

class QVBoxLayout;
class ShellScreen;

class PageOver final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PageOver)

public:
    /// Shows `page` over `host` and completes once the back action closed it (the page is deleted then).
    /// When `host` goes away first the page goes with it and the awaiting caller is never resumed.
    static QCoro::Task<void> open(QWidget *host, QWidget *page, const QString &title);
    /// As open, for a page that carries its own title bar and close button: no second bar is added, and
    /// the page closes itself with closeContaining(page).
    static QCoro::Task<void> openWithOwnBar(QWidget *host, QWidget *page);
    /// Puts a Back button before the title in a screen's own bar; pressed, it closes the page holding it.
    static void addBackButton(ShellScreen *page);
    /// The same for a page that lays out its own bar: `bar` (its row of title and actions) gains the Back
    /// button at its start; pressed, it closes the page holding `page`.
    static void addBackButton(QWidget *bar, QWidget *page);
    /// Closes the page over a destination that holds `page`; nothing when none does.
    static void closeContaining(QWidget *page);
    /// The screen registered for `screen` over `host`, or the "not available yet" page when there is none.
    static QCoro::Task<void> openScreen(QWidget *host, AppScreen screen, const ScreenContext &context);

    /// The page shown over `host` now, or nullptr.
    static PageOver *current(const QWidget *host);
    QWidget *page() const { return m_page; }
    /// Closes the page, as the back action does.
    void closePage();

Q_SIGNALS:
    void closed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    PageOver(QWidget *host, QWidget *page, const std::optional<QString> &title);
    void addBar(QVBoxLayout *column, const QString &title);

    QWidget *m_page;
};
