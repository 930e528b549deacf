/*
 * Finds, waits for and starts processes for the updater on Linux, using /proc, kill and
 * TChildProgram. IsProgramRunning scans the numeric /proc entries for an exe link equal to the
 * resolved program path. IsProcessAlive treats zombies as ended. WaitForProgramExit polls both
 * checks until a deadline. StartAndConfirm and RunAndWait both launch the program through
 * ProgramRun, in a session of its own and in WorkDir. The first watches it only for a settle time;
 * the second waits for its end.
 */
#include "ProcessWatch.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <thread>

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include "base/ChildProgram.h"
#include "base/StrictInteger.h"

namespace fs = std::filesystem;

namespace {

// This is the polling step of both waits, so a wait can run past its deadline by up to 50 ms.
constexpr auto POLL_INTERVAL = std::chrono::milliseconds(50);

std::string DescribeExit(const TChildExit& Exit)
{
    return Exit.Exited ? "exit code " + std::to_string(Exit.Code)
                       : "signal " + std::to_string(Exit.Signal);
}

// The program at ProgramPath in a session of its own, started in WorkDir.
TChildOptions ProgramRun(const std::string& ProgramPath, const std::string& WorkDir)
{
    TChildOptions options;
    options.Argv = {ProgramPath};
    options.WorkDir = WorkDir;
    options.NewSession = true;
    return options;
}

} // namespace

bool IsProgramRunning(const std::string& ProgramPath)
{
    std::error_code ec;
    // Resolving links lets a symlinked path match /proc/<pid>/exe. A path that cannot be resolved
    // counts as not running.
    const fs::path wanted = fs::weakly_canonical(ProgramPath, ec);
    if (ec) {
        return false;
    }
    const std::string self = std::to_string(::getpid());
    // With the error_code overload, an unreadable /proc ends the loop at once, and the result is
    // false.
    for (const auto& entry : fs::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        const std::optional<int> pid = ParseInteger<int>(name);
        // Entries whose names are not whole numbers are skipped. The updater's own pid is also
        // skipped, so it never waits for itself.
        if (!pid || name == self) {
            continue;
        }
        std::error_code linkError;
        // A link that cannot be read, such as another user's process, is skipped.
        const fs::path exe = fs::read_symlink(entry.path() / "exe", linkError);
        if (!linkError && exe == wanted && IsProcessAlive(*pid)) {
            return true;
        }
    }
    return false;
}

bool IsProcessAlive(int Pid)
{
    // Zero and negative pids never count as alive, so a WaitPid of 0 makes WaitForProgramExit wait
    // only on the program path.
    if (Pid <= 0) {
        return false;
    }
    // EPERM still means the process exists, so only ESRCH counts as gone.
    if (::kill(Pid, 0) != 0 && errno == ESRCH) {
        return false;
    }
    // A zombie has ended; only its parent has not collected it yet.
    std::ifstream stat("/proc/" + std::to_string(Pid) + "/stat");
    std::string line;
    // An unreadable stat file means the process has gone.
    if (!std::getline(stat, line)) {
        return false;
    }
    // The command name in parentheses may itself contain ')' or spaces, so the last ')' is
    // searched for. The state letter follows two characters later: "123 (prog) Z 1" gives 'Z'.
    const auto close = line.rfind(')');
    // A line with no recognisable state counts as alive.
    return !(close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z');
}

bool WaitForProgramExit(const std::string& ProgramPath, int Pid, int TimeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs);
    for (;;) {
        // Both checks are needed: Pid may have ended while another instance of the same program
        // still runs.
        if (!IsProcessAlive(Pid) && !IsProgramRunning(ProgramPath)) {
            return true;
        }
        // The deadline is tested after the checks, so a TimeoutMs of 0 still makes one check.
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(POLL_INTERVAL);
    }
}

bool StartAndConfirm(const std::string& ProgramPath, const std::string& WorkDir, int SettleMs,
                     std::string& Error)
{
    std::optional<TChildProgram> child =
        TChildProgram::Start(ProgramRun(ProgramPath, WorkDir), Error);
    if (!child) {
        return false;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(SettleMs);
    // A SettleMs of 0 or less skips the loop; the child is released and counts as started.
    while (std::chrono::steady_clock::now() < deadline) {
        if (const std::optional<TChildExit> exit = child->TryWait()) {
            if (exit->Exited && exit->Code == 0) {
                return true; // e.g. handed over to an instance already running
            }
            Error = "ended at once with " + DescribeExit(*exit);
            return false;
        }
        std::this_thread::sleep_for(POLL_INTERVAL);
    }
    child->Release(); // still running: it started, and runs on after us
    return true;
}

int RunAndWait(const std::string& ProgramPath, const std::string& WorkDir, std::string& Error)
{
    std::optional<TChildProgram> child =
        TChildProgram::Start(ProgramRun(ProgramPath, WorkDir), Error);
    if (!child) {
        return -1;
    }
    // Wait blocks with no timeout.
    const TChildExit exit = child->Wait();
    // Ending by a signal gives -1, which no exit code in the range 0 to 255 can be confused with.
    if (!exit.Exited) {
        Error = DescribeExit(exit);
        return -1;
    }
    return exit.Code;
}
