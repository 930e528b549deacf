/*
 * Tests TIniFile's reading, editing and saving. Parsing numbers, looking up keys and editing lines
 * are driven through FromText and ToText. Saving is checked on real files in a TTempFolder: the
 * encoding and line ends are kept, a failed write keeps the old file, permissions and symbolic
 * links are respected, and stale temporaries are removed. Utf16 builds marked UTF-16 input,
 * ReadFault expects construction to throw a TIniFileError that names the path, and OneKey wraps a
 * value as key K of section S.
 */
#include "settings/IniFile.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "FileSizeLimit.h"
#include "FileText.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

// UTF-8 text (ASCII and two-byte characters are enough here) as UTF-16 with its mark.
std::string Utf16(const std::string& text, bool bigEndian)
{
    // The byte order mark comes first: FE FF for big-endian and FF FE for little-endian.
    std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (std::size_t i = 0; i < text.size(); ++i) {
        unsigned c = static_cast<unsigned char>(text[i]);
        // A lead byte of 0xC0 or more joins with the next byte into one code point. The é bytes C3
        // A9 give (0x03 << 6) | 0x29 = 0xE9.
        if (c >= 0xC0) {
            c = ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(text[++i]) & 0x3Fu);
        }
        const char hi = static_cast<char>(c >> 8);
        const char lo = static_cast<char>(c & 0xFF);
        // Each code point becomes one two-byte unit, with the high byte first only for big-endian.
        out += bigEndian ? std::string{hi, lo} : std::string{lo, hi};
    }
    return out;
}

// The fault a read of Path reports, and that its message names the file.
TIniFileFault ReadFault(const fs::path& Path)
{
    try {
        // Only the constructor is run; reading is expected to fail there.
        TIniFile ini(Path);
    } catch (const TIniFileError& e) {
        EXPECT_NE(std::string(e.what()).find(Path.string()), std::string::npos) << e.what();
        return e.Fault();
    }
    ADD_FAILURE() << "no error for " << Path;
    // Any value will do here, because ADD_FAILURE has already failed the test.
    return TIniFileFault::ifUnwritable;
}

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
    // The cases expect decimal with one optional sign and blanks trimmed around it, and hex after
    // $, 0x or 0X, with the sign before the $. Hex is taken as a 32-bit pattern, so $FFFFFFFF
    // reads as -1. A decimal beyond the int32 range, hex beyond 32 bits, trailing junk, inner
    // blanks or a bare prefix all give the default 7.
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
    // ReadBool reads an integer: any nonzero value is true, 0 is false, and text that is not an
    // integer gives the default.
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
    // A point or a comma serves as the decimal mark, and an exponent is accepted. NaN, infinity,
    // out-of-range values, two marks or a trailing letter give the default 9.0.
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
        // The value is written in general form with at most fifteen significant digits, so
        // 1.23456789012345678 rounds to "1.23456789012346". Reading that text back and writing it
        // again must give the same text.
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
    // Blanks around the key and the value are trimmed.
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
    // An existing key is replaced in its line, and the file's own "ip" spelling is kept.
    ini.WriteString("Network", "IP", "5.6.7.8");
    // A new key goes after the section's last entry and before the blank line that ends it.
    ini.WriteInteger("Network", "Port", 1);
    // A missing section is added at the end with the caller's spelling. The next write finds it as
    // "hotkey" regardless of case.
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
    // The UTF-8 mark and CRLF line ends are kept on output. The added line also ends in CRLF, and
    // "0,5" is read with a comma as the decimal mark.
    auto ini = TIniFile::FromText("\xEF\xBB\xBF[Display]\r\nBrightness=0,5\r\nName=abc\r\n");
    EXPECT_EQ(ini.ReadFloat("Display", "Brightness", 1.0), 0.5);
    EXPECT_EQ(ini.ReadString("Display", "Name", ""), "abc");
    ini.WriteInteger("Display", "New", 1);
    EXPECT_EQ(ini.ToText(), "\xEF\xBB\xBF[Display]\r\nBrightness=0,5\r\nName=abc\r\nNew=1\r\n");
}

TEST(IniFile, LineBreaksInAValueCannotAddLines)
{
    TIniFile ini;
    // CR and LF are dropped from the value, so the text after them stays part of DeviceID and
    // cannot start a new [Network] section.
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
    // A save must leave no other file in the folder.
    EXPECT_EQ(FolderEntries(folder.Path()), std::vector<std::string>{"a.ini"});
}

