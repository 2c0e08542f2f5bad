#include "host/core/app_library_loader.h"

#include "host/core/program_names.h"
#include "host/core/project.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace host {

namespace {

#if defined(_WIN32)
std::string LastErrorText()
{
    const DWORD code = GetLastError();
    wchar_t *buffer = nullptr;
    const DWORD n =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, code, 0, reinterpret_cast<wchar_t *>(&buffer), 0, nullptr);
    std::wstring text = n && buffer ? std::wstring(buffer, n) : std::wstring();
    if (buffer)
        LocalFree(buffer);
    while (!text.empty()
           && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ' || text.back() == L'.'))
        text.pop_back();
    std::string out = PathUtf8(std::filesystem::path(text));
    return out.empty() ? "error " + std::to_string(code) : out;
}
#else
// The library's own tree of shared libraries is searched before the program's for every name they bind
// (RTLD_DEEPBIND). Each shared library the application brings in binds all its names as it loads, many of
// them its own (libcrypto binds thousands): searched the usual way, each name is first looked for in every
// library the program itself was started with, then along the application's tree. The tree's first search
// finds the same definitions as long as the program puts none of its own in front of the libraries' (a copy
// of their data, an allocator of its own): then it is used, else the usual search. The sanitizers' runtime
// refuses RTLD_DEEPBIND: a sanitized build always searches the usual way.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TAVRIN_HOST_NO_DEEPBIND 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define TAVRIN_HOST_NO_DEEPBIND 1
#endif
#endif
int AppLibraryBinding()
{
#if defined(TAVRIN_HOST_NO_DEEPBIND) || !defined(RTLD_DEEPBIND)
    return 0;
#else
    return ProgramInterposesNames("/proc/self/exe") ? 0 : RTLD_DEEPBIND;
#endif
}
#endif

} // namespace

std::unique_ptr<AppLibrary> AppLibrary::Load(const std::filesystem::path &file, std::string &diagnostic)
{
    const std::string shown = PathUtf8(file);
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error)) {
        diagnostic = "The application library " + shown + " is missing.";
        return nullptr;
    }
    void *entry = nullptr;
#if defined(_WIN32)
    // The library's own folder is searched first for what it needs (Qt's DLLs live beside it).
    HMODULE module = LoadLibraryExW(file.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!module) {
        diagnostic = "The application library " + shown + " cannot be loaded: " + LastErrorText() + ".";
        return nullptr;
    }
    entry = reinterpret_cast<void *>(GetProcAddress(module, TAVRIN_APP_ENTRY_NAME));
#else
    // Functions are bound on their first call: most of the library's (and of the libraries it brings in)
    // are never called before the first frame, and binding them all up front is a large part of the load.
    // Data and virtual-table references are still bound here, so a library whose shared libraries lack
    // them still fails to load with the loader's reason.
    void *module = dlopen(file.c_str(), RTLD_LAZY | RTLD_LOCAL | RTLD_NODELETE | AppLibraryBinding());
    if (!module) {
        const char *why = dlerror();
        diagnostic = "The application library " + shown + " cannot be loaded: " + (why ? why : "unknown error") + ".";
        return nullptr;
    }
    entry = dlsym(module, TAVRIN_APP_ENTRY_NAME);
#endif
    if (!entry) {
        diagnostic = "The application library " + shown + " has no entry " TAVRIN_APP_ENTRY_NAME ".";
        return nullptr;
    }
    const TavrinAppInterface *app = reinterpret_cast<TavrinAppEntryFunction>(entry)();
    if (!app || app->version != TAVRIN_APP_INTERFACE_VERSION) {
        diagnostic = "The application library " + shown + " speaks interface version "
                     + (app ? std::to_string(app->version) : std::string("none")) + "; this program needs version "
                     + std::to_string(TAVRIN_APP_INTERFACE_VERSION) + ".";
        return nullptr;
    }
    return std::unique_ptr<AppLibrary>(new AppLibrary(app));
}

} // namespace host
