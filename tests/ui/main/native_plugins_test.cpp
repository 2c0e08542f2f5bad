// The application's registrars for the host's plugin table: one for every name, in the table's
// order, each registration installing its service.
#include "app/main/native_plugins.h"
#include "host/core/native_plugins.h"
#include "platform/delivery/file_picker.h"
#include "platform/delivery/report_printer.h"
#include "platform/delivery/share_step.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

TEST(NativePlugins, EveryNameOfTheHostTableHasARegistrarAndRegistrationInstallsInOrder)
{
    QStringList order;
    for (const host::NativePlugin &plugin : host::kNativePlugins) {
        const std::string name(plugin.registrarName);
        TavrinPluginRegistrar *registrar = nativePluginRegistrar(nullptr, name.c_str());
        ASSERT_NE(registrar, nullptr) << name;
        EXPECT_EQ(std::string(registrar->name), name);
        order.append(QString::fromStdString(name));
    }
    EXPECT_EQ(nativePluginRegistrar(nullptr, "NoSuchPlugin"), nullptr);
    EXPECT_EQ(nativePluginRegistrar(nullptr, nullptr), nullptr);

    ReportPrinter::holder().reset();
    ShareStep::holder().reset();
    FilePicker::holder().reset();
    const qsizetype before = registeredNativePlugins().size();
    EXPECT_EQ(host::RegisterNativePlugins(nullptr, &nativePluginRegistrar, &registerNativePlugin), 10);
    EXPECT_EQ(registeredNativePlugins().mid(before), order);
    // The window's printer, share step and file picker are in place of the defaults.
    EXPECT_TRUE(ReportPrinter::holder().hasInstance());
    EXPECT_TRUE(ShareStep::holder().hasInstance());
    EXPECT_TRUE(FilePicker::holder().hasInstance());
    ReportPrinter::holder().reset();
    ShareStep::holder().reset();
    FilePicker::holder().reset();
}

} // namespace TAVRIN_UNIT
} // namespace
