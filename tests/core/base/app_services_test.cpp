// AppServices: shutdown destroys live services by tier (highest first) and newest first within a tier.
#include "app/base/service_holder.h"

#include <QString>
#include <QStringList>

#include <gmock/gmock.h>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

QStringList g_destroyed;

struct Named
{
    explicit Named(QString n) : name(std::move(n)) {}
    virtual ~Named() { g_destroyed.append(name); }
    QString name;
};

struct Stores : Named
{
    Stores() : Named(QStringLiteral("stores")) {}
};
struct Cloud : Named
{
    Cloud() : Named(QStringLiteral("cloud")) {}
};
struct ServiceA : Named
{
    ServiceA() : Named(QStringLiteral("serviceA")) {}
};
struct ServiceB : Named
{
    ServiceB() : Named(QStringLiteral("serviceB")) {}
};
struct Screen : Named
{
    Screen() : Named(QStringLiteral("screen")) {}
};

template<typename T>
ServiceHolder<T> &holderOf(AppServices::Tier tier)
{
    static ServiceHolder<T> h(tier, [] { return std::make_unique<T>(); });
    return h;
}

auto &stores()
{
    return holderOf<Stores>(AppServices::Tier::stores);
}
auto &cloud()
{
    return holderOf<Cloud>(AppServices::Tier::cloud);
}
auto &serviceA()
{
    return holderOf<ServiceA>(AppServices::Tier::services);
}
auto &serviceB()
{
    return holderOf<ServiceB>(AppServices::Tier::services);
}
auto &screen()
{
    return holderOf<Screen>(AppServices::Tier::screens);
}

/// Made after the stores, it reaches them again while it goes (as a service saving its state would).
struct Saver : Named
{
    Saver() : Named(QStringLiteral("saver")) {}
    ~Saver() override { stores().instance(); }
};
auto &saver()
{
    return holderOf<Saver>(AppServices::Tier::services);
}

class AppServicesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        AppServices::shutdown(); // whatever earlier tests left behind
        g_destroyed.clear();
    }
    void TearDown() override { AppServices::shutdown(); }
};

TEST_F(AppServicesTest, ShutdownGoesByTierThenNewestFirst)
{
    // Made in an order unlike the teardown order.
    cloud().instance();
    serviceB().instance();
    stores().instance();
    screen().instance();
    serviceA().instance();
    EXPECT_EQ(AppServices::liveCount(), 5u);

    AppServices::shutdown();
    EXPECT_EQ(g_destroyed, QStringList({u"screen"_s, u"serviceA"_s, u"serviceB"_s, u"cloud"_s, u"stores"_s}));
    EXPECT_EQ(AppServices::liveCount(), 0u);
    EXPECT_FALSE(stores().hasInstance());
}

TEST_F(AppServicesTest, InstalledReplacementsAndResetsFollowTheSameOrder)
{
    serviceA().instance();
    cloud().install(std::make_unique<Cloud>());
    serviceA().reset(); // gone already: not destroyed twice
    EXPECT_EQ(g_destroyed, QStringList({u"serviceA"_s}));
    g_destroyed.clear();

    serviceA().instance();
    AppServices::shutdown();
    EXPECT_EQ(g_destroyed, QStringList({u"serviceA"_s, u"cloud"_s}));
}

TEST_F(AppServicesTest, AServiceMadeAgainDuringShutdownIsDestroyedToo)
{
    stores().instance();
    saver().instance();
    AppServices::shutdown();
    // The stores outlive the saver that uses them.
    EXPECT_EQ(g_destroyed, QStringList({u"saver"_s, u"stores"_s}));
    EXPECT_EQ(AppServices::liveCount(), 0u);

    g_destroyed.clear();
    saver().instance(); // the stores are not live: the saver's destructor makes them during shutdown
    AppServices::shutdown();
    EXPECT_EQ(g_destroyed, QStringList({u"saver"_s, u"stores"_s}));
    EXPECT_EQ(AppServices::liveCount(), 0u);
}

} // namespace TAVRIN_UNIT
} // namespace
