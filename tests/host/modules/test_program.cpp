// Small programs for the program-names reader: one that exports only the linker's marks and the standard
// library's instantiations, one that keeps its own copy of the C++ runtime's std::cerr, one with an
// allocator of its own.
#include <cstdio>
#include <cstdlib>
#include <new>

#if defined(TAVRIN_TEST_PROGRAM_COPIES_DATA)
#include <iostream>
#endif

#if defined(TAVRIN_TEST_PROGRAM_OWN_ALLOCATOR)
void *operator new(std::size_t size)
{
    if (void *block = std::malloc(size ? size : 1))
        return block;
    throw std::bad_alloc();
}
void operator delete(void *block) noexcept
{
    std::free(block);
}
void operator delete(void *block, std::size_t) noexcept
{
    std::free(block);
}
#endif

int main(int argc, char **)
{
#if defined(TAVRIN_TEST_PROGRAM_COPIES_DATA)
    std::cerr << argc << '\n';
#elif defined(TAVRIN_TEST_PROGRAM_OWN_ALLOCATOR)
    int *count = new int(argc);
    std::printf("%d\n", *count);
    delete count;
#else
    std::printf("%d\n", argc);
#endif
    return 0;
}
