#pragma once

#include <map>
#include <string>
#include <sys/types.h>
#include <vector>

// A child program that is always ended: terminated (then killed after a grace period) and
// reaped when the object goes away.
class TChildProcess {
public:
    // Starts Program with Args and the current environment plus Env; output goes to LogPath.
    TChildProcess(const std::string& Program, const std::vector<std::string>& Args,
                  const std::map<std::string, std::string>& Env, const std::string& LogPath);
    ~TChildProcess();
    TChildProcess(const TChildProcess&) = delete;
    TChildProcess& operator=(const TChildProcess&) = delete;

    // True while the child has not ended.
    bool Running();
    // The exit code once Running() has seen the child end by itself; -1 before, or when it was
    // ended by a signal.
    int ExitCode() const noexcept { return FExitCode; }
    // Ends the child now (SIGTERM, SIGKILL after 3 s) and reaps it.
    void Stop();

private:
    pid_t FPid = -1;
    int FExitCode = -1;
};
