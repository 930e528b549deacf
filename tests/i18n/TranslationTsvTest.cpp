/*
 * Tests ParseTranslationTsv on text built in the test. Each input has a header of "key" followed
 * by the language codes in LANG_CODES order, then rows of ten tab-separated cells made by Row. The
 * first test checks how accepted rows decode, and the second requires a std::runtime_error whose
 * message names the line and the reason.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "i18n/LanguageType.h"
#include "i18n/TranslationTsv.h"

namespace {

std::string Header()
{
    // Follows LANG_CODES order, so the "columns swapped" case differs from it only in its first
    // two codes.
    std::string header = "key";
    for (const auto code : LANG_CODES) {
        header += '\t';
        header += code;
    }
    return header + "\n";
}

// A row of ten cells: the key, then the given first text and eight fillers.
std::string Row(const std::string& Key, const std::string& FirstText = "zh")
{
    // FirstText may itself hold a tab, which gives eleven cells, as the "too many cells" case
    // uses.
    return Key + "\t" + FirstText + "\ten\tru\tzht\tes\tja\tde\tfr\tpt\n";
}

} // namespace

TEST(TranslationTsv, DecodesRowsEscapesBomAndCrlf)
{
    // A UTF-8 byte order mark comes before the header. "\\t", "\\n" and "\\\\" are backslash
    // escapes that the parser must decode. Row already ends in a newline, so the extra CR LF makes
    // a line of only a CR, which must not count as a row for the size to be 2.
    const std::string text = "\xEF\xBB\xBF" + Header() + Row("Msg.One", "a\\tb\\nc\\\\d") + "\r\n" +
                             "Msg.Two\t二\tTwo  \tДва\t二\tDos\t二\tZwei\tDeux\tDois\r\n";
    const auto rows = ParseTranslationTsv(text);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0][0], "Msg.One");
    EXPECT_EQ(rows[0][1], "a\tb\nc\\d");
    EXPECT_EQ(rows[0][9], "pt");
    EXPECT_EQ(rows[1][2], "Two  "); // trailing spaces are text
    EXPECT_EQ(rows[1][3], "Два");
    EXPECT_EQ(rows[1][9], "Dois"); // the CR of the line end is not
}

TEST(TranslationTsv, RefusesBrokenFilesNamingTheLine)
{
    struct Case {
        const char* name;
        std::string text;
        std::string message;
    };
    const Case cases[] = {
        {"empty file", "", "line 0: no header line"},
        {"header only", Header(), "line 1: no rows"},
        {"columns swapped", "key\ten\tzh-CN\tru\tzh-TW\tes\tja\tde\tfr\tpt\n" + Row("K"),
         "line 1:"},
        {"too few cells", Header() + "K\tzh\ten\n", "line 2: 3 cells"},
        {"too many cells", Header() + Row("K", "zh\textra"), "line 2: more than 10"},
        {"empty cell", Header() + Row("K", ""), "line 2: empty cell in column 2"},
        {"duplicate key in other case", Header() + Row("Msg.A") + Row("MSG.a"),
         "line 3: key \"MSG.a\" repeats line 2"},
        {"unknown escape", Header() + Row("K", "a\\qb"), "line 2: unknown escape \\q"},
        {"lone backslash", Header() + Row("K", "a\\"), "line 2: lone backslash"},
        {"raw control character", Header() + Row("K", "a\x01"), "line 2: control character"},
        {"Latin-1 bytes",
         Header() + Row("K", "Fran\xE7"
                             "ais"),
         "line 2: not valid UTF-8"},
        {"overlong UTF-8", Header() + Row("K", "\xC0\xAF"), "line 2: not valid UTF-8"},
        {"key with a space", Header() + Row("Msg A"), "line 2: a key is printable ASCII"},
        {"non-ASCII key", Header() + Row("Msg.É"), "line 2: a key is printable ASCII"},
    };
    for (const auto& c : cases) {
        try {
            ParseTranslationTsv(c.text);
            ADD_FAILURE() << c.name << ": accepted";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos)
                << c.name << ": " << e.what();
        }
    }
}
