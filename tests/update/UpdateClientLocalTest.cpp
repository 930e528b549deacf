/*
 * Checks the parts of TUpdateClient that need no server. It covers the order and messages of
 * VerifyPackage's checks, whole 64-bit size comparison, refusal of a missing or non-https service
 * address, refusal of plain-http downloads, and where the updater program is found. Files are made
 * in a fresh TTempFolder, and where it matters the folder's contents show whether anything was
 * written.
 */
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "base/AsciiCase.h"
#include "support/TempFolder.h"
#include "update/UpdateClient.h"

namespace {

// Lowercase hex digests the rows expect to match the three-byte file "abc" and the empty file.
constexpr const char* ABC_SHA256 =
    "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
constexpr const char* EMPTY_SHA256 =
    "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

TEST(VerifyPackage, ChecksExistenceSizeThenDigest)
{
    TTempFolder dir;
    WriteText(dir / "abc.pkg", "abc");
    WriteText(dir / "empty.pkg", "");
    const std::string upper = ToUpperAscii(ABC_SHA256);
    struct TCase {
        std::string File;
        std::string Sha;
        std::int64_t Size;
        std::string Error; // empty = verifies
    };
    // The rows show the order of checks. A size that is not positive fails first, even for the
    // empty file with a matching digest. Next comes a missing digest, then a missing file, then a
    // size mismatch naming the expected and actual sizes, and last the digest. The digest must
    // match in full, ignoring only letter case: a trailing space or a prefix fails.
    const TCase cases[] = {
        {"abc.pkg", ABC_SHA256, 3, ""},
        {"abc.pkg", upper, 3, ""},
        // Without a size or a digest from the service nothing is trusted.
        {"abc.pkg", "", 0, "安装包缺少大小信息，无法校验"},
        {"abc.pkg", ABC_SHA256, 0, "安装包缺少大小信息，无法校验"},
        {"abc.pkg", ABC_SHA256, -5, "安装包缺少大小信息，无法校验"},
        {"abc.pkg", "", 3, "安装包缺少SHA256信息，无法校验"},
        {"empty.pkg", EMPTY_SHA256, 0, "安装包缺少大小信息，无法校验"},
        {"missing.pkg", ABC_SHA256, 3, "安装包文件不存在"},
        {"abc.pkg", EMPTY_SHA256, 4, "安装包大小不匹配，期望=4 实际=3"},
        {"abc.pkg", EMPTY_SHA256, 3, "安装包SHA256校验失败"},
        {"abc.pkg", std::string(ABC_SHA256) + " ", 3, "安装包SHA256校验失败"},
        {"abc.pkg", "ba78", 3, "安装包SHA256校验失败"},
    };
    for (const TCase& c : cases) {
        // error starts out holding a stale failure, so a successful verify must clear it, not
        // merely leave it alone.
        TUpdateFailure error = TUpdateFailure::Other("stale");
        const bool ok = TUpdateClient::VerifyPackage(dir / c.File, c.Sha, c.Size, error);
        EXPECT_EQ(ok, c.Error.empty()) << c.File << " " << c.Sha << " " << c.Size;
        EXPECT_EQ(error.Text(), c.Error) << c.File << " " << c.Sha << " " << c.Size;
    }
}

TEST(VerifyPackage, SizesAboveFourGibibytesCompareWhole)
{
    TTempFolder dir;
    const std::string path = dir / "big.pkg";
    WriteText(path, "");
    // 2^32 + 3 = 4294967299.
    const std::int64_t size = (std::int64_t{1} << 32) + 3; // sparse: no real disk use
    std::filesystem::resize_file(path, static_cast<std::uintmax_t>(size));
    WriteText(dir / "abc.pkg", "abc");
    TUpdateFailure error;
    // Cut to 32 bits, the expected size would equal the 3-byte file's.
    EXPECT_FALSE(TUpdateClient::VerifyPackage(dir / "abc.pkg", ABC_SHA256, size, error));
    EXPECT_EQ(error, TUpdateFailure::SizeMismatch(4294967299LL, 3));
    EXPECT_FALSE(TUpdateClient::VerifyPackage(path, ABC_SHA256, 3, error));
    EXPECT_EQ(error, TUpdateFailure::SizeMismatch(3, 4294967299LL));
}

// Only an https address is accepted. Each refusal must also reset a HasUpdate left true by the
// caller and make ReportStage fail.
TEST(UpdateClient, NoServiceAddressMeansNoCheck)
{
    struct TCase {
        const char* Url;
        const char* Error;
    };
    const TCase cases[] = {
        {"", "未配置更新服务地址"},
        {"http://127.0.0.1:1", "更新服务地址必须以 https:// 开头"},
        {"ftp://127.0.0.1", "更新服务地址必须以 https:// 开头"},
    };
    for (const TCase& c : cases) {
        TUpdateClientOptions options;
        options.ServiceUrl = c.Url;
        const TUpdateClient client(options);
        TUpdateInfo info;
        info.HasUpdate = true;
        TUpdateFailure error;
        EXPECT_FALSE(client.CheckForUpdate("-", info, error));
        EXPECT_EQ(error.Text(), c.Error);
        EXPECT_FALSE(info.HasUpdate);
        EXPECT_FALSE(client.ReportStage("-", "1.1.8", "1.2.0", "download", "ok", "m"));
    }
}

TEST(UpdateClient, DownloadRefusesPlainHttp)
{
    TTempFolder dir;
    // Default options are enough because the download address itself is refused for being plain
    // http.
    const TUpdateClient client(TUpdateClientOptions{});
    TUpdateFailure error;
    EXPECT_FALSE(client.DownloadFile("http://127.0.0.1:1/p", dir / "p.exe", error));
    // A plain-http refusal carries ueOther with some text, and neither the target nor a temporary
    // file may appear.
    EXPECT_EQ(error.Code(), TUpdateError::ueOther);
    EXPECT_FALSE(error.Text().empty());
    EXPECT_FALSE(std::filesystem::exists(dir / "p.exe"));
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path())); // no temporary file left either
}

