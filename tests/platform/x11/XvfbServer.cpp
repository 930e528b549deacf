/*
 * Starts and stops private Xvfb servers for tests, and runs commands against a given display.
 * Start tries candidate display numbers one by one, launches Xvfb with -displayfd pointing at a
 * pipe, and accepts the server only once it writes back the number it was given; otherwise the
 * child is ended and the next number is tried. TXvfbServer owns the child's pid: a move hands it
 * over and leaves -1 behind. Stop, which the destructor and move assignment call, ends the child
 * through EndChild. RunOnDisplay spawns a command with DISPLAY replaced and counts it as a success
 * only on exit status 0 within the time-out.
 */
#include "platform/x11/XvfbServer.h"

#include "common/ChildProcessEnd.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <thread>
#include <utility>

// The process environment, passed on unchanged to Xvfb by posix_spawnp.
extern char** environ;

namespace {

bool PathExists(const std::string& Path)
{
    // lstat does not follow links, so the entry itself counts even when it is a dangling link.
    struct stat st {};
    return lstat(Path.c_str(), &st) == 0;
}

// Waits for Pid up to TimeoutMs; true when it has been reaped.
bool WaitFor(pid_t Pid, int TimeoutMs, int* Status = nullptr)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs);
    for (;;) {
        int st = 0;
        const pid_t r = waitpid(Pid, &st, WNOHANG);
        // An error other than EINTR, such as ECHILD for a child reaped elsewhere, also ends the
        // wait as reaped.
        if (r == Pid || (r < 0 && errno != EINTR)) {
            if (Status != nullptr)
                *Status = st;
            return true;
        }
        if (std::chrono::steady_clock::now() >= end)
            return false;
        // The child is checked every 10 ms until it ends or the deadline passes.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

pid_t Spawn(const std::vector<std::string>& Args, char** Env, int DevNullOut)
{
    std::vector<char*> argv;
    for (const auto& a : Args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    if (DevNullOut >= 0) {
        // Both output streams go to /dev/null; if opening it failed (-1), the child keeps the
        // parent's streams.
        posix_spawn_file_actions_adddup2(&fa, DevNullOut, STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&fa, DevNullOut, STDERR_FILENO);
    }
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), Env);
    posix_spawn_file_actions_destroy(&fa);
    // posix_spawnp returns an error number instead of setting errno; any failure becomes pid -1.
    return rc == 0 ? pid : -1;
}

// Reads the display number Xvfb writes to -displayfd once it is ready; -1 when it does not.
int ReadDisplayNumber(int Fd, int TimeoutMs)
{
    std::string text;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs);
    for (;;) {
        // The remaining time is recomputed on each pass, so retries after EINTR never stretch the
        // total wait beyond TimeoutMs.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            end - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return -1;
        pollfd p{Fd, POLLIN, 0};
        const int r = poll(&p, 1, static_cast<int>(left.count()));
        if (r < 0 && errno == EINTR)
            continue;
        // r == 0 means poll timed out with nothing to read.
        if (r <= 0)
            return -1;
        char buf[32];
        const ssize_t n = read(Fd, buf, sizeof buf);
        if (n <= 0)
            return -1; // the server ended without becoming ready
        text.append(buf, static_cast<std::size_t>(n));
        // The number can arrive in pieces, so parsing waits for the newline; atoi then reads the
        // leading digits, so "217\n" gives 217.
        if (text.find('\n') != std::string::npos)
            return std::atoi(text.c_str());
    }
}

} // namespace

