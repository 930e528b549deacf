/*
 * Tests loading and saving the settings file against a temporary APPDATA that the config folder
 * follows. They cover the folder's choice from environment variables, the first start writing
 * every default, the one-time copy of a file kept beside the program, clamping and fallbacks on
 * load, token filtering, keeping foreign lines and line ends, UTF-16 files, and failures that must
 * leave the file and folder as they were. Each case writes the file, then loads a fresh
 * TAmbientConfig, so values never carry over from earlier cases.
 */
#include "settings/AmbientConfig.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "FileSizeLimit.h"
#include "FileText.h"
#include "base/ProgramPath.h"
#include "settings/ConfigPaths.h"
#include "settings/IniFile.h"
#include "support/TempFolder.h"
#include "support/Unprivileged.h"

namespace fs = std::filesystem;

namespace {

// A quoted list of count "000000" entries, e.g. ZeroList(2) is "000000,000000" with its quotes.
std::string ZeroList(int count)
{
    std::string out = "\"";
    for (int i = 0; i < count; ++i) {
        out += (i > 0 ? ",000000" : "000000");
    }
    return out + "\"";
}

// Splits on '\n' only, so a CRLF file keeps '\r' at each line's end, as the save test expects.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// The message Save gives for the file of the current APPDATA.
std::string WriteError()
{
    // Built from the folder at call time, so it must run while the fixture's APPDATA is in force.
    return "Unable to write to " + GetConfigPath("config.ini");
}

} // namespace

class AmbientConfigTest : public ::testing::Test {
protected:
    // A fresh temporary APPDATA for each test, so no test sees another's file.
    TTempAppData FAppData;
};

TEST_F(AmbientConfigTest, FirstStartWritesEveryKeyWithItsDefault)
{
    // No file exists, so Load writes every key with its default in a fixed section order, then the
    // file is read back. CustColors_1=16764057 is 0xFFCC99: 255 * 65536 + 204 * 256 + 153.
    TAmbientConfig config;
    config.Load();
    EXPECT_EQ(GetConfigDirectory(), (FAppData.Path() / "Prismatek").string());
    ASSERT_TRUE(fs::is_regular_file(FAppData.ConfigFile()));
    const std::string expected = "[Network]\n"
                                 "IP=192.168.2.65\n"
                                 "Port=10080\n"
                                 "[Device]\n"
                                 "DeviceID=\n"
                                 "AutoOffSecs=0\n"
                                 "HasIndicator=0\n"
                                 "IndicatorEnabled=0\n"
                                 "IndicatorColor=0\n"
                                 "Language=0\n"
                                 "[LED]\n"
                                 "Left=20\n"
                                 "Top=33\n"
                                 "Right=20\n"
                                 "Bottom=37\n"
                                 "Direction=0\n"
                                 "[Display]\n"
                                 "SyncMode=1\n"
                                 "DefaultScreen=0\n"
                                 "CaptureQuality=fast\n"
                                 "ScreenCastToken=\n"
                                 "Saturation=1\n"
                                 "Brightness=1\n"
                                 "SolidColorBrightness=60\n"
                                 "VisualizerMode=0\n"
                                 "SectionIndex=1\n"
                                 "SectionSubIndex_0=1\n"
                                 "SectionSubIndex_1=1\n"
                                 "SectionSubIndex_2=1\n"
                                 "SectionSubIndex_3=1\n"
                                 "SectionSubIndex_4=1\n"
                                 "SectionSubIndex_5=1\n"
                                 "SectionSubIndex_6=1\n"
                                 "EffectIndex=1\n"
                                 "CustColors_1=16764057\n"
                                 "CustColors_2=16770508\n"
                                 "CustColors_3=16777215\n"
                                 "CustColors_4=13428991\n"
                                 "CustColors_5=10079487\n"
                                 "EdgeColors=000000," +
                                 ZeroList(15) + "," + ZeroList(30) + "," + ZeroList(15) + "," +
                                 ZeroList(30) +
                                 "\n"
                                 "[Hotkey]\n"
                                 "ToggleEnabled=0\n"
                                 "Toggle=0\n"
                                 "[Output]\n"
                                 "Protocol=native\n"
                                 "Host=\n"
                                 "Port=0\n"
                                 "Universe=1\n"
                                 "CID=\n";
    EXPECT_EQ(ReadText(FAppData.ConfigFile()), expected);

    TAmbientConfig again;
    again.Load();
    EXPECT_EQ(again.CustColors[1], 0xFFCC99u);
    EXPECT_EQ(again.LEDCountBottom, 37);
}

