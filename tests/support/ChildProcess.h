#pragma once

#include <chrono>
#include <csignal>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

#include "base/ChildProgram.h"

// Where a child's standard output or error goes.
enum class TChildStream : std::uint8_t {
    csInherit = 0, // the test's own stream
    csNull = 1,    // /dev/null
    csFile = 2,    // TChildProcessOptions::OutputPath (shared by both streams when both go there)
    csPipe = 3,    // a pipe this object reads (shared by both streams when both go there)
};

// How a child is started.
struct TChildProcessOptions {
    // Variables set in the child (replacing values of the same name).
    std::map<std::string, std::string> Env;
    // Start from an empty environment instead of this process's (Env is then the whole of it).
    bool ClearEnvironment = false;
    TChildStream Stdout = TChildStream::csNull;
    TChildStream Stderr = TChildStream::csNull;
    // The file of csFile streams: created, or truncated unless AppendOutput.
    std::string OutputPath;
    bool AppendOutput = false;
    // The signal the child gets when the thread that started it ends (a crashed test).
    int DeathSignal = SIGKILL;
    // Descriptors the child keeps at their numbers; every other one from 3 up is closed.
    std::vector<int> KeepDescriptors;
    // Keeps every inherited descriptor open that is not close-on-exec (a careless spawn).
    bool InheritDescriptors = false;
};

// One child program that never outlives its owner: started by TChildProgram, it gets a death
// signal for when the test dies, reads /dev/null as its input and keeps no inherited
// descriptor. Every wait is bounded; the destructor terminates (SIGTERM, SIGKILL
// after a grace period) and reaps it. Move-only; one owning thread.
class TChildProcess {
public:
    // Starts Argv (Argv[0] looked up on PATH when it holds no slash); throws
    // std::runtime_error when the program cannot be found or run.
    explicit TChildProcess(const std::vector<std::string>& Argv,
                           const TChildProcessOptions& Options = {});
    // Starts Program with Args and this process's environment plus Env, both output streams
    // into LogPath.
    TChildProcess(const std::string& Program, const std::vector<std::string>& Args,
                  const std::map<std::string, std::string>& Env, const std::string& LogPath);
    TChildProcess(TChildProcess&& Other) noexcept;
    TChildProcess& operator=(TChildProcess&& Other) noexcept;
    TChildProcess(const TChildProcess&) = delete;
    TChildProcess& operator=(const TChildProcess&) = delete;
    ~TChildProcess();

    // The process id; -1 once it has been reaped.
    pid_t Pid() const noexcept { return FChild ? FChild->Pid() : -1; }
    // True while the child has not ended (an ended child is reaped here).
    bool Running();
    // Waits up to Limit for the child to end by itself; true when it has ended (and is reaped).
    bool Wait(std::chrono::milliseconds Limit);
    // The exit code of a child that has ended by calling exit; -1 while it runs or when a
    // signal ended it.
    int ExitCode() const noexcept { return FExitCode; }
    // The signal that ended the child; 0 while it runs or when it exited.
    int TermSignal() const noexcept { return FTermSignal; }
    // Sends Signal to the child while it has not been reaped.
    void Signal(int Signal) noexcept;
    // Ends the child: SIGTERM, SIGKILL when it has not ended after Grace; reaps it. Later
    // calls do nothing.
    void Stop(std::chrono::milliseconds Grace = std::chrono::seconds(3)) noexcept;

    // The read end of the output pipe (csPipe streams), else -1.
    int OutputFd() const noexcept { return FOutput; }
    // Appends what arrives on the output pipe to Text until Done(Text) holds, the pipe ends or
    // Limit passes; the final Done(Text).
    bool ReadOutput(std::string& Text, std::chrono::milliseconds Limit,
                    const std::function<bool(const std::string&)>& Done);

    // Runs Argv to its end, at most Limit (then it is killed); its exit code, or -1 when it
    // could not start, took too long or was ended by a signal.
    static int Run(const std::vector<std::string>& Argv, const TChildProcessOptions& Options = {},
                   std::chrono::milliseconds Limit = std::chrono::seconds(10));
    // Runs Argv to its end like Run with its standard output captured (standard error is
    // discarded); what it printed, also when it failed.
    static std::string RunForOutput(const std::vector<std::string>& Argv,
                                    const TChildProcessOptions& Options = {},
                                    std::chrono::milliseconds Limit = std::chrono::seconds(10));

private:
    void Ended(const TChildExit& Exit) noexcept;
    void CloseOutput() noexcept;

    std::optional<TChildProgram> FChild;
    int FOutput = -1;
    int FExitCode = -1;
    int FTermSignal = 0;
};

// The full path of Program found on PATH (Program itself when it holds a slash); empty when
// it is not there.
std::string FindOnPath(const std::string& Program);

// Waits up to Limit for a child that some other code started and reaps it: its exit code,
// 128 + the signal that ended it, or -1 when it was killed for taking too long.
int WaitForChild(pid_t Child, std::chrono::milliseconds Limit);
