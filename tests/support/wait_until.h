// Waits in a nested event loop until `done` holds, re-checking after every event the loop handles and
// at least every 5 ms, so an answer is seen as soon as it lands (QTest::qWaitFor sleeps 10 ms between
// looks, which made every loopback request of a test cost tens of milliseconds).
#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>

namespace testsupport {

template<typename Done>
bool waitUntil(Done &&done, int timeoutMs = 5000)
{
    if (done())
        return true;
    const QDeadlineTimer deadline(timeoutMs);
    QTimer wake;
    wake.start(5);
    QEventLoop loop;
    while (!done()) {
        if (deadline.hasExpired())
            return done();
        loop.processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

} // namespace testsupport