TEST(ConfigDirectory, FollowsAppDataThenXdgThenHome)
{
    using Env = std::optional<std::string>;
    // An unset or empty APPDATA passes to XDG_CONFIG_HOME, and an unset or empty one of those
    // passes to HOME/.config. A trailing slash does not double the separator.
    struct Case {
        Env appData, xdg, home;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"/a", "/x", "/h", "/a/Prismatek"},
        {"/a/", std::nullopt, "/h", "/a/Prismatek"},
        {"", "/x", "/h", "/x/Prismatek"},
        {std::nullopt, "/x", "/h", "/x/Prismatek"},
        {std::nullopt, "", "/h", "/h/.config/Prismatek"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        const TEnvGuard appData("APPDATA", c.appData);
        const TEnvGuard xdg("XDG_CONFIG_HOME", c.xdg);
        const TEnvGuard home("HOME", c.home);
        EXPECT_EQ(GetConfigDirectory(), c.expected);
        EXPECT_EQ(GetConfigPath("config.ini"), c.expected + "/config.ini");
    }
}

TEST_F(AmbientConfigTest, LegacyFileIsCopiedOnceAndLeftInPlace)
{
    // A name of its own, so no other test running beside this one sees the file.
    const auto name = "legacy-" + std::to_string(::getpid()) + ".ini";
    const fs::path legacy = GetLegacyConfigPath(name);
    struct Remove {
        fs::path path;
        // Removes the legacy file even when an assertion ends the test early.
        ~Remove() { fs::remove(path); }
    } cleanup{legacy};
    EXPECT_EQ(legacy.parent_path(), RunningProgramFolder());
    WriteFileText(legacy, "[LED]\nLeft=11\n");

    TAmbientConfig first(name);
    // The legacy file is copied byte for byte; unlike a first start, no defaults are added.
    first.Load();
    EXPECT_EQ(first.LEDCountLeft, 11);
    EXPECT_EQ(ReadText(GetConfigPath(name)), "[LED]\nLeft=11\n") << "copied, not rewritten";

    WriteFileText(legacy, "[LED]\nLeft=12\n");
    TAmbientConfig second(name);
    // A copy already exists, so the changed legacy file is ignored and stays where it is.
    second.Load();
    EXPECT_EQ(second.LEDCountLeft, 11);
    EXPECT_TRUE(fs::exists(legacy));
}

TEST_F(AmbientConfigTest, LoadAppliesClampsRangesAndNumberRules)
{
    using Field = std::function<long long(const TAmbientConfig&)>;
    const Field syncMode = [](const TAmbientConfig& c) { return c.SyncMode; };
    const Field solid = [](const TAmbientConfig& c) { return c.SolidColorBrightness; };
    const Field port = [](const TAmbientConfig& c) { return c.ESP32Port; };
    const Field direction = [](const TAmbientConfig& c) { return static_cast<int>(c.Direction); };
    const Field toggle = [](const TAmbientConfig& c) { return c.HotkeyToggle; };
    const Field indicator = [](const TAmbientConfig& c) { return c.HasIndicator ? 1 : 0; };
    const Field indColor = [](const TAmbientConfig& c) { return c.IndicatorColor; };
    const Field left = [](const TAmbientConfig& c) { return c.LEDCountLeft; };
    const Field top = [](const TAmbientConfig& c) { return c.LEDCountTop; };
    const Field bottom = [](const TAmbientConfig& c) { return c.LEDCountBottom; };
    const Field section = [](const TAmbientConfig& c) { return c.SectionIndex; };
    const Field quality = [](const TAmbientConfig& c) {
        return static_cast<int>(c.CaptureQuality);
    };
    struct Case {
        const char* section;
        const char* key;
        const char* value;
        Field field;
        long long expected;
    };
    // Each file holds one key, so every other field keeps its default. SyncMode is clamped to 1..4
    // and SolidColorBrightness to 50..100. Port, LED counts and SectionIndex are not clamped: a
    // value outside their range (0..65535, 0..99, 1..5) falls back to the default. A '$' prefix
    // reads hex, and Toggle keeps only the low 16 bits (0x12345 to 0x2345). Section and key names
    // match without regard to case, and so does the quality word.
    const std::vector<Case> cases = {
        {"Display", "SyncMode", "9", syncMode, 4},
        {"Display", "SyncMode", "0", syncMode, 1},
        {"Display", "SyncMode", "-7", syncMode, 1},
        {"Display", "SyncMode", "3", syncMode, 3},
        {"Display", "SolidColorBrightness", "20", solid, 50},
        {"Display", "SolidColorBrightness", "180", solid, 100},
        {"Display", "SolidColorBrightness", "75", solid, 75},
        {"Network", "Port", "70000", port, 10080},
        {"Network", "Port", "-1", port, 10080},
        {"Network", "Port", "65535", port, 65535},
        {"Network", "Port", "0", port, 0},
        {"LED", "Direction", "257", direction, 1},
        {"Hotkey", "Toggle", "$12345", toggle, 0x2345},
        {"Device", "HasIndicator", "yes", indicator, 0},
        {"Device", "HasIndicator", "2", indicator, 1},
        {"Device", "IndicatorColor", "-1", indColor, 0xFFFFFF},
        {"led", "LEFT", "$10", left, 16},
        {"LED", "Left", "ten", left, 20},
        {"LED", "Left", "500000000", left, 20},
        {"LED", "Left", "-5", left, 20},
        {"LED", "Left", "100", left, 20},
        {"LED", "Left", "99", left, 99},
        {"LED", "Top", "2147483647", top, 33},
        {"LED", "Top", "0", top, 0},
        {"LED", "Bottom", "-2147483648", bottom, 37},
        {"Display", "SectionIndex", "0", section, 1},
        {"Display", "SectionIndex", "6", section, 1},
        {"Display", "SectionIndex", "99999", section, 1},
        {"Display", "SectionIndex", "-2147483648", section, 1},
        {"Display", "SectionIndex", "5", section, 5},
        {"Display", "CaptureQuality", "Exact", quality, 1},
        {"Display", "CaptureQuality", "fast", quality, 0},
        {"Display", "CaptureQuality", "sharp", quality, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.value);
        WriteFileText(FAppData.ConfigFile(),
                      std::string("[") + c.section + "]\n" + c.key + "=" + c.value + "\n");
        TAmbientConfig config;
        config.Load();
        EXPECT_EQ(c.field(config), c.expected);
    }
}

