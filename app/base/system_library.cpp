#include "app/base/system_library.h"

#include <QString>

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
    , m_library(std::make_unique<QLibrary>(QString::fromUtf8(loadName)))
{
    if (!m_library->load())
        throw SystemLibraryError(std::string("cannot open ") + loadName + ": "
                                 + m_library->errorString().toStdString());
}

QFunctionPointer SystemLibrary::symbol(const char *name) const
{
    const std::lock_guard lock(m_mutex);
    const QFunctionPointer address = m_library->resolve(name);
    if (!address)
        throw SystemLibraryError(std::string("no ") + name + " in " + m_loadName + ": "
                                 + m_library->errorString().toStdString());
    return address;
}
