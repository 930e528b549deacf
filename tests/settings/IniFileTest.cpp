#include "settings/IniFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "FileSizeLimit.h"
#include "FileText.h"
#include "common/TempFolder.h"

namespace {

TIniFile OneKey(const std::string& value)
{
    return TIniFile::FromText("[S]\nK=" + value + "\n");
}

} // namespace

TEST(IniFile, ReadsDecimalAndHexIntegersElseTheDefault)
{
    struct Case {
        const char* text;
        std::int32_t expected;
    };
    const std::vector<Case> cases = {
        {"42", 42},
        {"-17", -17},
        {"+5", 5},
        {"  12  ", 12},
        {"$1F", 31},
        {"0x1f", 31},
        {"0X1F", 31},
        {"-$10", -16},
        {"$FFFFFFFF", -1},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"2147483648", 7},
        {"$100000000", 7},
        {"yes", 7},
        {"", 7},
        {"12abc", 7},
        {"1.5", 7},
        {"$", 7},
        {"0x", 7},
        {"--1", 7},
        {"$-1", 7},
        {"1 2", 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(OneKey(c.text).ReadInteger("S", "K", 7), c.expected);
    }
    EXPECT_EQ(OneKey("yes").ReadBool("S", "K", false), false);
    EXPECT_EQ(OneKey("2").ReadBool("S", "K", false), true);
    EXPECT_EQ(OneKey("0").ReadBool("S", "K", true), false);
}

TEST(IniFile, ReadsFloatsWithEitherSeparatorElseTheDefault)
{
    struct Case {
        const char* text;
        double expected;
    };
    const std::vector<Case> cases = {
        {"1", 1.0},     {"0.75", 0.75}, {"0,75", 0.75}, {" 1e-3 ", 0.001},
        {"-2.5", -2.5}, {"+1.5", 1.5},  {"abc", 9.0},   {"", 9.0},
        {"nan", 9.0},   {"inf", 9.0},   {"1.5.2", 9.0}, {"1,5,2", 9.0},
        {"0.5x", 9.0},  {"+-1", 9.0},   {"1e999", 9.0}, {"1.5,2", 9.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(OneKey(c.text).ReadFloat("S", "K", 9.0), c.expected);
    }
}

TEST(IniFile, WritesFloatsInGeneralFormWithFifteenDigits)
{
    struct Case {
        double value;
        const char* text;
    };
    const std::vector<Case> cases = {
        {1.0, "1"},
        {0.5, "0.5"},
        {100.0, "100"},
        {1.0 / 3.0, "0.333333333333333"},
        {1.23456789012345678, "1.23456789012346"},
        {1e-5, "1e-05"},
        {1e20, "1e+20"},
        {-2.5, "-2.5"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TIniFile::FloatToStr(c.value), c.text);
        double back = 0;
        ASSERT_TRUE(TIniFile::TryStrToFloat(c.text, back)) << c.text;
        EXPECT_EQ(TIniFile::FloatToStr(back), c.text);
    }
}

TEST(IniFile, LooksUpTheFirstMatchInsideItsSectionIgnoringCase)
{
    const auto ini = TIniFile::FromText("K=0\n"
                                        "[network]\n"
                                        "  ip =  10.0.0.1  \n"
                                        "; K=9\n"
                                        "[B]\n"
                                        "K=2\n"
                                        "[Network]\n"
                                        "IP=10.0.0.3\n");
    EXPECT_EQ(ini.ReadString("Network", "IP", "none"), "10.0.0.1");
    EXPECT_EQ(ini.ReadString("NETWORK", "Ip", "none"), "10.0.0.1");
    EXPECT_EQ(ini.ReadString("network", "K", "none"), "none");
    EXPECT_EQ(ini.ReadString("B", "K", "none"), "2");
    EXPECT_EQ(ini.ReadString("Missing", "K", "none"), "none");
    EXPECT_TRUE(ini.SectionExists("b"));
    EXPECT_FALSE(ini.ValueExists("B", "IP"));
}

TEST(IniFile, UpdatesInPlaceAppendsToSectionAndAddsSectionsAtTheEnd)
{
    auto ini = TIniFile::FromText("; written by hand\n"
                                  "[network]\n"
                                  "ip=1.2.3.4\n"
                                  "Extra = keep me\n"
                                  "\n"
                                  "[Other]\n"
                                  "Foo=bar\n");
    ini.WriteString("Network", "IP", "5.6.7.8");
    ini.WriteInteger("Network", "Port", 1);
    ini.WriteInteger("Hotkey", "Toggle", 3);
    ini.WriteBool("hotkey", "ToggleEnabled", true);
    EXPECT_EQ(ini.ToText(), "; written by hand\n"
                            "[network]\n"
                            "ip=5.6.7.8\n"
                            "Extra = keep me\n"
                            "Port=1\n"
                            "\n"
                            "[Other]\n"
                            "Foo=bar\n"
                            "[Hotkey]\n"
                            "Toggle=3\n"
                            "ToggleEnabled=1\n");
}

TEST(IniFile, ReadsAndKeepsTheWindowsFileForm)
{
    auto ini = TIniFile::FromText("\xEF\xBB\xBF[Display]\r\nBrightness=0,5\r\nName=abc\r\n");
    EXPECT_EQ(ini.ReadFloat("Display", "Brightness", 1.0), 0.5);
    EXPECT_EQ(ini.ReadString("Display", "Name", ""), "abc");
    ini.WriteInteger("Display", "New", 1);
    EXPECT_EQ(ini.ToText(), "\xEF\xBB\xBF[Display]\r\nBrightness=0,5\r\nName=abc\r\nNew=1\r\n");
}

TEST(IniFile, LineBreaksInAValueCannotAddLines)
{
    TIniFile ini;
    ini.WriteString("Device", "DeviceID", "x\r\n[Network]\nIP=6.6.6.6");
    EXPECT_EQ(ini.ReadString("Network", "IP", "none"), "none");
    EXPECT_EQ(ini.ReadString("Device", "DeviceID", ""), "x[Network]IP=6.6.6.6");
    EXPECT_EQ(ini.ToText(), "[Device]\nDeviceID=x[Network]IP=6.6.6.6\n");
}

TEST(IniFileSave, ReplacesTheFileAndLeavesNoTemporaryBehind)
{
    TTempFolder folder;
    const auto path = folder.Path() / "a.ini";
    WriteFileText(path, "[A]\r\nK=1\r\n; note\r\n");
    TIniFile ini(path);
    ini.WriteInteger("A", "K", 2);
    ini.UpdateFile();
    EXPECT_EQ(ReadText(path), "[A]\r\nK=2\r\n; note\r\n");
    EXPECT_EQ(FolderEntries(folder.Path()), std::vector<std::string>{"a.ini"});
}

TEST(IniFileSave, AFailedWriteThrowsAndLeavesTheOldFile)
{
    TTempFolder folder;
    const auto path = folder.Path() / "a.ini";
    const std::string old = "[A]\nK=1\n";
    WriteFileText(path, old);
    TIniFile ini(path);
    ini.WriteString("A", "Big", std::string(4096, 'x'));
    try {
        const TFileSizeLimit diskFull(1024);
        ini.UpdateFile();
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "Unable to write to " + path.string());
    }
    EXPECT_EQ(ReadText(path), old);
    EXPECT_EQ(FolderEntries(folder.Path()), std::vector<std::string>{"a.ini"});
}
