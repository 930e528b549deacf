#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

// What another program is started with. The child gets only standard input, output and error
// of ours (every descriptor from 3 up is closed before its exec), an empty signal mask and the
// default action for SIGPIPE, whatever the caller set for itself.
struct TChildOptions {
    // The program and its arguments; a program name without a slash is looked up along PATH.
    std::vector<std::string> Argv;
    // "NAME=value" entries added to (or replacing those of) our environment.
    std::vector<std::string> EnvAdditions;
    // The child's working folder; empty = ours.
    std::string WorkDir;
    // Starts the child in a session of its own (our terminal's signals do not reach it).
    bool NewSession = false;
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
    // Starts AOptions' program; nothing, with AError, when it could not be started (not
    // found, not executable, exec refused).
    static std::optional<TChildProgram> Start(const TChildOptions& AOptions, std::string& AError);

    // Kills and collects a child that still runs, unless released.
    ~TChildProgram();
    TChildProgram(const TChildProgram&) = delete;
    TChildProgram& operator=(const TChildProgram&) = delete;
    // Takes the child of AOther, which then holds none.
    TChildProgram(TChildProgram&& AOther) noexcept;
    // Ends the child held (as the destructor does) and takes the one of AOther.
    TChildProgram& operator=(TChildProgram&& AOther) noexcept;

    // The child's process id; -1 once it was collected or released.
    int Pid() const noexcept { return FPid; }
    // Waits until the child ends.
    TChildExit Wait();
    // Waits at most ATimeout; a child still running then is killed (SIGKILL; the child only,
    // not programs it started itself), collected and reported with TimedOut.
    TChildExit WaitFor(std::chrono::milliseconds ATimeout);
    // The child's end when it has ended, else nothing; never blocks.
    std::optional<TChildExit> TryWait();
    // Sends ASignal to the child while it has not been collected; false otherwise.
    bool Kill(int ASignal);
    // Lets the child run on: neither killed nor waited for by this object. Once we end, the
    // system adopts it.
    void Release() noexcept;

private:
    explicit TChildProgram(int APid) noexcept : FPid(APid) {}
    void End() noexcept;

    int FPid = -1;
};

// Starts AOptions' program so that it runs on without us: a middle process starts it and ends
// at once, so the system adopts it; no zombie is left and nothing has to wait for it. False,
// with AError, when it could not be started.
bool StartDetachedProgram(const TChildOptions& AOptions, std::string& AError);

// The full path of an executable AProgram: a name with a slash stands for itself, any other
// is looked up in the folders of APath (colon-separated; empty entries are skipped).
std::optional<std::string> FindProgramInPath(const std::string& AProgram, const std::string& APath);

// The current PATH; the usual system folders when it is not set.
std::string CurrentSearchPath();
