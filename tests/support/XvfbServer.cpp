/*
 * Starts a private Xvfb server on the first free display number it finds, trying up to 30
 * candidates. Each attempt passes the write end of a pipe through -displayfd and waits up to 15 s
 * for Xvfb to write its display number back. Only when the number read back matches the one
 * requested is the server kept. TXvfbServer then holds the child; Pid, Running and Stop act on it
 * and allow for none being held.
 */
#include "support/XvfbServer.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <utility>

namespace {

bool PathExists(const std::string& Path)
{
    struct stat st {};
    // lstat counts even a dangling link as taken.
    return lstat(Path.c_str(), &st) == 0;
}

// Reads the display number Xvfb writes to -displayfd once it is ready; -1 when it does not.
int ReadDisplayNumber(int Fd, int TimeoutMs)
{
    std::string text;
    // Each poll waits only for the time left, so the total wait stays within TimeoutMs.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            end - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return -1;
        pollfd p{Fd, POLLIN, 0};
        const int r = poll(&p, 1, static_cast<int>(left.count()));
        // An interrupted poll is retried.
        if (r < 0 && errno == EINTR)
            continue;
        // r == 0 means the time ran out.
        if (r <= 0)
            return -1;
        char buf[32];
        const ssize_t n = read(Fd, buf, sizeof buf);
        if (n <= 0)
            return -1; // the server ended without becoming ready
        text.append(buf, static_cast<std::size_t>(n));
        // Xvfb ends the number with a newline; atoi reads the leading digits, e.g. "412\n" gives
        // 412.
        if (text.find('\n') != std::string::npos)
            return std::atoi(text.c_str());
    }
}

} // namespace

TXvfbServer TXvfbServer::Start(int Width, int Height, const std::vector<std::string>& ExtraArgs)
{
    // Spread parallel test programs over the range; each candidate is checked and a taken
    // one (the server refuses it) moves on to the next.
    int n = 200 + static_cast<int>(getpid() % 700);
    // The step keeps n within 200..899: with a pid of 1234, n starts at 734, then goes to 771;
    // from 899 it wraps to 236. Because 37 and 700 share no factor, the 30 attempts try 30
    // different numbers.
    for (int attempt = 0; attempt < 30; ++attempt, n = 200 + (n - 200 + 37) % 700) {
        const std::string num = std::to_string(n);
        // A socket or lock file for this number means another server holds it.
        if (PathExists("/tmp/.X11-unix/X" + num) || PathExists("/tmp/.X" + num + "-lock"))
            continue;
        int fds[2];
        // Without a pipe no attempt can work, so the loop ends and the final error is thrown.
        if (pipe2(fds, O_CLOEXEC) != 0)
            break;
        std::vector<std::string> args{"Xvfb",
                                      ":" + num,
                                      "-screen",
                                      "0",
                                      std::to_string(Width) + "x" + std::to_string(Height) + "x24",
                                      "-noreset",
                                      "-nolisten",
                                      "tcp",
                                      "-displayfd",
                                      std::to_string(fds[1])};
        args.insert(args.end(), ExtraArgs.begin(), ExtraArgs.end());
        TChildProcessOptions options;
        options.KeepDescriptors = {fds[1]}; // the server inherits the write end only
        // Terminated rather than killed with the test, so that it removes its socket and lock.
        options.DeathSignal = SIGTERM;
        std::optional<TChildProcess> server;
        try {
            // Started inside try so both pipe ends are closed if starting the child throws.
            server.emplace(args, options);
        } catch (const std::exception& e) {
            close(fds[0]);
            close(fds[1]);
            throw std::runtime_error(std::string("cannot run Xvfb (is it installed?): ") +
                                     e.what());
        }
        // With the parent's write end closed, the server holds the only one, so read returns 0 if
        // it exits before writing.
        close(fds[1]);
        const int shown = ReadDisplayNumber(fds[0], 15000);
        close(fds[0]);
        // A different number, or none, moves on to the next candidate.
        if (shown == n)
            return TXvfbServer(std::move(*server), ":" + num);
    }
    throw std::runtime_error("could not start Xvfb on a free display");
}

pid_t TXvfbServer::Pid() const
{
    return FServer ? FServer->Pid() : -1;
}

bool TXvfbServer::Running() noexcept
{
    // False when no server is held.
    return FServer && FServer->Running();
}

void TXvfbServer::Stop() noexcept
{
    if (FServer)
        FServer->Stop();
}

bool RunOnDisplay(const std::string& Display, const std::vector<std::string>& Args, int TimeoutMs)
{
    TChildProcessOptions options;
    options.Env["DISPLAY"] = Display;
    // Run's result is the program's exit status, and only 0 counts as success.
    return TChildProcess::Run(Args, options, std::chrono::milliseconds(TimeoutMs)) == 0;
}
