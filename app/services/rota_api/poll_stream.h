// A stream over an asynchronous fetch: fetches when the first listener arrives and then every interval,
// one fetch at a time, and hands listeners a value only when it differs from the last one handed out.
#pragma once

#include "app/services/rota_api/poll_timer.h"

#include <QObject>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

template<typename T>
class PollStream
{
    struct State; // shared by the stream, its subscriptions and a poll still running

public:
    using Fetch = std::function<QCoro::Task<T>()>;
    using Equal = std::function<bool(const T &last, const T &next)>;
    using OnValue = std::function<void(const T &)>;
    using OnError = std::function<void(std::exception_ptr)>;

    static constexpr std::chrono::milliseconds defaultInterval{12000};

    /// Ends a listener's subscription when destroyed or cancelled; the last one to go stops the timer.
    class Subscription
    {
    public:
        Subscription() = default;
        Subscription(Subscription &&other) noexcept { *this = std::move(other); }
        Subscription &operator=(Subscription &&other) noexcept
        {
            cancel();
            m_state = std::move(other.m_state);
            m_id = std::exchange(other.m_id, 0);
            return *this;
        }
        Subscription(const Subscription &) = delete;
        Subscription &operator=(const Subscription &) = delete;
        ~Subscription() { cancel(); }

        void cancel()
        {
            if (auto state = m_state.lock())
                state->remove(m_id);
            m_state.reset();
            m_id = 0;
        }

    private:
        friend class PollStream;
        std::weak_ptr<State> m_state;
        int m_id = 0;
    };

    PollStream(Fetch fetch, Equal equal, std::chrono::milliseconds interval = defaultInterval,
               PollTimerFactory timers = {})
        : m_state(std::make_shared<State>())
    {
        m_state->fetch = std::move(fetch);
        m_state->equal = std::move(equal);
        m_state->interval = interval;
        m_state->timers = timers ? std::move(timers) : PollTimerFactory(&makeQtPollTimer);
    }
    ~PollStream()
    {
        m_state->closed = true;
        m_state->stopTimer();
        m_state->listeners.clear();
    }
    PollStream(const PollStream &) = delete;
    PollStream &operator=(const PollStream &) = delete;

    /// Starts listening; values and failures arrive through the callbacks while `context` lives and the
    /// subscription is kept. The first listener polls at once and starts the timer.
    [[nodiscard]] Subscription listen(QObject *context, OnValue onValue, OnError onError = {})
    {
        Subscription sub;
        sub.m_state = m_state;
        sub.m_id = m_state->add(context, std::move(onValue), std::move(onError));
        return sub;
    }

    int listenerCount() const { return static_cast<int>(m_state->listeners.size()); }

    /// Polls at once, for a caller whose own write has just succeeded, so its listeners see the write
    /// without waiting for the next interval. With a poll already running (whose answer may predate the
    /// write), one more runs when it ends. Nothing happens while nobody listens.
    void pollNow()
    {
        if (m_state->closed || m_state->listeners.empty())
            return;
        if (m_state->inFlight) {
            m_state->again = true;
            return;
        }
        State::poll(m_state);
    }

private:
    struct Listener
    {
        QPointer<QObject> context;
        bool hasContext = false;
        OnValue onValue;
        OnError onError;
    };

    struct State : std::enable_shared_from_this<State>
    {
        Fetch fetch;
        Equal equal;
        std::chrono::milliseconds interval{};
        PollTimerFactory timers;
        std::unique_ptr<PollTimer> timer;
        std::map<int, Listener> listeners;
        std::optional<T> last;
        bool inFlight = false;
        bool again = false; ///< a poll was asked for while one ran
        bool closed = false;
        int nextId = 1;
        QObject connectionContext; ///< context of the "listener's owner destroyed" connections

        int add(QObject *context, OnValue onValue, OnError onError)
        {
            const int id = nextId++;
            listeners[id] = Listener{context, context != nullptr, std::move(onValue), std::move(onError)};
            if (context) {
                std::weak_ptr<State> weak = this->shared_from_this();
                QObject::connect(context, &QObject::destroyed, &connectionContext, [weak, id] {
                    if (auto self = weak.lock())
                        self->remove(id);
                });
            }
            if (listeners.size() == 1) {
                poll(this->shared_from_this());
                if (!closed && !listeners.empty()) {
                    timer = timers();
                    std::weak_ptr<State> weak = this->shared_from_this();
                    timer->start(interval, [weak] {
                        if (auto self = weak.lock())
                            poll(self);
                    });
                }
            }
            return id;
        }

        void remove(int id)
        {
            if (listeners.erase(id) == 0 || !listeners.empty())
                return;
            stopTimer();
            last.reset();
        }

        void stopTimer()
        {
            if (timer)
                timer->stop();
            timer.reset();
        }

        /// Listeners whose owner still lives, copied so a callback may unsubscribe.
        std::vector<Listener> liveListeners() const
        {
            std::vector<Listener> out;
            for (const auto &[id, l] : listeners)
                if (!l.hasContext || l.context)
                    out.push_back(l);
            return out;
        }

        static QCoro::Task<void> poll(std::shared_ptr<State> self)
        {
            if (self->inFlight)
                co_return;
            self->inFlight = true;
            try {
                T value = co_await self->fetch();
                // A value fetched while nobody listens reaches no one and is not remembered, so the next
                // first listener still receives its first poll.
                if (!self->closed && !self->listeners.empty() && !(self->last && self->equal(*self->last, value))) {
                    self->last = value;
                    for (const Listener &l : self->liveListeners())
                        if (l.onValue)
                            l.onValue(value);
                }
            } catch (...) {
                const std::exception_ptr failure = std::current_exception();
                if (!self->closed)
                    for (const Listener &l : self->liveListeners())
                        if (l.onError)
                            l.onError(failure);
                self->last.reset();
            }
            self->inFlight = false;
            if (std::exchange(self->again, false) && !self->closed && !self->listeners.empty())
                co_await poll(self);
        }
    };

    std::shared_ptr<State> m_state;
};
