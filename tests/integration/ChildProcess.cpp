/*
 * Runs a program as a child of the test. The constructor forks, and the child sends its standard
 * output and error into the log file, adds the given environment variables and replaces itself
 * with the program. Running polls without blocking and keeps the exit code once the child has
 * ended. Stop, and through it the destructor, ends and reaps the child with EndChild. FPid = -1
 * marks a child that needs nothing more.
 */
#include "integration/ChildProcess.h"

#include "common/ChildProcessEnd.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

TChildProcess::TChildProcess(const std::string& Program, const std::vector<std::string>& Args,
                             const std::map<std::string, std::string>& Env,
                             const std::string& LogPath)
{
    std::vector<std::string> Argv{Program};
    Argv.insert(Argv.end(), Args.begin(), Args.end());
    FPid = ::fork();
    if (FPid < 0)
        throw std::runtime_error("fork failed");
    // This runs in the forked child. If execv fails, _exit(127) ends it without running the test
    // process's destructors.
    if (FPid == 0) {
        const int Log = ::open(LogPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (Log >= 0) {
            ::dup2(Log, 1);
            ::dup2(Log, 2);
            ::close(Log);
        }
        for (const auto& [Name, Value] : Env)
            ::setenv(Name.c_str(), Value.c_str(), 1);
        // execv needs writable char pointers ending in a null. They point into Argv, which lives
        // until the exec.
        std::vector<char*> Raw;
        for (std::string& A : Argv)
            Raw.push_back(A.data());
        Raw.push_back(nullptr);
        ::execv(Program.c_str(), Raw.data());
        ::_exit(127);
    }
}

TChildProcess::~TChildProcess()
{
    Stop();
}

bool TChildProcess::Running()
{
    if (FPid <= 0)
        return false;
    int Status = 0;
    // With WNOHANG, waitpid returns 0 while the child still runs.
    if (::waitpid(FPid, &Status, WNOHANG) == FPid) {
        FPid = -1;
        FExitCode = WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
        return false;
    }
    return true;
}

void TChildProcess::Stop()
{
    if (FPid <= 0)
        return;
    EndChild(FPid, 3000);
    FPid = -1;
}
