#include "host/core/program_names.h"

#if !defined(_WIN32)
#include <bit>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string_view>
#include <vector>

#include <elf.h>
#endif

namespace host {

#if defined(_WIN32)

bool ProgramInterposesNames(const std::filesystem::path &)
{
    return true;
}

#else

namespace {

template<typename T>
bool ProgramNamesReadAt(std::ifstream &in, std::uint64_t offset, T &out)
{
    in.seekg(static_cast<std::streamoff>(offset));
    in.read(reinterpret_cast<char *>(&out), sizeof(T));
    return bool(in);
}

bool ProgramNamesReadBytes(std::ifstream &in, std::uint64_t offset, std::uint64_t size, std::vector<char> &out)
{
    if (size > (std::uint64_t(64) << 20))
        return false; // no program's name tables are that large: not a file to trust
    out.resize(static_cast<std::size_t>(size));
    in.seekg(static_cast<std::streamoff>(offset));
    in.read(out.data(), static_cast<std::streamsize>(size));
    return bool(in);
}

// A name that the program may export without standing in front of a library's definition.
bool ProgramNamesHarmless(std::string_view name, unsigned char type)
{
    // The linker's marks of the program's own sections, and glibc's mark of its stdio version.
    if (name == "_edata" || name == "_end" || name == "__bss_start" || name == "_IO_stdin_used")
        return true;
    // Functions of the standard library's templates, instantiated in the program and exported because the C++
    // runtime holds the same instantiations: the same code whichever one a library binds to.
    return type == STT_FUNC && (name.starts_with("_ZNSt") || name.starts_with("_ZNKSt") || name.starts_with("_ZSt"));
}

} // namespace

bool ProgramInterposesNames(const std::filesystem::path &program)
{
    std::ifstream in(program, std::ios::binary);
    Elf64_Ehdr header{};
    const unsigned char nativeData = std::endian::native == std::endian::little ? ELFDATA2LSB : ELFDATA2MSB;
    if (!ProgramNamesReadAt(in, 0, header) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0
        || header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_ident[EI_DATA] != nativeData
        || header.e_shentsize != sizeof(Elf64_Shdr) || header.e_shnum == 0)
        return true;
    std::vector<Elf64_Shdr> sections(header.e_shnum);
    for (std::size_t i = 0; i < sections.size(); ++i) {
        if (!ProgramNamesReadAt(in, header.e_shoff + i * sizeof(Elf64_Shdr), sections[i]))
            return true;
    }
    for (const Elf64_Shdr &section : sections) {
        if (section.sh_type != SHT_DYNSYM)
            continue;
        if (section.sh_entsize != sizeof(Elf64_Sym) || section.sh_link >= sections.size())
            return true;
        std::vector<char> symbols;
        std::vector<char> names;
        const Elf64_Shdr &nameSection = sections[section.sh_link];
        if (!ProgramNamesReadBytes(in, section.sh_offset, section.sh_size, symbols)
            || !ProgramNamesReadBytes(in, nameSection.sh_offset, nameSection.sh_size, names))
            return true;
        // Entry 0 is the null symbol.
        for (std::size_t at = sizeof(Elf64_Sym); at + sizeof(Elf64_Sym) <= symbols.size(); at += sizeof(Elf64_Sym)) {
            Elf64_Sym symbol;
            std::memcpy(&symbol, symbols.data() + at, sizeof(symbol));
            const unsigned char binding = ELF64_ST_BIND(symbol.st_info);
            if (symbol.st_shndx == SHN_UNDEF || (binding != STB_GLOBAL && binding != STB_WEAK))
                continue; // a name the program takes, not one it gives
            if (symbol.st_name >= names.size())
                return true;
            const char *start = names.data() + symbol.st_name;
            const std::string_view name(start, strnlen(start, names.size() - symbol.st_name));
            if (!ProgramNamesHarmless(name, ELF64_ST_TYPE(symbol.st_info)))
                return true;
        }
        return false;
    }
    return true; // no dynamic names to read (a stripped or static program): bind the usual way
}

#endif

} // namespace host
