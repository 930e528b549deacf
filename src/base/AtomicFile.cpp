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
bool ResolveLinks(fs::path Path, fs::path& Resolved)
{
    for (int i = 0; i < MAX_LINKS; ++i) {
        std::error_code ec;
        if (!fs::is_symlink(fs::symlink_status(Path, ec))) {
            Resolved = Path;
            return true;
        }
        const fs::path link = fs::read_symlink(Path, ec);
        if (ec) {
            return false;
        }
        Path = link.is_absolute() ? link : Path.parent_path() / link;
    }
    return false;
}

std::string TempPrefix(const std::string& Name)
{
    return "." + Name + ".";
}

// Removes the temporary files of writes to Name that were cut off (killed, power lost):
// ".NAME.<hex>.tmp" in the same folder, older than a running write could be.
void RemoveStaleTemporaries(const fs::path& Folder, const std::string& Name)
{
    const std::string prefix = TempPrefix(Name);
    const auto now = fs::file_time_type::clock::now();
    std::error_code ec;
    for (fs::directory_iterator it(Folder, ec), end; !ec && it != end; it.increment(ec)) {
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

TAtomicFile::TAtomicFile(const fs::path& Target, std::optional<unsigned> Mode, TLinkPolicy Links)
{
    if (Links == TLinkPolicy::lpReplaceLink) {
        FTarget = Target;
    } else if (!ResolveLinks(Target, FTarget)) {
        FTarget = Target;
        Fail(Target, ELOOP);
        return;
    }
    const fs::path folder = FTarget.has_parent_path() ? FTarget.parent_path() : fs::path(".");
    const std::string name = FTarget.filename().string();
    RemoveStaleTemporaries(folder, name);

    // A clash with a name in use (another writer's) takes a new tag.
    for (int attempt = 0; attempt < 8 && !FFile.IsOpen(); ++attempt) {
        FTemporary = folder / (TempPrefix(name) + RandomTag() + std::string(TEMP_SUFFIX));
        FFile = TFileHandle(::open(FTemporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                                   Mode.value_or(0666)));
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
    if (Mode) {
        // Exactly these bits, whatever the umask.
        if (::fchmod(FFile.Get(), *Mode & 07777) != 0) {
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

void TAtomicFile::Fail(const fs::path& Path, int Errno)
{
    if (!FFailed) {
        FFailed = true;
        FError = "cannot write " + Path.string() + ": " + std::strerror(Errno);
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

bool TAtomicFile::Write(std::string_view Bytes)
{
    if (FFailed || !FFile.IsOpen()) {
        return false;
    }
    if (!WriteAllTo(FFile.Get(), Bytes)) {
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

bool WriteFileAtomically(const fs::path& Path, std::string_view Bytes, std::string& Error,
                         std::optional<unsigned> Mode)
{
    TAtomicFile file(Path, Mode);
    const bool done = file.Write(Bytes) && file.Commit();
    Error = done ? std::string() : file.Error();
    return done;
}
