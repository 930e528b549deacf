#include "platform/linux/ProcessRunner.h"

#include "FakeTools.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Writes an executable shell script Name with Body into Folder.
std::string WriteScript(const fs::path& Folder, const std::string& Name, const std::string& Body,
                        mode_t Mode = 0755)
{
    const fs::path path = Folder / Name;
    WriteText(path, "#!/bin/sh\n" + Body + "\n");
    ::chmod(path.c_str(), Mode);
    return path.string();
}

TEST(ProcessRunner, RunReportsTheExitCode)
{
    TFakeTools tools;
    struct TCase {
        const char* Body;
        int Expected;
    };
    const TCase cases[] = {
        {"exit 0", 0},
        {"exit 1", 1},
        {"exit 126", 126},
        {"exit 255", 255},
        {"kill -TERM $$", 128 + 15},
    };
    TPosixProcessRunner runner;
    for (const TCase& c : cases) {
        WriteScript(tools.Folder() / "bin", "tool", c.Body);
        EXPECT_EQ(runner.Run("tool", {}), c.Expected) << c.Body;
    }
}

TEST(ProcessRunner, ProgramThatCannotStartGives127)
{
    TFakeTools tools;
    WriteScript(tools.Folder() / "bin", "not-executable", "exit 0", 0644);
    TPosixProcessRunner runner;
    EXPECT_EQ(runner.Run("no-such-program-here", {}), PROCESS_NOT_STARTED);
    EXPECT_EQ(runner.Run("not-executable", {}), PROCESS_NOT_STARTED);
    EXPECT_EQ(runner.Run((tools.Folder() / "missing").string(), {}), PROCESS_NOT_STARTED);
    EXPECT_FALSE(runner.Start("no-such-program-here", {}));
}

TEST(ProcessRunner, ArgumentsReachTheProgramUnchanged)
{
    TFakeTools tools;
    tools.AddTool("echoer");
    TPosixProcessRunner runner;
    ASSERT_EQ(runner.Run("echoer", {"a b", "", "\"q\"", "$HOME", "*", "rule x=\"1\""}), 0);
    EXPECT_EQ(tools.Log(),
              std::vector<std::string>{R"(echoer [a b] [] ["q"] [$HOME] [*] [rule x="1"])"});
}

TEST(ProcessRunner, StartDoesNotWait)
{
    TFakeTools tools;
    // The program runs while the hold file exists (at most about 10 s), so Start must
    // return while it still runs.
    const fs::path hold = tools.Folder() / "hold";
    const fs::path started = tools.Folder() / "started";
    const fs::path finished = tools.Folder() / "finished";
    WriteText(hold, "");
    WriteScript(tools.Folder() / "bin", "viewer",
                "echo started >> '" + started.string() + "'\nn=0\nwhile [ -e '" + hold.string() +
                    "' ] && [ $n -lt 200 ]; do sleep 0.05; n=$((n+1)); done\n" +
                    "echo finished 2>/dev/null >> '" + finished.string() + "'");
    TPosixProcessRunner runner;
    ASSERT_TRUE(runner.Start("viewer", {}));
    EXPECT_FALSE(fs::exists(finished));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!fs::exists(started) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(fs::exists(started));
    fs::remove(hold);
}

// Descriptors of ours that are not closed on exec (a socket and a pipe) must not reach a
// program we run or start, nor any other socket.
TEST(ProcessRunner, ChildrenGetOnlyTheStandardDescriptors)
{
    TFakeTools tools;
    const int socketBait = ::socket(AF_INET, SOCK_DGRAM, 0);
    int pipeBait[2] = {-1, -1};
    ASSERT_GE(socketBait, 0);
    ASSERT_EQ(::pipe(pipeBait), 0);
    // ls lists the descriptors it got (and the folder it reads, as its first free one).
    WriteScript(tools.Folder() / "bin", "lister",
                "/bin/ls -l /proc/self/fd > \"$1.tmp\" && /bin/mv \"$1.tmp\" \"$1\"");
    const fs::path ran = tools.Folder() / "ran";
    const fs::path started = tools.Folder() / "started";
    TPosixProcessRunner runner;
    ASSERT_EQ(runner.Run("lister", {ran.string()}), 0);
    ASSERT_TRUE(runner.Start("lister", {started.string()}));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!fs::exists(started) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    for (const fs::path& listing : {ran, started}) {
        std::istringstream lines(ReadText(listing));
        std::vector<std::string> beyondStandard;
        for (std::string line; std::getline(lines, line);) {
            const std::size_t arrow = line.find(" -> ");
            if (arrow == std::string::npos) {
                continue;
            }
            const std::size_t space = line.rfind(' ', arrow - 1);
            if (std::stoi(line.substr(space + 1, arrow - space - 1)) >= 3) {
                beyondStandard.push_back(line.substr(arrow + 4));
            }
        }
        // Only the folder ls itself opened.
        EXPECT_EQ(beyondStandard.size(), 1u) << listing.filename();
        for (const std::string& target : beyondStandard) {
            EXPECT_EQ(target.rfind("/proc/", 0), 0u) << listing.filename() << ": " << target;
        }
    }
    ::close(socketBait);
    ::close(pipeBait[0]);
    ::close(pipeBait[1]);
}

// Ended children of this process that nobody has reaped yet.
int OwnZombies()
{
    int count = 0;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc", ec)) {
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        if (!std::getline(stat, line)) {
            continue;
        }
        const auto close = line.rfind(')');
        if (close == std::string::npos || close + 2 >= line.size()) {
            continue;
        }
        char state = 0;
        long parent = 0;
        if (std::sscanf(line.c_str() + close + 2, "%c %ld", &state, &parent) == 2 && state == 'Z' &&
            parent == ::getpid()) {
            ++count;
        }
    }
    return count;
}

// A started program is handed to a middle process that ends at once, so nothing of ours is
// left to reap, and no thread waits for it.
TEST(ProcessRunner, StartedProgramsLeaveNoZombieBehind)
{
    TFakeTools tools;
    WriteScript(tools.Folder() / "bin", "quick", "exit 0");
    const auto settle = [] { std::this_thread::sleep_for(std::chrono::milliseconds(400)); };
    settle();
    const int before = OwnZombies(); // left by earlier tests' runners
    {
        TPosixProcessRunner runner;
        ASSERT_TRUE(runner.Start("quick", {}));
        settle();
        EXPECT_EQ(OwnZombies(), before);
        ASSERT_TRUE(runner.Start("quick", {}));
        settle();
        EXPECT_EQ(OwnZombies(), before);
    }
}

} // namespace
