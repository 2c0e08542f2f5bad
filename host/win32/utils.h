// Start-up steps of wWinMain: the debug console, the command line as UTF-8.
#pragma once

#include <string>
#include <vector>

/// Opens a console of its own and points the standard streams at it (used when the program runs
/// under a debugger without a parent console).
void AttachDebugConsole();

/// The command line's arguments after the program's own path, in order, as UTF-8; one that cannot
/// be converted is "" in its place. None when the command line cannot be split.
std::vector<std::string> CommandLineArgumentsUtf8();

/// `text` as UTF-8; "" for no text and for one that cannot be converted (an unpaired surrogate).
std::string ToUtf8(const wchar_t *text);

/// Writes one line for whoever watches the program: its standard error when it has one, otherwise
/// the console it is attached to (none: the line is dropped; there is never a message box).
void WriteDiagnostic(const std::string &line);
