/*
 * Builds a strip near the bottom of a window that names a saved file and offers to open it. show()
 * retires the bar the window already has, then creates and places the new one and starts its
 * timer. The bar is a child of the window and filters its events, so place() runs again when the
 * window is resized.
 */
#include "app/ui/reports/share_bar.h"

#include <QDesktopServices>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QUrl>

using namespace Qt::StringLiterals;

ShareBar::ShareBar(QWidget *window, const QString &path) : QFrame(window), m_path(path)
{
    setObjectName(u"shareBar"_s);
    setProperty("role", u"shareBar"_s);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 8, 8, 8);
    auto *label = new QLabel(u"Saved "_s + QFileInfo(path).fileName(), this);
    label->setObjectName(u"shareBarText"_s);
    label->setTextFormat(Qt::PlainText);
    layout->addWidget(label, 1);
    auto *open = new QPushButton(u"Open"_s, this);
    open->setObjectName(u"shareBarOpen"_s);
    open->setFlat(true);
    layout->addWidget(open);
    connect(open, &QPushButton::clicked, this, [this] {
        QDesktopServices::openUrl(QUrl::fromLocalFile(m_path));
        Q_EMIT opened(m_path);
        deleteLater();
    });
    window->installEventFilter(this);
}

ShareBar *ShareBar::current(const QWidget *anchor)
{
    QWidget *window = anchor ? anchor->window() : nullptr;
    return window ? window->findChild<ShareBar *>(u"shareBar"_s, Qt::FindDirectChildrenOnly) : nullptr;
}

ShareBar *ShareBar::show(QWidget *anchor, const QString &path, int durationMs)
{
    QWidget *window = anchor->window();
    // deleteLater() waits for the event loop, so the old bar loses its object name at once;
    // otherwise current() could still find it.
    if (ShareBar *old = current(anchor)) {
        old->hide();
        old->setObjectName(QString());
        old->deleteLater();
    }
    auto *bar = new ShareBar(window, path);
    bar->place();
    bar->QFrame::show();
    bar->raise();
    // With the bar as context, the timer lapses if "Open" or a newer bar deletes it first.
    QTimer::singleShot(durationMs, bar, &QObject::deleteLater);
    return bar;
}

void ShareBar::place()
{
    QWidget *window = parentWidget();
    adjustSize();
    // Leaves at least 16 pixels at each side: with a hint of 300, a window 1000 wide gives 360 at
    // x 320, and one 300 wide gives 268 at x 16.
    const int width = std::min(window->width() - 32, std::max(360, sizeHint().width()));
    resize(width, sizeHint().height());
    move((window->width() - width) / 2, window->height() - height() - 24);
}

bool ShareBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        place();
    return QFrame::eventFilter(watched, event);
}
