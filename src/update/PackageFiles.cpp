/*
 * Decides where update packages live and what they are called, checks that names and folders can
 * be used, and locks a package file. BuildPackagePath relies on IsSafeFileNamePart so a version
 * taken from an offer cannot lead the path out of the updates folder. TPackageLock locks a ".lock"
 * file placed beside the path that BuildPackagePath produced.
 */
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

bool IsSafeFileNamePart(const std::string& Text)
{
    // Rejecting ".." anywhere, together with the separators checked below, keeps the part from
    // naming a parent folder. For example, "1.2.3" passes, while "1..2" and "../x" fail.
    if (Text.empty() || Text.size() > 64 || Text.find("..") != std::string::npos) {
        return false;
    }
    for (const char c : Text) {
        const auto byte = static_cast<unsigned char>(c);
        // Bytes from 0x80 up pass, so UTF-8 text is accepted.
        if (byte < 0x20 || byte == 0x7F || std::strchr("/\\:*?\"<>|", c) != nullptr) {
            return false;
        }
    }
    return true;
}

std::string UpdatesFolderFrom(const char* XdgCacheHome, const char* Home)
{
    std::filesystem::path base;
    // XDG: a relative value is invalid and must be ignored.
    if (XdgCacheHome != nullptr && XdgCacheHome[0] == '/') {
        base = XdgCacheHome;
    } else if (Home != nullptr && Home[0] != '\0') {
        base = std::filesystem::path(Home) / ".cache";
    } else {
        // An empty result makes BuildPackagePath fail with its no-folder error instead of building
        // a path relative to the working directory.
        return {};
    }
    return (base / "Prismatek" / "updates").string();
}

std::string UpdatesFolder()
{
    return UpdatesFolderFrom(std::getenv("XDG_CACHE_HOME"), std::getenv("HOME"));
}

bool IsExePackageType(const std::string& PackageType)
{
    return EqualsNoCase(PackageType, "exe");
}

bool BuildPackagePath(const std::string& UpdatesDir, const TUpdateInfo& Info, std::string& Path,
                      TUpdateFailure& Error)
{
    Path.clear();
    // Both outputs are reset first, so a failure never leaves an old path or an old error behind.
    Error = {};
    if (!IsSafeFileNamePart(Info.LatestVersion)) {
        Error = TUpdateFailure::Of(TUpdateError::ueBadVersion);
        return false;
    }
    if (UpdatesDir.empty()) {
        Error = TUpdateFailure::Other("no folder for update packages");
        return false;
    }
    // For example, version "2.1.0" with type "EXE" takes the bare-program name, while type "msi"
    // takes the installer name.
    const std::string name = IsExePackageType(Info.PackageType)
                                 ? "Halovane-" + Info.LatestVersion + ".new.exe"
                                 : "Prismatek-Setup-" + Info.LatestVersion + ".exe";
    Path = (std::filesystem::path(UpdatesDir) / name).string();
    return true;
}

bool IsFolderWritable(const std::string& Folder)
{
    if (Folder.empty() || ::access(Folder.c_str(), W_OK | X_OK) != 0) {
        return false;
    }
    // access(2) does not see read-only mounts of every kind nor what root may not do: try it.
    std::string probe = (std::filesystem::path(Folder) / ".halovane-write-probe-XXXXXX").string();
    // mkostemp replaces the six X's with a unique name, so probes running at the same time never
    // collide. The temporary TFileHandle closes the descriptor right away.
    if (!TFileHandle(::mkostemp(probe.data(), O_CLOEXEC)).IsOpen()) {
        return false;
    }
    ::unlink(probe.c_str());
    return true;
}

bool TPackageLock::TryAcquire(const std::string& PackagePath, TUpdateFailure& Error)
{
    Error = {};
    // Any earlier hold is dropped first, so a failed attempt leaves nothing held.
    FFile.Close();
    const std::filesystem::path lockPath = PackagePath + ".lock";
    std::error_code ec;
    // Errors here are ignored; if the folder still does not exist, the open below fails and
    // reports it.
    std::filesystem::create_directories(lockPath.parent_path(), ec);
    TFileHandle file(::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    if (!file.IsOpen()) {
        Error =
            TUpdateFailure::Other("cannot open " + lockPath.string() + ": " + std::strerror(errno));
        return false;
    }
    // LOCK_NB returns at once instead of waiting. EWOULDBLOCK means another process holds the
    // lock; any other error is reported as its system text.
    if (::flock(file.Get(), LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        Error = err == EWOULDBLOCK ? TUpdateFailure::Of(TUpdateError::ueAnotherUpdate)
                                   : TUpdateFailure::Other(std::strerror(err));
        return false;
    }
    // The descriptor moves into FFile only on success, so Held() is true only after the lock was
    // taken.
    FFile = std::move(file);
    return true;
}
