// Holds the one process-wide instance of a service: created on first use, replaceable by tests.
#pragma once

#include <functional>
#include <memory>
#include <utility>

/// Usage, in the service's .cpp:
///   ServiceHolder<Foo> &Foo::holder() { static ServiceHolder<Foo> h([] { return std::make_unique<Foo>(); }); return h; }
///   Foo &Foo::instance() { return holder().instance(); }
/// Tests call `Foo::holder().install(std::make_unique<FakeFoo>())` and `reset()` when done.
/// Everything runs on the UI thread; the holder is not thread-safe and need not be.
template<typename T>
class ServiceHolder
{
public:
    using Factory = std::function<std::unique_ptr<T>()>;

    explicit ServiceHolder(Factory factory) : m_factory(std::move(factory)) {}

    T &instance()
    {
        if (!m_instance)
            m_instance = m_factory();
        return *m_instance;
    }

    bool hasInstance() const { return m_instance != nullptr; }

    /// Replaces the instance (tests); the previous one is destroyed.
    void install(std::unique_ptr<T> replacement) { m_instance = std::move(replacement); }
    /// Drops the instance; the next `instance()` creates a fresh one with the factory.
    void reset() { m_instance.reset(); }

private:
    Factory m_factory;
    std::unique_ptr<T> m_instance;
};
