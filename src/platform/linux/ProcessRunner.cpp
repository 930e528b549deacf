#include "platform/linux/ProcessRunner.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// A posix_spawn attribute set that starts the child with an empty signal mask and the
// default action for SIGPIPE, whatever the calling program changed for itself, and with no
// descriptor of ours beyond standard input, output and error (a tool that outlives us must
// not keep our sockets open).
class TSpawnAttributes {
public:
    TSpawnAttributes()
    {
        FValid = ::posix_spawnattr_init(&FAttr) == 0;
        if (!FValid) {
            return;
        }
        FActionsMade = ::posix_spawn_file_actions_init(&FActions) == 0;
        FHasActions = FActionsMade && ::posix_spawn_file_actions_addclosefrom_np(&FActions, 3) == 0;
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
        if (FActionsMade) {
            ::posix_spawn_file_actions_destroy(&FActions);
        }
        if (FValid) {
            ::posix_spawnattr_destroy(&FAttr);
        }
    }
    TSpawnAttributes(const TSpawnAttributes&) = delete;
    TSpawnAttributes& operator=(const TSpawnAttributes&) = delete;

    // Whether the set could be made; without it nothing is started.
    bool Valid() const noexcept { return FValid && FHasActions; }
    const posix_spawnattr_t* Get() const noexcept { return &FAttr; }
    const posix_spawn_file_actions_t* Actions() const noexcept { return &FActions; }

private:
    posix_spawnattr_t FAttr{};
    posix_spawn_file_actions_t FActions{};
    bool FValid = false;
    bool FActionsMade = false;
    bool FHasActions = false;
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

// The program's argument list: its name as given, then AArgs.
std::vector<std::string> ArgumentList(const std::string& AProgram,
                                      const std::vector<std::string>& AArgs)
{
    std::vector<std::string> args;
    args.reserve(AArgs.size() + 1);
    args.push_back(AProgram);
    args.insert(args.end(), AArgs.begin(), AArgs.end());
    return args;
}

// Pointers to each argument of AArgs for exec, ended by a null pointer.
std::vector<char*> ArgumentPointers(std::vector<std::string>& AArgs)
{
    std::vector<char*> argv;
    argv.reserve(AArgs.size() + 1);
    for (std::string& arg : AArgs) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    return argv;
}

// Starts AProgram; the child's id, or nothing when it could not be started.
std::optional<pid_t> Spawn(const std::string& AProgram, const std::vector<std::string>& AArgs)
{
    const std::optional<std::string> path = FindProgramInPath(AProgram, CurrentPath());
    if (!path) {
        return std::nullopt;
    }
    std::vector<std::string> args = ArgumentList(AProgram, AArgs);
    const std::vector<char*> argv = ArgumentPointers(args);

    const TSpawnAttributes attributes;
    if (!attributes.Valid()) {
        return std::nullopt;
    }
    pid_t child = 0;
    if (::posix_spawn(&child, path->c_str(), attributes.Actions(), attributes.Get(), argv.data(),
                      environ) != 0) {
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
    const std::optional<std::string> path = FindProgramInPath(AProgram, CurrentPath());
    if (!path) {
        return false;
    }
    std::vector<std::string> args = ArgumentList(AProgram, AArgs);
    const std::vector<char*> argv = ArgumentPointers(args);

    // The program runs on after this call and must not stay our child (nobody would reap it):
    // a middle process starts it and ends at once, so it is adopted by the system. Between
    // fork and exec only async-signal-safe calls are made. The report pipe tells whether the
    // exec worked: it reads empty once the exec closed it, else it carries the errno.
    int report[2] = {-1, -1};
    if (::pipe2(report, O_CLOEXEC) != 0) {
        return false;
    }
    sigset_t all;
    sigset_t old;
    sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &old); // no handler of ours may run in the children
    const pid_t middle = ::fork();
    if (middle == 0) {
        const pid_t program = ::fork();
        if (program != 0) {
            if (program < 0) {
                const int error = errno;
                (void)!::write(report[1], &error, sizeof error);
            }
            ::_exit(program < 0 ? 1 : 0);
        }
        // The report pipe moves to descriptor 3; everything above it is closed.
        if (report[1] != 3 && ::dup3(report[1], 3, O_CLOEXEC) < 0) {
            const int error = errno;
            (void)!::write(report[1], &error, sizeof error);
            ::_exit(PROCESS_NOT_STARTED);
        }
        if (::close_range(4, ~0U, 0) != 0) {
            const int error = errno;
            (void)!::write(3, &error, sizeof error);
            ::_exit(PROCESS_NOT_STARTED);
        }
        struct sigaction fallback {};
        fallback.sa_handler = SIG_DFL;
        ::sigaction(SIGPIPE, &fallback, nullptr);
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::execve(path->c_str(), argv.data(), environ);
        const int error = errno;
        (void)!::write(3, &error, sizeof error);
        ::_exit(PROCESS_NOT_STARTED);
    }
    ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
    ::close(report[1]);
    if (middle < 0) {
        ::close(report[0]);
        return false;
    }
    const int middleExit = WaitForExit(middle);
    int error = 0;
    ssize_t got = 0;
    do {
        got = ::read(report[0], &error, sizeof error);
    } while (got < 0 && errno == EINTR);
    ::close(report[0]);
    return middleExit == 0 && got == 0;
}

std::optional<std::string> TPosixProcessRunner::Find(const std::string& AProgram)
{
    return FindProgramInPath(AProgram, CurrentPath());
}
