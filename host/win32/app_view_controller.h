// The application library's view inside the host window: starts the application with the project,
// gives its child window, and passes on what the host asks of it.
#pragma once

#include "host/core/app_interface.h"
#include "host/core/project.h"

#include <windows.h>

#include <functional>
#include <memory>
#include <optional>

class AppViewController
{
public:
    /// Creates the view as a child of `parent` with the given pixel size; none when the library
    /// gives no view or the view has no window.
    static std::unique_ptr<AppViewController> Create(const TavrinAppInterface &app, HWND parent, int width, int height,
                                                     const host::Project &project);
    ~AppViewController();
    AppViewController(const AppViewController &) = delete;
    AppViewController &operator=(const AppViewController &) = delete;

    HWND ViewWindow() const { return m_window; }
    /// The view's answer to a top-level window message, when it handled it.
    std::optional<LRESULT> HandleTopLevelWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
    /// `callback` runs once, after the view's next frame.
    void SetNextFrameCallback(std::function<void()> callback);
    void ForceRedraw();
    void ReloadSystemFonts();
    /// Registers the native plugins with the application.
    void RegisterNativePlugins();

private:
    AppViewController(const TavrinAppInterface &app, TavrinAppView *view, HWND window);
    static void OnFrame(void *self);

    const TavrinAppInterface &m_app;
    TavrinAppView *m_view;
    HWND m_window;
    std::function<void()> m_nextFrame;
};
