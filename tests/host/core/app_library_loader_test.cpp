// The loader names what is wrong with an application library instead of starting it.
#include "host/core/app_library_loader.h"
#include "host/core/project.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {
namespace TAVRIN_UNIT {

// Asks host::AppLibrary::Load for libraries that are absent, lack the entry function, speak
// another version or are no library, and for one that fits. A refusal is a null result plus a
// message, a success a non-null library and an empty message. The modules are found beside the
// test program by base name plus the build's suffix, so they must have been built into that folder
// first.
std::filesystem::path testModule(const std::string &name)
{
    return host::ProgramFolder() / (name + TAVRIN_TEST_MODULE_SUFFIX);
}

TEST(HostAppLibraryLoader, RefusesAMissingFileAMissingEntryAndAnotherVersion)
{
    struct Case
    {
        std::filesystem::path file;
        std::string diagnostic;
    };
    // The folder does not exist either, so no build output can turn up at this path.
    const std::filesystem::path missing = host::ProgramFolder() / "no-such-folder" / host::AppLibraryFileName();
    const std::filesystem::path noEntry = testModule("module_no_entry");
    const std::filesystem::path other = testModule("module_other_version");
    const Case cases[] = {
        {missing, "The application library " + host::PathUtf8(missing) + " is missing."},
        {noEntry, "The application library " + host::PathUtf8(noEntry) + " has no entry tavrin_app_interface."},
        {other, "The application library " + host::PathUtf8(other)
                    + " speaks interface version 99; this program needs version 1."},
    };
    for (const Case &c : cases) {
        // Fresh for each case, so that a message left by the case before cannot satisfy the check.
        std::string diagnostic;
        EXPECT_EQ(host::AppLibrary::Load(c.file, diagnostic), nullptr) << c.diagnostic;
        EXPECT_EQ(diagnostic, c.diagnostic);
    }
}

TEST(HostAppLibraryLoader, RefusesAFileThatIsNoLibrary)
{
    const std::filesystem::path notLibrary = host::ProgramFolder() / "not-a-library.bin";
    {
        // The inner scope closes the stream, which puts the bytes on disk before Load opens the
        // file.
        std::ofstream out(notLibrary, std::ios::binary);
        out << "not a library";
    }
    std::string diagnostic;
    EXPECT_EQ(host::AppLibrary::Load(notLibrary, diagnostic), nullptr);
    // Only the text up to the colon is compared; the reason that follows is left open.
    const std::string prefix = "The application library " + host::PathUtf8(notLibrary) + " cannot be loaded: ";
    EXPECT_EQ(diagnostic.substr(0, prefix.size()), prefix);
    std::filesystem::remove(notLibrary);
}

TEST(HostAppLibraryLoader, GivesTheInterfaceOfALibraryOfThisVersion)
{
    std::string diagnostic;
    const auto library = host::AppLibrary::Load(testModule("module_current"), diagnostic);
    // An ASSERT, because the checks below go through the pointer.
    ASSERT_NE(library, nullptr) << diagnostic;
    EXPECT_TRUE(diagnostic.empty());
    EXPECT_EQ(library->app().version, TAVRIN_APP_INTERFACE_VERSION);
}

} // namespace TAVRIN_UNIT
} // namespace
