#pragma once

#include <cerrno>
#include <chrono>
#include <csignal>
#include <thread>

#include <sys/types.h>
#include <sys/wait.h>

// Waits up to TimeoutMs for Child to end and reaps it. Its exit code (128 + the signal when a
// signal ended it), or -1 when it was killed for taking too long.
inline int WaitChild(pid_t Child, int TimeoutMs)
{
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs);
    for (;;) {
        int Status = 0;
        const pid_t R = ::waitpid(Child, &Status, WNOHANG);
        if (R == Child)
            return WIFEXITED(Status) ? WEXITSTATUS(Status) : 128 + WTERMSIG(Status);
        if (R < 0 && errno != EINTR)
            return -1;
        if (std::chrono::steady_clock::now() > Deadline) {
            ::kill(Child, SIGKILL);
            ::waitpid(Child, &Status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// Ends Child: SIGTERM, then SIGKILL if it has not ended within GraceMs; reaps it.
inline void EndChild(pid_t Child, int GraceMs)
{
    if (Child <= 0)
        return;
    ::kill(Child, SIGTERM);
    WaitChild(Child, GraceMs);
}