TEST(IniFileSave, FailedWriteThrowsAndLeavesTheOldFile)
{
    TTempFolder folder;
    const auto path = folder.Path() / "a.ini";
    const std::string old = "[A]\nK=1\n";
    WriteFileText(path, old);
    TIniFile ini(path);
    // 4096 bytes make the saved file larger than the 1024-byte cap set below, so the save's write
    // fails.
    ini.WriteString("A", "Big", std::string(4096, 'x'));
    try {
        // The limit is lifted when the try block ends, before the checks below read the file.
        const TFileSizeLimit diskFull(1024);
        ini.UpdateFile();
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "Unable to write to " + path.string());
    }
    // The failed save must leave the old content and remove its partial temporary.
    EXPECT_EQ(ReadText(path), old);
    EXPECT_EQ(FolderEntries(folder.Path()), std::vector<std::string>{"a.ini"});
}

TEST(IniFileSave, WritesBackInTheEncodingAndLineEndsItRead)
{
    struct Case {
        const char* name;
        std::string eol;
        int form; // 0 UTF-8, 1 UTF-8 with mark, 2 UTF-16 LE, 3 UTF-16 BE
    };
    const std::vector<Case> cases = {
        {"utf8-lf", "\n", 0},        {"utf8-bom-crlf", "\r\n", 1}, {"utf8-cr", "\r", 0},
        {"utf16le-crlf", "\r\n", 2}, {"utf16be-lf", "\n", 3},      {"utf16le-cr", "\r", 2},
    };
    // Forms 0 and 1 are plain UTF-8, the latter with its mark. Forms 2 and 3 go through Utf16,
    // big-endian only for form 3.
    const auto encode = [](const std::string& text, int form) {
        return form == 0 ? text : form == 1 ? "\xEF\xBB\xBF" + text : Utf16(text, form == 3);
    };
    TTempFolder folder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = folder.Path() / c.name;
        const auto& n = c.eol;
        // The é in the comment checks that non-ASCII text survives decoding and re-encoding
        // unchanged.
        WriteFileText(path, encode("; caf\xC3\xA9" + n + "[Network]" + n + "IP=127.0.0.1" + n +
                                       "[LED]" + n + "Left=15" + n,
                                   c.form));
        TIniFile ini(path);
        EXPECT_EQ(ini.ReadString("Network", "IP", ""), "127.0.0.1");
        EXPECT_EQ(ini.ReadInteger("LED", "Left", 0), 15);
        ini.WriteString("Network", "IP", "127.0.0.2");
        ini.WriteInteger("Display", "SectionIndex", 5);
        ini.UpdateFile();
        // The new [Display] section must use the file's encoding and its line end, including a
        // lone CR.
        EXPECT_EQ(ReadText(path),
                  encode("; caf\xC3\xA9" + n + "[Network]" + n + "IP=127.0.0.2" + n + "[LED]" + n +
                             "Left=15" + n + "[Display]" + n + "SectionIndex=5" + n,
                         c.form));
    }
}

TEST(IniFileRead, NonFilesAndBytesThatAreNoTextAreRefused)
{
    TTempFolder folder;
    const auto fifo = folder.Path() / "fifo.ini";
    // Opening a FIFO for reading would normally wait for a writer, so it must be refused without
    // being read.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(ReadFault(fifo), TIniFileFault::ifNotAFile); // and returns: no writer needed
    fs::create_directory(folder.Path() / "folder.ini");
    EXPECT_EQ(ReadFault(folder.Path() / "folder.ini"), TIniFileFault::ifNotAFile);
    EXPECT_EQ(ReadFault("/dev/null"), TIniFileFault::ifNotAFile);

    struct Case {
        const char* name;
        std::string bytes;
    };
    // These are an odd byte count, a high surrogate followed by 'A', a low surrogate with no high
    // one before it, and UTF-16 bytes without a mark, which are not taken as valid text.
    const std::vector<Case> broken = {
        {"odd-length", Utf16("[LED]\nLeft=15\n", false) + "x"},
        {"lone-high-surrogate", Utf16("[LED]\n", false) + std::string("\x00\xD8\x41\x00", 4)},
        {"lone-low-surrogate", Utf16("[LED]\n", true) + std::string("\xDC\x00", 2)},
        {"utf16-without-mark", Utf16("[LED]\nLeft=15\n", false).substr(2)},
    };
    for (const auto& c : broken) {
        SCOPED_TRACE(c.name);
        const auto path = folder.Path() / c.name;
        WriteFileText(path, c.bytes);
        EXPECT_EQ(ReadFault(path), TIniFileFault::ifUndecodable);
    }
    // A surrogate pair is a character, not a fault.
    const auto pair = folder.Path() / "pair";
    // The little-endian units D83D DE00 combine to U+1F600 and come back as its four UTF-8 bytes.
    WriteFileText(pair, Utf16("[A]\nK=", false) + std::string("\x3D\xD8\x00\xDE", 4));
    EXPECT_EQ(TIniFile(pair).ReadString("A", "K", ""), "\xF0\x9F\x98\x80");
}

