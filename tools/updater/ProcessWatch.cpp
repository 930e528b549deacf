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

constexpr auto POLL_INTERVAL = std::chrono::milliseconds(50);

std::string DescribeExit(const TChildExit& AExit)
{
    return AExit.Exited ? "exit code " + std::to_string(AExit.Code)
                        : "signal " + std::to_string(AExit.Signal);
}

// The program at AProgramPath in a session of its own, started in AWorkDir.
TChildOptions ProgramRun(const std::string& AProgramPath, const std::string& AWorkDir)
{
    TChildOptions options;
    options.Argv = {AProgramPath};
    options.WorkDir = AWorkDir;
    options.NewSession = true;
    return options;
}

} // namespace

bool IsProgramRunning(const std::string& AProgramPath)
{
    std::error_code ec;
    const fs::path wanted = fs::weakly_canonical(AProgramPath, ec);
    if (ec) {
        return false;
    }
    const std::string self = std::to_string(::getpid());
    for (const auto& entry : fs::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        const std::optional<int> pid = ParseInteger<int>(name);
        if (!pid || name == self) {
            continue;
        }
        std::error_code linkError;
        const fs::path exe = fs::read_symlink(entry.path() / "exe", linkError);
        if (!linkError && exe == wanted && IsProcessAlive(*pid)) {
            return true;
        }
    }
    return false;
}

bool IsProcessAlive(int APid)
{
    if (APid <= 0) {
        return false;
    }
    if (::kill(APid, 0) != 0 && errno == ESRCH) {
        return false;
    }
    // A zombie has ended; only its parent has not collected it yet.
    std::ifstream stat("/proc/" + std::to_string(APid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) {
        return false;
    }
    const auto close = line.rfind(')');
    return !(close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z');
}

bool WaitForProgramExit(const std::string& AProgramPath, int APid, int ATimeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ATimeoutMs);
    for (;;) {
        if (!IsProcessAlive(APid) && !IsProgramRunning(AProgramPath)) {
            return true;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(POLL_INTERVAL);
    }
}

bool StartAndConfirm(const std::string& AProgramPath, const std::string& AWorkDir, int ASettleMs,
                     std::string& AError)
{
    std::optional<TChildProgram> child =
        TChildProgram::Start(ProgramRun(AProgramPath, AWorkDir), AError);
    if (!child) {
        return false;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ASettleMs);
    while (std::chrono::steady_clock::now() < deadline) {
        if (const std::optional<TChildExit> exit = child->TryWait()) {
            if (exit->Exited && exit->Code == 0) {
                return true; // e.g. handed over to an instance already running
            }
            AError = "ended at once with " + DescribeExit(*exit);
            return false;
        }
        std::this_thread::sleep_for(POLL_INTERVAL);
    }
    child->Release(); // still running: it started, and runs on after us
    return true;
}

int RunAndWait(const std::string& AProgramPath, const std::string& AWorkDir, std::string& AError)
{
    std::optional<TChildProgram> child =
        TChildProgram::Start(ProgramRun(AProgramPath, AWorkDir), AError);
    if (!child) {
        return -1;
    }
    const TChildExit exit = child->Wait();
    if (!exit.Exited) {
        AError = DescribeExit(exit);
        return -1;
    }
    return exit.Code;
}
