// The host's rules that both host programs share: window rectangle, title-bar theme, arguments,
// project paths and the plugin table.
#include "host/core/entry_arguments.h"
#include "host/core/native_plugins.h"
#include "host/core/project.h"
#include "host/core/system_theme.h"
#include "host/core/window_rect.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
namespace TAVRIN_UNIT {

// Checks host functions by their results alone: no window is opened and no real application
// library is loaded. Most tests pass plain values and compare what comes back. The plugin test
// instead hands RegisterNativePlugins two functions of FakeLibrary, which record in static members
// what they were asked, so that state has to be reset between two runs.
TEST(HostWindowRect, ScalesOriginAndSizeByDpiAndTruncates)
{
    struct Case
    {
        unsigned dpi;
        host::WindowRect expected;
    };
    // The reference is 96 DPI, so each number is multiplied by dpi / 96: at 120 DPI, 1280 * 120 /
    // 96 = 1600 and 10 becomes 12.5, cut to 12.
    const Case cases[] = {
        {96, {10, 10, 1280, 720}},   // 100 %
        {120, {12, 12, 1600, 900}},  // 125 %
        {144, {15, 15, 1920, 1080}}, // 150 %
        {168, {17, 17, 2240, 1260}}, // 175 %: 17.5 truncates to 17
        {192, {20, 20, 2560, 1440}}, // 200 %
        {0, {10, 10, 1280, 720}},    // no DPI reported: the reference
    };
    for (const Case &c : cases)
        EXPECT_EQ(host::ScaledWindowRect(10, 10, 1280, 720, c.dpi), c.expected) << "dpi " << c.dpi;
    // Truncation, not rounding, of a fraction just under a whole pixel.
    EXPECT_EQ(host::ScaledWindowRect(1, 3, 1, 3, 127), (host::WindowRect{1, 3, 1, 3}));
}

TEST(HostSystemTheme, ZeroIsDarkAnyOtherValueLightUnreadableLeavesTheFrame)
{
    // The result has three states: true for dark, false for light, and no value when the setting
    // could not be read.
    EXPECT_EQ(host::DarkTitleBarFor(0u), std::optional<bool>(true));
    EXPECT_EQ(host::DarkTitleBarFor(1u), std::optional<bool>(false));
    EXPECT_EQ(host::DarkTitleBarFor(0xffffffffu), std::optional<bool>(false));
    EXPECT_EQ(host::DarkTitleBarFor(std::nullopt), std::nullopt);
}

TEST(HostEntryArguments, DropsTheProgramPathKeepsOrderAndPlaceOfUnconvertible)
{
    // An empty string is this converter's only sign of failure, so a refused argument and a truly
    // empty one look alike in the result.
    const auto convert = [](const std::wstring &w) -> std::string {
        std::string out;
        for (wchar_t c : w) {
            if (c == L'?')
                return {}; // stands for a text the converter refuses
            // The cast keeps the value because the texts used here are plain ASCII.
            out.push_back(static_cast<char>(c));
        }
        return out;
    };
    // Five entries give four arguments: the program path goes, and the refused text and the empty
    // one each keep a place, so later arguments do not move up.
    const std::vector<std::wstring> commandLine{L"C:\\tavrin\\tavrin.exe", L"a", L"bad?", L"two words", L""};
    EXPECT_THAT(host::EntryArguments(commandLine, convert), testing::ElementsAre("a", "", "two words", ""));
    EXPECT_TRUE(host::EntryArguments(std::vector<std::wstring>{L"tavrin.exe"}, convert).empty());
    // With no entries at all there is not even a program path to drop.
    EXPECT_TRUE(host::EntryArguments(std::vector<std::wstring>{}, convert).empty());
}

TEST(HostProject, IsTheProgramFolderPlusDataWithTheLibraryInside)
{
    // Nothing creates this folder, so the expected paths come from joining names alone.
    const std::filesystem::path folder = std::filesystem::path("programs") / "tavrin";
    const host::Project project = host::ProjectFor(folder);
    EXPECT_EQ(project.dataFolder, folder / "data");
    EXPECT_EQ(project.library, folder / "data" / host::AppLibraryFileName());
    EXPECT_TRUE(project.arguments.empty());
#if defined(_WIN32)
    EXPECT_STREQ(host::AppLibraryFileName(), "app.dll");
#else
    EXPECT_STREQ(host::AppLibraryFileName(), "app.so");
#endif
    // The running program's folder holds this test program.
    const std::filesystem::path self = host::ProgramFolder();
    ASSERT_FALSE(self.empty());
    EXPECT_TRUE(std::filesystem::is_directory(self));
}

// A library stand-in that knows every plugin but the one named `unknown`, and records the calls.
struct FakeLibrary
{
    // Static because the fake's functions are passed as plain function pointers, which carry no
    // object.
    static inline std::vector<std::string> asked;
    static inline std::vector<std::string> registered;
    static inline std::string unknown;
    static inline TavrinAppView *seenView = nullptr;

