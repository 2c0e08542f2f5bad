// Holds the one process-wide instance of a service: created on first use, replaceable by tests, and
// destroyed by AppServices::shutdown in the order of its tier.
#pragma once

#include "app/base/app_services.h"

#include <functional>
#include <memory>
#include <utility>

/// Usage, in the service's .cpp:
///   ServiceHolder<Foo> &Foo::holder()
///   {
///       static ServiceHolder<Foo> h(AppServices::Tier::services, [] { return std::make_unique<Foo>(); });
///       return h;
///   }
///   Foo &Foo::instance() { return holder().instance(); }
/// Tests call `Foo::holder().install(std::make_unique<FakeFoo>())` and `reset()` when done.
/// Everything runs on the UI thread; the holder is not thread-safe and need not be.
template<typename T>
class ServiceHolder final : public AppServices::Slot
{
public:
    using Factory = std::function<std::unique_ptr<T>()>;

    ServiceHolder(AppServices::Tier tier, Factory factory) : AppServices::Slot(tier), m_factory(std::move(factory)) {}
    ~ServiceHolder() override { leave(); }

    T &instance()
    {
        if (!m_instance) {
            std::unique_ptr<T> made = m_factory();
            m_instance = std::move(made);
            enter();
        }
        return *m_instance;
    }

    bool hasInstance() const { return m_instance != nullptr; }

    /// Replaces the instance (tests); the previous one is destroyed.
    void install(std::unique_ptr<T> replacement)
    {
        m_instance = std::move(replacement);
        if (m_instance)
            enter();
    }
    /// Drops the instance; the next `instance()` creates a fresh one with the factory.
    void reset() override { m_instance.reset(); }

private:
    Factory m_factory;
    std::unique_ptr<T> m_instance;
};
