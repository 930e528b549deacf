#include "ProgramReplacer.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/AtomicFile.h"
#include "base/FileHandle.h"

namespace fs = std::filesystem;

namespace {

std::string Errno(const std::string& AWhat)
{
    return AWhat + ": " + std::strerror(errno);
}

bool CopyAll(int AFrom, int ATo)
{
    std::array<char, 64 * 1024> buffer{};
    for (;;) {
        const ssize_t got = ::read(AFrom, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return false;
        }
        if (got == 0) {
            return true;
        }
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = ::write(ATo, buffer.data() + done, static_cast<size_t>(got - done));
            if (put < 0 && errno == EINTR) {
                continue;
            }
            if (put <= 0) {
                return false;
            }
            done += put;
        }
    }
}

// Copies ASource into AFile, which is not committed yet; false with AError.
bool CopyInto(const std::string& ASource, TAtomicFile& AFile, std::string& AError)
{
    TFileHandle from(::open(ASource.c_str(), O_RDONLY | O_CLOEXEC));
    if (!from.IsOpen()) {
        AError = Errno("cannot read " + ASource);
        return false;
    }
    if (!AFile.IsOpen()) {
        AError = AFile.Error();
        return false;
    }
    if (!CopyAll(from.Get(), AFile.Descriptor())) {
        AError = Errno("cannot write " + AFile.TemporaryPath().string());
        return false;
    }
    return true;
}

} // namespace

std::string BackupPathFor(const std::string& ATarget)
{
    return ATarget + ".bak";
}

bool InstallNewProgram(const std::string& ANewProgram, const std::string& ATarget,
                       std::string& AError)
{
    AError.clear();
    const fs::path target(ATarget);
    const std::string backup = BackupPathFor(ATarget);
    struct stat old {};
    const bool hasOld = ::stat(ATarget.c_str(), &old) == 0;
    const mode_t mode = hasOld ? (old.st_mode & 07777) | S_IXUSR : 0755;

    // The new program goes in whole or not at all; a link at the target's place is replaced.
    TAtomicFile staged(target, mode, TLinkPolicy::lpReplaceLink);
    if (!CopyInto(ANewProgram, staged, AError)) {
        return false;
    }
    if (hasOld) {
        // Keep the old program as the backup: a second name for it (or a copy), so the
        // target itself never goes missing.
        if (::unlink(backup.c_str()) != 0 && errno != ENOENT) {
            AError = Errno("cannot remove " + backup);
            return false;
        }
        if (::link(ATarget.c_str(), backup.c_str()) != 0) {
            TAtomicFile copy(backup, old.st_mode & 07777, TLinkPolicy::lpReplaceLink);
            if (!CopyInto(ATarget, copy, AError)) {
                return false;
            }
            if (!copy.Commit()) {
                AError = copy.Error();
                return false;
            }
        }
    }
    if (!staged.Commit()) {
        AError = staged.Error();
        return false;
    }
    return true;
}

bool RestoreBackup(const std::string& ATarget, std::string& AError)
{
    AError.clear();
    const std::string backup = BackupPathFor(ATarget);
    if (::rename(backup.c_str(), ATarget.c_str()) != 0) {
        AError = Errno("cannot restore " + backup);
        return false;
    }
    return true;
}
