/*
 * Joins the top-level window to the application's view. Creation obtains the interface, creates
 * the view at the client area's size, registers the plugins, embeds the view's window and asks for
 * a frame, whose callback shows the window. Messages go to the view first and reach the base class
 * only if it leaves them unanswered.
 */
#include "host/win32/main_window.h"

#include "host/core/app_library_loader.h"
#include "host/win32/app_view_controller.h"
#include "host/win32/utils.h"

const TavrinAppInterface *LoadProjectLibrary(const host::Project &project, std::string &diagnostic)
{
    // A failed load leaves this empty, so the next call tries again. After a success every call
    // gives the same interface, whatever project it passes.
    static std::unique_ptr<host::AppLibrary> library;
    if (!library)
        library = host::AppLibrary::Load(project.library, diagnostic);
    return library ? &library->app() : nullptr;
}

MainWindow::MainWindow(const host::Project &project, AppSource source)
    : m_project(project)
    , m_source(source ? std::move(source) : AppSource(&LoadProjectLibrary))
{
}

MainWindow::~MainWindow()
{
    m_controller.reset();
}

bool MainWindow::OnWindowCreated()
{
    if (!Win32Window::OnWindowCreated())
        return false;
    const RECT frame = ClientRect();
    std::string diagnostic;
    const TavrinAppInterface *app = m_source(m_project, diagnostic);
    if (app)
        m_controller = AppViewController::Create(*app, WindowHandle(), frame.right - frame.left,
                                                 frame.bottom - frame.top, m_project);
    if (!m_controller) {
        WriteDiagnostic(std::string("tavrin: ") + (app ? "The application did not create its view." : diagnostic));
        return false;
    }
    m_controller->RegisterNativePlugins();
    EmbedChild(m_controller->ViewWindow());
    m_controller->SetNextFrameCallback([this] { Show(); });
    // A frame must be pending even when the first one was drawn before the callback was set.
    m_controller->ForceRedraw();
    return true;
}

void MainWindow::OnWindowDestroyed()
{
    // reset() empties the pointer before it deletes the controller, so messages arriving while the
    // view is destroyed skip it in HandleMessage and go to the base class.
    m_controller.reset();
    Win32Window::OnWindowDestroyed();
}

LRESULT MainWindow::HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept
{
    // The application may handle top-level window messages itself.
    if (m_controller) {
        if (const std::optional<LRESULT> result =
                m_controller->HandleTopLevelWindowProc(window, message, wparam, lparam))
            return *result;
    }
    // Reached only when the view did not answer the message itself; the base class still gets it
    // afterwards.
    if (message == WM_FONTCHANGE && m_controller)
        m_controller->ReloadSystemFonts();
    return Win32Window::HandleMessage(window, message, wparam, lparam);
}
