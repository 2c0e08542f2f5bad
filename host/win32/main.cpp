// tavrin.exe: opens the window, starts the application library in it and runs the message loop.
#include "host/core/project.h"
#include "host/win32/main_window.h"
#include "host/win32/utils.h"

#include <windows.h>

#include <objbase.h>

int APIENTRY wWinMain(HINSTANCE, HINSTANCE, wchar_t *, int)
{
    // A parent console (started from one) or, under a debugger, a console of its own.
    if (!AttachConsole(ATTACH_PARENT_PROCESS) && IsDebuggerPresent())
        AttachDebugConsole();

    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);

    host::Project project = host::ProjectFor(host::ProgramFolder());
    project.arguments = CommandLineArgumentsUtf8();

    MainWindow window(project);
    if (!window.Open(L"tavrin", {10, 10}, {1280, 720}))
        return 1;
    window.SetQuitWhenClosed(true);

    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }

    CoUninitialize();
    return 0;
}
