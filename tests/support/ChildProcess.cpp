/*
 * Starts, watches and ends child programs for tests on top of TChildProgram, and reaps plain pids
 * for other callers. Options turn into TChildOptions in BaseOptions, and the constructor adds an
 * output pipe when a stream asks for one. From then on, the FChild, FOutput, FExitCode and
 * FTermSignal fields carry the state. Wait, Running, Run and Stop end in Ended, which drops FChild
 * and records how the child ended. Stop runs from the destructor and from move assignment, so the
 * owner never outlives a child it has not reaped. Run and RunForOutput start, wait and record
 * within a single call.
 */
#include "support/ChildProcess.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>

#include "base/FileHandle.h"

namespace {

using TClock = std::chrono::steady_clock;

// The base options for a test's child; Pipe receives the write end of the output pipe
// when a stream goes there.
TChildOptions BaseOptions(const std::vector<std::string>& Argv, const TChildProcessOptions& Options,
                          int PipeWrite)
{
    TChildOptions Base;
    Base.Argv = Argv;
    for (const auto& [Name, Value] : Options.Env)
        Base.EnvAdditions.push_back(Name + "=" + Value);
    Base.ClearEnvironment = Options.ClearEnvironment;
    // Input always comes from /dev/null, whatever the options say, so a child never blocks reading
    // the test's terminal.
    Base.Stdin = TStdStream::Null();
    // Both streams resolve through here, so csPipe gives both the same write end and csFile the
    // same OutputPath.
    const auto Stream = [&](TChildStream Kind) {
        switch (Kind) {
        case TChildStream::csInherit:
            return TStdStream{};
        case TChildStream::csNull:
            return TStdStream::Null();
        case TChildStream::csFile:
            return TStdStream::File(Options.OutputPath, Options.AppendOutput);
        case TChildStream::csPipe:
            return TStdStream::Descriptor(PipeWrite);
        }
        // Reached only for a value outside the enum; such a stream is inherited.
        return TStdStream{};
    };
    Base.Stdout = Stream(Options.Stdout);
    Base.Stderr = Stream(Options.Stderr);
    Base.DeathSignal = Options.DeathSignal;
    Base.KeepDescriptors = Options.KeepDescriptors;
    Base.InheritDescriptors = Options.InheritDescriptors;
    return Base;
}

} // namespace

std::string FindOnPath(const std::string& Program)
{
    // A name with a slash is a path already; it is returned without checking that it exists.
    if (Program.find('/') != std::string::npos)
        return Program;
    return FindProgramInPath(Program, CurrentSearchPath()).value_or("");
}