TEST(UpdateClient, MissingUpdaterFailsBeforeStartingAnything)
{
    TTempFolder dir;
    TUpdateClientOptions options;
    options.UpdaterPath = dir / "UpgradeStarter";
    const TUpdateClient client(options);
    TUpdateFailure error;
    EXPECT_FALSE(client.LaunchExeUpdater(dir / "new", dir.Path().string(), "Halovane", error));
    // Both launch paths check the updater first and name only its file name in the failure, before
    // any process is started.
    EXPECT_EQ(error, TUpdateFailure::UpdaterMissing("UpgradeStarter"));
    EXPECT_FALSE(client.LaunchUpdater(dir / "setup", dir.Path().string(), "Halovane", error));
    EXPECT_EQ(error, TUpdateFailure::UpdaterMissing("UpgradeStarter"));

    // Beside the running program by default.
    const TUpdateClient plain(TUpdateClientOptions{});
    // The default updater path ends in the name UpgradeStarter.
    EXPECT_EQ(std::filesystem::path(plain.UpdaterPath()).filename(), "UpgradeStarter");
}

// FindUpdater prefers the file beside the program's folder, falls back to the installed libexec
// location under that folder's parent, and returns the beside path when neither exists.
TEST(UpdateClient, UpdaterBesideTheProgramElseInTheInstalledLibexecFolder)
{
    TTempFolder dir;
    const std::filesystem::path bin = dir.Path() / "bin";
    const std::filesystem::path beside = bin / "UpgradeStarter";
    const std::filesystem::path installed = dir.Path() / "libexec/halovane/UpgradeStarter";
    std::filesystem::create_directories(bin);
    EXPECT_EQ(FindUpdater(bin.string()), beside.string()) << "neither: the path beside";

    std::filesystem::create_directories(installed.parent_path());
    WriteText(installed, "#!/bin/sh\n");
    EXPECT_EQ(FindUpdater(bin.string()), installed.string());

    WriteText(beside, "#!/bin/sh\n");
    // Once both files exist, the one beside the program is chosen over the installed one.
    EXPECT_EQ(FindUpdater(bin.string()), beside.string()) << "beside wins";
}

} // namespace
