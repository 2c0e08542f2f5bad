/*
 * Implements the periodic timer on a single QTimer that is rewired at each start.
 */
#include "app/services/rota_api/poll_timer.h"

#include <QTimer>

namespace {

class QtPollTimer final : public PollTimer
{
public:
    void start(std::chrono::milliseconds interval, std::function<void()> tick) override
    {
        m_timer.stop();
        // Drops the previous tick, so a second start replaces it instead of firing both.
        QObject::disconnect(&m_timer, nullptr, nullptr, nullptr);
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, std::move(tick));
        m_timer.start(interval);
    }
    void stop() override { m_timer.stop(); }

private:
    QTimer m_timer;
};

} // namespace

std::unique_ptr<PollTimer> makeQtPollTimer()
{
    return std::make_unique<QtPollTimer>();
}
