#include "support/ChildProcess.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>

extern char** environ;

namespace {

using TClock = std::chrono::steady_clock;

// A descriptor owned by the parent while the child is being started.
class TFd {
public:
    TFd() = default;
    explicit TFd(int Fd) : FFd(Fd) {}
    TFd(const TFd&) = delete;
    TFd& operator=(const TFd&) = delete;
    ~TFd() { Reset(); }
    int Get() const noexcept { return FFd; }
    int Release() noexcept { return std::exchange(FFd, -1); }
    void Reset(int Fd = -1) noexcept
    {
        if (FFd >= 0)
            ::close(FFd);
        FFd = Fd;
    }

private:
    int FFd = -1;
};

// Everything the child needs, prepared before the fork so that the child only makes
// async-signal-safe calls.
struct TChildPlan {
    const char* Path = nullptr;
    char* const* Argv = nullptr;
    char* const* Envp = nullptr;
    int In = -1;
    int Out = -1; // -1: inherited
    int Err = -1; // -1: inherited
    const int* Keep = nullptr;
    std::size_t KeepCount = 0;
    const int* Skip = nullptr; // sorted: descriptors from 3 up that the closing leaves alone
    std::size_t SkipCount = 0;
    bool CloseInherited = true;
    int ErrorPipe = -1;
    int DeathSignal = SIGKILL;
    pid_t Parent = -1;
    long MaxFd = 1024;
};

void CloseRange(unsigned First, unsigned Last, long MaxFd)
{
#ifdef SYS_close_range
    if (::syscall(SYS_close_range, First, Last, 0) == 0)
        return;
#endif
    const unsigned End = std::min<unsigned long>(Last, static_cast<unsigned long>(MaxFd));
    for (unsigned Fd = First; Fd <= End && Fd >= First; ++Fd)
        ::close(static_cast<int>(Fd));
}

[[noreturn]] void ExecChild(const TChildPlan& P)
{
    // The death signal is tied to the thread that forked; a parent that is already gone
    // would never send it.
    ::prctl(PR_SET_PDEATHSIG, P.DeathSignal);
    if (::getppid() != P.Parent)
        ::_exit(127);
    sigset_t None;
    ::sigemptyset(&None);
    ::sigprocmask(SIG_SETMASK, &None, nullptr);
    struct sigaction Default {};
    Default.sa_handler = SIG_DFL;
    ::sigaction(SIGPIPE, &Default, nullptr);

    const int Sources[3] = {P.In, P.Out, P.Err};
    for (int Target = 0; Target < 3; ++Target) {
        if (Sources[Target] < 0)
            continue;
        // dup2 onto the same number keeps close-on-exec: clear it by hand then.
        const bool Moved = Sources[Target] != Target ? ::dup2(Sources[Target], Target) >= 0
                                                     : ::fcntl(Target, F_SETFD, 0) == 0;
        if (!Moved) {
            const int Error = errno;
            (void)!::write(P.ErrorPipe, &Error, sizeof Error);
            ::_exit(127);
        }
    }
    for (std::size_t I = 0; I < P.KeepCount; ++I)
        ::fcntl(P.Keep[I], F_SETFD, 0);
    if (P.CloseInherited) {
        unsigned Next = 3;
        for (std::size_t I = 0; I < P.SkipCount; ++I) {
            const auto Fd = static_cast<unsigned>(P.Skip[I]);
            if (Fd > Next)
                CloseRange(Next, Fd - 1, P.MaxFd);
            Next = Fd + 1;
        }
        CloseRange(Next, ~0U, P.MaxFd);
    }
    ::execve(P.Path, P.Argv, P.Envp);
    const int Error = errno;
    (void)!::write(P.ErrorPipe, &Error, sizeof Error);
    ::_exit(127);
}

std::vector<std::string> Environment(const TChildProcessOptions& Options)
{
    std::vector<std::string> Result;
    if (!Options.ClearEnvironment) {
        for (char** E = environ; E != nullptr && *E != nullptr; ++E) {
            const std::string Entry(*E);
            if (Options.Env.count(Entry.substr(0, Entry.find('='))) == 0)
                Result.push_back(Entry);
        }
    }
    for (const auto& [Name, Value] : Options.Env)
        Result.push_back(Name + "=" + Value);
    return Result;
}

std::vector<char*> Pointers(std::vector<std::string>& Strings)
{
    std::vector<char*> Result;
    for (std::string& S : Strings)
        Result.push_back(S.data());
    Result.push_back(nullptr);
    return Result;
}

int OpenOrThrow(const std::string& Path, int Flags)
{
    const int Fd = ::open(Path.c_str(), Flags | O_CLOEXEC, 0644);
    if (Fd < 0)
        throw std::runtime_error("cannot open " + Path + ": " + std::strerror(errno));
    return Fd;
}

} // namespace

