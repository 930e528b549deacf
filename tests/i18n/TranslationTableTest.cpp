/*
 * Checks the built-in translation table as data. Keys must be printable ASCII and unique without
 * regard to case, and no cell may be blank. Chosen Chinese and English texts and the product name
 * must appear exactly. Each language must have the same printf conversions in the same order as
 * the simplified Chinese column, and the traditional Chinese column must hold none of a list of
 * simplified-only characters. FormatSpecifiers turns a text into its list of conversions so that
 * columns can be compared as lists, and FindRow finds a row by its key.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "base/AsciiCase.h"
#include "i18n/LanguageType.h"
#include "i18n/TranslationTable.h"

namespace {

// Column 0 of a row holds the key, so language n sits in column n + 1. ZHT is the traditional
// Chinese column, the ordinal of ltZHT plus one.
constexpr std::size_t ZH = 1;
constexpr std::size_t EN = 2;
constexpr std::size_t ZHT = 1 + static_cast<std::size_t>(TLanguageType::ltZHT);

// The printf conversions of a text in order. A '%' that starts no conversion is recorded as
// "%?", so a stray percent sign in a translation shows up as a difference.
std::vector<std::string> FormatSpecifiers(std::string_view Text)
{
    const auto isDigit = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; };
    std::vector<std::string> out;
    for (std::size_t i = 0; i < Text.size(); ++i) {
        if (Text[i] != '%') {
            continue;
        }
        std::size_t j = i + 1;
        // "%%" is an escaped percent sign: it is recorded as its own token, and both characters
        // are skipped so that the second one does not start a conversion.
        if (j < Text.size() && Text[j] == '%') {
            out.emplace_back("%%");
            i = j;
            continue;
        }
        // Flags first, then width digits, then an optional precision, in printf's order.
        while (j < Text.size() &&
               std::string_view("-+ #0").find(Text[j]) != std::string_view::npos) {
            ++j;
        }
        while (j < Text.size() && isDigit(Text[j])) {
            ++j;
        }
        if (j < Text.size() && Text[j] == '.') {
            ++j;
            while (j < Text.size() && isDigit(Text[j])) {
                ++j;
            }
        }
        // A letter ends the conversion, and everything from the '%' through it is recorded. For
        // "%.1f" the scan skips '.' and '1', stops on 'f' and records "%.1f". For "50% off" the
        // space counts as a flag, so the result is "% o".
        if (j < Text.size() && std::isalpha(static_cast<unsigned char>(Text[j])) != 0) {
            out.emplace_back(Text.substr(i, j - i + 1));
            i = j;
        } else {
            // With no letter after the flags and digits, i stays on the '%', and the scan goes on
            // from the next character.
            out.emplace_back("%?");
        }
    }
    return out;
}

// Exact, case-sensitive comparison that returns the first matching row, or nullptr when no key
// matches.
const TLangMap* FindRow(std::string_view Key)
{
    for (const auto& row : TRANSLATION_TABLE) {
        if (row[0] == Key) {
            return &row;
        }
    }
    return nullptr;
}

} // namespace

TEST(TranslationTable, KeysArePrintableAsciiAndUniqueIgnoringCase)
{
    for (std::size_t i = 0; i < TRANSLATION_TABLE.size(); ++i) {
        const std::string_view key = TRANSLATION_TABLE[i][0];
        // char may be signed, so any byte of 0x80 or above compares as negative and fails the
        // lower bound. UTF-8 in a key is reported this way.
        for (const char c : key) {
            EXPECT_TRUE(c > 0x20 && c < 0x7F) << "row " << i << " key " << key;
        }
        // Each key is compared with every earlier key, so a clash is reported once, naming both
        // rows.
        for (std::size_t j = 0; j < i; ++j) {
            EXPECT_FALSE(EqualsNoCase(TRANSLATION_TABLE[j][0], key))
                << "rows " << j << " and " << i << " share the key " << key;
        }
    }
}

TEST(TranslationTable, EveryRowIsCompleteInAllNineLanguages)
{
    static_assert(LANGUAGE_COUNT == 9);
    ASSERT_FALSE(TRANSLATION_TABLE.empty());
    // Empty cells and cells of only spaces and tabs both count as blank.
    const auto blank = [](std::string_view Text) {
        return Text.find_first_not_of(" \t") == std::string_view::npos;
    };
    for (const auto& row : TRANSLATION_TABLE) {
        for (std::size_t column = 0; column < row.size(); ++column) {
            // The label gives the language code of the column, column - 1, because column 1 is
            // language 0.
            EXPECT_FALSE(blank(row[column]))
                << row[0] << " " << (column == 0 ? "key" : LANG_CODES[column - 1]);
        }
    }
}

TEST(TranslationTable, KeepsThePrimaryTextsExactly)
{
    struct Case {
        std::string_view key, zh, en;
    };
    // Trailing and inner spaces are part of the texts: captions sit next to icons and values.
    const Case cases[] = {
        {"Msg.WarnTitle", "提示", "Warning"},
        {"frmMain.btnSection1.Caption", "屏幕氛围  ", "Screen Ambient"},
        {"frmMain.btnSection4.Caption", "色彩搭配  ", "Color Palette"},
        {"frmMain.btnSection5.Caption", "自定义颜色", "Custom Colors"},
        {"Msg.NewVersionFound", "发现新版本：", "New version found: "},
        {"Msg.LocalIPPrefix", "3.  本机 IP：", "3.  Local IP: "},
        {"frmMain.lblHintS1.Caption", "设备支持硬件解码，选择极速不会影响您系统性能。",
         "Hardware decoding; Fastest won't slow your PC."},
        {"frmConfig.chkIndLight.Caption", "启用指示灯功能       指示灯颜色：",
         "Enable indicator LED       LED color:"},
        {"frmBindDevice.lblErrTitle.Caption", "⚠  未搜索到设备，请检查以下可能原因：",
         "⚠  No devices found, check causes:"},
        {"Msg.NewVersionClick", "发现新版本，请点击\"发现新版本\"开始升级。",
         "New version found, click \"New version found\" to start upgrade."},
        {"Msg.UpdatePrompt", "检测到新版本：%s（当前：%s）",
         "New version detected: %s (current: %s)"},
    };
    for (const auto& c : cases) {
        const TLangMap* row = FindRow(c.key);
        ASSERT_NE(row, nullptr) << c.key;
        EXPECT_EQ((*row)[ZH], c.zh) << c.key;
        EXPECT_EQ((*row)[EN], c.en) << c.key;
    }
}

TEST(TranslationTable, TitleCarriesTheProductNameInEveryLanguage)
{
    const TLangMap* title = FindRow("frmMain.Caption");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ((*title)[ZH], "Halovane屏幕氛围增强版");
    EXPECT_EQ((*title)[EN], "Halovane Screen Ambient");
    // Starts at column 1, so every language column is checked and the key is not.
    for (std::size_t column = 1; column < title->size(); ++column) {
        EXPECT_TRUE((*title)[column].starts_with("Halovane")) << LANG_CODES[column - 1];
    }
    // Wherever the primary text names the product, every language keeps the name unchanged.
    for (const auto& row : TRANSLATION_TABLE) {
        // Only rows whose simplified Chinese text names the product are checked.
        if (row[ZH].find("Halovane") == std::string_view::npos) {
            continue;
        }
        for (std::size_t column = 1; column < row.size(); ++column) {
            EXPECT_NE(row[column].find("Halovane"), std::string_view::npos)
                << row[0] << " " << LANG_CODES[column - 1];
        }
    }
}

TEST(TranslationTable, SpecifierScannerSeesEveryKind)
{
    struct Case {
        std::string_view text;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"plain", {}},
        {"Monitor %d", {"%d"}},
        {"%s (%s)", {"%s", "%s"}},
        {"Downloaded %.1f MB", {"%.1f"}},
        {"100%% done", {"%%"}},
        {"50% off", {"% o"}}, // what printf would make of it
        {"50%, then", {"%?"}},
        {"ends with %", {"%?"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatSpecifiers(c.text), c.expected) << c.text;
    }
}

TEST(TranslationTable, EveryLanguageKeepsTheFormatSpecifiersInOrder)
{
    std::size_t rowsWithSpecifiers = 0;
    for (const auto& row : TRANSLATION_TABLE) {
        const auto expected = FormatSpecifiers(row[ZH]);
        rowsWithSpecifiers += expected.empty() ? 0 : 1;
        // Columns from English onward are compared with the simplified Chinese column, which is
        // the reference.
        for (std::size_t column = 2; column < row.size(); ++column) {
            EXPECT_EQ(FormatSpecifiers(row[column]), expected)
                << row[0] << " " << LANG_CODES[column - 1] << ": " << row[column];
        }
    }
    // Guards against a pass that checked nothing, such as a table with no specifiers or a scanner
    // that finds none.
    EXPECT_GT(rowsWithSpecifiers, 0u) << "the check saw no text with a specifier";
}

TEST(TranslationTable, TraditionalChineseColumnHoldsNoSimplifiedOnlyCharacters)
{
    // Characters whose traditional form differs; finding one means a simplified text was
    // pasted into the traditional column.
    const std::string_view simplifiedOnly[] = {"设", "备", "灯", "这", "检", "启", "关", "开",
                                               "热", "择", "颜", "选", "网", "击", "频", "软",
                                               "闭", "载", "动", "显", "钟", "时", "红", "绿"};
    for (const auto& row : TRANSLATION_TABLE) {
        for (const auto glyph : simplifiedOnly) {
            // Each glyph is searched for as a UTF-8 substring of the traditional cell.
            EXPECT_EQ(row[ZHT].find(glyph), std::string_view::npos)
                << row[0] << ": " << row[ZHT] << " holds " << glyph;
        }
    }
}
