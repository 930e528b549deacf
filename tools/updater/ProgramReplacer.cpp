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

namespace fs = std::filesystem;

namespace {

// A file descriptor closed on scope exit.
class TFd {
public:
    explicit TFd(int AFd) noexcept : FFd(AFd) {}
    TFd(const TFd&) = delete;
    TFd& operator=(const TFd&) = delete;
    ~TFd()
    {
        if (FFd >= 0) {
            ::close(FFd);
        }
    }
    int Get() const noexcept { return FFd; }
    // Closes now and reports whether the close succeeded.
    bool Close() noexcept
    {
        const int fd = FFd;
        FFd = -1;
        return ::close(fd) == 0;
    }

private:
    int FFd;
};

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

// Copies ASource to a new temporary file beside ATarget with mode AMode; its path, or empty.
std::string CopyBeside(const std::string& ASource, const fs::path& ATarget, mode_t AMode,
                       std::string& AError)
{
    TFd from(::open(ASource.c_str(), O_RDONLY | O_CLOEXEC));
    if (from.Get() < 0) {
        AError = Errno("cannot read " + ASource);
        return {};
    }
    std::string temp =
        (ATarget.parent_path() / ("." + ATarget.filename().string() + ".XXXXXX")).string();
    TFd to(::mkostemp(temp.data(), O_CLOEXEC));
    if (to.Get() < 0) {
        AError = Errno("cannot create a file in " + ATarget.parent_path().string());
        return {};
    }
    const bool ok =
        CopyAll(from.Get(), to.Get()) && ::fchmod(to.Get(), AMode) == 0 && ::fsync(to.Get()) == 0;
    if (!ok || !to.Close()) {
        AError = Errno("cannot write " + temp);
        ::unlink(temp.c_str());
        return {};
    }
    return temp;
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

    const std::string staged = CopyBeside(ANewProgram, target, mode, AError);
    if (staged.empty()) {
        return false;
    }
    if (hasOld) {
        // Keep the old program as the backup: a second name for it (or a copy), so the
        // target itself never goes missing.
        if (::unlink(backup.c_str()) != 0 && errno != ENOENT) {
            AError = Errno("cannot remove " + backup);
            ::unlink(staged.c_str());
            return false;
        }
        if (::link(ATarget.c_str(), backup.c_str()) != 0) {
            const std::string copy = CopyBeside(ATarget, target, old.st_mode & 07777, AError);
            if (copy.empty() || ::rename(copy.c_str(), backup.c_str()) != 0) {
                if (!copy.empty()) {
                    AError = Errno("cannot keep a backup at " + backup);
                    ::unlink(copy.c_str());
                }
                ::unlink(staged.c_str());
                return false;
            }
        }
    }
    if (::rename(staged.c_str(), ATarget.c_str()) != 0) {
        AError = Errno("cannot replace " + ATarget);
        ::unlink(staged.c_str());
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
