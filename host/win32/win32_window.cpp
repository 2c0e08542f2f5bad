/*
 * Ties a native window to a C++ object. Open registers the shared window class and passes `this`
 * to CreateWindowExW; WindowProcedure stores that pointer in the window at WM_NCCREATE and from
 * then on hands messages to the virtual HandleMessage. Close and WM_DESTROY lead into each other,
 * so m_window is cleared before either goes on. The class registration is shared by the objects
 * and dropped by a Close that finds the object count at zero.
 */
#include "host/win32/win32_window.h"

#include "host/core/window_rect.h"
#include "host/win32/resources/resource.h"
#include "host/win32/system_theme.h"

#include <memory>

namespace {

constexpr const wchar_t kWindowClassName[] = L"TAVRIN_HOST_WINDOW";

// Counts objects rather than open windows: the constructor raises it before Open makes a window.
int activeWindowCount = 0;

// Whether the window class is registered; created when first asked for.
struct WindowClassRegistrar
{
    bool registered = false;
};
std::unique_ptr<WindowClassRegistrar> &classRegistrar()
{
    static std::unique_ptr<WindowClassRegistrar> instance;
    if (!instance)
        instance = std::make_unique<WindowClassRegistrar>();
    return instance;
}

void RegisterWindowClass()
{
    if (classRegistrar()->registered)
        return;
    WNDCLASSW windowClass{};
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = &Win32Window::WindowProcedure;
    windowClass.cbClsExtra = 0;
    windowClass.cbWndExtra = 0;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hIcon = LoadIconW(windowClass.hInstance, MAKEINTRESOURCEW(IDI_APP_ICON));
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    // Without a background brush Windows does not erase the client area; painting it is left to
    // the content.
    windowClass.hbrBackground = nullptr;
    windowClass.lpszMenuName = nullptr;
    windowClass.lpszClassName = kWindowClassName;
    RegisterClassW(&windowClass);
    classRegistrar()->registered = true;
}

void UnregisterWindowClass()
{
    UnregisterClassW(kWindowClassName, GetModuleHandleW(nullptr));
    classRegistrar()->registered = false;
}

// Per-monitor DPI; the system's DPI where the per-monitor call is missing.
unsigned MonitorDpi(HMONITOR monitor)
{
    using GetDpiForMonitorFunction = HRESULT(WINAPI *)(HMONITOR, int, UINT *, UINT *);
    // Looked up at run time, so the program still starts where the DLL or the function is absent.
    if (HMODULE shcore = LoadLibraryW(L"Shcore.dll")) {
        auto getDpi = reinterpret_cast<GetDpiForMonitorFunction>(
            reinterpret_cast<void *>(GetProcAddress(shcore, "GetDpiForMonitor")));
        UINT x = 0;
        UINT y = 0;
        const bool ok = getDpi && SUCCEEDED(getDpi(monitor, 0 /* MDT_EFFECTIVE_DPI */, &x, &y));
        FreeLibrary(shcore);
        if (ok && x > 0)
            return x;
    }
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);
    return dpi > 0 ? static_cast<unsigned>(dpi) : host::kReferenceDpi;
}

// Lets Windows scale the title bar and frame with the monitor, where it offers that.
void EnableFullDpiSupportIfAvailable(HWND window)
{
    HMODULE user32 = LoadLibraryW(L"User32.dll");
    if (!user32)
        return;
    using EnableNonClientDpiScalingFunction = BOOL(WINAPI *)(HWND);
    auto enable = reinterpret_cast<EnableNonClientDpiScalingFunction>(
        reinterpret_cast<void *>(GetProcAddress(user32, "EnableNonClientDpiScaling")));
    if (enable)
        enable(window);
    FreeLibrary(user32);
}

} // namespace

Win32Window::Win32Window()
{
    ++activeWindowCount;
}

Win32Window::~Win32Window()
{
    // Lowered before Close(), so that the last object takes the count from 1 to 0 and Close()
    // drops the class. The derived part is already gone here, so the hook that Close() calls is
    // this class's empty one.
    --activeWindowCount;
    Close();
}

const wchar_t *Win32Window::ClassName()
{
    return kWindowClassName;
}

int Win32Window::ActiveWindowCount()
{
    return activeWindowCount;
}

