// Test entry point for layers without widgets: an event loop for timers, sockets and coroutines.
#include "app/base/app_services.h"

#include <QCoreApplication>

#include <gmock/gmock.h>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Services go before the application object, in their fixed order.
    AppServices::Scope services;
    ::testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
