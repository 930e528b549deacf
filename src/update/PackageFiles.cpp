#include "update/PackageFiles.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "base/AsciiCase.h"
#include "update/UpdateTexts.h"

bool IsSafeFileNamePart(const std::string& AText)
{
    if (AText.empty() || AText.size() > 64 || AText.find("..") != std::string::npos) {
        return false;
    }
    for (const char c : AText) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F || std::strchr("/\\:*?\"<>|", c) != nullptr) {
            return false;
        }
    }
    return true;
}

std::string UpdatesFolderFrom(const char* AXdgCacheHome, const char* AHome)
{
    std::filesystem::path base;
    // XDG: a relative value is invalid and must be ignored.
    if (AXdgCacheHome != nullptr && AXdgCacheHome[0] == '/') {
        base = AXdgCacheHome;
    } else if (AHome != nullptr && AHome[0] != '\0') {
        base = std::filesystem::path(AHome) / ".cache";
    } else {
        return {};
    }
    return (base / "Prismatek" / "updates").string();
}

std::string UpdatesFolder()
{
    return UpdatesFolderFrom(std::getenv("XDG_CACHE_HOME"), std::getenv("HOME"));
}

bool IsExePackageType(const std::string& APackageType)
{
    return EqualsNoCase(APackageType, "exe");
}

bool BuildPackagePath(const std::string& AUpdatesDir, const TUpdateInfo& AInfo, std::string& APath,
                      std::string& AError)
{
    APath.clear();
    AError.clear();
    if (!IsSafeFileNamePart(AInfo.LatestVersion)) {
        AError = BAD_VERSION_TEXT;
        return false;
    }
    if (AUpdatesDir.empty()) {
        AError = "no folder for update packages";
        return false;
    }
    const std::string name = IsExePackageType(AInfo.PackageType)
                                 ? "Halovane-" + AInfo.LatestVersion + ".new.exe"
                                 : "Prismatek-Setup-" + AInfo.LatestVersion + ".exe";
    APath = (std::filesystem::path(AUpdatesDir) / name).string();
    return true;
}

bool IsFolderWritable(const std::string& AFolder)
{
    if (AFolder.empty() || ::access(AFolder.c_str(), W_OK | X_OK) != 0) {
        return false;
    }
    // access(2) does not see read-only mounts of every kind nor what root may not do: try it.
    std::string probe = (std::filesystem::path(AFolder) / ".halovane-write-probe-XXXXXX").string();
    if (!TFileHandle(::mkostemp(probe.data(), O_CLOEXEC)).IsOpen()) {
        return false;
    }
    ::unlink(probe.c_str());
    return true;
}

bool TPackageLock::TryAcquire(const std::string& APackagePath, std::string& AError)
{
    AError.clear();
    FFile.Close();
    const std::filesystem::path lockPath = APackagePath + ".lock";
    std::error_code ec;
    std::filesystem::create_directories(lockPath.parent_path(), ec);
    TFileHandle file(::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    if (!file.IsOpen()) {
        AError = "cannot open " + lockPath.string() + ": " + std::strerror(errno);
        return false;
    }
    if (::flock(file.Get(), LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        AError = err == EWOULDBLOCK ? ANOTHER_UPDATE_TEXT : std::string(std::strerror(err));
        return false;
    }
    FFile = std::move(file);
    return true;
}
