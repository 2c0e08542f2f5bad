/*
 * Locates the running program and derives the data folder and application library path from its
 * folder. ProjectFor leaves the arguments empty for its caller to fill.
 */
#include "host/core/project.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace host {

const char *AppLibraryFileName()
{
#if defined(_WIN32)
    return "app.dll";
#else
    return "app.so";
#endif
}

Project ProjectFor(const std::filesystem::path &programFolder)
{
    Project project;
    project.dataFolder = programFolder / "data";
    project.library = project.dataFolder / AppLibraryFileName();
    return project;
}

std::filesystem::path ProgramFolder()
{
#if defined(_WIN32)
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0)
            return {};
        if (n < buffer.size()) {
            buffer.resize(n);
            break;
        }
        // A result that fills the buffer means the path was cut, so the size doubles from 260
        // (520, 1040 and so on) and the call repeats; once 33280 characters are not enough either,
        // the folder is given as empty.
        if (buffer.size() >= 32768)
            return {};
        buffer.resize(buffer.size() * 2);
    }
    return std::filesystem::path(buffer).parent_path();
#else
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : self.parent_path();
#endif
}

std::string PathUtf8(const std::filesystem::path &path)
{
    // In C++20 u8string() holds char8_t, so the units are copied one by one into a plain string.
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

} // namespace host
