#include "base/AsciiCase.h"

#include <gtest/gtest.h>

#include <clocale>

namespace {

// Only A-Z and a-z change; the bytes just outside those ranges and every byte of UTF-8 text stay.
TEST(AsciiCase, FoldsOnlyAsciiLetters)
{
    struct TCase {
        std::string_view Text;
        std::string_view Lower;
        std::string_view Upper;
    };
    const TCase cases[] = {
        {"", "", ""},
        {"MixedCase09", "mixedcase09", "MIXEDCASE09"},
        {"@AZ[`az{", "@az[`az{", "@AZ[`AZ{"},
        {"\xC3\x89t\xC3\xA9", "\xC3\x89t\xC3\xA9", "\xC3\x89T\xC3\xA9"}, // "Été": only the t
        {"\xC9\xE9", "\xC9\xE9", "\xC9\xE9"}, // Latin-1 bytes are not letters here
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(ToLowerAscii(c.Text), c.Lower) << c.Text;
        EXPECT_EQ(ToUpperAscii(c.Text), c.Upper) << c.Text;
    }
}

// The result does not follow the process's locale, which a toolkit may set from the user's.
TEST(AsciiCase, IgnoresTheLocale)
{
    const std::string old = std::setlocale(LC_CTYPE, nullptr);
    for (const char* name : {"C.UTF-8", "en_US.ISO-8859-1", "tr_TR.UTF-8"}) {
        if (std::setlocale(LC_CTYPE, name) == nullptr) {
            continue;
        }
        EXPECT_EQ(ToLowerAscii("I\xC9"), "i\xC9") << name;
        EXPECT_EQ(ToUpperAscii("i"), "I") << name;
    }
    std::setlocale(LC_CTYPE, old.c_str());
}

TEST(AsciiCase, ComparesWithoutCase)
{
    struct TCase {
        std::string_view A;
        std::string_view B;
        bool Equal;
    };
    const TCase cases[] = {
        {"msg.online", "Msg.Online", true},
        {"", "", true},
        {"abc", "abcd", false},
        {"@", "`", false},               // 0x40 and 0x60 differ by the case bit only
        {"[", "{", false},               // as do 0x5B and 0x7B
        {"\xC3\x89", "\xC3\xA9", false}, // É and é: not ASCII
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(EqualsNoCase(c.A, c.B), c.Equal) << c.A << " / " << c.B;
        EXPECT_EQ(EqualsNoCase(c.B, c.A), c.Equal) << c.B << " / " << c.A;
    }
    static_assert(EqualsNoCase("Silent", "SILENT"));
    EXPECT_TRUE(StartsWithNoCase("HTTPS://host", "https://"));
    EXPECT_FALSE(StartsWithNoCase("http", "https://"));
    EXPECT_TRUE(ContainsNoCase("Monitor of Built-in Audio", "BUILT-IN"));
    EXPECT_TRUE(ContainsNoCase("abc", ""));
    EXPECT_FALSE(ContainsNoCase("Monitor", "monitors"));
}

} // namespace