// Polls with WNOHANG every 5 ms instead of blocking, so the deadline can be checked between polls.
int WaitForChild(pid_t Child, std::chrono::milliseconds Limit)
{
    const auto Deadline = TClock::now() + Limit;
    for (;;) {
        int Status = 0;
        const pid_t R = ::waitpid(Child, &Status, WNOHANG);
        if (R == Child)
            return WIFEXITED(Status) ? WEXITSTATUS(Status) : 128 + WTERMSIG(Status);
        // R == 0 means the child still runs; EINTR just retries the poll.
        if (R < 0 && errno != EINTR)
            return -1;
        if (TClock::now() > Deadline) {
            ::kill(Child, SIGKILL);
            // Blocks until the killed child is collected, so no zombie is left, and retries if a
            // signal interrupts.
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
    TFileHandle PipeRead;
    TFileHandle PipeWrite;
    if (Options.Stdout == TChildStream::csPipe || Options.Stderr == TChildStream::csPipe) {
        int Fds[2];
        if (::pipe2(Fds, O_CLOEXEC) != 0)
            throw std::runtime_error(std::string("pipe2 failed: ") + std::strerror(errno));
        // Both ends are close-on-exec; the write end reaches the child only because BaseOptions
        // names it as a stream.
        PipeRead = TFileHandle(Fds[0]);
        PipeWrite = TFileHandle(Fds[1]);
    }
    std::string Error;
    FChild = TChildProgram::Start(BaseOptions(Argv, Options, PipeWrite.Get()), Error);
    if (!FChild)
        throw std::runtime_error("cannot run " + Argv[0] + ": " + Error);
    // Reached only after a successful start, so a failed start keeps no read end in this object.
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

// Leaves Other with no child and no pipe, so its destructor's Stop touches nothing this object now
// owns.
TChildProcess::TChildProcess(TChildProcess&& Other) noexcept
    : FChild(std::exchange(Other.FChild, std::nullopt)), FOutput(std::exchange(Other.FOutput, -1)),
      FExitCode(Other.FExitCode), FTermSignal(Other.FTermSignal)
{
}

TChildProcess& TChildProcess::operator=(TChildProcess&& Other) noexcept
{
    if (this != &Other) {
        // Ends and reaps the child this object held before it takes over Other's.
        Stop();
        FChild = std::exchange(Other.FChild, std::nullopt);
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

void TChildProcess::Ended(const TChildExit& Exit) noexcept
{
    FChild.reset();
    // A child ended by a signal gets -1 here, and the signal goes to FTermSignal.
    FExitCode = Exit.Exited ? Exit.Code : -1;
    FTermSignal = Exit.Signal;
}

void TChildProcess::CloseOutput() noexcept
{
    if (FOutput >= 0)
        ::close(FOutput);
    // Also reset when nothing was open, so repeated calls never close a stale number.
    FOutput = -1;
}

bool TChildProcess::Running()
{
    // A zero limit only checks; a child found ended is still recorded and reaped through Wait.
    return !Wait(std::chrono::milliseconds(0));
}

bool TChildProcess::Wait(std::chrono::milliseconds Limit)
{
    // No child left (already reaped, or moved from) counts as ended.
    if (!FChild)
        return true;
    const std::optional<TChildExit> Exit = FChild->WaitAtMost(Limit);
    if (Exit)
        Ended(*Exit);
    return Exit.has_value();
}

void TChildProcess::Signal(int Signal) noexcept
{
    if (FChild)
        FChild->Kill(Signal);
}

void TChildProcess::Stop(std::chrono::milliseconds Grace) noexcept
{
    // The check makes Stop a no-op after the child is reaped or moved away, as the destructor
    // needs.
    if (FChild && FChild->Pid() > 0) {
        FChild->Kill(SIGTERM);
        try {
            Ended(FChild->WaitFor(Grace));
        } catch (...) {
            FChild.reset(); // killed and collected on its way out
        }
    }
    // Runs even when the wait threw, so the child is never left held.
    FChild.reset();
    CloseOutput();
}

bool TChildProcess::ReadOutput(std::string& Text, std::chrono::milliseconds Limit,
                               const std::function<bool(const std::string&)>& Done)
{
    const auto Deadline = TClock::now() + Limit;
    // Done is checked before any read, so text that already satisfies it returns true at once.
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
        // End of file or a read error stops reading; the answer is whether the text gathered so
        // far satisfies Done.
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
        if (!Child.FChild)
            return -1;
        const TChildExit Exit = Child.FChild->WaitFor(Limit);
        // Records the end so ExitCode reflects it; a signal death therefore yields -1.
        Child.Ended(Exit);
        return Exit.TimedOut ? -1 : Child.ExitCode();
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
    // Only an inherited stderr is silenced; a csFile stderr stays, and a csPipe stderr mixes into
    // Text.
    if (Captured.Stderr == TChildStream::csInherit)
        Captured.Stderr = TChildStream::csNull;
    std::string Text;
    try {
        const auto Deadline = TClock::now() + Limit;
        TChildProcess Child(Argv, Captured);
        // Done never holds, so reading continues until the pipe ends or Limit passes.
        Child.ReadOutput(Text, Limit, [](const std::string&) { return false; });
        const auto Left =
            std::chrono::duration_cast<std::chrono::milliseconds>(Deadline - TClock::now());
        // Whatever time reading left over goes to the wait, clamped at zero once the deadline has
        // passed.
        Child.FChild->WaitFor(std::max(Left, std::chrono::milliseconds(0)));
    } catch (const std::exception&) {
    }
    return Text;
}
