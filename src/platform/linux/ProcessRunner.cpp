#include "platform/linux/ProcessRunner.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// A posix_spawn attribute set that starts the child with an empty signal mask and the
// default action for SIGPIPE, whatever the calling program changed for itself.
class TSpawnAttributes {
public:
    TSpawnAttributes()
    {
        FValid = ::posix_spawnattr_init(&FAttr) == 0;
        if (!FValid) {
            return;
        }
        sigset_t none;
        sigset_t reset;
        sigemptyset(&none);
        sigemptyset(&reset);
        sigaddset(&reset, SIGPIPE);
        ::posix_spawnattr_setsigmask(&FAttr, &none);
        ::posix_spawnattr_setsigdefault(&FAttr, &reset);
        ::posix_spawnattr_setflags(&FAttr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    }
    ~TSpawnAttributes()
    {
        if (FValid) {
            ::posix_spawnattr_destroy(&FAttr);
        }
    }
    TSpawnAttributes(const TSpawnAttributes&) = delete;
    TSpawnAttributes& operator=(const TSpawnAttributes&) = delete;

    const posix_spawnattr_t* Get() const noexcept { return FValid ? &FAttr : nullptr; }

private:
    posix_spawnattr_t FAttr{};
    bool FValid = false;
};

// The current PATH; the usual system folders when it is not set.
std::string CurrentPath()
{
    const char* value = std::getenv("PATH");
    return value != nullptr ? value : "/usr/bin:/bin";
}

bool IsExecutableFile(const std::string& APath)
{
    struct stat info {};
    return ::stat(APath.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           ::access(APath.c_str(), X_OK) == 0;
}

// Starts AProgram; the child's id, or nothing when it could not be started.
std::optional<pid_t> Spawn(const std::string& AProgram, const std::vector<std::string>& AArgs)
{
    const std::optional<std::string> path = FindProgramInPath(AProgram, CurrentPath());
    if (!path) {
        return std::nullopt;
    }
    std::vector<std::string> args;
    args.reserve(AArgs.size() + 1);
    args.push_back(AProgram);
    args.insert(args.end(), AArgs.begin(), AArgs.end());
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (std::string& arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);

    TSpawnAttributes attributes;
    pid_t child = 0;
    if (::posix_spawn(&child, path->c_str(), nullptr, attributes.Get(), argv.data(), environ) !=
        0) {
        return std::nullopt;
    }
    return child;
}

// Waits for the child to end and turns its status into an exit code.
int WaitForExit(pid_t AChild)
{
    int status = 0;
    pid_t result = 0;
    do {
        result = ::waitpid(AChild, &status, 0);
    } while (result < 0 && errno == EINTR);
    if (result < 0) {
        return PROCESS_NOT_STARTED;
    }
    if (WIFEXITED(status)) {
        return WEXITSTATUS(status);
    }
    if (WIFSIGNALED(status)) {
        return 128 + WTERMSIG(status);
    }
    return PROCESS_NOT_STARTED;
}

} // namespace

std::optional<std::string> FindProgramInPath(const std::string& AProgram, const std::string& APath)
{
    if (AProgram.empty()) {
        return std::nullopt;
    }
    if (AProgram.find('/') != std::string::npos) {
        return IsExecutableFile(AProgram) ? std::optional<std::string>(AProgram) : std::nullopt;
    }
    std::size_t begin = 0;
    while (begin <= APath.size()) {
        std::size_t end = APath.find(':', begin);
        if (end == std::string::npos) {
            end = APath.size();
        }
        const std::string folder = APath.substr(begin, end - begin);
        if (!folder.empty()) {
            const std::string candidate =
                folder.back() == '/' ? folder + AProgram : folder + "/" + AProgram;
            if (IsExecutableFile(candidate)) {
                return candidate;
            }
        }
        begin = end + 1;
    }
    return std::nullopt;
}

int TPosixProcessRunner::Run(const std::string& AProgram, const std::vector<std::string>& AArgs)
{
    const std::optional<pid_t> child = Spawn(AProgram, AArgs);
    return child ? WaitForExit(*child) : PROCESS_NOT_STARTED;
}

bool TPosixProcessRunner::Start(const std::string& AProgram, const std::vector<std::string>& AArgs)
{
    ReapFinished();
    const std::optional<pid_t> child = Spawn(AProgram, AArgs);
    if (!child) {
        return false;
    }
    // The program runs on after this call; it is reaped by a later call once it has ended.
    const std::lock_guard<std::mutex> guard(FLock);
    FStarted.push_back(*child);
    return true;
}

TPosixProcessRunner::~TPosixProcessRunner()
{
    // Whatever still runs is left to the system once this program ends.
    ReapFinished();
}

void TPosixProcessRunner::ReapFinished()
{
    const std::lock_guard<std::mutex> guard(FLock);
    std::erase_if(FStarted, [](pid_t AChild) {
        int status = 0;
        const pid_t result = ::waitpid(AChild, &status, WNOHANG);
        return result == AChild || (result < 0 && errno != EINTR);
    });
}

std::optional<std::string> TPosixProcessRunner::Find(const std::string& AProgram)
{
    return FindProgramInPath(AProgram, CurrentPath());
}
