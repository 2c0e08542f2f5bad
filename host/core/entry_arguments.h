// The application's entry-point arguments from the program's command line.
#pragma once

#include <string>
#include <vector>

namespace host {

/// Every argument after the first (the program's own path), in order, each through `toUtf8`; a
/// converter that cannot convert gives "" and the argument keeps its place.
template<typename Argument, typename Convert>
std::vector<std::string> EntryArguments(const std::vector<Argument> &commandLine, Convert toUtf8)
{
    std::vector<std::string> out;
    if (commandLine.size() > 1)
        out.reserve(commandLine.size() - 1);
    for (std::size_t i = 1; i < commandLine.size(); ++i)
        out.push_back(toUtf8(commandLine[i]));
    return out;
}

} // namespace host