bool Win32Window::Open(const std::wstring &title, Point origin, Size size)
{
    // Opening again replaces the old window. The destruction hook therefore also runs on a first
    // Open, when there is no window yet.
    Close();
    RegisterWindowClass();

    const HMONITOR monitor = MonitorFromPoint(POINT{origin.x, origin.y}, MONITOR_DEFAULTTONEAREST);
    const host::WindowRect rect =
        host::ScaledWindowRect(origin.x, origin.y, size.width, size.height, MonitorDpi(monitor));
    // `this` comes back as lpCreateParams in WM_NCCREATE, where m_window is set before this call
    // returns. The style lacks WS_VISIBLE, so the window stays hidden until Show().
    HWND window = CreateWindowExW(0, kWindowClassName, title.c_str(), WS_OVERLAPPEDWINDOW, rect.x, rect.y, rect.width,
                                  rect.height, nullptr, nullptr, GetModuleHandleW(nullptr), this);
    if (!window)
        return false;
    ApplySystemTheme(window);
    return OnWindowCreated();
}

void Win32Window::Show()
{
    ShowWindow(m_window, SW_SHOWNORMAL);
}

void Win32Window::Close()
{
    // Can run more than once for one window, because DestroyWindow sends WM_DESTROY at once and
    // its handler calls Close() again. An override must bear repeated calls.
    OnWindowDestroyed();
    if (m_window) {
        HWND window = m_window;
        // Cleared first, so the nested Close() finds no window and does not destroy it a second
        // time.
        m_window = nullptr;
        DestroyWindow(window);
    }
    // Comes after the destruction because Windows refuses to unregister a class that still has a
    // window.
    if (activeWindowCount == 0)
        UnregisterWindowClass();
}

void Win32Window::EmbedChild(HWND content)
{
    m_child = content;
    const RECT frame = ClientRect();
    SetParent(content, m_window);
    MoveWindow(content, frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top, TRUE);
    SetFocus(content);
}

void Win32Window::SetQuitWhenClosed(bool quitWhenClosed)
{
    m_quitWhenClosed = quitWhenClosed;
}

RECT Win32Window::ClientRect() const
{
    RECT frame{};
    GetClientRect(m_window, &frame);
    return frame;
}

LRESULT CALLBACK Win32Window::WindowProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept
{
    // Messages that arrive before WM_NCCREATE find no stored pointer and get the default handling.
    // WM_NCCREATE itself is answered here, so an override of HandleMessage does not see it.
    if (message == WM_NCCREATE) {
        const auto *create = reinterpret_cast<const CREATESTRUCTW *>(lparam);
        auto *self = static_cast<Win32Window *>(create->lpCreateParams);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        EnableFullDpiSupportIfAvailable(window);
        self->m_window = window;
        return DefWindowProcW(window, message, wparam, lparam);
    }
    if (auto *self = reinterpret_cast<Win32Window *>(GetWindowLongPtrW(window, GWLP_USERDATA)))
        return self->HandleMessage(window, message, wparam, lparam);
    return DefWindowProcW(window, message, wparam, lparam);
}

LRESULT Win32Window::HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept
{
    switch (message) {
    case WM_DESTROY:
        // The window is going: it forgets its object, so no later message reaches a dead one.
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        m_window = nullptr;
        Close();
        // DestroyWindow leads here too, so a Close() from code ends the message loop just as the
        // user's closing does.
        if (m_quitWhenClosed)
            PostQuitMessage(0);
        return 0;
    case WM_DPICHANGED: {
        // Windows supplies a rectangle already fitted to the new DPI. If the size changes, WM_SIZE
        // follows and refits the child.
        const auto *suggested = reinterpret_cast<const RECT *>(lparam);
        SetWindowPos(window, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                     suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    }
    case WM_SIZE:
        if (m_child) {
            const RECT frame = ClientRect();
            MoveWindow(m_child, frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top, TRUE);
        }
        return 0;
    case WM_ACTIVATE:
        if (m_child)
            SetFocus(m_child);
        return 0;
    case WM_DWMCOLORIZATIONCOLORCHANGED:
        ApplySystemTheme(window);
        return 0;
    default:
        // m_window is already null while Close() is destroying the window, so the handle that came
        // with the message stands in.
        return DefWindowProcW(m_window ? m_window : window, message, wparam, lparam);
    }
}

bool Win32Window::OnWindowCreated()
{
    return true;
}

void Win32Window::OnWindowDestroyed() {}
