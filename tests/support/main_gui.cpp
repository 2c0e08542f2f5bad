// Test entry point for screens and widgets: a headless QApplication.
#include "app/base/app_services.h"

#include <QApplication>

#include <gmock/gmock.h>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Services go before the application object, in their fixed order.
    AppServices::Scope services;
    ::testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
