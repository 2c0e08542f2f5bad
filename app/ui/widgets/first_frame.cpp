/*
 * Holds back work until the first frame is reported, using one flag and one list of waiters.
 * Between expect() and drawn(), afterDrawn() queues a waiter per part; drawn() lowers the flag,
 * runs the waiters and deletes them. Each waiter also filters the application's events, so input
 * to its owner's window can run it early.
 */
#include "app/ui/widgets/first_frame.h"

#include <QCoreApplication>
#include <QEvent>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <utility>

namespace {

bool firstFramePending = false;

bool isFirstFrameInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::ShortcutOverride:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::InputMethod:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TabletPress:
        return true;
    default:
        return false;
    }
}

// One part waiting for the first frame: a child of its owner, watching the application's input until then.
class FirstFrameWaiter final : public QObject
{
public:
    FirstFrameWaiter(QWidget *owner, std::function<void()> build)
        : QObject(owner)
        , m_owner(owner)
        , m_build(std::move(build))
    {
        QCoreApplication::instance()->installEventFilter(this);
    }

    void run()
    {
        // Emptied before the call, so events handled inside `build` cannot start it twice; the
        // local copy stays alive even if `build` destroys the owner and this waiter with it.
        if (std::function<void()> build = std::exchange(m_build, {})) {
            QCoreApplication::instance()->removeEventFilter(this);
            build();
        }
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (m_build && isFirstFrameInput(event->type()) && isInOwnersWindow(watched))
            run();
        return false;
    }

private:
    bool isInOwnersWindow(QObject *watched) const
    {
        // Qt hands input to the native QWindow before the widget in it, so both kinds of receiver
        // are matched.
        QWidget *top = m_owner->window();
        if (auto *widget = qobject_cast<QWidget *>(watched))
            return widget->window() == top;
        if (auto *window = qobject_cast<QWindow *>(watched))
            return window == top->windowHandle();
        return false;
    }

    QWidget *m_owner;
    std::function<void()> m_build;
};

QList<QPointer<FirstFrameWaiter>> &firstFrameWaiters()
{
    static QList<QPointer<FirstFrameWaiter>> waiters;
    return waiters;
}

} // namespace

void FirstFrame::expect()
{
    firstFramePending = true;
}

bool FirstFrame::pending()
{
    return firstFramePending;
}

void FirstFrame::drawn()
{
    firstFramePending = false;
    // A part built now may hand over another; it is built at once, as nothing waits any longer.
    const QList<QPointer<FirstFrameWaiter>> waiters = std::exchange(firstFrameWaiters(), {});
    for (const QPointer<FirstFrameWaiter> &waiter : waiters) {
        if (waiter)
            waiter->run();
    }
    // Waiters whose owner is gone read as null, and deleting null does nothing. Those already run
    // by input are still listed and go here too.
    for (const QPointer<FirstFrameWaiter> &waiter : waiters)
        delete waiter.data();
}

void FirstFrame::afterDrawn(QWidget *owner, std::function<void()> build)
{
    // The waiter's constructor needs an application object for its filter, so without one the part
    // is built now.
    if (!firstFramePending || !QCoreApplication::instance()) {
        build();
        return;
    }
    firstFrameWaiters().append(new FirstFrameWaiter(owner, std::move(build)));
}
