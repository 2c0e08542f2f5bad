// A stand-in application library for driving the real tavrin.exe under Wine: a child window that
// draws frames and writes what it received, and what it sees of the host's window, to the file
// named by TAVRIN_STANDIN_REPORT, one fact a line.
//   TAVRIN_STANDIN_FAIL_VIEW=1  create_view gives no view
//   TAVRIN_STANDIN_CLOSE=1      after the first frame has shown the window, close it
#include "host/core/app_interface.h"

#include <windows.h>

#include <cstdio>
#include <deque>
#include <string>
#include <vector>

// Hands the host a table of functions through tavrin_app_interface and writes down each step the
// host takes. createView puts a child window into the host's window and stores the view's address
// in it; callAfterNextFrame keeps a callback, and forceRedraw posts a message that makes
// viewProcedure draw, report the host's window, run the callback once and report the window again.
// The view owns its registrars and lives from createView until destroyView. Reports are appended
// line by line, so their order in the file is the order of the calls.
struct TavrinPluginRegistrar
{
    std::string name;
};

struct TavrinAppView
{
    // The host's window, which this view only refers to; the child below is created by createView
    // and destroyed with the view.
    HWND parent = nullptr;
    HWND child = nullptr;
    // Null while no callback is waiting.
    TavrinFrameCallback frameCallback = nullptr;
    void *frameUserData = nullptr;
    // Limits the "shown" line and the close request to once per view.
    bool reportedShown = false;
    // A deque, because adding at its end leaves earlier elements where they are, and registrarFor
    // hands out their addresses.
    std::deque<TavrinPluginRegistrar> registrars;
};

namespace {
namespace TAVRIN_UNIT {

// Taken from the range that Windows leaves to applications, so it cannot be confused with a system
// message.
constexpr UINT kFrameMessage = WM_APP + 1;
constexpr wchar_t kViewClass[] = L"TAVRIN_STANDIN_VIEW";

// An unset variable counts as off, and so does a value that begins with anything but 1.
bool flag(const wchar_t *name)
{
    wchar_t value[8] = {};
    return GetEnvironmentVariableW(name, value, 8) > 0 && value[0] == L'1';
}

// Opens and closes the file for every line, so that facts already reported are in the file even if
// the program ends abruptly. Without the variable nothing is written.
void report(const std::string &line)
{
    wchar_t path[1024] = {};
    if (GetEnvironmentVariableW(L"TAVRIN_STANDIN_REPORT", path, 1024) == 0)
        return;
    // With append access alone each write lands at the end of the file, and OPEN_ALWAYS creates it
    // for the first line.
    HANDLE file = CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    const std::string text = line + "\n";
    DWORD written = 0;
    WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(file);
}

// Arguments are reported in hex so that any byte, even a line break, stays within its one line:
// the UTF-8 bytes of é come out as c3a9.
std::string hex(const std::string &bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    // Unsigned, because a plain char may be negative for bytes from 0x80 up, and the shift would
    // then give a negative index.
    for (unsigned char c : bytes) {
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 15]);
    }
    return out;
}

// Writes to the console the process is attached to, if any: the line a console user sees.
bool writeConsoleLine(const char *line)
{
    // CONOUT$ names the console itself, so this works even when standard output is redirected to a
    // pipe. Without a console the open fails and the answer is false.
    HANDLE console = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 OPEN_EXISTING, 0, nullptr);
    if (console == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    const bool ok = WriteFile(console, line, static_cast<DWORD>(strlen(line)), &written, nullptr);
    CloseHandle(console);
    return ok;
}

void reportHostWindow(HWND parent, const char *when)
{
    // Climbs from the given window to the top-level one, whose state and title are wanted.
    HWND top = GetAncestor(parent, GA_ROOT);
    RECT rect{};
    GetWindowRect(top, &rect);
    wchar_t title[256] = {};
    GetWindowTextW(top, title, 256);
    char utf8[512] = {};
    WideCharToMultiByte(CP_UTF8, 0, title, -1, utf8, sizeof(utf8), nullptr, nullptr);
    // LoadIconW gives a shared handle, so equal handles mean that the window class uses icon 101
    // of the running program; a null module name means the program, not this library.
    const HICON classIcon = reinterpret_cast<HICON>(GetClassLongPtrW(top, GCLP_HICON));
    const HICON resourceIcon = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(101));
    char line[512];
    // The rectangle is printed as left, top, width and height: corners 10,10 and 1290,730 give
    // 10,10,1280,720.
    std::snprintf(line, sizeof(line), "%s visible=%d zoomed=%d iconic=%d rect=%ld,%ld,%ld,%ld title=%s icon101=%d",
                  when, IsWindowVisible(top) ? 1 : 0, IsZoomed(top) ? 1 : 0, IsIconic(top) ? 1 : 0, rect.left, rect.top,
                  rect.right - rect.left, rect.bottom - rect.top, utf8, classIcon && classIcon == resourceIcon ? 1 : 0);
    report(line);
}