TXvfbServer TXvfbServer::Start(int Width, int Height, const std::vector<std::string>& ExtraArgs)
{
    const int devNull = open("/dev/null", O_WRONLY | O_CLOEXEC);
    // Spread parallel test programs over the range; each candidate is checked and a taken
    // one (the server refuses it) moves on to the next.
    int n = 200 + static_cast<int>(getpid() % 700);
    // Each retry steps 37 within the same 700 numbers and wraps: from 880 the next is 200 + (680 +
    // 37) % 700 = 217. Since 37 and 700 share no factor, the 30 tries never repeat a number.
    for (int attempt = 0; attempt < 30; ++attempt, n = 200 + (n - 200 + 37) % 700) {
        const std::string num = std::to_string(n);
        if (PathExists("/tmp/.X11-unix/X" + num) || PathExists("/tmp/.X" + num + "-lock"))
            continue;
        int fds[2];
        // A pipe failure stops the search and ends in the exception below.
        if (pipe2(fds, O_CLOEXEC) != 0)
            break;
        // pipe2 set close-on-exec on both ends; clearing it here is what keeps the descriptor
        // named in -displayfd open across the exec.
        fcntl(fds[1], F_SETFD, 0); // the server inherits the write end only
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
        // Caller arguments come after the fixed ones, so they can add to or change the server's
        // options.
        args.insert(args.end(), ExtraArgs.begin(), ExtraArgs.end());
        const pid_t pid = Spawn(args, environ, devNull);
        // The parent's write end is closed at once, so when Xvfb exits, the read sees end-of-file
        // instead of waiting out the full time-out.
        close(fds[1]);
        if (pid < 0) {
            close(fds[0]);
            close(devNull);
            throw std::runtime_error("cannot run Xvfb (is it installed?)");
        }
        const int shown = ReadDisplayNumber(fds[0], 15000);
        close(fds[0]);
        // A different number, or none within 15 s, means this display was not taken; the child is
        // ended and the next number is tried.
        if (shown == n) {
            close(devNull);
            return TXvfbServer(pid, ":" + num);
        }
        EndChild(pid, 3000);
    }
    close(devNull);
    throw std::runtime_error("could not start Xvfb on a free display");
}

// The source is left with pid -1, so its destructor ends nothing.
TXvfbServer::TXvfbServer(TXvfbServer&& Other) noexcept
    : FPid(std::exchange(Other.FPid, -1)), FDisplay(std::move(Other.FDisplay))
{
}

TXvfbServer& TXvfbServer::operator=(TXvfbServer&& Other) noexcept
{
    if (this != &Other) {
        // The server currently held is stopped before the other one is taken over, so it is not
        // left running without an owner.
        Stop();
        FPid = std::exchange(Other.FPid, -1);
        FDisplay = std::move(Other.FDisplay);
    }
    return *this;
}

TXvfbServer::~TXvfbServer()
{
    Stop();
}

bool TXvfbServer::Running() noexcept
{
    if (FPid > 0 && waitpid(FPid, nullptr, WNOHANG) == FPid)
        FPid = -1; // ended by itself: reaped here, so Stop has nothing left to do
    return FPid > 0;
}

void TXvfbServer::Stop() noexcept
{
    if (FPid > 0)
        EndChild(FPid, 3000);
    // The pid is reset, so a second Stop or the destructor after Stop does nothing.
    FPid = -1;
}

bool RunOnDisplay(const std::string& Display, const std::vector<std::string>& Args, int TimeoutMs)
{
    std::vector<std::string> envText;
    // Every variable except DISPLAY is copied, so the child sees only the display given here.
    for (char** e = environ; *e != nullptr; ++e)
        if (std::strncmp(*e, "DISPLAY=", 8) != 0)
            envText.emplace_back(*e);
    envText.push_back("DISPLAY=" + Display);
    std::vector<char*> env;
    // env points into envText, which stays alive until the spawn below has copied it.
    for (auto& s : envText)
        env.push_back(s.data());
    env.push_back(nullptr);

    const int devNull = open("/dev/null", O_WRONLY | O_CLOEXEC);
    const pid_t pid = Spawn(Args, env.data(), devNull);
    if (devNull >= 0)
        close(devNull);
    if (pid < 0)
        return false;
    int status = 0;
    // A command still running at the time-out is ended and counts as a failure.
    if (!WaitFor(pid, TimeoutMs, &status)) {
        EndChild(pid, 3000);
        return false;
    }
    // Only a normal exit with status 0 counts; death by a signal is a failure.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
