// Whether a program puts definitions of its own in front of its shared libraries' (the loader then binds an
// application library's names the usual way): a copy of a library's data or an allocator of its own does,
// the linker's marks and the standard library's instantiations do not, and a file that cannot be read as a
// program counts as doing so.
#include "host/core/program_names.h"
#include "host/core/project.h"

#include <gtest/gtest.h>

#include <fstream>

#if !defined(_WIN32)

namespace {
namespace TAVRIN_UNIT {

TEST(HostProgramNames, AProgramInterposesWithACopyOfALibrarysDataOrAnAllocatorOfItsOwn)
{
    const struct
    {
        const char *program;
        bool interposes;
    } cases[] = {{"program_plain", false}, {"program_copies_data", true}, {"program_own_allocator", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.program);
        const std::filesystem::path file = host::ProgramFolder() / c.program;
        ASSERT_TRUE(std::filesystem::is_regular_file(file));
        EXPECT_EQ(host::ProgramInterposesNames(file), c.interposes);
    }
}

TEST(HostProgramNames, AFileThatCannotBeReadAsAProgramCountsAsInterposing)
{
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "tavrin-program-names-test";
    std::filesystem::create_directories(folder);
    const std::filesystem::path text = folder / "text";
    std::ofstream(text) << "not a program\n";
    // The first bytes of the plain program alone: a header whose section table lies past the end.
    const std::filesystem::path cut = folder / "cut";
    {
        std::ifstream in(host::ProgramFolder() / "program_plain", std::ios::binary);
        char head[64] = {};
        in.read(head, sizeof(head));
        std::ofstream(cut, std::ios::binary).write(head, sizeof(head));
    }
    EXPECT_TRUE(host::ProgramInterposesNames(folder / "missing"));
    EXPECT_TRUE(host::ProgramInterposesNames(text));
    EXPECT_TRUE(host::ProgramInterposesNames(cut));
    std::filesystem::remove_all(folder);
}

} // namespace TAVRIN_UNIT
} // namespace

#endif
