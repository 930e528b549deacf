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

#include "update/ProcessSpawn.h"

namespace fs = std::filesystem;

namespace {

constexpr auto POLL_INTERVAL = std::chrono::milliseconds(50);

bool IsAllDigits(const std::string& AText)
{
    if (AText.empty()) {
        return false;
    }
    for (const char c : AText) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}

std::string DescribeStatus(int AStatus)
{
    if (WIFEXITED(AStatus)) {
        return "exit code " + std::to_string(WEXITSTATUS(AStatus));
    }
    if (WIFSIGNALED(AStatus)) {
        return "signal " + std::to_string(WTERMSIG(AStatus));
    }
    return "status " + std::to_string(AStatus);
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
        if (!IsAllDigits(name) || name == self) {
            continue;
        }
        std::error_code linkError;
        const fs::path exe = fs::read_symlink(entry.path() / "exe", linkError);
        if (!linkError && exe == wanted && IsProcessAlive(std::atoi(name.c_str()))) {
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
    const int pid = SpawnDetached(AProgramPath, {}, AWorkDir, AError);
    if (pid < 0) {
        return false;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ASettleMs);
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
                return true; // e.g. handed over to an instance already running
            }
            AError = "ended at once with " + DescribeStatus(status);
            return false;
        }
        if (done < 0 && errno != EINTR) {
            AError = std::string("cannot watch the program: ") + std::strerror(errno);
            return false;
        }
        std::this_thread::sleep_for(POLL_INTERVAL);
    }
    return true; // still running: it started
}

int RunAndWait(const std::string& AProgramPath, const std::string& AWorkDir, std::string& AError)
{
    const int pid = SpawnDetached(AProgramPath, {}, AWorkDir, AError);
    if (pid < 0) {
        return -1;
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            AError = std::string("cannot wait for the installer: ") + std::strerror(errno);
            return -1;
        }
    }
    if (!WIFEXITED(status)) {
        AError = DescribeStatus(status);
        return -1;
    }
    return WEXITSTATUS(status);
}
