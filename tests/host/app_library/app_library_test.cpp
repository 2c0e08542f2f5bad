// The real application library, loaded as a host loads it and driven through its C interface only
// (this program links no Qt): it starts offscreen with the given arguments, calls back after its
// first frame, takes the ten plugin registrations and closes cleanly.
#include "host/core/app_library_loader.h"
#include "host/core/native_plugins.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {
namespace TAVRIN_UNIT {

struct Frames
{
    int count = 0;
};

void onFrame(void *userData)
{
    ++static_cast<Frames *>(userData)->count;
}

TEST(HostAppLibrary, StartsTheApplicationDrawsItsFirstFrameRegistersThePluginsAndCloses)
{
    // A fresh data folder: the first start of a new installation.
    const fs::path folder = fs::temp_directory_path() / ("tavrin-app-library-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder / "data");
    setenv("TAVRIN_DATA_DIR", (folder / "data").c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);

    std::string diagnostic;
    const auto library = host::AppLibrary::Load(TAVRIN_APP_LIBRARY_FILE, diagnostic);
    ASSERT_NE(library, nullptr) << diagnostic;
    const TavrinAppInterface &app = library->app();

    // The application's hidden screenshot option proves the arguments arrived: it saves the
    // window and ends the event loop.
    const fs::path shot = folder / "first frame.png";
    const std::vector<std::string> arguments{"--grab-after=200:" + shot.string(), "\xc3\xa9", ""};
    std::vector<const char *> argv;
    for (const std::string &argument : arguments)
        argv.push_back(argument.c_str());
    const std::string programData = fs::path(TAVRIN_APP_LIBRARY_FILE).parent_path().string();
    const TavrinAppViewOptions options{0,          1280, 720, programData.c_str(), static_cast<int32_t>(argv.size()),
                                       argv.data()};
    TavrinAppView *view = app.create_view(&options);
    ASSERT_NE(view, nullptr);
    EXPECT_NE(app.view_window(view), 0);
    // A second application in the same process is refused.
    EXPECT_EQ(app.create_view(&options), nullptr);

    EXPECT_EQ(host::RegisterNativePlugins(app, view), 10);
    EXPECT_EQ(app.registrar_for(view, "NoSuchPlugin"), nullptr);

    Frames frames;
    app.call_after_next_frame(view, &onFrame, &frames);
    app.force_redraw(view);
    app.reload_system_fonts(view);
    EXPECT_EQ(app.run(view), 0);
    EXPECT_EQ(frames.count, 1);
    EXPECT_TRUE(fs::is_regular_file(shot));
    EXPECT_GT(fs::file_size(shot), 0u);

    app.destroy_view(view);
    fs::remove_all(folder);
}

} // namespace TAVRIN_UNIT
} // namespace
