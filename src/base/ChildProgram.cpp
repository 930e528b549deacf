/*
 * Starts other programs with fork and execve, and reports a failed start through a close-on-exec
 * pipe. TExecPlan::Prepare does all the parent-side work: it resolves the program, builds the argv
 * and environment arrays, opens redirected streams and checks kept descriptors. SetReportFd must
 * come next, so the child leaves the pipe's write end open. Exec runs in the forked child and uses
 * only those prepared values. Start reads the pipe: end of file after the exec means success,
 * while four bytes carry the child's errno. TChildProgram then owns the pid for waits and kills,
 * and StartDetachedProgram puts a middle process in between that ends at once.
 */
#include "base/ChildProgram.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <pthread.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include "base/FileHandle.h"

extern char** environ;

namespace {

// The exit code of a child whose exec failed (as a shell reports a program it cannot run).
constexpr int EXEC_FAILED = 127;
// The first descriptor after standard input, output and error.
constexpr int FIRST_EXTRA_FD = 3;

// A folder with its execute bit set fails the S_ISREG test; access then checks execute permission
// for our real ids.
bool IsExecutableFile(const std::string& Path)
{
    struct stat info {};
    return ::stat(Path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           ::access(Path.c_str(), X_OK) == 0;
}

// F_GETFD fails on a closed number; negative numbers are refused before the call.
bool IsOpenDescriptor(int Fd)
{
    return Fd >= 0 && ::fcntl(Fd, F_GETFD) >= 0;
}

// Closes the descriptors First..Last (async-signal-safe).
void CloseRange(unsigned First, unsigned Last, int MaxFd) noexcept
{
    // First > Last is normal when two skipped descriptors are neighbours. With FSkip {5,6}, the
    // gap after 5 is 6..5, which is empty. close_range does the whole range in one call, and the
    // loop below runs only when it fails.
    if (First > Last || ::close_range(First, Last, 0) == 0) {
        return;
    }
    // Last can be ~0U, so the loop is capped at FMaxFd instead.
    const unsigned last = std::min(Last, static_cast<unsigned>(MaxFd));
    // The fd >= First test stops the loop if ++fd wraps round to 0.
    for (unsigned fd = First; fd <= last && fd >= First; ++fd) {
        ::close(static_cast<int>(fd));
    }
}

// Everything the child needs, made before fork: between fork and exec nothing is allocated.
class TExecPlan {
public:
    bool Prepare(const TChildOptions& Options, std::string& Error)
    {
        if (Options.Argv.empty() || Options.Argv.front().empty()) {
            Error = "no program given";
            return false;
        }
        const std::string& program = Options.Argv.front();
        // A name with a slash is used as given without being checked; a bad one surfaces later as
        // execve's errno through the report pipe.
        const std::optional<std::string> path =
            program.find('/') != std::string::npos
                ? std::optional<std::string>(program)
                : FindProgramInPath(program, CurrentSearchPath());
        if (!path) {
            Error = program + ": " + std::strerror(ENOENT);
            return false;
        }
        FPath = *path;
        // FArgv points into the strings of FArgs, so FArgs must not change afterwards; the closing
        // null entry ends the array as execve expects.
        FArgs = Options.Argv;
        for (std::string& arg : FArgs) {
            FArgv.push_back(arg.data());
        }
        FArgv.push_back(nullptr);

        // The ClearEnvironment test sits in the loop condition, so a cleared environment skips the
        // copy. An entry of ours is dropped when an addition has the same name. With PATH=/bin in
        // ours and the addition "PATH=/opt", only "PATH=/opt" reaches the child.
        for (char** entry = environ;
             !Options.ClearEnvironment && entry != nullptr && *entry != nullptr; ++entry) {
            const std::string_view text(*entry);
            const std::string_view name = text.substr(0, text.find('='));
            bool replaced = false;
            for (const std::string& added : Options.EnvAdditions) {
                replaced = replaced || std::string_view(added).substr(0, added.find('=')) == name;
            }
            if (!replaced) {
                FEnv.emplace_back(text);
            }
        }
        // Additions come after our kept entries. Two additions with one name both stay.
        FEnv.insert(FEnv.end(), Options.EnvAdditions.begin(), Options.EnvAdditions.end());
        for (std::string& entry : FEnv) {
            FEnvp.push_back(entry.data());
        }
        FEnvp.push_back(nullptr);

        // The array index is the descriptor each stream becomes: 0, 1 or 2.
        const TStdStream* streams[3] = {&Options.Stdin, &Options.Stdout, &Options.Stderr};
        for (int target = 0; target < 3; ++target) {
            if (!PrepareStream(target, *streams[target], Error)) {
                return false;
            }
        }
        // Only identical kinds and identical path strings share one open file; differently spelled
        // paths to one file still get two opens.
        if (Options.Stderr.Kind == Options.Stdout.Kind &&
            (Options.Stderr.Kind == TStdStreamKind::skTruncate ||
             Options.Stderr.Kind == TStdStreamKind::skAppend) &&
            Options.Stderr.Path == Options.Stdout.Path) {
            FSource[2] = FSource[1]; // one open file: the two offsets would overwrite each other
        }
        // A kept descriptor from 0 to 2 passes the check but is not recorded, since the standard
        // streams are placed separately.
        for (const int fd : Options.KeepDescriptors) {
            if (!IsOpenDescriptor(fd)) {
                Error = "descriptor " + std::to_string(fd) + " to keep is not open";
                return false;
            }
            if (fd >= FIRST_EXTRA_FD) {
                FKeep.push_back(fd);
            }
        }
        // Sorted and without duplicates, so Exec can close the gaps between kept numbers in one
        // pass; {7,4,7} becomes {4,7}.
        std::sort(FKeep.begin(), FKeep.end());
        FKeep.erase(std::unique(FKeep.begin(), FKeep.end()), FKeep.end());

        FWorkDir = Options.WorkDir;
        FNewSession = Options.NewSession;
        FDeathSignal = Options.DeathSignal;
        // The child compares getppid with this value after setting its death signal.
        FParent = ::getpid();
        FCloseInherited = !Options.InheritDescriptors;
        struct rlimit limit {};
        // The soft limit, capped at 1048576, or 65536 when it is unlimited or unreadable; it only
        // bounds CloseRange's fallback loop.
        FMaxFd = ::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY
                     ? static_cast<int>(std::min<rlim_t>(limit.rlim_cur, 1 << 20))
                     : 65536;
        return true;
    }

    // The descriptor the child reports a failed start on; it stays open until the exec.
    void SetReportFd(int Fd)
    {
        // Fd goes into a sorted copy of FKeep, so this must follow Prepare. FKeep {4,9} and Fd 6
        // give {4,6,9}.
        FReportFd = Fd;
        FSkip = FKeep;
        FSkip.insert(std::upper_bound(FSkip.begin(), FSkip.end(), Fd), Fd);
    }

    // The child's side: only async-signal-safe calls. Never returns; a failure goes to the
    // report descriptor as an errno value.
    [[noreturn]] void Exec() const noexcept
    {
        // PR_SET_PDEATHSIG ties the signal to the parent thread that forked.
        if (FDeathSignal != 0) {
            if (::prctl(PR_SET_PDEATHSIG, FDeathSignal) != 0) {
                Fail();
            }
            // The signal would never come from a parent that is already gone.
            if (::getppid() != FParent) {
                ::_exit(EXEC_FAILED);
            }
        }
        // Every source goes to a fresh number first, so that placing one stream cannot
        // overwrite the source of another (a stream of ours at 0-2 given to another one).
        int moved[3] = {-1, -1, -1};
        // The copies are close-on-exec and numbered 3 or more, so only what dup2 places at 0-2
        // reaches the program.
        for (int target = 0; target < 3; ++target) {
            if (FSource[target] >= 0 &&
                (moved[target] = ::fcntl(FSource[target], F_DUPFD_CLOEXEC, FIRST_EXTRA_FD)) < 0) {
                Fail();
            }
        }
        for (int target = 0; target < 3; ++target) {
            // moved is at least 3 and target at most 2, so dup2 never gets two equal numbers and
            // always clears close-on-exec on the target.
            if (moved[target] >= 0 && ::dup2(moved[target], target) < 0) {
                Fail();
            }
        }
        // Clearing close-on-exec lets each kept descriptor survive the exec at its own number.
        for (const int fd : FKeep) {
            if (::fcntl(fd, F_SETFD, 0) != 0) {
                Fail();
            }
        }
        // Closes every gap between skipped numbers. With FSkip {4,6} it closes 3, then 5, then 7
        // upwards. The report descriptor stays open only until execve closes it, and that close is
        // the success signal.
        if (FCloseInherited) {
            unsigned next = FIRST_EXTRA_FD;
            for (const int fd : FSkip) {
                CloseRange(next, static_cast<unsigned>(fd) - 1, FMaxFd);
                next = static_cast<unsigned>(fd) + 1;
            }
            CloseRange(next, ~0U, FMaxFd);
        }
        // An ignored SIGPIPE would stay ignored across exec, while caught signals are reset by
        // exec itself.
        struct sigaction fallback {};
        fallback.sa_handler = SIG_DFL;
        ::sigaction(SIGPIPE, &fallback, nullptr);
        if (FNewSession && ::setsid() < 0) {
            Fail();
        }
        // This runs before execve, so a relative program path with a slash is resolved from
        // WorkDir.
        if (!FWorkDir.empty() && ::chdir(FWorkDir.c_str()) != 0) {
            Fail();
        }
        // The parent blocked every signal around fork and the mask is inherited, so the child
        // clears it before exec.
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::execve(FPath.c_str(), FArgv.data(), FEnvp.data());
        // Reached only when execve returned, which happens only on failure.
        Fail();
    }

    const std::string& Path() const noexcept { return FPath; }

private:
    // Standard input opens read-only and the others write-only. O_CLOEXEC keeps these parent-side
    // files out of the program; it gets only the dup2 copies.
    bool PrepareStream(int Target, const TStdStream& Stream, std::string& Error)
    {
        const bool input = Target == 0;
        int flags = O_CLOEXEC | (input ? O_RDONLY : O_WRONLY);
        std::string path;
        switch (Stream.Kind) {
        case TStdStreamKind::skInherit:
            // FSource stays -1, so Exec leaves that descriptor as it is.
            return true;
        case TStdStreamKind::skDescriptor:
            if (!IsOpenDescriptor(Stream.Fd)) {
                Error = "descriptor " + std::to_string(Stream.Fd) + " is not open";
                return false;
            }
            FSource[Target] = Stream.Fd;
            return true;
        case TStdStreamKind::skNull:
            path = "/dev/null";
            break;
        case TStdStreamKind::skTruncate:
        case TStdStreamKind::skAppend:
            path = Stream.Path;
            // Standard input is never created or truncated, so a missing input file fails here.
            if (!input) {
                flags |= O_CREAT | (Stream.Kind == TStdStreamKind::skAppend ? O_APPEND : O_TRUNC);
            }
            break;
        }
        // Files that get created receive 0644 less the umask.
        TFileHandle file(::open(path.c_str(), flags, 0644));
        if (!file.IsOpen()) {
            Error = path + ": " + std::strerror(errno);
            return false;
        }
        FSource[Target] = file.Get();
        // Kept in FOpened so the descriptor stays open through the fork; the plan closes it when
        // it goes.
        FOpened.push_back(std::move(file));
        return true;
    }

    [[noreturn]] void Fail() const noexcept
    {
        // errno is saved before write can change it. _exit skips exit handlers and stdio flushes
        // that belong to the parent.
        const int error = errno;
        (void)!::write(FReportFd, &error, sizeof error);
        ::_exit(EXEC_FAILED);
    }

    std::string FPath;
    std::vector<std::string> FArgs;
    std::vector<char*> FArgv;
    std::vector<std::string> FEnv;
    std::vector<char*> FEnvp;
    std::vector<TFileHandle> FOpened;
    int FSource[3] = {-1, -1, -1}; // -1: the stream is ours
    std::vector<int> FKeep;        // sorted, from 3 up
    std::vector<int> FSkip;        // FKeep and the report descriptor, sorted
    std::string FWorkDir;
    bool FNewSession = false;
    int FDeathSignal = 0;
    pid_t FParent = -1;
    bool FCloseInherited = true;
    int FReportFd = -1;
    // Upper bound for CloseRange's fallback loop.
    int FMaxFd = 0;
};

// The pipe a child reports a failed start on, its write end above the standard descriptors
// (so that placing those cannot overwrite it); false with errno set.
bool OpenReportPipe(TFileHandle& ReadEnd, TFileHandle& WriteEnd)
{
    int report[2] = {-1, -1};
    if (::pipe2(report, O_CLOEXEC) != 0) {
        return false;
    }
    ReadEnd = TFileHandle(report[0]);
    WriteEnd = TFileHandle(report[1]);
    // If our standard descriptors were closed, pipe2 can return a number from 0 to 2. Assigning
    // WriteEnd closes that low copy; a failed fcntl leaves WriteEnd empty with errno set.
    if (report[1] < FIRST_EXTRA_FD) {
        WriteEnd = TFileHandle(::fcntl(report[1], F_DUPFD_CLOEXEC, FIRST_EXTRA_FD));
    }
    return WriteEnd.IsOpen();
}

// Blocks every signal of the calling thread while alive: no handler of ours may run in a
// child between fork and exec.
class TSignalsBlocked {
public:
    // The old mask is saved in FOld for the destructor.
    TSignalsBlocked()
    {
        sigset_t all;
        sigfillset(&all);
        ::pthread_sigmask(SIG_SETMASK, &all, &FOld);
    }
    // Only the parent gets here, since the child's Exec never returns.
    ~TSignalsBlocked() { ::pthread_sigmask(SIG_SETMASK, &FOld, nullptr); }
    TSignalsBlocked(const TSignalsBlocked&) = delete;
    TSignalsBlocked& operator=(const TSignalsBlocked&) = delete;

private:
    sigset_t FOld{};
};

// The errno the child reported, or 0 once its exec closed the pipe without a word.
int ReadExecReport(int Fd)
{
    // Start closes its own write end first; otherwise the read would never see end of file. A read
    // of 0 bytes means the exec closed the pipe, and 4 bytes are the child's errno. Anything else,
    // such as a short read or an error, becomes EIO.
    int error = 0;
    ssize_t got = 0;
    do {
        got = ::read(Fd, &error, sizeof error);
    } while (got < 0 && errno == EINTR);
    return got == sizeof error ? error : (got == 0 ? 0 : EIO);
}

// A status that is neither an exit nor a signal leaves Exited false and Signal 0.
TChildExit ExitFromStatus(int Status)
{
    TChildExit exit;
    if (WIFEXITED(Status)) {
        exit.Exited = true;
        exit.Code = WEXITSTATUS(Status);
    } else if (WIFSIGNALED(Status)) {
        exit.Signal = WTERMSIG(Status);
    }
    return exit;
}

// Collects Pid, waiting for it; a failed wait (the child is not ours) reads as exit code 127.
TChildExit Collect(pid_t Pid)
{
    int status = 0;
    pid_t result = 0;
    do {
        result = ::waitpid(Pid, &status, 0);
    } while (result < 0 && errno == EINTR);
    if (result < 0) {
        // A failed wait such as ECHILD reads as TChildExit{Exited, 127}.
        return TChildExit{true, EXEC_FAILED, 0, false};
    }
    return ExitFromStatus(status);
}

std::string StartError(const std::string& Program, int Errno)
{
    return Program + ": " + std::strerror(Errno);
}

} // namespace

std::optional<TChildProgram> TChildProgram::Start(const TChildOptions& Options, std::string& Error)
{
    // Cleared so that an empty Error goes with success.
    Error.clear();
    TExecPlan plan;
    if (!plan.Prepare(Options, Error)) {
        return std::nullopt;
    }
    // The report pipe tells whether the exec worked: it reads empty once the exec closed it,
    // else it carries the errno.
    TFileHandle readEnd;
    TFileHandle writeEnd;
    if (!OpenReportPipe(readEnd, writeEnd)) {
        Error = StartError(Options.Argv.front(), errno);
        return std::nullopt;
    }
    plan.SetReportFd(writeEnd.Get());
    pid_t child = -1;
    {
        // Signals stay blocked only across the fork itself; the parent's mask comes back when the
        // block ends.
        const TSignalsBlocked blocked;
        child = ::fork();
        if (child == 0) {
            plan.Exec();
        }
    }
    // fork's errno is saved before the close below can change it.
    const int forkError = errno;
    // From here on the child holds the only write end, so the read ends when its exec or exit
    // closes it.
    writeEnd.Close();
    if (child < 0) {
        Error = StartError(Options.Argv.front(), forkError);
        return std::nullopt;
    }
    const int error = ReadExecReport(readEnd.Get());
    if (error != 0) {
        // The failed child is collected so no zombie stays, and its 127 status is dropped.
        Collect(child);
        Error = StartError(Options.Argv.front(), error);
        return std::nullopt;
    }
    return TChildProgram(child);
}

TChildProgram::~TChildProgram()
{
    End();
}

// Other is left at -1, so only one object kills or waits for the child.
TChildProgram::TChildProgram(TChildProgram&& Other) noexcept : FPid(std::exchange(Other.FPid, -1))
{
}

TChildProgram& TChildProgram::operator=(TChildProgram&& Other) noexcept
{
    if (this != &Other) {
        End();
        FPid = std::exchange(Other.FPid, -1);
    }
    return *this;
}

void TChildProgram::End() noexcept
{
    // A child that already ended but was not collected can still be signalled; Collect then reaps
    // it.
    if (FPid > 0) {
        ::kill(FPid, SIGKILL);
        Collect(FPid);
        FPid = -1;
    }
}

TChildExit TChildProgram::Wait()
{
    // Once collected or released, the result is the same 127 exit as a failed wait.
    if (FPid <= 0) {
        return TChildExit{true, EXEC_FAILED, 0, false};
    }
    const TChildExit exit = Collect(FPid);
    FPid = -1;
    return exit;
}

std::optional<TChildExit> TChildProgram::TryWait()
{
    if (FPid <= 0) {
        return TChildExit{true, EXEC_FAILED, 0, false};
    }
    int status = 0;
    pid_t result = 0;
    do {
        // With WNOHANG, waitpid returns 0 while the child still runs.
        result = ::waitpid(FPid, &status, WNOHANG);
    } while (result < 0 && errno == EINTR);
    if (result == 0) {
        return std::nullopt;
    }
    // FPid is forgotten after a collection and also after a failed wait.
    FPid = -1;
    return result < 0 ? TChildExit{true, EXEC_FAILED, 0, false} : ExitFromStatus(status);
}

std::optional<TChildExit> TChildProgram::WaitAtMost(std::chrono::milliseconds Timeout)
{
    using TClock = std::chrono::steady_clock;
    const auto deadline = TClock::now() + Timeout;
    // The pause doubles up to 20 ms, and each sleep is cut to the time left. With a 50 ms timeout
    // the sleeps are about 1, 2, 4, 8 and 16 ms, then the 19 left. A zero timeout polls once.
    auto pause = std::chrono::milliseconds(1);
    for (;;) {
        if (const std::optional<TChildExit> exit = TryWait()) {
            return *exit;
        }
        const auto now = TClock::now();
        if (now >= deadline) {
            break;
        }
        std::this_thread::sleep_for(std::min<TClock::duration>(pause, deadline - now));
        pause = std::min(pause * 2, std::chrono::milliseconds(20));
    }
    return std::nullopt;
}

TChildExit TChildProgram::WaitFor(std::chrono::milliseconds Timeout)
{
    // WaitAtMost returns an exit whenever FPid is not positive, so the kill below always targets a
    // real pid.
    if (const std::optional<TChildExit> exit = WaitAtMost(Timeout)) {
        return *exit;
    }
    ::kill(FPid, SIGKILL);
    TChildExit exit = Collect(FPid);
    FPid = -1;
    // TimedOut is set even when the child ended on its own just after the last poll; Signal then
    // shows its own end.
    exit.TimedOut = true;
    return exit;
}

bool TChildProgram::Kill(int Signal)
{
    return FPid > 0 && ::kill(FPid, Signal) == 0;
}

void TChildProgram::Release() noexcept
{
    // The pid is forgotten; nothing collects it while we run on.
    FPid = -1;
}

bool StartDetachedProgram(const TChildOptions& Options, std::string& Error)
{
    Error.clear();
    TExecPlan plan;
    // Refused because the middle process is the child's parent and ends at once, which would
    // deliver the signal straight away.
    if (Options.DeathSignal != 0) {
        Error = "a detached program cannot have a death signal";
        return false;
    }
    if (!plan.Prepare(Options, Error)) {
        return false;
    }
    TFileHandle readEnd;
    TFileHandle writeEnd;
    if (!OpenReportPipe(readEnd, writeEnd)) {
        Error = StartError(Options.Argv.front(), errno);
        return false;
    }
    plan.SetReportFd(writeEnd.Get());
    pid_t middle = -1;
    {
        const TSignalsBlocked blocked;
        middle = ::fork();
        if (middle == 0) {
            // The middle process: starts the program and ends at once, so the program is
            // adopted by the system and nobody has to collect it.
            const pid_t program = ::fork();
            if (program == 0) {
                plan.Exec();
            }
            // A failed second fork is reported through the same pipe, as execve failures are.
            if (program < 0) {
                const int error = errno;
                (void)!::write(writeEnd.Get(), &error, sizeof error);
            }
            ::_exit(program < 0 ? 1 : 0);
        }
    }
    const int forkError = errno;
    writeEnd.Close();
    if (middle < 0) {
        Error = StartError(Options.Argv.front(), forkError);
        return false;
    }
    // The middle process ends at once, so this wait is short. The read then blocks until the
    // program's exec or failure closes its copy of the write end.
    const TChildExit middleExit = Collect(middle);
    const int error = ReadExecReport(readEnd.Get());
    if (error != 0 || !middleExit.Exited || middleExit.Code != 0) {
        // A middle process that failed without reporting an errno is reported with ECHILD's text.
        Error = StartError(Options.Argv.front(), error != 0 ? error : ECHILD);
        return false;
    }
    return true;
}

std::optional<std::string> FindProgramInPath(const std::string& Program, const std::string& Path)
{
    if (Program.empty()) {
        return std::nullopt;
    }
    if (Program.find('/') != std::string::npos) {
        return IsExecutableFile(Program) ? std::optional<std::string>(Program) : std::nullopt;
    }
    std::size_t begin = 0;
    // Using <= gives a trailing colon one last, empty entry. "/bin::/usr/bin:" visits "/bin", "",
    // "/usr/bin" and "", and the empty ones are skipped.
    while (begin <= Path.size()) {
        std::size_t end = Path.find(':', begin);
        if (end == std::string::npos) {
            end = Path.size();
        }
        const std::string folder = Path.substr(begin, end - begin);
        if (!folder.empty()) {
            // "/opt/" and "/opt" both give "/opt/ls" for "ls"; the first executable match wins.
            const std::string candidate =
                folder.back() == '/' ? folder + Program : folder + "/" + Program;
            if (IsExecutableFile(candidate)) {
                return candidate;
            }
        }
        begin = end + 1;
    }
    return std::nullopt;
}

std::string CurrentSearchPath()
{
    const char* value = std::getenv("PATH");
    // A PATH that is set but empty is returned as it is, and nothing is found along it.
    return value != nullptr ? value : "/usr/bin:/bin";
}
