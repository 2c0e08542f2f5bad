// The real tavrin.exe, started as a user starts it, with the stand-in application library as
// data\app.dll: window geometry, title, icon, first-frame showing, arguments, plugin order, exit
// codes, the console, and the program's resources.
#include "host/core/native_plugins.h"
#include "host/core/project.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {
namespace TAVRIN_UNIT {
using testing::Contains;
using testing::HasSubstr;

struct HostRun
{
    // False both when the program could not be started and when it had to be ended after the wait.
    // The exit code is then no answer of the program's own: 0 in the first case.
    bool finished = false;
    DWORD exitCode = 0;
    std::vector<std::string> report;
    // Holds standard output as well, since both go into the same pipe.
    std::string errorOutput;

    // Returns what follows the prefix, in report order: "argument 61" gives "61", and a line that
    // is only the prefix gives "", which is how an empty argument shows up.
    std::vector<std::string> linesStartingWith(const std::string &prefix) const
    {
        std::vector<std::string> out;
        // Searching backwards from position 0 can match only at the start of the line.
        for (const std::string &line : report)
            if (line.rfind(prefix, 0) == 0)
                out.push_back(line.substr(prefix.size()));
        return out;
    }
};

struct RunOptions
{
    std::string library = "standin_app.dll"; ///< beside this test; "" for none
    std::vector<std::wstring> arguments;
    bool failView = false;
    bool close = true;
};

// The folder of the test program, worked out once; tavrin.exe and the libraries are copied from
// it.
const fs::path &buildFolder()
{
    static const fs::path folder = host::ProgramFolder();
    return folder;
}

// Declared ahead because runHost names its folders by DPI, for example runs/144/geometry.
DWORD configuredDpi();

// Lays out <run>\tavrin.exe and <run>\data\app.dll as an installation has them, starts the program
// and waits for it to end. Each DPI's prefix has runs of its own.
HostRun runHost(const std::string &name, const RunOptions &options)
{
    const fs::path run = buildFolder() / "runs" / std::to_string(configuredDpi()) / name;
    fs::remove_all(run);
    fs::create_directories(run);
    fs::copy_file(buildFolder() / "tavrin.exe", run / "tavrin.exe");
    // With no library named, the data folder is not created either.
    if (!options.library.empty()) {
        fs::create_directories(run / "data");
        fs::copy_file(buildFolder() / options.library, run / "data" / "app.dll");
    }
    const fs::path reportFile = run / "report.txt";
    // Set before the start, because the child gets a copy of this process's environment at that
    // moment.
    SetEnvironmentVariableW(L"TAVRIN_STANDIN_REPORT", reportFile.c_str());
    // A null value removes the variable, so a setting of the run before does not carry over.
    SetEnvironmentVariableW(L"TAVRIN_STANDIN_FAIL_VIEW", options.failView ? L"1" : nullptr);
    SetEnvironmentVariableW(L"TAVRIN_STANDIN_CLOSE", options.close ? L"1" : nullptr);

    std::wstring commandLine = L"\"" + (run / "tavrin.exe").wstring() + L"\"";
    // Quotes are added only around arguments with a space. Nothing is escaped, so test arguments
    // must not contain quotes themselves or be empty.
    for (const std::wstring &argument : options.arguments)
        commandLine += argument.find(L' ') == std::wstring::npos ? L" " + argument : L" \"" + argument + L"\"";

    // TRUE makes both pipe handles inheritable, which the child needs in order to write to its
    // end.
    SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    // The pipe is read only after the program has ended, so its output has to fit the 65536 bytes
    // asked for here; a writer facing a full pipe waits.
    CreatePipe(&readEnd, &writeEnd, &inherit, 1 << 16);
    // The reading end stays with this process; only the writing end is meant for the child.
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdError = writeEnd;
    startup.hStdOutput = writeEnd;
    PROCESS_INFORMATION process{};
    HostRun result;
    // CreateProcessW may change the command line while it works, hence a writable buffer. Handle
    // inheritance has to be on for the pipe to reach the child.
    const BOOL started = CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, run.c_str(),
                                        &startup, &process);
    // As long as this process kept its own writing end open, the reading loop below would never
    // see the end of the pipe.
    CloseHandle(writeEnd);
    if (started) {
        // After a minute the program is ended by force with code 99, and finished stays false.
        result.finished = WaitForSingleObject(process.hProcess, 60000) == WAIT_OBJECT_0;
        if (!result.finished)
            TerminateProcess(process.hProcess, 99);
        GetExitCodeProcess(process.hProcess, &result.exitCode);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    char buffer[4096];
    DWORD got = 0;
    // Once the last writing end is closed and the pipe is drained, ReadFile fails, and that ends
    // the loop.
    while (ReadFile(readEnd, buffer, sizeof(buffer), &got, nullptr) && got > 0)
        result.errorOutput.append(buffer, got);
    CloseHandle(readEnd);

    std::ifstream in(reportFile);
    for (std::string line; std::getline(in, line);)
        result.report.push_back(line);
    return result;
}

// The window's rectangle at this prefix's DPI ("LogPixels" of the desktop; 96 when unset).
DWORD configuredDpi()
{
    DWORD value = 0;
    DWORD size = sizeof(value);
    // A value of another type than DWORD is refused and counts as unset as well.
    if (RegGetValueW(HKEY_CURRENT_USER, L"Control Panel\\Desktop", L"LogPixels", RRF_RT_REG_DWORD, nullptr, &value,
                     &size)
        != ERROR_SUCCESS)
        return 96;
    return value;
}

TEST(HostProgram, OpensTavrinScaledToTheMonitorHiddenUntilTheFirstFrameThenNormal)
{
    const HostRun run = runHost("geometry", {});
    // Without a normal end the lines compared below may be incomplete, so the test stops here.
    ASSERT_TRUE(run.finished) << run.errorOutput;
    EXPECT_EQ(run.exitCode, 0u) << run.errorOutput;

    std::string expected;
    // From 10,10,1280,720 at 96 DPI, 144 DPI gives one and a half times as much: 15,15,1920,1080.
    // A DPI without an entry fails the test, so it cannot pass unchecked.
    switch (configuredDpi()) {
    case 96:
        expected = "10,10,1280,720";
        break;
    case 144:
        expected = "15,15,1920,1080";
        break;
    default:
        FAIL() << "no expectation for DPI " << configuredDpi();
    }
    const std::vector<std::string> frames = run.linesStartingWith("frame ");
    ASSERT_FALSE(frames.empty());
    // Only the first frame has to find the window hidden; later ones may come when it already
    // shows.
    EXPECT_EQ(frames.front(), "visible=0 zoomed=0 iconic=0 rect=" + expected + " title=tavrin icon101=1");
    // Comparing the whole list also demands that there is exactly one such line.
    EXPECT_EQ(run.linesStartingWith("shown "),
              std::vector<std::string>{"visible=1 zoomed=0 iconic=0 rect=" + expected + " title=tavrin icon101=1"});
    EXPECT_THAT(run.report, Contains("view destroyed"));
}

TEST(HostProgram, PassesArgumentsInOrderAsUtf8AndRegistersTheTenPluginsInOrder)
{
    RunOptions options;
    // The third argument is half of a UTF-16 pair on its own, which has no UTF-8 form; the last
    // one has a space, so runHost quotes it.
    options.arguments = {L"a", L"\u00e9", std::wstring(1, wchar_t(0xD800)), L"two words"};
    const HostRun run = runHost("arguments", options);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0u) << run.errorOutput;
    // a, é, the unpaired surrogate as "" in its place, "two words"
    EXPECT_EQ(run.linesStartingWith("argument "), (std::vector<std::string>{"61", "c3a9", "", "74776f20776f726473"}));
    const std::vector<std::string> data = run.linesStartingWith("data ");
    // Checked first, because the next line reads element 0.
    ASSERT_EQ(data.size(), 1u);
    // Compared as paths, so a different kind of separator does not matter.
    EXPECT_EQ(fs::path(data[0]), buildFolder() / "runs" / std::to_string(configuredDpi()) / "arguments" / "data");