TEST_F(AmbientConfigTest, OnlyAPlainScreenCastTokenIsKept)
{
    struct Case {
        std::string stored;
        std::string read;
    };
    // A token is kept only when every character is a plain one and its length stays within 256; a
    // space, a semicolon or 257 characters empty it.
    const std::vector<Case> cases = {
        {"3f1c2a9e-7b44-4d0a-9c1e-5a6b7c8d9e0f", "3f1c2a9e-7b44-4d0a-9c1e-5a6b7c8d9e0f"},
        {"token_1.2:x", "token_1.2:x"},
        {"", ""},
        {"has space", ""},
        {"semi;colon", ""},
        {std::string(257, 'a'), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        WriteFileText(FAppData.ConfigFile(), "[Display]\nScreenCastToken=" + c.stored + "\n");
        TAmbientConfig config;
        config.Load();
        EXPECT_EQ(config.ScreenCastToken, c.read);
    }
    // A token set in memory goes through the file and back unchanged.
    TAmbientConfig config;
    config.Load();
    config.ScreenCastToken = "a-b_c";
    // The round trip checks that Save writes a token Load will accept.
    config.Save();
    TAmbientConfig again;
    again.Load();
    EXPECT_EQ(again.ScreenCastToken, "a-b_c");
}

TEST_F(AmbientConfigTest, FileWithoutHotkeySectionLeavesTheHotKeyOff)
{
    WriteFileText(FAppData.ConfigFile(), "[LED]\nLeft=7\n[Display]\nBrightness=0,5\n");
    TAmbientConfig config;
    // Load starts from the current values, so ResetDefaults is needed to clear the flag. A file
    // with no Hotkey section must then leave the hotkey off.
    config.HotkeyToggleEnabled = true; // Load starts from the current values
    config.ResetDefaults();
    config.Load();
    EXPECT_FALSE(config.HotkeyToggleEnabled);
    EXPECT_EQ(config.HotkeyToggle, 0);
    EXPECT_EQ(config.LEDCountLeft, 7);
    // The comma in "0,5" is read as a decimal separator.
    EXPECT_EQ(config.Brightness, 0.5);
}

TEST_F(AmbientConfigTest, SaveKeepsForeignLinesAndUpdatesKeysInPlace)
{
    WriteFileText(FAppData.ConfigFile(), "; my notes\r\n"
                                         "[LED]\r\n"
                                         "Left=5\r\n"
                                         "Custom=keep\r\n"
                                         "\r\n"
                                         "[Plugins]\r\n"
                                         "Foo=bar\r\n");
    TAmbientConfig config;
    config.Load();
    EXPECT_EQ(config.LEDCountLeft, 5);
    config.LEDCountLeft = 6;
    config.Brightness = 0.73;
    // The notes line, the unknown key, the blank line and the foreign section must survive, and
    // the CRLF endings with them. Missing LED keys are added to the end of their section, before
    // its blank line; Brightness is written elsewhere in the file, also with CRLF.
    config.Save();

    const auto text = ReadText(FAppData.ConfigFile());
    const auto lines = Lines(text);
    ASSERT_GE(lines.size(), 11u);
    const std::vector<std::string> head(lines.begin(), lines.begin() + 11);
    EXPECT_EQ(head,
              (std::vector<std::string>{"; my notes\r", "[LED]\r", "Left=6\r", "Custom=keep\r",
                                        "Top=33\r", "Right=20\r", "Bottom=37\r", "Direction=0\r",
                                        "\r", "[Plugins]\r", "Foo=bar\r"}));
    EXPECT_NE(text.find("\r\nBrightness=0.73\r\n"), std::string::npos);

    TAmbientConfig reread;
    reread.Load();
    EXPECT_EQ(reread.LEDCountLeft, 6);
    EXPECT_EQ(reread.Brightness, 0.73);
}

TEST_F(AmbientConfigTest, FileThatCannotBeUsedStopsTheLoadAndIsLeftAlone)
{
    const auto path = FAppData.ConfigFile();
    const auto folder = path.parent_path();
    struct Case {
        const char* name;
        std::function<void()> make;
        TIniFileFault fault;
    };
    // A folder, a FIFO and bytes that cannot be decoded each stand where the file belongs. Load
    // and Save must both throw TIniFileError naming the fault and the path.
    const std::vector<Case> cases = {
        {"folder", [&] { fs::create_directories(path / "inside"); }, TIniFileFault::ifNotAFile},
        {"fifo", [&] { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }, TIniFileFault::ifNotAFile},
        {"odd UTF-16", [&] { WriteFileText(path, "\xFF\xFE[\0L\0E\0D\0]\0x"); },
         TIniFileFault::ifUndecodable},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The folder is rebuilt for each case, so one case's leftovers cannot affect the next.
        fs::remove_all(folder);
        fs::create_directories(folder);
        c.make();
        // symlink_status reads the entry's own type, so the check also catches a replaced or
        // followed entry.
        const auto type = fs::symlink_status(path).type();
        TAmbientConfig config;
        for (const bool saving : {false, true}) {
            try {
                saving ? config.Save() : config.Load();
                ADD_FAILURE() << "no error";
            } catch (const TIniFileError& e) {
                EXPECT_EQ(e.Fault(), c.fault);
                EXPECT_EQ(e.Path(), path.string());
            }
        }
        EXPECT_EQ(fs::symlink_status(path).type(), type);
        // Only the original entry may remain, so no partial or temporary file is left behind.
        EXPECT_EQ(FolderEntries(folder), std::vector<std::string>{"config.ini"});
    }
}

TEST_F(AmbientConfigTest, FileThatCannotBeOpenedIsReportedAsUnreadable)
{
    // Root reads everything: the check runs with root's rights given up for its length.
    WriteFileText(FAppData.ConfigFile(), "[Network]\nIP=127.0.0.1\n");
    // No permissions at all; the folder stays 0755 so the unprivileged user can still reach the
    // file.
    fs::permissions(FAppData.ConfigFile(), fs::perms::none);
    fs::permissions(FAppData.Path(), fs::perms(0755));
    std::string said;
    {
        TUnprivileged nobody;
        if (!nobody.Dropped()) {
            GTEST_SKIP() << "cannot give root up";
        }
        for (const bool saving : {false, true}) {
            TAmbientConfig config;
            try {
                // Save also reports "Unable to read", since it reads the existing file before it
                // writes.
                saving ? config.Save() : config.Load();
                said += "no error|";
            } catch (const std::exception& e) {
                said += std::string(e.what()) + "|";
            }
        }
    }
    const auto message = "Unable to read " + FAppData.ConfigFile().string();
    EXPECT_EQ(said, message + "|" + message + "|");
    // Rights are back once nobody is destroyed; read permission returns so the content can be
    // checked as untouched.
    fs::permissions(FAppData.ConfigFile(), fs::perms::owner_read);
    EXPECT_EQ(ReadText(FAppData.ConfigFile()), "[Network]\nIP=127.0.0.1\n");
}

TEST_F(AmbientConfigTest, Utf16FileLoadsAndSavesInUtf16)
{
    // "[Network]\r\nIP=127.0.0.1\r\n[LED]\r\nLeft=15\r\n" in UTF-16 LE with its mark.
    const std::string text = "[Network]\r\nIP=127.0.0.1\r\n[LED]\r\nLeft=15\r\n";
    // The byte-order mark FF FE, then each ASCII character followed by a zero byte, is UTF-16 LE.
    std::string bytes = "\xFF\xFE";
    for (const char c : text) {
        bytes += std::string{c, '\0'};
    }
    WriteFileText(FAppData.ConfigFile(), bytes);
    TAmbientConfig config;
    config.Load();
    EXPECT_EQ(config.ESP32IP, "127.0.0.1");
    EXPECT_EQ(config.LEDCountLeft, 15);
    config.Save();

    const TIniFile saved(FAppData.ConfigFile());
    EXPECT_EQ(saved.Encoding(), TIniEncoding::ieUtf16LE);
    EXPECT_EQ(saved.LineEnd(), TIniLineEnd::leCrLf);
    const auto savedText = saved.ToText();
    // Save keeps the encoding and CRLF. Port is inserted after IP inside the existing Network
    // section, and the new sections follow.
    EXPECT_EQ(savedText.rfind("[Network]\r\nIP=127.0.0.1\r\nPort=10080\r\n[LED]\r\nLeft=15\r\n", 0),
              0u);
    std::string bare = savedText; // CRLF throughout
    // Searching again from the same spot after each erase removes every CRLF pair; any lone '\r'
    // or '\n' then survives and fails the next check.
    for (auto at = bare.find("\r\n"); at != std::string::npos; at = bare.find("\r\n", at)) {
        bare.erase(at, 2);
    }
    EXPECT_EQ(bare.find_first_of("\r\n"), std::string::npos);
    EXPECT_EQ(saved.ReadInteger("Display", "SectionIndex", 0), 1);
    // The bytes on disk must match what TIniFile itself would write.
    EXPECT_EQ(ReadText(FAppData.ConfigFile()), saved.ToBytes());
}

TEST_F(AmbientConfigTest, FolderPathThroughAFileStopsTheFirstStart)
{
    const auto blocker = FAppData.Path() / "blocker";
    WriteFileText(blocker, "not a folder");
    // APPDATA names a regular file, so the config folder cannot be made under it and the first
    // start's write fails.
    const TEnvGuard appData("APPDATA", blocker.string());
    TAmbientConfig config;
    try {
        config.Load();
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Unable to write to " + (blocker / "Prismatek" / "config.ini").string());
    }
    EXPECT_EQ(ReadText(blocker), "not a folder");
}

TEST_F(AmbientConfigTest, FullDiskLeavesTheOldFileWhole)
{
    TAmbientConfig config;
    config.Load();
    const auto before = ReadText(FAppData.ConfigFile());
    config.DeviceID = std::string(2000, 'D');
    try {
        // Caps writes at the old file's size, and the 2000-character DeviceID makes the new
        // content larger. Save must report the write error, keep the old file whole and leave no
        // extra entry in the folder.
        const TFileSizeLimit diskFull(before.size());
        config.Save();
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), WriteError());
    }
    EXPECT_EQ(ReadText(FAppData.ConfigFile()), before);
    EXPECT_EQ(FolderEntries(FAppData.ConfigFile().parent_path()),
              std::vector<std::string>{"config.ini"});
}

