#include "platform/linux/ProcessRunner.h"

#include "FakeTools.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Writes an executable shell script AName with ABody into AFolder.
std::string WriteScript(const fs::path& AFolder, const std::string& AName, const std::string& ABody,
                        mode_t AMode = 0755)
{
    const fs::path path = AFolder / AName;
    WriteText(path, "#!/bin/sh\n" + ABody + "\n");
    ::chmod(path.c_str(), AMode);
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

TEST(ProcessRunner, StartedProgramsAreReapedWithoutAThread)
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
        EXPECT_EQ(OwnZombies(), before + 1);
        ASSERT_TRUE(runner.Start("quick", {})); // reaps the first
        settle();
        EXPECT_EQ(OwnZombies(), before + 1);
    }
    EXPECT_EQ(OwnZombies(), before) << "the runner's end reaps the rest";
}

TEST(ProcessRunner, FindLooksAlongThePath)
{
    TTempFolder temp;
    const fs::path first = temp.Path() / "first";
    const fs::path second = temp.Path() / "second";
    fs::create_directories(first);
    fs::create_directories(second);
    const std::string inSecond = WriteScript(second, "tool", "exit 0");
    WriteScript(first, "plain", "exit 0", 0644);
    const std::string plainInSecond = WriteScript(second, "plain", "exit 0");
    fs::create_directories(first / "folder");
    const std::string folderInSecond = WriteScript(second, "folder", "exit 0");
    const std::string path = "::" + first.string() + "::" + second.string() + "/:";

    struct TCase {
        std::string Program;
        std::optional<std::string> Expected;
    };
    const TCase cases[] = {
        {"tool", second.string() + "/tool"},
        {"plain", plainInSecond},   // the first one is not executable
        {"folder", folderInSecond}, // a folder of that name is skipped
        {"missing", std::nullopt},
        {"", std::nullopt},
        {inSecond, inSecond}, // a name with a slash stands for itself
        {(first / "plain").string(), std::nullopt},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(FindProgramInPath(c.Program, path), c.Expected) << c.Program;
    }
    // Empty PATH entries do not mean the current folder.
    const fs::path old = fs::current_path();
    fs::current_path(second);
    EXPECT_EQ(FindProgramInPath("tool", ":"), std::nullopt);
    fs::current_path(old);
}

} // namespace
