#pragma once
// Starting helper programs (ip, setpriv, daemons) with their output discarded.
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "common/ChildProcessEnd.h"

extern char** environ;

// Starts a program looked up on PATH with standard output and error sent to /dev/null; its
// process id, or -1 when it could not be started.
inline pid_t SpawnQuiet(const std::vector<std::string>& Args)
{
    std::vector<char*> Argv;
    for (const std::string& A : Args)
        Argv.push_back(const_cast<char*>(A.c_str()));
    Argv.push_back(nullptr);
    posix_spawn_file_actions_t Actions;
    posix_spawn_file_actions_init(&Actions);
    posix_spawn_file_actions_addopen(&Actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&Actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t Pid = -1;
    const int Err = posix_spawnp(&Pid, Argv[0], &Actions, nullptr, Argv.data(), environ);
    posix_spawn_file_actions_destroy(&Actions);
    return Err == 0 ? Pid : -1;
}

// Runs a program to its end, at most TimeoutMs; its exit code, or -1 when it could not start,
// was killed for taking too long or did not end normally.
inline int RunQuiet(const std::vector<std::string>& Args, int TimeoutMs = 10000)
{
    const pid_t Pid = SpawnQuiet(Args);
    if (Pid < 0)
        return -1;
    const int Code = WaitChild(Pid, TimeoutMs);
    return Code >= 128 ? -1 : Code;
}
