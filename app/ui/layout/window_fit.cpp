#include "app/ui/layout/window_fit.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <chrono>

namespace windowfit {

QRect fittedClient(const QRect &client, const QMargins &frame, const QRect &available, const QSize &minimum)
{
    const QRect outer = client.marginsAdded(frame);
    if (available.isEmpty() || available.contains(outer))
        return client;
    const QSize room(available.width() - frame.left() - frame.right(),
                     available.height() - frame.top() - frame.bottom());
    const QSize size = client.size().boundedTo(room).expandedTo(minimum);
    const int outerWidth = size.width() + frame.left() + frame.right();
    const int outerHeight = size.height() + frame.top() + frame.bottom();
    // Moved in from the right and bottom first, so a window larger than the screen keeps its top left
    // (the title bar) in view.
    const int left =
        std::max(available.left(), std::min(outer.left(), available.left() + available.width() - outerWidth));
    const int top =
        std::max(available.top(), std::min(outer.top(), available.top() + available.height() - outerHeight));
    return QRect(QPoint(left + frame.left(), top + frame.top()), size);
}

namespace {

class WindowFitOnFirstShow final : public QObject
{
public:
    explicit WindowFitOnFirstShow(QWidget &window) : QObject(&window), m_window(window)
    {
        window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::Show)
            return false;
        m_window.removeEventFilter(this);
        // The window manager sends the frame's size once it has mapped the window: fit when it is known
        // (a window with no frame fits at once).
        fit();
        QTimer::singleShot(std::chrono::milliseconds(300), this, [this] {
            fit();
            deleteLater();
        });
        return false;
    }

private:
    void fit()
    {
        if (m_window.isMaximized() || m_window.isFullScreen())
            return;
        const QScreen *screen = m_window.screen();
        if (!screen)
            return;
        const QRect client = m_window.geometry();
        const QRect outer = m_window.frameGeometry();
        const QMargins frame(client.left() - outer.left(), client.top() - outer.top(), outer.right() - client.right(),
                             outer.bottom() - client.bottom());
        const QRect fitted = fittedClient(client, frame, screen->availableGeometry(), m_window.minimumSize());
        if (fitted == client)
            return;
        m_window.resize(fitted.size());
        m_window.move(fitted.topLeft() - QPoint(frame.left(), frame.top()));
    }

    QWidget &m_window;
};

} // namespace

void fitOnScreenWhenShown(QWidget &window)
{
    // A display of pixels only (tests, benches, pictures) has no screen a person could not reach.
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))
        return;
    new WindowFitOnFirstShow(window);
}

} // namespace windowfit