    std::vector<std::string> order;
    for (const host::NativePlugin &plugin : host::kNativePlugins)
        order.emplace_back(plugin.registrarName);
    EXPECT_EQ(run.linesStartingWith("registrar "), order);
    EXPECT_EQ(run.linesStartingWith("register "), order);
    // Each registration follows its own registrar.
    std::vector<std::string> calls;
    for (const std::string &line : run.report)
        if (line.rfind("registrar ", 0) == 0 || line.rfind("register ", 0) == 0)
            calls.push_back(line);
    // Ten plugins with two lines each; the loop below reads up to index 19 and relies on it.
    ASSERT_EQ(calls.size(), 20u);
    for (std::size_t i = 0; i < order.size(); ++i) {
        EXPECT_EQ(calls[2 * i], "registrar " + order[i]);
        EXPECT_EQ(calls[2 * i + 1], "register " + order[i]);
    }
}

TEST(HostProgram, EndsWithExitCodeOneAndADiagnosticWhenTheApplicationCannotStart)
{
    struct Case
    {
        std::string name;
        RunOptions options;
        std::string diagnostic;
    };
    RunOptions missing;
    // An empty name leaves the run without a data folder.
    missing.library = "";
    RunOptions noEntry;
    noEntry.library = "module_no_entry.dll";
    RunOptions otherVersion;
    otherVersion.library = "module_other_version.dll";
    RunOptions failView;
    failView.failView = true;
    const Case cases[] = {
        {"missing", missing, "app.dll is missing."},
        {"no-entry", noEntry, "has no entry tavrin_app_interface."},
        {"other-version", otherVersion, "speaks interface version 99; this program needs version 1."},
        {"view-fails", failView, "The application did not create its view."},
    };
    for (const Case &c : cases) {
        const HostRun run = runHost(c.name, c.options);
        // A message box would keep the program waiting: it ends by itself.
        ASSERT_TRUE(run.finished) << c.name;
        EXPECT_EQ(run.exitCode, 1u) << c.name;
        EXPECT_THAT(run.errorOutput, HasSubstr("tavrin: ")) << c.name;
        // Only a part is compared, since the loader's messages also contain the path of the run's
        // folder.
        EXPECT_THAT(run.errorOutput, HasSubstr(c.diagnostic)) << c.name;
        EXPECT_THAT(run.linesStartingWith("shown "), testing::IsEmpty()) << c.name;
    }
}

