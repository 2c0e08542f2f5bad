// Libraries opened when first used: a library or function that is not there is a SystemLibraryError naming
// it (not a crash at the call), and the libraries the program names are found with working functions.
#include "app/base/system_library.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {
namespace TAVRIN_UNIT {

// The C library's strlen, as a header declares it; no header of the libraries under test is needed here.
using StrlenFunction = std::size_t(const char *);

TEST(SystemLibraryTest, AMissingLibraryOrFunctionIsAnErrorThatNamesIt)
{
    try {
        SystemLibrary missing("libtavrin-not-installed.so.9");
        FAIL() << "opened a library that is not there";
    } catch (const SystemLibraryError &e) {
        EXPECT_NE(std::string(e.what()).find("libtavrin-not-installed.so.9"), std::string::npos) << e.what();
    }
    const SystemLibrary &crypto = SystemLibrary::crypto();
    try {
        crypto.function<StrlenFunction>("tavrin_no_such_function");
        FAIL() << "found a function that is not there";
    } catch (const SystemLibraryError &e) {
        EXPECT_NE(std::string(e.what()).find("tavrin_no_such_function"), std::string::npos) << e.what();
    }
}

TEST(SystemLibraryTest, TheNamedLibrariesOpenAndTheirFunctionsAreFound)
{
    struct Case
    {
        const char *what;
        const SystemLibrary &(*library)();
        const char *function;
    };
    const Case cases[] = {{"cipher library", &SystemLibrary::crypto, "RAND_bytes"},
                          {"workbook writer", &SystemLibrary::xlsxWriter, "workbook_new_opt"},
                          {"zip library", &SystemLibrary::zip, "zip_open_from_source"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const SystemLibrary *library = nullptr;
        ASSERT_NO_THROW(library = &c.library());
        EXPECT_NO_THROW(library->function<StrlenFunction>(c.function));
        EXPECT_EQ(&c.library(), library) << "opened once";
    }
    // A function found this way is the library's own: the cipher library's constant-time compare answers.
    using CompareFunction = int(const void *, const void *, std::size_t);
    auto *compare = SystemLibrary::crypto().function<CompareFunction>("CRYPTO_memcmp");
    EXPECT_EQ(compare("same", "same", 4), 0);
    EXPECT_NE(compare("same", "diff", 4), 0);
}

} // namespace TAVRIN_UNIT
} // namespace
