/*
 * Pins the rules for naming, placing and locking update packages and for reading the update
 * section of the config file. IsSafeFileNamePart and BuildPackagePath are checked from tables, and
 * any version that is unsafe as a name part must refuse the path with ueBadVersion.
 * UpdatesFolderFrom is checked for how its cache root and home arguments combine. TPackageLock is
 * checked for one holder per package path, including across a move. ReadUpdateServiceUrl and
 * ApplyUpdateConfig are checked for which keys in which section override the built-in options.
 */
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "support/TempFolder.h"
#include "update/PackageFiles.h"
#include "update/UpdateConfig.h"

namespace {

// The table expects plain versions, build suffixes and non-ASCII text to pass. Empty text, any run
// of two dots, either slash, a colon, control bytes including newline, NUL and DEL, wildcards and
// anything over 64 bytes must fail.
TEST(PackageFiles, SafeFileNameParts)
{
    struct TCase {
        std::string Text;
        bool Safe;
    };
    // The NUL row is built with an explicit length of 3, because a plain literal would stop at the
    // NUL and only test "1". The two 64/65-byte rows pin the exact length limit.
    const TCase cases[] = {
        {"1.2.0", true},
        {"2.0.0-beta+7", true},
        {"版本2", true},
        {"", false},
        {"..", false},
        {"1..2", false},
        {"../../etc/x", false},
        {"a/b", false},
        {"a\\b", false},
        {"C:x", false},
        {"1.2\n", false},
        {std::string("1\0"
                     "2",
                     3),
         false},
        {"1\x7f", false},
        {"a*b", false},
        {std::string(64, '1'), true},
        {std::string(65, '1'), false},
    };
    for (const TCase& c : cases) {
        // The quoted text in the message names the failing row, which matters for the rows made of
        // control bytes.
        EXPECT_EQ(IsSafeFileNamePart(c.Text), c.Safe) << '"' << c.Text << '"';
    }
}

TEST(PackageFiles, PackagePathByTypeAndRefusedForUnsafeVersions)
{
    struct TCase {
        const char* Version;
        const char* Type;
        const char* Expected; // nullptr = refused
    };
    // Package type is matched without regard to case. "exe" gives the in-place ".new.exe" name,
    // and any other type, even an empty one, gives the setup-installer name. A nullptr in Expected
    // marks a refused version.
    const TCase cases[] = {
        {"1.2.0", "exe", "/u/Halovane-1.2.0.new.exe"},
        {"1.2.0", "EXE", "/u/Halovane-1.2.0.new.exe"},
        {"1.2.0", "msi", "/u/Prismatek-Setup-1.2.0.exe"},
        {"1.2.0", "", "/u/Prismatek-Setup-1.2.0.exe"},
        {"../1.2.0", "exe", nullptr},
        {"", "exe", nullptr},
        {"1/2", "installer", nullptr},
    };
    for (const TCase& c : cases) {
        TUpdateInfo info;
        info.LatestVersion = c.Version;
        info.PackageType = c.Type;
        std::string path;
        TUpdateFailure error;
        const bool ok = BuildPackagePath("/u", info, path, error);
        EXPECT_EQ(ok, c.Expected != nullptr) << c.Version;
        EXPECT_EQ(path, c.Expected ? c.Expected : "") << c.Version;
        // A default-constructed TUpdateFailure means no error, so a success must leave error at
        // its default. Each refusal must carry exactly ueBadVersion and leave path empty.
        EXPECT_EQ(error, ok ? TUpdateFailure() : TUpdateFailure::Of(TUpdateError::ueBadVersion))
            << c.Version;
    }
}

// An absolute first argument is used as the cache root directly. A null, empty or relative one
// falls back to ".cache" under the second argument. With neither argument given, the result is
// empty and no folder is chosen.
TEST(PackageFiles, UpdatesFolderFollowsXdgCacheHome)
{
    EXPECT_EQ(UpdatesFolderFrom("/c", "/h"), "/c/Prismatek/updates");
    EXPECT_EQ(UpdatesFolderFrom(nullptr, "/h"), "/h/.cache/Prismatek/updates");
    EXPECT_EQ(UpdatesFolderFrom("", "/h"), "/h/.cache/Prismatek/updates");
    EXPECT_EQ(UpdatesFolderFrom("relative", "/h"), "/h/.cache/Prismatek/updates");
    EXPECT_EQ(UpdatesFolderFrom(nullptr, nullptr), "");
}

TEST(PackageLock, OneHolderAtATime)
{
    TTempFolder dir;
    const std::string package = dir / "sub/Halovane-1.2.0.new.exe";
    TUpdateFailure error;
    TPackageLock first;
    ASSERT_TRUE(first.TryAcquire(package, error)) << error.Text();
    TPackageLock second;
    // While first holds the path, a second lock fails with ueAnotherUpdate and must not report
    // itself as held.
    EXPECT_FALSE(second.TryAcquire(package, error));
    EXPECT_EQ(error, TUpdateFailure::Of(TUpdateError::ueAnotherUpdate));
    EXPECT_FALSE(second.Held());

    // The move hands the hold over, so the path stays locked. Only assigning an empty lock over
    // moved releases it, which is what lets second acquire.
    TPackageLock moved = std::move(first);
    EXPECT_TRUE(moved.Held());
    EXPECT_FALSE(second.TryAcquire(package, error));
    moved = TPackageLock{};
    EXPECT_TRUE(second.TryAcquire(package, error)) << error.Text();
}

TEST(UpdateConfig, ServiceUrlFromOwnSection)
{
    struct TCase {
        const char* Text;
        const char* Expected;
    };
    // The rows expect a UTF-8 byte-order mark, CRLF line ends, and section and key names in any
    // case to be accepted, with spaces trimmed around the key and value. A key in another section,
    // a key after the section has ended, or a key commented out with ';' must give an empty
    // result.
    const TCase cases[] = {
        {"[Update]\nServiceUrl=https://127.0.0.1:9443\n", "https://127.0.0.1:9443"},
        {"\xEF\xBB\xBF[update]\r\n  serviceurl = https://a.example \r\n", "https://a.example"},
        {"[Network]\nServiceUrl=https://wrong\n[Update]\n;ServiceUrl=https://c\n", ""},
        {"[Update]\nOther=1\n[Next]\nServiceUrl=https://wrong\n", ""},
        {"", ""},
    };
    TTempFolder dir;
    for (const TCase& c : cases) {
        WriteText(dir / "config.ini", c.Text);
        EXPECT_EQ(ReadUpdateServiceUrl(dir / "config.ini"), c.Expected) << c.Text;
    }
    // A file that cannot be opened reads like a file without the key: an empty address.
    EXPECT_EQ(ReadUpdateServiceUrl(dir / "missing.ini"), "");

    TUpdateClientOptions options;
    options.ServiceUrl = "https://built-in";
    WriteText(dir / "config.ini", "[Update]\nServiceUrl=https://127.0.0.1:1\n");
    // The file's address replaces the built-in one. A missing file changes nothing, so the earlier
    // override survives.
    ApplyUpdateConfig(options, dir / "config.ini");
    EXPECT_EQ(options.ServiceUrl, "https://127.0.0.1:1");
    ApplyUpdateConfig(options, dir / "missing.ini");
    EXPECT_EQ(options.ServiceUrl, "https://127.0.0.1:1");
}

TEST(UpdateConfig, CaBundleOverridesOnlyWhenSet)
{
    TTempFolder dir;
    TUpdateClientOptions options;
    options.CaBundlePath = "/built/in.pem";
    // An empty CaBundle value is treated as unset. The ServiceUrl on the next line is still read,
    // so one empty key does not stop the section from being parsed.
    WriteText(dir / "config.ini", "[Update]\nCaBundle=\nServiceUrl=https://127.0.0.1:2\n");
    ApplyUpdateConfig(options, dir / "config.ini");
    EXPECT_EQ(options.CaBundlePath, "/built/in.pem") << "an empty key keeps the built-in store";
    EXPECT_EQ(options.ServiceUrl, "https://127.0.0.1:2");

    // Outer spaces are trimmed while the inner space of the path is kept, and the missing
    // ServiceUrl leaves the earlier address as it was.
    WriteText(dir / "config.ini", "[update]\n cabundle = /tmp/test ca.pem \n");
    ApplyUpdateConfig(options, dir / "config.ini");
    EXPECT_EQ(options.CaBundlePath, "/tmp/test ca.pem");
    EXPECT_EQ(options.ServiceUrl, "https://127.0.0.1:2") << "no address in the file keeps it";
}

} // namespace
