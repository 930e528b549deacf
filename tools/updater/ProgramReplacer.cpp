/*
 * Replaces a program file so that its path always names a complete program. The new file is copied
 * into a TAtomicFile staged for the target and committed last, after the old file has been kept at
 * Target.bak as a hard link or a copy. CopyInto and CopyAll stream bytes through plain
 * descriptors. RestoreBackup undoes a replacement by renaming the backup over the target.
 */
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

std::string Errno(const std::string& What)
{
    // This must be called right after the failing call, before anything else can change errno.
    return What + ": " + std::strerror(errno);
}

bool CopyAll(int From, int To)
{
    std::array<char, 64 * 1024> buffer{};
    for (;;) {
        const ssize_t got = ::read(From, buffer.data(), buffer.size());
        // An interrupted read is retried rather than treated as a failure.
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return false;
        }
        if (got == 0) {
            return true;
        }
        // A write may take fewer bytes than asked, so the loop runs until the whole chunk is
        // written: 65536 read and 40000 written leaves 25536 for the next write.
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = ::write(To, buffer.data() + done, static_cast<size_t>(got - done));
            if (put < 0 && errno == EINTR) {
                continue;
            }
            // A zero-byte write counts as a failure, so the loop cannot spin forever.
            if (put <= 0) {
                return false;
            }
            done += put;
        }
    }
}

// Copies Source into File, which is not committed yet; false with Error.
bool CopyInto(const std::string& Source, TAtomicFile& File, std::string& Error)
{
    TFileHandle from(::open(Source.c_str(), O_RDONLY | O_CLOEXEC));
    if (!from.IsOpen()) {
        Error = Errno("cannot read " + Source);
        return false;
    }
    if (!File.IsOpen()) {
        Error = File.Error();
        return false;
    }
    if (!CopyAll(from.Get(), File.Descriptor())) {
        // errno still holds the error of the read or write that failed inside CopyAll.
        Error = Errno("cannot write " + File.TemporaryPath().string());
        return false;
    }
    return true;
}

} // namespace

std::string BackupPathFor(const std::string& Target)
{
    // For example, /opt/app/prog gives /opt/app/prog.bak.
    return Target + ".bak";
}

bool InstallNewProgram(const std::string& NewProgram, const std::string& Target, std::string& Error)
{
    Error.clear();
    const fs::path target(Target);
    const std::string backup = BackupPathFor(Target);
    struct stat old {};
    // A missing target means a first install: no backup is made and the mode is 0755.
    const bool hasOld = ::stat(Target.c_str(), &old) == 0;
    // All permission bits, setuid and sticky included, are kept, and owner execute is added: 0644
    // becomes 0744.
    const mode_t mode = hasOld ? (old.st_mode & 07777) | S_IXUSR : 0755;

    // The new program goes in whole or not at all; a link at the target's place is replaced.
    TAtomicFile staged(target, mode, TLinkPolicy::lpReplaceLink);
    // A failed copy returns before the backup is touched.
    if (!CopyInto(NewProgram, staged, Error)) {
        return false;
    }
    if (hasOld) {
        // Keep the old program as the backup: a second name for it (or a copy), so the
        // target itself never goes missing.
        if (::unlink(backup.c_str()) != 0 && errno != ENOENT) {
            Error = Errno("cannot remove " + backup);
            return false;
        }
        // A hard link gives the old file a second name without copying it. When linking fails for
        // any reason, a committed copy is made instead.
        if (::link(Target.c_str(), backup.c_str()) != 0) {
            // The copy keeps the old mode, without the added execute bit.
            TAtomicFile copy(backup, old.st_mode & 07777, TLinkPolicy::lpReplaceLink);
            if (!CopyInto(Target, copy, Error)) {
                return false;
            }
            if (!copy.Commit()) {
                Error = copy.Error();
                return false;
            }
        }
    }
    // This commit is the one step that swaps the target. It runs only after the backup exists, so
    // a restore is possible once it succeeds.
    if (!staged.Commit()) {
        Error = staged.Error();
        return false;
    }
    return true;
}

bool RestoreBackup(const std::string& Target, std::string& Error)
{
    Error.clear();
    const std::string backup = BackupPathFor(Target);
    // The rename replaces the target in one step and uses up the backup, so a second restore
    // fails.
    if (::rename(backup.c_str(), Target.c_str()) != 0) {
        Error = Errno("cannot restore " + backup);
        return false;
    }
    return true;
}
