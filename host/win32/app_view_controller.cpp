/*
 * Owns one view of the application library and turns the host's requests into calls through the
 * library's function table. Create passes the project over, then builds a controller only once
 * both the view and its window exist; the destructor gives the view back. The table is held by
 * reference, so it must outlive the controller.
 */
#include "host/win32/app_view_controller.h"

#include "host/core/native_plugins.h"

#include <string>
#include <vector>

std::unique_ptr<AppViewController> AppViewController::Create(const TavrinAppInterface &app, HWND parent, int width,
                                                             int height, const host::Project &project)
{
    // The texts stay the host's: the library copies what it keeps.
    const std::string dataFolder = host::PathUtf8(project.dataFolder);
    std::vector<const char *> arguments;
    arguments.reserve(project.arguments.size());
    for (const std::string &argument : project.arguments)
        arguments.push_back(argument.c_str());
    TavrinAppViewOptions options{};
    options.parent_window = reinterpret_cast<intptr_t>(parent);
    options.width = width;
    options.height = height;
    options.data_folder = dataFolder.c_str();
    options.argument_count = static_cast<int32_t>(arguments.size());
    options.arguments = arguments.data();

    TavrinAppView *view = app.create_view(&options);
    if (!view)
        return nullptr;
    HWND window = reinterpret_cast<HWND>(app.view_window(view));
    if (!window) {
        // No controller owns the view yet, so it has to be destroyed here.
        app.destroy_view(view);
        return nullptr;
    }
    return std::unique_ptr<AppViewController>(new AppViewController(app, view, window));
}

AppViewController::AppViewController(const TavrinAppInterface &app, TavrinAppView *view, HWND window)
    : m_app(app)
    , m_view(view)
    , m_window(window)
{
}

AppViewController::~AppViewController()
{
    m_app.destroy_view(m_view);
}

std::optional<LRESULT> AppViewController::HandleTopLevelWindowProc(HWND window, UINT message, WPARAM wparam,
                                                                   LPARAM lparam)
{
    intptr_t result = 0;
    // A zero answer means the view did not handle the message; the caller then gets no value,
    // which differs from a handled message whose result is 0.
    if (m_app.handle_top_level_message(m_view, reinterpret_cast<intptr_t>(window), message, wparam, lparam, &result))
        return static_cast<LRESULT>(result);
    return std::nullopt;
}

void AppViewController::SetNextFrameCallback(std::function<void()> callback)
{
    // Stored before the library is asked, so OnFrame finds the callback however soon it is called.
    // A second request before the frame replaces the first callback.
    m_nextFrame = std::move(callback);
    m_app.call_after_next_frame(m_view, &AppViewController::OnFrame, this);
}

void AppViewController::OnFrame(void *self)
{
    // The library hands back the pointer given in SetNextFrameCallback. Moving the callback into a
    // local lets it set a new one without overwriting the function that is running.
    auto *controller = static_cast<AppViewController *>(self);
    if (auto callback = std::move(controller->m_nextFrame))
        callback();
}

void AppViewController::ForceRedraw()
{
    m_app.force_redraw(m_view);
}

void AppViewController::ReloadSystemFonts()
{
    m_app.reload_system_fonts(m_view);
}

void AppViewController::RegisterNativePlugins()
{
    host::RegisterNativePlugins(m_app, m_view);
}
