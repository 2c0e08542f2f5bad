/*
 * Gives a windowed program its text channels: a console for the C and C++ streams, the wide
 * command line as UTF-8, and single diagnostic lines. CommandLineArgumentsUtf8 hands ToUtf8 on as
 * the converter. WriteDiagnostic uses raw handles, so it does not need AttachDebugConsole to have
 * run.
 */
#include "host/win32/utils.h"

#include "host/core/entry_arguments.h"

#include <windows.h>

#include <shellapi.h>

#include <cstdio>
#include <cwchar>
#include <io.h>
#include <iostream>

void AttachDebugConsole()
{
    if (!AllocConsole())
        return;
    FILE *unused = nullptr;
    if (freopen_s(&unused, "CONOUT$", "w", stdout) != 0)
        _dup2(_fileno(stdout), 1);
    if (freopen_s(&unused, "CONOUT$", "w", stderr) != 0)
        _dup2(_fileno(stdout), 2);
    std::ios::sync_with_stdio();
}

std::vector<std::string> CommandLineArgumentsUtf8()
{
    int count = 0;
    wchar_t **argv = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!argv)
        return {};
    // Copies only the pointers; the strings stay in the block at `argv`, which must live until
    // EntryArguments has converted them.
    const std::vector<const wchar_t *> commandLine(argv, argv + count);
    std::vector<std::string> out = host::EntryArguments(commandLine, &ToUtf8);
    LocalFree(argv);
    return out;
}

std::string ToUtf8(const wchar_t *text)
{
    if (!text || !*text)
        return {};
    const int wide = static_cast<int>(wcslen(text));
    // With no buffer this call only measures: L"é" is one wide unit but needs 2 bytes. The flag
    // makes an unpaired surrogate fail with 0 instead of being replaced.
    const int length = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, wide, nullptr, 0, nullptr, nullptr);
    if (length <= 0)
        return {};
    std::string out(static_cast<std::size_t>(length), '\0');
    if (WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, wide, out.data(), length, nullptr, nullptr) <= 0)
        return {};
    return out;
}

void WriteDiagnostic(const std::string &line)
{
    const std::string text = line + "\r\n";
    HANDLE handle = GetStdHandle(STD_ERROR_HANDLE);
    DWORD written = 0;
    // A failed write, like a missing handle, goes on to the console below.
    if (handle && handle != INVALID_HANDLE_VALUE
        && WriteFile(handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr))
        return;
    HANDLE console =
        CreateFileW(L"CONOUT$", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (console == INVALID_HANDLE_VALUE)
        return;
    WriteFile(console, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(console);
}
