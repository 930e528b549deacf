#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// Where one of a child's standard streams comes from or goes to.
enum class TStdStreamKind : std::uint8_t {
    skInherit = 0,    // ours
    skNull = 1,       // /dev/null
    skTruncate = 2,   // Path, created or emptied; standard input reads it
    skAppend = 3,     // Path, created or appended to; standard input reads it
    skDescriptor = 4, // Fd, a descriptor of ours
};

// One standard stream of a child; inherited unless set otherwise.
struct TStdStream {
    TStdStreamKind Kind = TStdStreamKind::skInherit;
    std::string Path{}; // skTruncate, skAppend
    int Fd = -1;        // skDescriptor

    // /dev/null.
    static TStdStream Null() { return {TStdStreamKind::skNull, {}, -1}; }
    // The file Path, emptied first unless Append (standard input just reads it).
    static TStdStream File(std::string Path, bool Append)
    {
        return {Append ? TStdStreamKind::skAppend : TStdStreamKind::skTruncate, std::move(Path),
                -1};
    }
    // Our descriptor Fd (the child gets a copy; we keep ours).
    static TStdStream Descriptor(int Fd) { return {TStdStreamKind::skDescriptor, {}, Fd}; }
};

// What another program is started with. Unless told otherwise, the child gets only standard
// input, output and error of ours (every descriptor from 3 up is closed before its exec), an
// empty signal mask and the default action for SIGPIPE, whatever the caller set for itself.
// Everything is prepared before the fork; between fork and exec the child only makes
// async-signal-safe calls.
struct TChildOptions {
    // The program and its arguments; a program name without a slash is looked up along PATH.
    std::vector<std::string> Argv{};
    // "NAME=value" entries added to (or replacing those of) our environment.
    std::vector<std::string> EnvAdditions{};
    // The child's working folder; empty = ours.
    std::string WorkDir{};
    // Starts the child in a session of its own (our terminal's signals do not reach it).
    bool NewSession = false;
    // Starts from an empty environment: EnvAdditions is then the whole of it.
    bool ClearEnvironment = false;
    // The child's standard input, output and error. Output and error naming the same file
    // share one open file, so neither overwrites the other.
    TStdStream Stdin{};
    TStdStream Stdout{};
    TStdStream Stderr{};
    // The signal the child gets when the thread that started it ends; 0 = none. A detached
    // start refuses one (its starter ends at once).
    int DeathSignal = 0;
    // Descriptors from 3 up that the child keeps at their numbers, close-on-exec or not.
    std::vector<int> KeepDescriptors{};
    // Passes on every descriptor of ours that is not close-on-exec instead of closing them.
    bool InheritDescriptors = false;
};

// How a child ended.
struct TChildExit {
    bool Exited = false;   // it returned or called exit; Code holds its exit code
    int Code = 0;          // exit code when Exited
    int Signal = 0;        // the signal that ended it, else 0
    bool TimedOut = false; // a bounded wait ran out and the child was killed
    // The shell's form of the status: the exit code, or 128 + the signal.
    int ShellCode() const noexcept { return Exited ? Code : 128 + Signal; }
};

// One started child program that we wait for. The owner waits for it (with or without a
// limit); a child still running when its owner goes is killed and collected, unless it was
// let go with Release.
class TChildProgram {
public:
    // Starts Options' program; nothing, with Error, when it could not be started (not
    // found, not executable, exec refused).
    static std::optional<TChildProgram> Start(const TChildOptions& Options, std::string& Error);

    // Kills and collects a child that still runs, unless released.
    ~TChildProgram();
    TChildProgram(const TChildProgram&) = delete;
    TChildProgram& operator=(const TChildProgram&) = delete;
    // Takes the child of Other, which then holds none.
    TChildProgram(TChildProgram&& Other) noexcept;
    // Ends the child held (as the destructor does) and takes the one of Other.
    TChildProgram& operator=(TChildProgram&& Other) noexcept;

    // The child's process id; -1 once it was collected or released.
    int Pid() const noexcept { return FPid; }
    // Waits until the child ends.
    TChildExit Wait();
    // Waits at most Timeout for the child to end; nothing when it still runs (it is left
    // running).
    std::optional<TChildExit> WaitAtMost(std::chrono::milliseconds Timeout);
    // Waits at most Timeout; a child still running then is killed (SIGKILL; the child only,
    // not programs it started itself), collected and reported with TimedOut.
    TChildExit WaitFor(std::chrono::milliseconds Timeout);
    // The child's end when it has ended, else nothing; never blocks.
    std::optional<TChildExit> TryWait();
    // Sends Signal to the child while it has not been collected; false otherwise.
    bool Kill(int Signal);
    // Lets the child run on: neither killed nor waited for by this object. Once we end, the
    // system adopts it.
    void Release() noexcept;

private:
    explicit TChildProgram(int Pid) noexcept : FPid(Pid) {}
    void End() noexcept;

    int FPid = -1;
};

// Starts Options' program so that it runs on without us: a middle process starts it and ends
// at once, so the system adopts it; no zombie is left and nothing has to wait for it. False,
// with Error, when it could not be started.
bool StartDetachedProgram(const TChildOptions& Options, std::string& Error);

// The full path of an executable Program: a name with a slash stands for itself, any other
// is looked up in the folders of Path (colon-separated; empty entries are skipped).
std::optional<std::string> FindProgramInPath(const std::string& Program, const std::string& Path);

// The current PATH; the usual system folders when it is not set.
std::string CurrentSearchPath();
