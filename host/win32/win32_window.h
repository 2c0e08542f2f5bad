// A top-level window bound to one object: creation scaled to the monitor's DPI, its messages, and
// one child window as its content.
#pragma once

#include <windows.h>

#include <string>

class Win32Window
{
public:
    struct Point
    {
        int x;
        int y;
    };
    struct Size
    {
        int width;
        int height;
    };

    Win32Window();
    virtual ~Win32Window();
    Win32Window(const Win32Window &) = delete;
    Win32Window &operator=(const Win32Window &) = delete;

    /// Creates the window, hidden, at `origin` with `size` (logical units scaled to the monitor at
    /// the origin). Gives whether it exists and its creation hook succeeded.
    bool Open(const std::wstring &title, Point origin, Size size);
    /// Shows the window in its normal state.
    void Show();
    /// Runs the destruction hook, destroys the window, and unregisters the window class when no
    /// window object is left.
    void Close();
    /// Makes `content` the content of this window, filling its client area.
    void EmbedChild(HWND content);
    /// Whether closing the window ends the message loop.
    void SetQuitWhenClosed(bool quitWhenClosed);
    RECT ClientRect() const;
    HWND WindowHandle() const { return m_window; }
    HWND ChildContent() const { return m_child; }

    /// The window procedure registered with the class.
    static LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept;
    /// The window class name.
    static const wchar_t *ClassName();
    /// The number of live window objects.
    static int ActiveWindowCount();

protected:
    virtual LRESULT HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept;
    virtual bool OnWindowCreated();
    virtual void OnWindowDestroyed();

private:
    HWND m_window = nullptr;
    HWND m_child = nullptr;
    bool m_quitWhenClosed = false;
};
