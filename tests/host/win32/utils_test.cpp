// The wide-to-UTF-8 step of the command line.
#include "host/win32/utils.h"

#include <gtest/gtest.h>

namespace {
namespace TAVRIN_UNIT {

// Compares ToUtf8 with a table of expected bytes, with a null pointer among the inputs.
TEST(HostToUtf8, ConvertsWholeTextsAndGivesEmptyForNoneOrAnUnpairedSurrogate)
{
    // A low surrogate with no partner voids the whole text, so neither a nor b is kept.
    const wchar_t lone[] = {L'a', wchar_t(0xDC00), L'b', 0};
    const wchar_t pair[] = {wchar_t(0xD83D), wchar_t(0xDE00), 0}; // U+1F600
    struct Case
    {
        const wchar_t *text;
        std::string expected;
    };
    const Case cases[] = {
        {nullptr, ""}, {L"", ""}, {L"two words", "two words"}, {L"\u00e9", "\xc3\xa9"}, {pair, "\xf0\x9f\x98\x80"},
        {lone, ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ToUtf8(c.text), c.expected);
}

} // namespace TAVRIN_UNIT
} // namespace
