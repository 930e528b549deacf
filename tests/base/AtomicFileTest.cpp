#include "base/AtomicFile.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// The names in Folder other than Keep.
std::vector<std::string> OtherEntries(const fs::path& Folder, const std::string& Keep)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(Folder)) {
        if (entry.path().filename() != Keep) {
            names.push_back(entry.path().filename().string());
        }
    }
    return names;
}

mode_t ModeOf(const fs::path& Path)
{
    struct stat info {};
    ::stat(Path.c_str(), &info);
    return info.st_mode & 07777;
}

TEST(AtomicFile, ReplacesTheWholeFileAndLeavesNoTemporary)
{
    TTempFolder folder;
    const fs::path target = folder.Path() / "settings.ini";
    WriteFixture(target, std::string(10000, 'o'), 0600);
    std::string error;
    ASSERT_TRUE(WriteFileAtomically(target, "new", error)) << error;
    EXPECT_EQ(error, "");
    EXPECT_EQ(ReadWhole(target), "new"); // nothing of the longer old file stays
    EXPECT_EQ(ModeOf(target), 0600u);    // a private file stays private
    EXPECT_EQ(OtherEntries(folder.Path(), "settings.ini"), std::vector<std::string>{});

    // Written in pieces, as a download is; a given mode holds whatever the umask.
    const mode_t oldMask = ::umask(077);
    {
        TAtomicFile file(target, 0644);
        ASSERT_TRUE(file.IsOpen()) << file.Error();
        EXPECT_EQ(file.TemporaryPath().parent_path(), folder.Path());
        EXPECT_TRUE(file.Write("first ") && file.Write("second"));
        EXPECT_EQ(ReadWhole(target), "new"); // unchanged until the commit
        ASSERT_TRUE(file.Commit()) << file.Error();
    }
    ::umask(oldMask);
    EXPECT_EQ(ReadWhole(target), "first second");
    EXPECT_EQ(ModeOf(target), 0644u);
    EXPECT_EQ(OtherEntries(folder.Path(), "settings.ini"), std::vector<std::string>{});
}

TEST(AtomicFile, ReplacesTheFileALinkPointsToAndKeepsTheLink)
{
    TTempFolder folder;
    fs::create_directory(folder.Path() / "real");
    const fs::path real = folder.Path() / "real" / "a.ini";
    const fs::path link = folder.Path() / "a.ini";
    WriteFixture(real, "old");
    fs::create_symlink("real/a.ini", link);
    std::string error;
    ASSERT_TRUE(WriteFileAtomically(link, "new", error)) << error;
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(link)));
    EXPECT_EQ(ReadWhole(real), "new");

    // Or the link itself gives way, and what it pointed to stays.
    {
        TAtomicFile file(link, std::nullopt, TLinkPolicy::lpReplaceLink);
        ASSERT_TRUE(file.Write("own") && file.Commit()) << file.Error();
    }
    EXPECT_FALSE(fs::is_symlink(fs::symlink_status(link)));
    EXPECT_EQ(ReadWhole(link), "own");
    EXPECT_EQ(ReadWhole(real), "new");
}

// Every way a write can fail leaves the old file as it was and no temporary file behind.
TEST(AtomicFile, FailedWriteLeavesTheOldFile)
{
    TTempFolder folder;
    const fs::path target = folder.Path() / "data";
    const std::string old = "the old contents";

    // The disk refuses the bytes (a file-size limit stands in for a full disk).
    WriteFixture(target, old);
    {
        struct sigaction ignore {};
        struct sigaction previous {};
        ignore.sa_handler = SIG_IGN;
        ::sigaction(SIGXFSZ, &ignore, &previous);
        rlimit limit{};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        const rlimit small{1024, limit.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &small);
        std::string error;
        const bool written = WriteFileAtomically(target, std::string(8192, 'x'), error);
        ::setrlimit(RLIMIT_FSIZE, &limit);
        ::sigaction(SIGXFSZ, &previous, nullptr);
        EXPECT_FALSE(written);
        EXPECT_NE(error, "");
    }
    EXPECT_EQ(ReadWhole(target), old);
    EXPECT_EQ(OtherEntries(folder.Path(), "data"), std::vector<std::string>{});

    // A write dropped before its commit (a cancelled download).
    {
        TAtomicFile file(target);
        ASSERT_TRUE(file.Write("partial"));
    }
    EXPECT_EQ(ReadWhole(target), old);
    EXPECT_EQ(OtherEntries(folder.Path(), "data"), std::vector<std::string>{});

    // The rename cannot happen: a folder of that name is in the way.
    const fs::path busy = folder.Path() / "busy";
    fs::create_directory(busy);
    WriteFixture(busy / "inside", "kept");
    std::string error;
    EXPECT_FALSE(WriteFileAtomically(busy, "new", error));
    EXPECT_NE(error.find(busy.string()), std::string::npos) << error;
    EXPECT_EQ(ReadWhole(busy / "inside"), "kept");
    EXPECT_EQ(OtherEntries(folder.Path(), "data"), std::vector<std::string>{"busy"});

    // No folder to put the file in.
    EXPECT_FALSE(WriteFileAtomically(folder.Path() / "missing" / "data", "new", error));
    EXPECT_NE(error, "");
}

} // namespace