LRESULT CALLBACK viewProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    // Null for messages that arrive while CreateWindowExW is still running, since createView
    // stores the address only afterwards; the frame branch checks for that.
    auto *view = reinterpret_cast<TavrinAppView *>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (message == WM_PAINT) {
        PAINTSTRUCT paint;
        // BeginPaint also marks the area as painted; without it Windows would keep asking for
        // WM_PAINT.
        HDC dc = BeginPaint(window, &paint);
        FillRect(dc, &paint.rcPaint, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
        EndPaint(window, &paint);
        return 0;
    }
    if (message == kFrameMessage && view) {
        // One frame: drawn whether or not the host's window shows yet.
        HDC dc = GetDC(window);
        RECT client{};
        GetClientRect(window, &client);
        FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
        ReleaseDC(window, dc);
        // Reported before the callback runs, so the first such line shows the window as it was
        // before the host heard of the frame.
        reportHostWindow(view->parent, "frame");
        if (TavrinFrameCallback callback = view->frameCallback) {
            // Cleared before the call, so that a callback which asks for another frame does not
            // have its new request wiped out.
            view->frameCallback = nullptr;
            callback(view->frameUserData);
            if (!view->reportedShown) {
                view->reportedShown = true;
                reportHostWindow(view->parent, "shown");
                // The close is posted, not sent, so it is handled after this procedure has
                // returned.
                if (flag(L"TAVRIN_STANDIN_CLOSE"))
                    PostMessageW(GetAncestor(view->parent, GA_ROOT), WM_CLOSE, 0, 0);
            }
        }
        return 0;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

TavrinAppView *createView(const TavrinAppViewOptions *options)
{
    // Console, size, folder and arguments are reported before the view can be refused, so a
    // refused run leaves them in the file too.
    const bool console = writeConsoleLine("stand-in: view created\r\n");
    report(std::string("console ") + (console ? "yes" : "no"));
    report("size " + std::to_string(options->width) + "x" + std::to_string(options->height));
    report("data " + std::string(options->data_folder));
    for (int i = 0; i < options->argument_count; ++i)
        report("argument " + hex(options->arguments[i]));
    if (flag(L"TAVRIN_STANDIN_FAIL_VIEW")) {
        report("view refused");
        return nullptr;
    }
    WNDCLASSW viewClass{};
    viewClass.lpfnWndProc = &viewProcedure;
    viewClass.hInstance = GetModuleHandleW(nullptr);
    viewClass.lpszClassName = kViewClass;
    viewClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    RegisterClassW(&viewClass);
    auto *view = new TavrinAppView;
    view->parent = reinterpret_cast<HWND>(options->parent_window);
    view->child = CreateWindowExW(0, kViewClass, L"view", WS_CHILD | WS_VISIBLE, 0, 0, options->width, options->height,
                                  view->parent, nullptr, GetModuleHandleW(nullptr), nullptr);
    // From here on viewProcedure can find the view; until then frame messages would be ignored.
    SetWindowLongPtrW(view->child, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(view));
    return view;
}

intptr_t viewWindow(TavrinAppView *view)
{
    return reinterpret_cast<intptr_t>(view->child);
}

// Claims no message: it returns 0 and leaves the result pointer untouched.
int handleTopLevelMessage(TavrinAppView *, intptr_t, uint32_t, uintptr_t, intptr_t, intptr_t *)
{
    return 0;
}

// There is one slot, so a second request replaces a first that has not run yet.
void callAfterNextFrame(TavrinAppView *view, TavrinFrameCallback callback, void *userData)
{
    view->frameCallback = callback;
    view->frameUserData = userData;
}

void forceRedraw(TavrinAppView *view)
{
    // Posted, so the frame is drawn from the message loop after the caller has gone on, and a
    // callback set right after this call is still in time.
    PostMessageW(view->child, kFrameMessage, 0, 0);
}

void reloadSystemFonts(TavrinAppView *)
{
    report("fonts reloaded");
}

TavrinPluginRegistrar *registrarFor(TavrinAppView *view, const char *name)
{
    report(std::string("registrar ") + name);
    view->registrars.push_back({name});
    // Stays valid until destroyView, and is never null.
    return &view->registrars.back();
}

void registerPlugin(TavrinPluginRegistrar *registrar)
{
    report("register " + registrar->name);
}

// Returns at once and pumps no messages, so the posted frames depend on a message loop outside
// this function.
int run(TavrinAppView *)
{
    return 0;
}

void destroyView(TavrinAppView *view)
{
    // The child is destroyed along with its parent, so the handle may already be dead if the
    // host's window went first. The view is deleted last because viewProcedure reads it through
    // the child.
    if (IsWindow(view->child))
        DestroyWindow(view->child);
    delete view;
    report("view destroyed");
}

extern "C" TAVRIN_APP_EXPORT const TavrinAppInterface *tavrin_app_interface()
{
    // Static, so the address stays valid after the return. The entries are matched to the table's
    // fields by position, so their order must follow the interface's declaration.
    static const TavrinAppInterface app{TAVRIN_APP_INTERFACE_VERSION,
                                        &createView,
                                        &viewWindow,
                                        &handleTopLevelMessage,
                                        &callAfterNextFrame,
                                        &forceRedraw,
                                        &reloadSystemFonts,
                                        &registrarFor,
                                        &registerPlugin,
                                        &run,
                                        &destroyView};
    return &app;
}

} // namespace TAVRIN_UNIT
} // namespace