std::string FindOnPath(const std::string& Program)
{
    if (Program.find('/') != std::string::npos)
        return Program;
    const char* Path = std::getenv("PATH");
    std::string Dirs = Path != nullptr ? Path : "/usr/bin:/bin";
    for (std::size_t Start = 0; Start <= Dirs.size();) {
        const std::size_t End = std::min(Dirs.find(':', Start), Dirs.size());
        const std::string Dir = Dirs.substr(Start, End - Start);
        const std::string Candidate = (Dir.empty() ? std::string(".") : Dir) + "/" + Program;
        if (::access(Candidate.c_str(), X_OK) == 0)
            return Candidate;
        Start = End + 1;
    }
    return {};
}

int WaitForChild(pid_t Child, std::chrono::milliseconds Limit)
{
    const auto Deadline = TClock::now() + Limit;
    for (;;) {
        int Status = 0;
        const pid_t R = ::waitpid(Child, &Status, WNOHANG);
        if (R == Child)
            return WIFEXITED(Status) ? WEXITSTATUS(Status) : 128 + WTERMSIG(Status);
        if (R < 0 && errno != EINTR)
            return -1;
        if (TClock::now() > Deadline) {
            ::kill(Child, SIGKILL);
            while (::waitpid(Child, &Status, 0) < 0 && errno == EINTR) {
            }
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

TChildProcess::TChildProcess(const std::vector<std::string>& Argv,
                             const TChildProcessOptions& Options)
{
    if (Argv.empty())
        throw std::invalid_argument("no program to start");
    const std::string Path = FindOnPath(Argv[0]);
    if (Path.empty())
        throw std::runtime_error("cannot run " + Argv[0] + ": not found on PATH");
    std::vector<std::string> Args = Argv;
    std::vector<std::string> Env = Environment(Options);
    const std::vector<char*> ArgPointers = Pointers(Args);
    const std::vector<char*> EnvPointers = Pointers(Env);

    TFd In(OpenOrThrow("/dev/null", O_RDONLY));
    TFd Null;
    TFd File;
    TFd PipeRead;
    TFd PipeWrite;
    const auto Target = [&](TChildStream Stream) {
        switch (Stream) {
        case TChildStream::csInherit:
            return -1;
        case TChildStream::csNull:
            if (Null.Get() < 0)
                Null.Reset(OpenOrThrow("/dev/null", O_WRONLY));
            return Null.Get();
        case TChildStream::csFile:
            if (File.Get() < 0)
                File.Reset(
                    OpenOrThrow(Options.OutputPath,
                                O_WRONLY | O_CREAT | (Options.AppendOutput ? O_APPEND : O_TRUNC)));
            return File.Get();
        case TChildStream::csPipe:
            if (PipeWrite.Get() < 0) {
                int Fds[2];
                if (::pipe2(Fds, O_CLOEXEC) != 0)
                    throw std::runtime_error("pipe2 failed");
                PipeRead.Reset(Fds[0]);
                PipeWrite.Reset(Fds[1]);
            }
            return PipeWrite.Get();
        }
        return -1;
    };
    const int Out = Target(Options.Stdout);
    const int Err = Target(Options.Stderr);

    int ErrorFds[2];
    if (::pipe2(ErrorFds, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe2 failed");
    TFd ErrorRead(ErrorFds[0]);
    TFd ErrorWrite(ErrorFds[1]);

    std::vector<int> Skip = Options.KeepDescriptors;
    Skip.push_back(ErrorWrite.Get());
    Skip.erase(std::remove_if(Skip.begin(), Skip.end(), [](int Fd) { return Fd < 3; }), Skip.end());
    std::sort(Skip.begin(), Skip.end());
    Skip.erase(std::unique(Skip.begin(), Skip.end()), Skip.end());

    TChildPlan Plan;
    Plan.Path = Path.c_str();
    Plan.Argv = ArgPointers.data();
    Plan.Envp = EnvPointers.data();
    Plan.In = In.Get();
    Plan.Out = Out;
    Plan.Err = Err;
    Plan.Keep = Options.KeepDescriptors.data();
    Plan.KeepCount = Options.KeepDescriptors.size();
    Plan.Skip = Skip.data();
    Plan.SkipCount = Skip.size();
    Plan.CloseInherited = !Options.InheritDescriptors;
    Plan.ErrorPipe = ErrorWrite.Get();
    Plan.DeathSignal = Options.DeathSignal;
    Plan.Parent = ::getpid();
    Plan.MaxFd = std::max(::sysconf(_SC_OPEN_MAX), 1024L);

    const pid_t Child = ::fork();
    if (Child < 0)
        throw std::runtime_error(std::string("fork failed: ") + std::strerror(errno));
    if (Child == 0)
        ExecChild(Plan);

    FPid = Child;
    ErrorWrite.Reset();
    PipeWrite.Reset();
    int ExecError = 0;
    ssize_t Got;
    while ((Got = ::read(ErrorRead.Get(), &ExecError, sizeof ExecError)) < 0 && errno == EINTR) {
    }
    if (Got == static_cast<ssize_t>(sizeof ExecError)) {
        int Status = 0;
        while (::waitpid(FPid, &Status, 0) < 0 && errno == EINTR) {
        }
        FPid = -1;
        throw std::runtime_error("cannot run " + Path + ": " + std::strerror(ExecError));
    }
    FOutput = PipeRead.Release();
}

TChildProcess::TChildProcess(const std::string& Program, const std::vector<std::string>& Args,
                             const std::map<std::string, std::string>& Env,
                             const std::string& LogPath)
    : TChildProcess(
          [&] {
              std::vector<std::string> Argv{Program};
              Argv.insert(Argv.end(), Args.begin(), Args.end());
              return Argv;
          }(),
          [&] {
              TChildProcessOptions Options;
              Options.Env = Env;
              Options.Stdout = TChildStream::csFile;
              Options.Stderr = TChildStream::csFile;
              Options.OutputPath = LogPath;
              return Options;
          }())
{
}

TChildProcess::TChildProcess(TChildProcess&& Other) noexcept
    : FPid(std::exchange(Other.FPid, -1)), FOutput(std::exchange(Other.FOutput, -1)),
      FExitCode(Other.FExitCode), FTermSignal(Other.FTermSignal)
{
}

TChildProcess& TChildProcess::operator=(TChildProcess&& Other) noexcept
{
    if (this != &Other) {
        Stop();
        FPid = std::exchange(Other.FPid, -1);
        FOutput = std::exchange(Other.FOutput, -1);
        FExitCode = Other.FExitCode;
        FTermSignal = Other.FTermSignal;
    }
    return *this;
}

TChildProcess::~TChildProcess()
{
    Stop();
}

void TChildProcess::Reaped(int Status) noexcept
{
    FPid = -1;
    FExitCode = WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
    FTermSignal = WIFSIGNALED(Status) ? WTERMSIG(Status) : 0;
}

void TChildProcess::CloseOutput() noexcept
{
    if (FOutput >= 0)
        ::close(FOutput);
    FOutput = -1;
}

bool TChildProcess::Running()
{
    return !Wait(std::chrono::milliseconds(0));
}

bool TChildProcess::Wait(std::chrono::milliseconds Limit)
{
    const auto Deadline = TClock::now() + Limit;
    auto Pause = std::chrono::milliseconds(1);
    while (FPid > 0) {
        int Status = 0;
        const pid_t R = ::waitpid(FPid, &Status, WNOHANG);
        if (R == FPid) {
            Reaped(Status);
            break;
        }
        if (R < 0 && errno != EINTR) {
            FPid = -1; // not our child any more: nothing left to wait for
            break;
        }
        if (TClock::now() >= Deadline)
            return false;
        std::this_thread::sleep_for(Pause);
        Pause = std::min(Pause * 2, std::chrono::milliseconds(20));
    }
    return true;
}

void TChildProcess::Signal(int Signal) noexcept
{
    if (FPid > 0)
        ::kill(FPid, Signal);
}

void TChildProcess::Stop(std::chrono::milliseconds Grace) noexcept
{
    if (FPid > 0) {
        ::kill(FPid, SIGTERM);
        bool Ended = false;
        try {
            Ended = Wait(Grace);
        } catch (...) {
        }
        if (!Ended) {
            ::kill(FPid, SIGKILL);
            int Status = 0;
            pid_t R;
            while ((R = ::waitpid(FPid, &Status, 0)) < 0 && errno == EINTR) {
            }
            if (R == FPid)
                Reaped(Status);
            FPid = -1;
        }
    }
    CloseOutput();
}

bool TChildProcess::ReadOutput(std::string& Text, std::chrono::milliseconds Limit,
                               const std::function<bool(const std::string&)>& Done)
{
    const auto Deadline = TClock::now() + Limit;
    while (!Done(Text)) {
        const auto Left =
            std::chrono::duration_cast<std::chrono::milliseconds>(Deadline - TClock::now());
        if (FOutput < 0 || Left.count() <= 0)
            return false;
        pollfd P{FOutput, POLLIN, 0};
        const int Ready = ::poll(&P, 1, static_cast<int>(Left.count()));
        if (Ready < 0 && errno == EINTR)
            continue;
        if (Ready <= 0)
            return false;
        char Buffer[4096];
        const ssize_t Got = ::read(FOutput, Buffer, sizeof Buffer);
        if (Got < 0 && errno == EINTR)
            continue;
        if (Got <= 0)
            return Done(Text);
        Text.append(Buffer, static_cast<std::size_t>(Got));
    }
    return true;
}

int TChildProcess::Run(const std::vector<std::string>& Argv, const TChildProcessOptions& Options,
                       std::chrono::milliseconds Limit)
{
    try {
        TChildProcess Child(Argv, Options);
        if (!Child.Wait(Limit)) {
            Child.Signal(SIGKILL);
            Child.Stop();
            return -1;
        }
        return Child.ExitCode();
    } catch (const std::exception&) {
        return -1;
    }
}

std::string TChildProcess::RunForOutput(const std::vector<std::string>& Argv,
                                        const TChildProcessOptions& Options,
                                        std::chrono::milliseconds Limit)
{
    TChildProcessOptions Captured = Options;
    Captured.Stdout = TChildStream::csPipe;
    if (Captured.Stderr == TChildStream::csInherit)
        Captured.Stderr = TChildStream::csNull;
    std::string Text;
    try {
        const auto Deadline = TClock::now() + Limit;
        TChildProcess Child(Argv, Captured);
        Child.ReadOutput(Text, Limit, [](const std::string&) { return false; });
        const auto Left =
            std::chrono::duration_cast<std::chrono::milliseconds>(Deadline - TClock::now());
        if (!Child.Wait(std::max(Left, std::chrono::milliseconds(0))))
            Child.Signal(SIGKILL);
    } catch (const std::exception&) {
    }
    return Text;
}
