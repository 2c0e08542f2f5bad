// The periodic timer of a polling stream, behind an interface so tests can tick it by hand.
#pragma once

#include <chrono>
#include <functional>
#include <memory>

class PollTimer
{
public:
    virtual ~PollTimer() = default;
    /// Calls `tick` every `interval`, counted from now, until `stop` or destruction.
    virtual void start(std::chrono::milliseconds interval, std::function<void()> tick) = 0;
    virtual void stop() = 0;
};

using PollTimerFactory = std::function<std::unique_ptr<PollTimer>()>;

/// A PollTimer over QTimer (the default of every stream).
std::unique_ptr<PollTimer> makeQtPollTimer();
