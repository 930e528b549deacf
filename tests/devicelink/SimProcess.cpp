/*
 * Runs the virtual controller as a child process for tests and learns the port it listens on. The
 * constructor spawns it with standard output piped back, waits up to ten seconds for the first
 * line, takes the port after the colon that follows "listening on " and, if that same line says
 * "http on port ", that port too, then keeps only the later output buffered. Stop, also run by the
 * destructor, signals the child, collects what it printed and returns the buffered text; repeated
 * calls only return the buffer.
 */
#include "devicelink/SimProcess.h"

#include "common/ChildProcessEnd.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// The child is started with this process's environment.
extern char** environ;

namespace {

// Reads whatever arrives on Fd until Pred holds on the text or the time is up.
template <typename TPred>
bool ReadUntil(int Fd, std::string& Text, std::chrono::milliseconds Limit, TPred Pred)
{
    // Each poll waits only the time left before End, so the whole call takes about Limit at most.
    const auto End = std::chrono::steady_clock::now() + Limit;
    while (!Pred(Text)) {
        const auto Left = std::chrono::duration_cast<std::chrono::milliseconds>(
            End - std::chrono::steady_clock::now());
        if (Left.count() <= 0)
            return false;
        pollfd P{Fd, POLLIN, 0};
        const int Ready = ::poll(&P, 1, static_cast<int>(Left.count()));
        // A signal interrupting poll is not a failure; the loop retries with the recomputed time
        // left.
        if (Ready < 0 && errno == EINTR)
            continue;
        if (Ready <= 0)
            return false;
        char Buf[4096];
        const ssize_t Got = ::read(Fd, Buf, sizeof Buf);
        // End of file or a read error stops waiting; the text read so far still decides the
        // result.
        if (Got <= 0)
            return Pred(Text);
        Text.append(Buf, static_cast<std::size_t>(Got));
    }
    return true;
}

} // namespace

TSimProcess::TSimProcess(const std::vector<std::string>& Args)
{
    // Port 0 is passed and the real port is read back from the first output line; the caller's
    // arguments come after these.
    std::vector<std::string> Argv = {HALOVANE_SIM_PATH, "--address", "127.0.0.1", "--port", "0",
                                     "--duration",      "60"};
    Argv.insert(Argv.end(), Args.begin(), Args.end());
    // posix_spawn needs a null-terminated array of char pointers; these point into Argv's strings,
    // so Argv must outlive the spawn.
    std::vector<char*> CArgs;
    for (auto& A : Argv)
        CArgs.push_back(A.data());
    CArgs.push_back(nullptr);

    int Pipe[2];
    if (::pipe(Pipe) != 0)
        throw std::runtime_error("pipe() failed");
    posix_spawn_file_actions_t Actions;
    posix_spawn_file_actions_init(&Actions);
    // In the child the pipe's write end becomes standard output, and both original pipe
    // descriptors are closed there.
    posix_spawn_file_actions_adddup2(&Actions, Pipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&Actions, Pipe[0]);
    posix_spawn_file_actions_addclose(&Actions, Pipe[1]);
    const int Rc = ::posix_spawn(&FPid, CArgs[0], &Actions, nullptr, CArgs.data(), environ);
    posix_spawn_file_actions_destroy(&Actions);
    ::close(Pipe[1]);
    // The parent's write end is closed just above, so reads on FOut see end of file once the
    // child's output closes.
    FOut = Pipe[0];
    if (Rc != 0) {
        ::close(FOut);
        throw std::runtime_error("cannot start " + Argv[0]);
    }
    const bool Up = ReadUntil(FOut, FBuffered, std::chrono::seconds(10), [](const std::string& T) {
        return T.find('\n') != std::string::npos;
    });
    const std::size_t At = FBuffered.find("listening on ");
    // If At is npos this search starts past the end and also gives npos, which the check below
    // catches.
    const std::size_t Colon = FBuffered.find(':', At);
    if (!Up || At == std::string::npos || Colon == std::string::npos) {
        Stop();
        throw std::runtime_error("the virtual controller did not start: " + FBuffered);
    }
    // stoul stops at the first non-digit, so the rest of the line after the port is ignored.
    FPort = static_cast<std::uint16_t>(std::stoul(FBuffered.substr(Colon + 1)));
    const std::size_t Http = FBuffered.find("http on port ");
    // Only an http port announced on the first line counts; the 13 below is the length of "http on
    // port ".
    if (Http != std::string::npos && Http < FBuffered.find('\n'))
        FHttpPort = static_cast<std::uint16_t>(std::stoul(FBuffered.substr(Http + 13)));
    // Drops the first line; output read later is appended after whatever remains.
    FBuffered.erase(0, FBuffered.find('\n') + 1);
}

TSimProcess::~TSimProcess()
{
    Stop();
}

std::string TSimProcess::Stop()
{
    // FPid and FOut are reset after use, so a second call skips straight to returning the buffer.
    if (FPid > 0) {
        ::kill(FPid, SIGTERM);
        // Waits up to five seconds for the child's closing line, which contains the marker
        // searched for, so it is part of the returned text.
        ReadUntil(FOut, FBuffered, std::chrono::seconds(5), [](const std::string& T) {
            return T.find("halovane-sim: ") != std::string::npos;
        });
        WaitChild(FPid, 5000);
        FPid = -1;
    }
    if (FOut >= 0) {
        ::close(FOut);
        FOut = -1;
    }
    return FBuffered;
}