// Returns the whole screen buffer as one text, row after row without line breaks, padded with the
// blanks of unused cells; empty if the handle is no console buffer.
std::wstring consoleText(HANDLE console)
{
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleScreenBufferInfo(console, &info))
        return {};
    // Width times height in cells: 80 by 300 would be 24000. Both are 16-bit values, so they are
    // widened before the product goes into a DWORD.
    const DWORD cells = static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwSize.Y);
    std::wstring text(cells, L' ');
    DWORD read = 0;
    ReadConsoleOutputCharacterW(console, text.data(), cells, COORD{0, 0}, &read);
    // Cuts the text to what was really read; if the read failed, the count is still 0 and the text
    // becomes empty.
    text.resize(read);
    return text;
}

TEST(HostProgram, WritesToTheConsoleItWasStartedFromAndOpensNoneOtherwise)
{
    // Started from a console program: the program attaches to that console.
    FreeConsole();
    // A process can have only one console and AllocConsole fails while it has one, hence the
    // FreeConsole before it.
    ASSERT_TRUE(AllocConsole());
    // Opened by name, because the test's standard output may lead to a file or a pipe.
    HANDLE console = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(console, INVALID_HANDLE_VALUE);
    const HostRun fromConsole = runHost("console", {});
    EXPECT_EQ(fromConsole.exitCode, 0u);
    EXPECT_THAT(fromConsole.report, Contains("console yes"));
    // Finding the line in this very buffer shows that the program attached to the caller's console
    // and did not write to another.
    EXPECT_NE(consoleText(console).find(L"stand-in: view created"), std::wstring::npos);
    CloseHandle(console);

    // No console to attach to and no debugger: none is opened.
    FreeConsole();
    // This process has given up its console, so the child finds none at its parent. The test
    // process stays without one for tests that run after this.
    const HostRun detached = runHost("no-console", {});
    EXPECT_EQ(detached.exitCode, 0u);
    EXPECT_THAT(detached.report, Contains("console no"));
}

