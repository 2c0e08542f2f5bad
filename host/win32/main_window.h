// The program's window: the application's view as its content, shown once the first frame is drawn.
#pragma once

#include "host/core/app_interface.h"
#include "host/core/project.h"
#include "host/win32/win32_window.h"

#include <functional>
#include <memory>
#include <string>

class AppViewController;

class MainWindow : public Win32Window
{
public:
    /// Gives the application library's interface for a project; none, with a diagnostic, when the
    /// library cannot be used. The default loads the project's library.
    using AppSource = std::function<const TavrinAppInterface *(const host::Project &, std::string &diagnostic)>;

    explicit MainWindow(const host::Project &project, AppSource source = {});
    ~MainWindow() override;

    AppViewController *ViewController() const { return m_controller.get(); }

protected:
    LRESULT HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept override;
    bool OnWindowCreated() override;
    void OnWindowDestroyed() override;

private:
    host::Project m_project;
    AppSource m_source;
    std::unique_ptr<AppViewController> m_controller;
};

/// The default source: loads the project's library once and keeps it for the process.
const TavrinAppInterface *LoadProjectLibrary(const host::Project &project, std::string &diagnostic);
