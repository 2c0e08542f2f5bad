// The names a program hands to the shared libraries it loads: whether a library may bind its names within
// its own tree of libraries first (see app_library_loader.cpp) and still reach every definition that the
// program itself would have given it.
#pragma once

#include <filesystem>

namespace host {

/// True when the program file `program` (a 64-bit ELF executable) defines, among the names it exports to
/// shared libraries, anything besides the linker's own markers and instantiations of the C++ standard
/// library's function templates: a copy of a library's data (a copy relocation, as of std::cerr), an
/// allocator of its own, any other definition it puts in front of a library's. True as well when the file
/// cannot be read as such a file. Always true on Windows, where no such binding exists.
bool ProgramInterposesNames(const std::filesystem::path &program);

} // namespace host
