// The host window in process, over a fake view: the message table, view-first handling, the
// first-frame showing, the theme on creation and on a colourisation change, and closing.
#include "host/core/native_plugins.h"
#include "host/win32/app_view_controller.h"
#include "host/win32/main_window.h"
#include "host/win32/system_theme.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <deque>
#include <optional>
#include <string>
#include <vector>

// Opens real MainWindow objects whose view is a table of fake callbacks, then sends them Windows
// messages and checks what comes back. The callbacks are plain functions that reach the running
// test through the global `fake`, so the fixture points it at its own record before a window opens
// and clears it only after the window is gone. They note what the window asked for and answer as
// the test has set them to. Title-bar colouring goes to a recorder in place of the real call,
// steered by a registry value that the tests write.
struct TavrinAppView
{};
struct TavrinPluginRegistrar
{
    std::string name;
};

namespace {
namespace TAVRIN_UNIT {

// What the fake view was asked, and what it is told to do.
struct FakeView
{
    // Only the address matters: createView hands it out as the view handle, and the callbacks work
    // from `fake` instead.
    TavrinAppView view;
    // A real window, so focus, parent and size can be read back from the system.
    HWND child = nullptr;
    bool refuseView = false;
    std::optional<UINT> claimedMessage; ///< answered by the view with 42
    // Kept and not run, so a test decides when the first frame happens by calling it with
    // frameUserData.
    TavrinFrameCallback frameCallback = nullptr;
    void *frameUserData = nullptr;
    int redraws = 0;
    int fontReloads = 0;
    int destroyed = 0;
    std::vector<std::string> registered;
    // A deque because registrarFor hands out pointers to its elements: push_back leaves them
    // valid, while a growing vector would move them.
    std::deque<TavrinPluginRegistrar> registrars;
    std::vector<std::string> arguments;
    std::string dataFolder;
};
// Set for the length of one test. The callbacks dereference it unchecked, so no window may outlive
// the reset in TearDown.
FakeView *fake = nullptr;

LRESULT CALLBACK childProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    return DefWindowProcW(window, message, wparam, lparam);
}

TavrinAppView *createView(const TavrinAppViewOptions *options)
{
    // The options are noted before the refusal below, so they are on record even when no view is
    // given.
    for (int i = 0; i < options->argument_count; ++i)
        fake->arguments.emplace_back(options->arguments[i]);
    fake->dataFolder = options->data_folder;
    if (fake->refuseView)
        return nullptr;
    WNDCLASSW childClass{};
    childClass.lpfnWndProc = &childProcedure;
    childClass.hInstance = GetModuleHandleW(nullptr);
    childClass.lpszClassName = L"TAVRIN_FAKE_VIEW";
    // From the second window on in one process the class already exists and this call fails. The
    // result is ignored because the earlier registration has the same procedure.
    RegisterClassW(&childClass);
    // The child starts at 10 by 10, so a test that finds it filling the client area knows that the
    // window resized it.
    fake->child =
        CreateWindowExW(0, L"TAVRIN_FAKE_VIEW", L"", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10,
                        reinterpret_cast<HWND>(options->parent_window), nullptr, GetModuleHandleW(nullptr), nullptr);
    return &fake->view;
}
intptr_t viewWindow(TavrinAppView *)
{
    return reinterpret_cast<intptr_t>(fake->child);
}
int handleTopLevelMessage(TavrinAppView *, intptr_t, uint32_t message, uintptr_t, intptr_t, intptr_t *result)
{
    // An empty optional equals no message, so by default each one goes back to the window with 0
    // and `result` untouched.
    if (fake->claimedMessage != message)
        return 0;
    *result = 42;
    return 1;
}
void callAfterNextFrame(TavrinAppView *, TavrinFrameCallback callback, void *userData)
{
    fake->frameCallback = callback;
    fake->frameUserData = userData;
}
void forceRedraw(TavrinAppView *)
{
    ++fake->redraws;
}
void reloadSystemFonts(TavrinAppView *)
{
    ++fake->fontReloads;
}
TavrinPluginRegistrar *registrarFor(TavrinAppView *, const char *name)
{
    // The name is copied into the registrar, so the caller's text need not stay alive until
    // registerPlugin reads it.
    fake->registrars.push_back({name});
    return &fake->registrars.back();
}
void registerPlugin(TavrinPluginRegistrar *registrar)
{
    fake->registered.push_back(registrar->name);
}
int run(TavrinAppView *)
{
    return 0;
}
void destroyView(TavrinAppView *)
{
    ++fake->destroyed;
    // Destroying a parent window destroys its children too, so the child may already be gone. The
    // check also covers a child that was never created.
    if (IsWindow(fake->child))
        DestroyWindow(fake->child);
}

// The entries are matched by position, so their order must follow the interface's own declaration.
const TavrinAppInterface fakeApp{TAVRIN_APP_INTERFACE_VERSION,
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

std::vector<std::optional<bool>> darkModeCalls;
void recordDarkMode(HWND, bool dark)
{
    darkModeCalls.emplace_back(dark);
}

constexpr wchar_t kPersonalize[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";

// 0 stands for dark and 1 for light; an empty optional deletes the value, so that a reader finds
// none. The value lives in the current user's registry and outlasts the process unless it is
// deleted.
void setAppsUseLightTheme(std::optional<DWORD> value)
{
    if (value) {
        RegSetKeyValueW(HKEY_CURRENT_USER, kPersonalize, L"AppsUseLightTheme", REG_DWORD, &*value, sizeof(DWORD));
    } else {
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, kPersonalize, 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
            RegDeleteValueW(key, L"AppsUseLightTheme");
            RegCloseKey(key);
        }
    }
}

class HostMainWindow : public testing::Test
{
protected:
    void SetUp() override
    {
        fake = &m_fake;
        darkModeCalls.clear();
        SetDarkModeFunctionForTesting(&recordDarkMode);
        m_project = host::ProjectFor(L"C:\\programs\\tavrin");
        // The second argument is é as two UTF-8 bytes, which shows that text beyond ASCII reaches
        // the view unchanged.
        m_project.arguments = {"a", "\xc3\xa9"};
    }
    void TearDown() override
    {
        // The window must go first, since releasing its view calls destroyView, which still needs
        // `fake`.
        m_window.reset();
        SetDarkModeFunctionForTesting(nullptr);
        setAppsUseLightTheme(std::nullopt);
        fake = nullptr;
    }
    MainWindow &open()
    {
        m_window = std::make_unique<MainWindow>(
            m_project, [](const host::Project &, std::string &) -> const TavrinAppInterface * { return &fakeApp; });
        // EXPECT rather than ASSERT, because ASSERT can only be used in a function that returns
        // void.
        EXPECT_TRUE(m_window->Open(L"tavrin", {10, 10}, {1280, 720}));
        return *m_window;
    }
    static RECT childRect(HWND parent, HWND child)
    {
        RECT rect{};
        GetWindowRect(child, &rect);
        // A RECT is read here as two points, top left and bottom right, and both are moved from
        // screen to parent client coordinates to compare with ClientRect().
        MapWindowPoints(HWND_DESKTOP, parent, reinterpret_cast<POINT *>(&rect), 2);
        return rect;
    }

    FakeView m_fake;
    host::Project m_project;
    std::unique_ptr<MainWindow> m_window;
};

bool sameRect(const RECT &a, const RECT &b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST_F(HostMainWindow, StartsTheViewEmbedsItRegistersThePluginsAndShowsAfterTheFirstFrame)
{
    MainWindow &window = open();
    HWND top = window.WindowHandle();
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(m_fake.arguments, (std::vector<std::string>{"a", "\xc3\xa9"}));
    EXPECT_EQ(m_fake.dataFolder, host::PathUtf8(m_project.dataFolder));
    // The expected order comes from the host's own plugin table, so a plugin added there is
    // covered without a change here.
    std::vector<std::string> order;
    for (const host::NativePlugin &plugin : host::kNativePlugins)
        order.emplace_back(plugin.registrarName);
    EXPECT_EQ(m_fake.registered, order);
    EXPECT_EQ(GetParent(m_fake.child), top);
    EXPECT_TRUE(sameRect(childRect(top, m_fake.child), window.ClientRect()));
    EXPECT_EQ(m_fake.redraws, 1);

    // Hidden until the view has drawn its first frame, then shown normal.
    EXPECT_FALSE(IsWindowVisible(top));
    ASSERT_NE(m_fake.frameCallback, nullptr);
    m_fake.frameCallback(m_fake.frameUserData);
    EXPECT_TRUE(IsWindowVisible(top));
    EXPECT_FALSE(IsZoomed(top));
    EXPECT_FALSE(IsIconic(top));
}

TEST_F(HostMainWindow, FollowsItsMessageTable)
{
    MainWindow &window = open();
    HWND top = window.WindowHandle();

    // WM_SIZE: the content fills the client area again.
    MoveWindow(m_fake.child, 0, 0, 5, 5, FALSE);
    // The child was just shrunk to 5 by 5, so only this message can make it fit again. The size in
    // lparam is 0, so the right result has to come from the real client area.
    EXPECT_EQ(SendMessageW(top, WM_SIZE, SIZE_RESTORED, 0), 0);
    EXPECT_TRUE(sameRect(childRect(top, m_fake.child), window.ClientRect()));

    // WM_ACTIVATE: the content takes the focus.
    SetFocus(nullptr);
    EXPECT_EQ(SendMessageW(top, WM_ACTIVATE, WA_ACTIVE, 0), 0);
    EXPECT_EQ(GetFocus(), m_fake.child);

    // WM_DPICHANGED: the window moves to the rectangle that comes with the message.
    RECT suggested{40, 50, 40 + 1920, 50 + 1080};
    // 144 is 150% of the normal 96 DPI. Position and size must both be taken over: 40, 50 to 1960,
    // 1130.
    EXPECT_EQ(SendMessageW(top, WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&suggested)), 0);
    RECT now{};
    GetWindowRect(top, &now);
    EXPECT_TRUE(sameRect(now, suggested)) << now.left << "," << now.top << " " << now.right << "," << now.bottom;

    // WM_FONTCHANGE: the view reloads the system fonts.
    SendMessageW(top, WM_FONTCHANGE, 0, 0);
    EXPECT_EQ(m_fake.fontReloads, 1);
}

TEST_F(HostMainWindow, OffersEveryMessageToTheViewFirst)
{
    MainWindow &window = open();
    HWND top = window.WindowHandle();

    m_fake.claimedMessage = WM_SIZE;
    MoveWindow(m_fake.child, 0, 0, 5, 5, FALSE);
    // The view's 42 comes back as the result and the window's own layout step is skipped, so the
    // child stays 5 wide.
    EXPECT_EQ(SendMessageW(top, WM_SIZE, SIZE_RESTORED, 0), 42);
    RECT small = childRect(top, m_fake.child);
    EXPECT_EQ(small.right - small.left, 5);

    m_fake.claimedMessage = WM_FONTCHANGE;
    EXPECT_EQ(SendMessageW(top, WM_FONTCHANGE, 0, 0), 42);
    EXPECT_EQ(m_fake.fontReloads, 0);
}

TEST_F(HostMainWindow, TitleBarFollowsTheAppsThemeOnCreationAndOnAColourisationChange)
{
    // Written before the window opens, because the theme is first read during creation.
    setAppsUseLightTheme(0);
    MainWindow &window = open();
    EXPECT_EQ(darkModeCalls, (std::vector<std::optional<bool>>{true}));

    setAppsUseLightTheme(1);
    EXPECT_EQ(SendMessageW(window.WindowHandle(), WM_DWMCOLORIZATIONCOLORCHANGED, 0, 0), 0);
    EXPECT_EQ(darkModeCalls, (std::vector<std::optional<bool>>{true, false}));

    // Unreadable: the frame is left as it is.
    setAppsUseLightTheme(std::nullopt);
    SendMessageW(window.WindowHandle(), WM_DWMCOLORIZATIONCOLORCHANGED, 0, 0);
    // Still the two earlier calls: a missing value causes no third one.
    EXPECT_EQ(darkModeCalls.size(), 2u);
}

TEST_F(HostMainWindow, OpensNoWindowWithoutAView)
{
    m_fake.refuseView = true;
    m_window = std::make_unique<MainWindow>(
        m_project, [](const host::Project &, std::string &) -> const TavrinAppInterface * { return &fakeApp; });
    EXPECT_FALSE(m_window->Open(L"tavrin", {10, 10}, {1280, 720}));
    EXPECT_EQ(m_window->ViewController(), nullptr);

    // The second way to fail: here no function table is found at all, while above the table was
    // there but createView gave null.
    m_window = std::make_unique<MainWindow>(
        m_project, [](const host::Project &, std::string &diagnostic) -> const TavrinAppInterface * {
            diagnostic = "no library";
            return nullptr;
        });
    EXPECT_FALSE(m_window->Open(L"tavrin", {10, 10}, {1280, 720}));
}

TEST_F(HostMainWindow, ClosingReleasesTheViewPostsQuitAndTheLastObjectUnregistersTheClass)
{
    MainWindow &window = open();
    window.SetQuitWhenClosed(true);
    // Destroys the window and keeps the object, so the cleared handle and controller can be looked
    // at afterwards.
    DestroyWindow(window.WindowHandle());
    EXPECT_EQ(window.WindowHandle(), nullptr);
    EXPECT_EQ(window.ViewController(), nullptr);
    EXPECT_EQ(m_fake.destroyed, 1);
    MSG message;
    // Filtered to WM_QUIT and removed, so the message does not stay in the thread's queue for a
    // later test.
    EXPECT_TRUE(PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(message.wParam, 0u);

    // The class stays registered while the object lives and goes with it.
    WNDCLASSW info{};
    EXPECT_TRUE(GetClassInfoW(GetModuleHandleW(nullptr), Win32Window::ClassName(), &info));
    m_window.reset();
    EXPECT_EQ(Win32Window::ActiveWindowCount(), 0);
    EXPECT_FALSE(GetClassInfoW(GetModuleHandleW(nullptr), Win32Window::ClassName(), &info));
    // Still 1: deleting the object does not release the view a second time.
    EXPECT_EQ(m_fake.destroyed, 1);
}

} // namespace TAVRIN_UNIT
} // namespace
