// What the host runs: the program's "data" folder and the application library inside it.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace host {

/// The application library's file name: "app.dll" on Windows, "app.so" elsewhere.
const char *AppLibraryFileName();

struct Project
{
    /// The program's data folder: the program's own folder + "data".
    std::filesystem::path dataFolder;
    /// The application library inside it.
    std::filesystem::path library;
    /// The entry-point arguments, UTF-8.
    std::vector<std::string> arguments;
};

/// The project of a program that lives in `programFolder`.
Project ProjectFor(const std::filesystem::path &programFolder);

/// The folder of the running program (empty when the system cannot tell).
std::filesystem::path ProgramFolder();

/// A path as UTF-8 text, for the application library and for diagnostics.
std::string PathUtf8(const std::filesystem::path &path);

} // namespace host
