// The owner of the process-wide services. Each service sits in a ServiceHolder slot that names its tier;
// the slot makes the service on first use (so creation follows the services' own dependencies) and
// AppServices::shutdown destroys every live service in one fixed order: the UI's sources first, then
// the services, the cloud clients and last the platform stores, and within a tier the newest first.
// The program and the test runners call shutdown while the application object still exists, so no
// service outlives the event loop, threads or stores it uses at exit.
#pragma once

#include <cstddef>

class AppServices
{
public:
    /// Lower tiers are used by higher ones and so outlive them.
    enum class Tier {
        stores,   ///< preference and protected stores
        cloud,    ///< cloud accounts, document store, file storage, callable functions
        services, ///< the services of every subsystem
        screens,  ///< sources the screens read (notification source, sign-in gateway)
    };

    /// One service's place in the order; ServiceHolder is the only kind.
    class Slot
    {
    public:
        Slot(const Slot &) = delete;
        Slot &operator=(const Slot &) = delete;
        virtual void reset() = 0;
        Tier tier() const { return m_tier; }

    protected:
        explicit Slot(Tier tier) : m_tier(tier) {}
        virtual ~Slot() = default;
        /// A service was made or installed: it joins the order as the newest of its tier.
        void enter();
        /// The slot itself goes (static destruction): it leaves the order.
        void leave();

    private:
        Tier m_tier;
    };

    /// Destroys every live service, highest tier first and newest first within a tier. A service used
    /// after this is made afresh and is destroyed by the next shutdown (or at exit).
    static void shutdown();
    /// Live services (tests).
    static std::size_t liveCount();

    /// Calls shutdown when it leaves scope: put one in main() right after the application object.
    class Scope
    {
    public:
        Scope() = default;
        Scope(const Scope &) = delete;
        Scope &operator=(const Scope &) = delete;
        ~Scope() { shutdown(); }
    };
};