TEST_F(AmbientConfigTest, EdgeColorsRoundTripAndAnEmptyValueKeepsTheScheme)
{
    TAmbientConfig writer;
    writer.ImageEdgeColors = DefaultEdgeColors[7];
    writer.Save();
    TAmbientConfig reader;
    reader.Load();
    // Colour names are not written, so the scheme read back has them empty.
    auto expected = DefaultEdgeColors[7];
    expected.ColorNameCN.clear();
    expected.ColorNameEN.clear();
    expected.ColorNameTW.clear();
    EXPECT_EQ(reader.ImageEdgeColors, expected);

    struct Case {
        const char* value;
        bool keeps;
    };
    for (const Case c : {Case{"", true}, Case{"  ", true}, Case{"1,\"2\",\"3\",\"4\"", false}}) {
        SCOPED_TRACE(c.value);
        WriteFileText(FAppData.ConfigFile(),
                      std::string("[Display]\nEdgeColors=") + c.value + "\n");
        TAmbientConfig config;
        config.ImageEdgeColors = DefaultEdgeColors[3];
        config.Load();
        // An empty or blank value leaves the scheme set before Load. A value that cannot be read
        // gives an empty TImageEdgeColors rather than the old scheme.
        EXPECT_EQ(config.ImageEdgeColors, c.keeps ? DefaultEdgeColors[3] : TImageEdgeColors{});
    }
}
