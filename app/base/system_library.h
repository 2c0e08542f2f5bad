// A system library opened the first time one of its functions is wanted rather than with the program: the
// libraries that only some actions need (the cipher and hash library, the workbook writer, the zip reader) are
// then not loaded, bound and relocated before the first window.
#pragma once

#include <QLibrary>

#include <memory>
#include <mutex>
#include <stdexcept>

/// Thrown when a library or one of its functions cannot be found.
class SystemLibraryError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

class SystemLibrary
{
public:
    /// The cipher and hash library (OpenSSL's libcrypto) the program was built against.
    static const SystemLibrary &crypto();
    /// The workbook writer (libxlsxwriter).
    static const SystemLibrary &xlsxWriter();
    /// The zip archive library (libzip).
    static const SystemLibrary &zip();

    /// Opens the library by the name it is loaded by ("libcrypto.so.3"); it stays open for the process's life.
    /// Throws SystemLibraryError when it cannot be opened.
    explicit SystemLibrary(const char *loadName);

    /// The library's function `name`, of the type its header declares it with (`decltype(::name)`).
    /// Throws SystemLibraryError when the library has none of that name.
    template<typename Function>
    Function *function(const char *name) const
    {
        return reinterpret_cast<Function *>(symbol(name));
    }

private:
    QFunctionPointer symbol(const char *name) const;

    const char *m_loadName;
    std::unique_ptr<QLibrary> m_library; ///< never unloaded
    mutable std::mutex m_mutex;          ///< tables on different threads may look up names at once
};

/// In a table of a library's functions, a member named as the function it holds, found in `library`:
///   struct Calls { explicit Calls(const SystemLibrary &l) : TAVRIN_LIBRARY_FUNCTION(l, RAND_bytes) {}
///                  decltype(&::RAND_bytes) RAND_bytes; };
#define TAVRIN_LIBRARY_FUNCTION(library, name) name((library).function<decltype(::name)>(#name))