TEST(IniFileSave, KeepsTheOldFilesPermissions)
{
    TTempFolder folder;
    const auto path = folder.Path() / "a.ini";
    WriteFileText(path, "[A]\nK=1\n");
    for (const auto mode : {fs::perms(0600), fs::perms(0640), fs::perms(0664)}) {
        fs::permissions(path, mode);
        TIniFile ini(path);
        ini.WriteInteger("A", "K", 2);
        ini.UpdateFile();
        // The mask drops the file-type bits, so only the mode set before the save is compared.
        EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, mode);
    }
}

TEST(IniFileSave, WritesThroughASymbolicLinkToItsTarget)
{
    TTempFolder folder;
    fs::create_directories(folder.Path() / "real");
    fs::create_directories(folder.Path() / "app");
    const auto link = folder.Path() / "app" / "a.ini";
    const auto target = folder.Path() / "real" / "a.ini";
    // A relative link, first dangling (the first save creates the target), then to a file.
    fs::create_symlink("../real/a.ini", link);
    // The empty first entry leaves the link dangling. The save must create the target through the
    // link and keep the link itself a link, with no temporary left in either folder.
    for (const char* old : {"", "[A]\nK=1\n; note\n"}) {
        SCOPED_TRACE(old);
        if (*old != '\0') {
            WriteFileText(target, old);
        }
        TIniFile ini(link);
        ini.WriteInteger("A", "K", 2);
        ini.UpdateFile();
        EXPECT_TRUE(fs::is_symlink(link));
        EXPECT_EQ(ReadText(target), *old != '\0' ? "[A]\nK=2\n; note\n" : "[A]\nK=2\n");
        EXPECT_EQ(FolderEntries(folder.Path() / "real"), std::vector<std::string>{"a.ini"});
        EXPECT_EQ(FolderEntries(folder.Path() / "app"), std::vector<std::string>{"a.ini"});
    }
}

TEST(IniFileSave, RemovesItsOwnStaleTemporariesOnly)
{
    TTempFolder folder;
    const auto path = folder.Path() / "a.ini";
    // Back-dating marks these temporaries as stale, unlike the one written afterwards.
    const auto anHourAgo = fs::file_time_type::clock::now() - std::chrono::hours(1);
    // Only stale names of the form ".a.ini.<hex tag>.tmp" with up to sixteen hex digits are
    // removed. A non-hex tag, another file's name, an unhidden name or a longer tag are kept.
    const std::vector<std::pair<std::string, bool>> entries = {
        {".a.ini.9f3c02aa17e4b6d1.tmp", false}, // left by a killed save
        {".a.ini.0.tmp", false},
        {".a.ini.xyz.tmp", true},               // not our tag
        {".b.ini.9f3c.tmp", true},              // another file's
        {"a.ini.9f3c.tmp", true},               // not hidden: not ours
        {".a.ini.9f3c02aa17e4b6d10.tmp", true}, // longer than our tags
    };
    for (const auto& [name, kept] : entries) {
        WriteFileText(folder.Path() / name, "x");
        fs::last_write_time(folder.Path() / name, anHourAgo);
    }
    WriteFileText(folder.Path() / ".a.ini.77.tmp", "x"); // a save running right now
    TIniFile ini(path);
    ini.WriteInteger("A", "K", 1);
    ini.UpdateFile();
    for (const auto& [name, kept] : entries) {
        EXPECT_EQ(fs::exists(folder.Path() / name), kept) << name;
    }
    EXPECT_TRUE(fs::exists(folder.Path() / ".a.ini.77.tmp"));
    // The save itself still succeeds and writes the expected text.
    EXPECT_EQ(ReadText(path), "[A]\nK=1\n");
}
