#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "i18n/Language.h"
#include "settings/AmbientConfig.h"
#include "support/TempFolder.h"

namespace {

constexpr TLanguageType kUnknownLanguage = static_cast<TLanguageType>(42);

// Gives each test its own settings folder through APPDATA and leaves the language as it was.
class LanguageWithSettings : public ::testing::Test {
protected:
    void TearDown() override
    {
        TAmbientConfig config;
        ApplyLanguage(TLanguageType::ltZH, config);
    }

    TTempAppData FAppData;
};

} // namespace

TEST(LanguageType, CodesOfTheNineLanguagesAndASafeOneForTheRest)
{
    struct Case {
        TLanguageType lang;
        std::string_view code;
    };
    const Case cases[] = {
        {TLanguageType::ltZH, "zh-CN"},
        {TLanguageType::ltEN, "en"},
        {TLanguageType::ltRU, "ru"},
        {TLanguageType::ltZHT, "zh-TW"},
        {TLanguageType::ltES, "es"},
        {TLanguageType::ltJA, "ja"},
        {TLanguageType::ltDE, "de"},
        {TLanguageType::ltFR, "fr"},
        {TLanguageType::ltPT, "pt"},
        {static_cast<TLanguageType>(9), "en"},
        {static_cast<TLanguageType>(255), "en"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LanguageCode(c.lang), c.code) << static_cast<int>(c.lang);
    }
    EXPECT_EQ(LANG_NAMES[3], "繁體中文");
    EXPECT_EQ(LANG_NAMES[8], "Português");
}

TEST(LanguageType, StoredOrdinalsNeverWrapOntoAKnownLanguage)
{
    struct Case {
        std::int32_t ordinal;
        int expected;
    };
    const Case cases[] = {
        {0, 0},
        {8, 8},
        {9, 9},
        {255, 255},
        {256, 255},
        {257, 255},
        {-1, 255},
        {std::numeric_limits<std::int32_t>::min(), 255},
        {std::numeric_limits<std::int32_t>::max(), 255},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(static_cast<int>(LanguageFromOrdinal(c.ordinal)), c.expected) << c.ordinal;
    }
}

TEST(LookupText, FirstMatchIgnoringCaseWithTraditionalChineseFallback)
{
    const TLangMap rows[] = {
        {"Msg.Same", "中一", "one", "один", "", "uno", "一つ", "eins", "un", "um"},
        {"MSG.SAME", "中二", "two", "два", "中二T", "dos", "二つ", "zwei", "deux", "dois"},
        {"Msg.NoEnglish", "中三", "", "три", "中三T", "tres", "三つ", "drei", "trois", "três"},
    };
    struct Case {
        TLanguageType lang;
        std::string_view key;
        std::string_view expected;
    };
    const Case cases[] = {
        {TLanguageType::ltEN, "Msg.Same", "one"},         // the first of two rows that match
        {TLanguageType::ltEN, "msg.same", "one"},         // whatever the caller's letter case
        {TLanguageType::ltPT, "mSG.sAME", "um"},          // the last language column
        {TLanguageType::ltZHT, "Msg.Same", "中一"},       // empty traditional text: simplified
        {TLanguageType::ltZHT, "Msg.NoEnglish", "中三T"}, // a traditional text of its own
        {TLanguageType::ltEN, "Msg.NoEnglish", ""},       // no other language falls back
        {TLanguageType::ltEN, "Msg.Missing", "default"},  // no row
        {TLanguageType::ltEN, "Msg.Sam", "default"},      // a prefix is no match
        {TLanguageType::ltEN, "", "default"},             // nor is nothing
        {kUnknownLanguage, "Msg.Same", "default"},        // a language with no column
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LookupText(rows, c.lang, c.key, "default"), c.expected)
            << static_cast<int>(c.lang) << " " << c.key;
    }
}

TEST_F(LanguageWithSettings, ApplyLanguageStoresTheOrdinalAndSaves)
{
    TAmbientConfig config;
    config.Load();
    ApplyLanguage(TLanguageType::ltDE, config);
    EXPECT_EQ(CurrentLanguage(), TLanguageType::ltDE);
    EXPECT_EQ(config.Language, 6);
    EXPECT_EQ(GetLanguageCode(), "de");

    TAmbientConfig reread;
    reread.Load();
    EXPECT_EQ(reread.Language, 6);

    ApplyLanguage(TLanguageType::ltPT, config);
    TAmbientConfig rereadAgain;
    rereadAgain.Load();
    EXPECT_EQ(rereadAgain.Language, 8); // every call saves
}

TEST_F(LanguageWithSettings, GetTextFollowsTheCurrentLanguage)
{
    TAmbientConfig config;
    EXPECT_EQ(CurrentLanguage(), TLanguageType::ltZH);
    // The table's Chinese wins over the caller's Chinese default.
    EXPECT_EQ(GetText("Msg.WarnTitle", "错误"), "提示");

    ApplyLanguage(TLanguageType::ltEN, config);
    EXPECT_EQ(GetText("MSG.ONLINE", "在线"), "Online");
    EXPECT_EQ(GetText("msg.online", "在线"), "Online");
    EXPECT_EQ(GetText("frmConfig.Caption", "设置"), "Settings");
    EXPECT_EQ(GetText("frmConfig.chkAutoRun.Caption", "开机运行"), "Run at startup");

    ApplyLanguage(TLanguageType::ltZHT, config);
    EXPECT_EQ(GetText("Msg.Offline", "离线"), "離線");

    // A key without a row gives the default in every language.
    for (std::size_t lang = 0; lang < LANGUAGE_COUNT; ++lang) {
        ApplyLanguage(static_cast<TLanguageType>(lang), config);
        EXPECT_EQ(GetText("frmConfig.Edit1.Caption", "设计文字"), "设计文字") << lang;
    }

    // A hand-edited language number: defaults, and a code that is safe in a web address.
    ApplyLanguage(kUnknownLanguage, config);
    EXPECT_EQ(config.Language, 42);
    EXPECT_EQ(GetText("Msg.Online", "在线"), "在线");
    EXPECT_EQ(GetLanguageCode(), "en");
}