    struct Registrar
    {
        std::string name;
    };
    // Addresses of elements are handed out as registrars, so the vector must not reallocate while
    // one is still in use.
    static inline std::vector<Registrar> registrars;

    static TavrinPluginRegistrar *registrarFor(TavrinAppView *view, const char *name)
    {
        seenView = view;
        // Recorded before the check for the unknown name, so a refused plugin still counts as
        // asked for.
        asked.emplace_back(name);
        if (unknown == name)
            return nullptr;
        registrars.push_back({name});
        // The cast only carries the address through the host's type; registerPlugin casts it back
        // before reading the name.
        return reinterpret_cast<TavrinPluginRegistrar *>(&registrars.back());
    }
    static void registerPlugin(TavrinPluginRegistrar *registrar)
    {
        registered.push_back(reinterpret_cast<Registrar *>(registrar)->name);
    }
};

TEST(HostNativePlugins, RegistersTheTenInTheirOrderAndSkipsAnUnknownOne)
{
    const std::vector<std::string> order{
        "UpdateCheckPlugin", "DocumentStorePlugin",  "FilePickerPlugin", "AccountsPlugin", "CloudAppPlugin",
        "FileStoragePlugin", "ProtectedStorePlugin", "PrintingPlugin",   "SharingPlugin",  "UrlOpeningPlugin"};
    std::vector<std::string> table;
    for (const host::NativePlugin &plugin : host::kNativePlugins)
        table.emplace_back(plugin.registrarName);
    EXPECT_EQ(table, order);

    // The two runs add 10 and then 9 registrars, 19 in all, and this vector is not cleared in
    // between; room for 20 keeps every address in place.
    FakeLibrary::registrars.reserve(20);
    // Any distinct address will do as a view: the fake stores it for comparison and never reads
    // through it.
    auto *view = reinterpret_cast<TavrinAppView *>(&table);
    EXPECT_EQ(host::RegisterNativePlugins(view, &FakeLibrary::registrarFor, &FakeLibrary::registerPlugin), 10);
    EXPECT_EQ(FakeLibrary::asked, order);
    EXPECT_EQ(FakeLibrary::registered, order);
    EXPECT_EQ(FakeLibrary::seenView, view);

    FakeLibrary::asked.clear();
    FakeLibrary::registered.clear();
    FakeLibrary::unknown = "FilePickerPlugin";
    // A null registrar skips that one plugin: all ten are asked for, nine are registered, and the
    // count returned is of those registered.
    EXPECT_EQ(host::RegisterNativePlugins(view, &FakeLibrary::registrarFor, &FakeLibrary::registerPlugin), 9);
    EXPECT_EQ(FakeLibrary::asked, order);
    std::vector<std::string> withoutPicker = order;
    // FilePickerPlugin is the third name in the order, hence index 2.
    withoutPicker.erase(withoutPicker.begin() + 2);
    EXPECT_EQ(FakeLibrary::registered, withoutPicker);
}

} // namespace TAVRIN_UNIT
} // namespace
