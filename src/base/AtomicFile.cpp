#include "base/AtomicFile.h"

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <random>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr std::string_view TEMP_SUFFIX = ".tmp";
// A temporary file this old is left over from a write that never finished.
constexpr auto STALE_TEMPORARY_AGE = std::chrono::minutes(1);
constexpr int MAX_LINKS = 40;

// The file a path names once symbolic links in its last part are followed; false for a
// loop. A dangling link gives the path it points to.
bool ResolveLinks(fs::path APath, fs::path& AResolved)
{
    for (int i = 0; i < MAX_LINKS; ++i) {
        std::error_code ec;
        if (!fs::is_symlink(fs::symlink_status(APath, ec))) {
            AResolved = APath;
            return true;
        }
        const fs::path link = fs::read_symlink(APath, ec);
        if (ec) {
            return false;
        }
        APath = link.is_absolute() ? link : APath.parent_path() / link;
    }
    return false;
}

std::string TempPrefix(const std::string& AName)
{
    return "." + AName + ".";
}

// Removes the temporary files of writes to AName that were cut off (killed, power lost):
// ".NAME.<hex>.tmp" in the same folder, older than a running write could be.
void RemoveStaleTemporaries(const fs::path& AFolder, const std::string& AName)
{
    const std::string prefix = TempPrefix(AName);
    const auto now = fs::file_time_type::clock::now();
    std::error_code ec;
    for (fs::directory_iterator it(AFolder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string entry = it->path().filename().string();
        if (entry.size() <= prefix.size() + TEMP_SUFFIX.size() ||
            entry.compare(0, prefix.size(), prefix) != 0 ||
            !std::string_view(entry).ends_with(TEMP_SUFFIX)) {
            continue;
        }
        const auto tag = std::string_view(entry).substr(
            prefix.size(), entry.size() - prefix.size() - TEMP_SUFFIX.size());
        if (tag.size() > 16 || tag.find_first_not_of("0123456789abcdef") != std::string::npos) {
            continue;
        }
        std::error_code entryEc;
        if (!fs::is_regular_file(it->symlink_status(entryEc)) || entryEc) {
            continue;
        }
        const auto written = fs::last_write_time(it->path(), entryEc);
        if (!entryEc && now - written >= STALE_TEMPORARY_AGE) {
            fs::remove(it->path(), entryEc);
        }
    }
}

std::string RandomTag()
{
    std::random_device entropy;
    const auto tag = (static_cast<std::uint64_t>(entropy()) << 32) ^ entropy();
    char hex[17];
    const auto [end, ec] = std::to_chars(hex, hex + sizeof hex, tag, 16);
    (void)ec;
    return std::string(hex, end);
}

} // namespace

TAtomicFile::TAtomicFile(const fs::path& ATarget, std::optional<unsigned> AMode, TLinkPolicy ALinks)
{
    if (ALinks == TLinkPolicy::lpReplaceLink) {
        FTarget = ATarget;
    } else if (!ResolveLinks(ATarget, FTarget)) {
        FTarget = ATarget;
        Fail(ATarget, ELOOP);
        return;
    }
    const fs::path folder = FTarget.has_parent_path() ? FTarget.parent_path() : fs::path(".");
    const std::string name = FTarget.filename().string();
    RemoveStaleTemporaries(folder, name);

    // A clash with a name in use (another writer's) takes a new tag.
    for (int attempt = 0; attempt < 8 && !FFile.IsOpen(); ++attempt) {
        FTemporary = folder / (TempPrefix(name) + RandomTag() + std::string(TEMP_SUFFIX));
        FFile = TFileHandle(::open(FTemporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                                   AMode.value_or(0666)));
        if (!FFile.IsOpen() && errno != EEXIST) {
            break;
        }
    }
    if (!FFile.IsOpen()) {
        const int error = errno;
        FTemporary.clear();
        Fail(FTarget, error);
        return;
    }
    if (AMode) {
        // Exactly these bits, whatever the umask.
        if (::fchmod(FFile.Get(), *AMode & 07777) != 0) {
            Fail(FTarget, errno);
        }
        return;
    }
    // The old file's permissions (a private 0600 file stays private) and, where we may, its
    // owner.
    struct stat old {};
    if (::stat(FTarget.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
        if (::fchmod(FFile.Get(), old.st_mode & 07777) != 0) {
            Fail(FTarget, errno);
            return;
        }
        if (old.st_uid != ::geteuid() || old.st_gid != ::getegid()) {
            (void)!::fchown(FFile.Get(), old.st_uid, old.st_gid);
        }
    }
}

TAtomicFile::~TAtomicFile()
{
    Discard();
}

void TAtomicFile::Fail(const fs::path& APath, int AErrno)
{
    if (!FFailed) {
        FFailed = true;
        FError = "cannot write " + APath.string() + ": " + std::strerror(AErrno);
    }
}

void TAtomicFile::Discard() noexcept
{
    FFile.Close();
    if (!FCommitted && !FTemporary.empty()) {
        ::unlink(FTemporary.c_str());
        FTemporary.clear();
    }
}

bool TAtomicFile::Write(std::string_view ABytes)
{
    if (FFailed || !FFile.IsOpen()) {
        return false;
    }
    if (!WriteAllTo(FFile.Get(), ABytes)) {
        Fail(FTemporary, errno);
        return false;
    }
    return true;
}

bool TAtomicFile::Commit()
{
    if (FFailed || !FFile.IsOpen()) {
        Discard();
        if (!FFailed) {
            Fail(FTarget, EBADF);
        }
        return false;
    }
    // On the disk before the rename: a power cut can leave the old file or the new one,
    // never an empty one.
    if (::fsync(FFile.Get()) != 0 || !FFile.Close()) {
        Fail(FTemporary, errno);
        Discard();
        return false;
    }
    if (::rename(FTemporary.c_str(), FTarget.c_str()) != 0) {
        Fail(FTarget, errno);
        Discard();
        return false;
    }
    FCommitted = true;
    // The rename itself lasts once the folder is on the disk; a folder that cannot be synced
    // (some file systems refuse) still holds a whole file.
    const fs::path folder = FTarget.has_parent_path() ? FTarget.parent_path() : fs::path(".");
    TFileHandle dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.IsOpen()) {
        (void)::fsync(dir.Get());
    }
    return true;
}

bool WriteFileAtomically(const fs::path& APath, std::string_view ABytes, std::string& AError,
                         std::optional<unsigned> AMode)
{
    TAtomicFile file(APath, AMode);
    const bool done = file.Write(ABytes) && file.Commit();
    AError = done ? std::string() : file.Error();
    return done;
}
