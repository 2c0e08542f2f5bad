// Loads the application library and checks that it speaks this program's interface version.
#pragma once

#include "host/core/app_interface.h"

#include <filesystem>
#include <memory>
#include <string>

namespace host {

/// A loaded application library. The library stays loaded until the process ends: the application
/// it holds may leave threads and exit handlers behind that must not outlive its code.
class AppLibrary
{
public:
    /// Loads `file` (its own folder first in the search for the libraries it needs) and takes its
    /// interface table. Gives none and sets `diagnostic` to a sentence saying why when the file is
    /// missing or cannot be loaded, has no entry function, or speaks another interface version.
    static std::unique_ptr<AppLibrary> Load(const std::filesystem::path &file, std::string &diagnostic);

    const TavrinAppInterface &app() const { return *m_app; }

private:
    explicit AppLibrary(const TavrinAppInterface *app) : m_app(app) {}
    const TavrinAppInterface *m_app;
};

/// The exit code of a host that could not start its application.
inline constexpr int kStartFailedExitCode = 1;

} // namespace host
