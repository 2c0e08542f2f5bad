#include "app/base/system_library.h"

#include <dlfcn.h>

#include <string>

// The names the libraries are loaded by come from the build (TAVRIN_*_LOAD_NAME: each library file's own name
// for itself), so the library opened is the one the program was built and tested against.

const SystemLibrary &SystemLibrary::crypto()
{
    static const SystemLibrary library(TAVRIN_CRYPTO_LOAD_NAME);
    return library;
}

const SystemLibrary &SystemLibrary::xlsxWriter()
{
    static const SystemLibrary library(TAVRIN_XLSXWRITER_LOAD_NAME);
    return library;
}

const SystemLibrary &SystemLibrary::zip()
{
    static const SystemLibrary library(TAVRIN_ZIP_LOAD_NAME);
    return library;
}

SystemLibrary::SystemLibrary(const char *loadName)
    : m_loadName(loadName)
    , m_handle(dlopen(loadName, RTLD_NOW | RTLD_LOCAL))
{
    if (!m_handle) {
        const char *why = dlerror();
        throw SystemLibraryError(std::string("cannot open ") + loadName + ": " + (why ? why : "unknown error"));
    }
}

void *SystemLibrary::symbol(const char *name) const
{
    dlerror();
    void *address = dlsym(m_handle, name);
    if (!address) {
        const char *why = dlerror();
        throw SystemLibraryError(std::string("no ") + name + " in " + m_loadName
                                 + (why ? std::string(": ") + why : ""));
    }
    return address;
}