// Looks up one string in the table for language 0409 and code page 04e4, which is 1252 in
// hexadecimal. An absent key gives "(none)", so the comparison fails with a readable text.
std::wstring versionString(const std::vector<char> &block, const wchar_t *key)
{
    void *value = nullptr;
    UINT length = 0;
    const std::wstring path = std::wstring(L"\\StringFileInfo\\040904e4\\") + key;
    if (!VerQueryValueW(block.data(), path.c_str(), &value, &length) || !value)
        return L"(none)";
    // The value points into the block and ends with a zero; the copy no longer depends on the
    // block.
    return std::wstring(static_cast<const wchar_t *>(value));
}

TEST(HostProgram, CarriesItsVersionBlockManifestAndIcon)
{
    const fs::path program = buildFolder() / "tavrin.exe";
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(program.c_str(), &ignored);
    ASSERT_GT(size, 0u);
    std::vector<char> block(size);
    ASSERT_TRUE(GetFileVersionInfoW(program.c_str(), 0, size, block.data()));

    VS_FIXEDFILEINFO *fixed = nullptr;
    UINT length = 0;
    // The backslash alone asks for the fixed part. The pointer leads into block, which has to
    // outlive its use.
    ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", reinterpret_cast<void **>(&fixed), &length));
    // Each DWORD packs two 16-bit parts, high one first: 2.0 is 0x00020000 and, below, 6.58 is
    // 0x0006003a.
    EXPECT_EQ(fixed->dwFileVersionMS, (2u << 16) | 0u);
    EXPECT_EQ(fixed->dwFileVersionLS, (6u << 16) | 58u);
    EXPECT_EQ(fixed->dwProductVersionMS, (2u << 16) | 0u);
    EXPECT_EQ(fixed->dwProductVersionLS, (6u << 16) | 58u);

    const std::pair<const wchar_t *, const wchar_t *> strings[] = {
        {L"FileVersion", L"2.0.6+58"},
        {L"ProductVersion", L"2.0.6+58"},
        {L"FileDescription", L"Norvane Pro - Workforce Management"},
        {L"ProductName", L"Norvane Pro"},
        {L"InternalName", L"tavrin"},
        {L"OriginalFilename", L"tavrin.exe"},
        {L"CompanyName", L"Cadrelle"},
    };
    // The keys are ASCII, so copying them character by character into a narrow string loses
    // nothing.
    for (const auto &[key, value] : strings)
        EXPECT_EQ(versionString(block, key), value) << std::string(key, key + wcslen(key));

    WORD *translation = nullptr;
    ASSERT_TRUE(
        VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void **>(&translation), &length));
    // The length is in bytes here: one pair of language and code page takes four.
    ASSERT_GE(length, 4u);
    // This pair must agree with the 040904e4 in versionString, as readers of the block use it to
    // pick the string table.
    EXPECT_EQ(translation[0], 0x0409);
    EXPECT_EQ(translation[1], 1252);

    // Loaded as data: its resources can be read, but none of its code runs.
    HMODULE image = LoadLibraryExW(program.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(image, nullptr);
    HRSRC manifest = FindResourceW(image, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24) /* RT_MANIFEST */);
    ASSERT_NE(manifest, nullptr);
    const auto *bytes = static_cast<const char *>(LockResource(LoadResource(image, manifest)));
    // A resource has no closing zero, so the length has to come from SizeofResource.
    const std::string text(bytes, SizeofResource(image, manifest));
    EXPECT_THAT(text, HasSubstr("<requestedExecutionLevel level=\"asInvoker\" uiAccess=\"false\"/>"));
    EXPECT_THAT(text, HasSubstr(">PerMonitorV2</dpiAwareness>"));
    EXPECT_THAT(text, HasSubstr("<supportedOS Id=\"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}\"/>"));
    EXPECT_NE(FindResourceW(image, MAKEINTRESOURCEW(101), MAKEINTRESOURCEW(14) /* RT_GROUP_ICON */), nullptr);
    // The manifest's bytes go away with the image; text holds its own copy.
    FreeLibrary(image);
}

} // namespace TAVRIN_UNIT
} // namespace
