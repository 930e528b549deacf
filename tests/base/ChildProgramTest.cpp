/*
 * Exercises TChildProgram::Start, WaitFor and StartDetachedProgram against real shell children. It
 * covers how an exit or a signal is reported, which starts fail, and which arguments, environment,
 * folder, standard streams and descriptors reach the child. It also checks how death signals,
 * bounded waits and detached starts behave. Most tests run /bin/sh -c with a script that checks
 * its own state and reports through its exit code or a file, so the assertions read ShellCode or
 * file contents. FindProgramInPath is checked against a PATH built inside a temporary folder.
 */
#include "base/ChildProgram.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <thread>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Runs a shell command line as a child and waits for it.
TChildExit RunShell(const std::string& Command, std::chrono::milliseconds Limit = 10s)
{
    TChildOptions options;
    options.Argv = {"/bin/sh", "-c", Command};
    std::string error;
    std::optional<TChildProgram> child = TChildProgram::Start(options, error);
    EXPECT_TRUE(child.has_value()) << error;
    // A failed start is recorded as a test failure and yields a default TChildExit, so the
    // caller's own assertions still run.
    return child ? child->WaitFor(Limit) : TChildExit{};
}

// Waits up to 10 s for Path to appear.
bool AwaitFile(const fs::path& Path)
{
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    // Detached programs report only through files, so the test polls every 10 ms. The final exists
    // check tells whether the deadline ran out first.
    while (!fs::exists(Path) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(10ms);
    }
    return fs::exists(Path);
}

TEST(ChildProgram, ReportsHowTheChildEnded)
{
    struct TCase {
        const char* Command;
        bool Exited;
        int Code;
        int Signal;
        int ShellCode;
    };
    // ShellCode gives one number the way a shell's $? does: the exit code, or 128 plus the signal.
    // For example, SIGTERM (15) gives 143.
    const TCase cases[] = {
        {"exit 0", true, 0, 0, 0},
        {"exit 3", true, 3, 0, 3},
        {"exit 255", true, 255, 0, 255},
        {"kill -TERM $$", false, 0, SIGTERM, 128 + SIGTERM},
        {"kill -KILL $$", false, 0, SIGKILL, 128 + SIGKILL},
    };
    for (const TCase& c : cases) {
        const TChildExit exit = RunShell(c.Command);
        EXPECT_EQ(exit.Exited, c.Exited) << c.Command;
        EXPECT_EQ(exit.Code, c.Code) << c.Command;
        EXPECT_EQ(exit.Signal, c.Signal) << c.Command;
        EXPECT_EQ(exit.ShellCode(), c.ShellCode) << c.Command;
        EXPECT_FALSE(exit.TimedOut) << c.Command;
    }
}

TEST(ChildProgram, ProgramThatCannotStartIsReported)
{
    TTempFolder folder;
    WriteFixture(folder.Path() / "plain", "#!/bin/sh\nexit 0\n", 0644);
    // Each argv fails before anything runs, in a different way: a name not found on PATH, a
    // missing absolute path, a file without execute permission, a folder, and no program at all.
    const std::vector<std::vector<std::string>> argvs = {
        {"no-such-program-here"},
        {(folder.Path() / "missing").string()},
        {(folder.Path() / "plain").string()}, // not executable
        {folder.Path().string()},             // a folder
        {},
    };
    for (const auto& argv : argvs) {
        std::string error;
        // Both kinds of start must refuse and fill in error, not hand back a child or report
        // success.
        EXPECT_FALSE(TChildProgram::Start({argv, {}, {}, false}, error).has_value());
        EXPECT_NE(error, "");
        EXPECT_FALSE(StartDetachedProgram({argv, {}, {}, false}, error));
        EXPECT_NE(error, "");
    }
    // Options that cannot be carried out stop the start too.
    int closed[2] = {-1, -1};
    // A pipe whose two ends are closed again gives descriptor numbers that refer to nothing when
    // the starts below run.
    ASSERT_EQ(::pipe(closed), 0);
    ::close(closed[0]);
    ::close(closed[1]);
    // Every option set names /bin/true, which would succeed on its own, so only the one bad option
    // can make the start fail.
    TChildOptions noFolder{{"/bin/true"}};
    noFolder.WorkDir = (folder.Path() / "nowhere").string();
    TChildOptions noInput{{"/bin/true"}};
    noInput.Stdin = TStdStream::File((folder.Path() / "missing").string(), false);
    TChildOptions noOutputFolder{{"/bin/true"}};
    noOutputFolder.Stderr = TStdStream::File((folder.Path() / "no" / "log").string(), true);
    TChildOptions closedOutput{{"/bin/true"}};
    closedOutput.Stdout = TStdStream::Descriptor(closed[1]);
    TChildOptions closedKept{{"/bin/true"}};
    closedKept.KeepDescriptors = {closed[0]};
    for (const TChildOptions& options :
         {noFolder, noInput, noOutputFolder, closedOutput, closedKept}) {
        std::string error;
        EXPECT_FALSE(TChildProgram::Start(options, error).has_value()) << options.Argv.size();
        EXPECT_NE(error, "");
    }
    // A detached program's starter ends at once: a death signal would end the program too.
    TChildOptions dying{{"/bin/true"}};
    dying.DeathSignal = SIGKILL;
    std::string error;
    EXPECT_FALSE(StartDetachedProgram(dying, error));
    EXPECT_NE(error, "");
}

TEST(ChildProgram, ChildGetsItsArgumentsEnvironmentAndFolder)
{
    TTempFolder folder;
    ::setenv("HALOVANE_BASE_KEPT", "kept", 1);
    ::setenv("HALOVANE_BASE_REPLACED", "old", 1);
    TChildOptions options;
    // sh -c takes the argument after the script as $0, so the canonical folder goes there. Then 'a
    // b', the empty string and '$HOME *' become $1 to $3, which shows that no argument is split,
    // dropped or expanded.
    options.Argv = {
        "sh",
        "-c",
        "[ \"$1\" = 'a b' ] && [ \"$2\" = '' ] && [ \"$3\" = '$HOME *' ] && "
        "[ \"$HALOVANE_BASE_KEPT\" = kept ] && [ \"$HALOVANE_BASE_REPLACED\" = new ] && "
        "[ \"$HALOVANE_BASE_ADDED\" = 'x=y' ] && [ \"$(pwd -P)\" = \"$0\" ]",
        fs::canonical(folder.Path()).string(),
        "a b",
        "",
        "$HOME *"};
    // One addition overrides an inherited variable. The other adds a new one whose value holds
    // '=', and that '=' must stay part of the value.
    options.EnvAdditions = {"HALOVANE_BASE_REPLACED=new", "HALOVANE_BASE_ADDED=x=y"};
    // The script compares pwd -P with the canonical path, so a temporary folder reached through a
    // link still matches.
    options.WorkDir = folder.Path().string();
    std::string error;
    std::optional<TChildProgram> child = TChildProgram::Start(options, error);
    ASSERT_TRUE(child.has_value()) << error;
    // Every check is joined with &&, so exit 0 means all of them held.
    EXPECT_EQ(child->WaitFor(10s).ShellCode(), 0);

    // Without our environment the additions are the whole of it.
    TChildOptions bare{{"env"}, {"HALOVANE_BASE_ONLY=1"}};
    // env prints exactly the environment it received, so the file must hold the single addition
    // and nothing else.
    bare.ClearEnvironment = true;
    bare.Stdout = TStdStream::File((folder.Path() / "env").string(), false);
    child = TChildProgram::Start(bare, error);
    ASSERT_TRUE(child.has_value()) << error;
    EXPECT_EQ(child->WaitFor(10s).ShellCode(), 0);
    EXPECT_EQ(ReadWhole(folder.Path() / "env"), "HALOVANE_BASE_ONLY=1\n");
    ::unsetenv("HALOVANE_BASE_KEPT");
    ::unsetenv("HALOVANE_BASE_REPLACED");
}

TEST(ChildProgram, StandardStreamsGoWhereTheyAreSent)
{
    TTempFolder folder;
    const std::string log = (folder.Path() / "log").string();
    const std::string input = (folder.Path() / "input").string();
    WriteFixture(input, "from a file\n");
    struct TCase {
        const char* Name;
        TStdStream In, Out, Err;
        std::string Log;
    };
    // The log holds a longer text before each run: output and error sharing it must neither
    // overwrite each other nor leave its tail behind.
    const TCase cases[] = {
        {"both truncate one file",
         {},
         TStdStream::File(log, false),
         TStdStream::File(log, false),
         "in:\nout\nerr\n"},
        {"both append to one file",
         {},
         TStdStream::File(log, true),
         TStdStream::File(log, true),
         "a much longer old text\nin:\nout\nerr\n"},
        {"error to /dev/null", {}, TStdStream::File(log, false), TStdStream::Null(), "in:\nout\n"},
        {"input from a file",
         TStdStream::File(input, false),
         TStdStream::File(log, false),
         {},
         "in:from a file\nout\n"},
        {"input from /dev/null",
         TStdStream::Null(),
         TStdStream::File(log, false),
         {},
         "in:\nout\n"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // The log is rewritten before each case, so every expected text starts from the same
        // longer old contents.
        WriteFixture(log, "a much longer old text\n");
        TChildOptions options{{"/bin/sh", "-c", "echo \"in:$(cat)\"; echo out; echo err >&2"}};
        options.Stdin = c.In;
        options.Stdout = c.Out;
        options.Stderr = c.Err;
        // With input inherited, cat would read the test runner's own input. In that branch an
        // inherited error stream goes to /dev/null as well.
        if (c.In.Kind == TStdStreamKind::skInherit) {
            options.Stdin = TStdStream::Null(); // never the test's own input
            if (c.Err.Kind == TStdStreamKind::skInherit) {
                options.Stderr = TStdStream::Null();
            }
        }
        std::string error;
        std::optional<TChildProgram> child = TChildProgram::Start(options, error);
        ASSERT_TRUE(child.has_value()) << error;
        EXPECT_EQ(child->WaitFor(10s).ShellCode(), 0);
        EXPECT_EQ(ReadWhole(log), c.Log);
    }
}

// Streams given as our own standard descriptors, crossed: placing one must not overwrite the
// source of the other.
TEST(ChildProgram, CrossedStandardDescriptorsKeepTheirSources)
{
    TTempFolder folder;
    const fs::path outPath = folder.Path() / "out";
    const fs::path errPath = folder.Path() / "err";
    // Our descriptors 1 and 2 point at the two files only for the start. They are put back
    // afterwards from these saved copies.
    const int savedOut = ::dup(1);
    const int savedErr = ::dup(2);
    const int outFile = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const int errFile = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(outFile, 0);
    ASSERT_GE(errFile, 0);
    std::fflush(nullptr);
    ::dup2(outFile, 1);
    ::dup2(errFile, 2);
    TChildOptions options{{"/bin/sh", "-c", "echo to-out; echo to-err >&2"}};
    // The streams are crossed: the child's output is our 2 and its error is our 1. So to-out must
    // land in the err file and to-err in the out file.
    options.Stdout = TStdStream::Descriptor(2);
    options.Stderr = TStdStream::Descriptor(1);
    std::string error;
    std::optional<TChildProgram> child = TChildProgram::Start(options, error);
    // The wait happens before our descriptors are restored. The ASSERT comes after, so an early
    // return cannot leave the test's output going into these files.
    const TChildExit exit = child ? child->WaitFor(10s) : TChildExit{};
    ::dup2(savedOut, 1);
    ::dup2(savedErr, 2);
    for (const int fd : {savedOut, savedErr, outFile, errFile}) {
        ::close(fd);
    }
    ASSERT_TRUE(child.has_value()) << error;
    EXPECT_EQ(exit.ShellCode(), 0);
    EXPECT_EQ(ReadWhole(outPath), "to-err\n");
    EXPECT_EQ(ReadWhole(errPath), "to-out\n");
}

// Which of our descriptors the child sees: a careless one (not close-on-exec) and a careful one.
TEST(ChildProgram, KeepsOrInheritsDescriptorsWhenTold)
{
    const int careless = ::open("/dev/null", O_RDONLY);
    const int careful = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(careless, 3);
    ASSERT_GE(careful, 3);
    struct TCase {
        const char* Name;
        std::vector<int> Keep;
        bool Inherit;
        int Seen; // 1: the careless one, 2: the careful one
    };
    // Keep passes the named descriptors whatever their flags, while Inherit passes only those not
    // marked close-on-exec. Listing the standard descriptor 1 beside careful leaves the result at
    // 2.
    const TCase cases[] = {
        {"neither", {}, false, 0},
        {"kept", {careless, careful}, false, 3},
        {"kept careful only", {careful, 1}, false, 2},
        {"inherited", {}, true, 1},
        {"inherited and kept", {careful}, true, 3},
    };
    // The exit code is a bit set: 1 if the careless number is open in the shell, plus 2 for the
    // careful one. For example, keeping both gives 3.
    const std::string probe = "r=0; [ -e /proc/$$/fd/" + std::to_string(careless) +
                              " ] && r=1; [ -e /proc/$$/fd/" + std::to_string(careful) +
                              " ] && r=$((r+2)); exit $r";
    for (const TCase& c : cases) {
        TChildOptions options{{"/bin/sh", "-c", probe}};
        options.KeepDescriptors = c.Keep;
        options.InheritDescriptors = c.Inherit;
        std::string error;
        std::optional<TChildProgram> child = TChildProgram::Start(options, error);
        ASSERT_TRUE(child.has_value()) << c.Name << ": " << error;
        EXPECT_EQ(child->WaitFor(10s).ShellCode(), c.Seen) << c.Name;
    }
    ::close(careless);
    ::close(careful);
}

// The death signal comes when the thread that started the child ends, not when its owner goes.
TEST(ChildProgram, DeathSignalComesWhenTheStartingThreadEnds)
{
    // With SIGTERM, the child gets the signal as soon as its starting thread ends, so WaitFor
    // returns well inside 5 s. With 0, sleep runs on until the 300 ms bound, and WaitFor then
    // kills it with SIGKILL.
    for (const int signal : {0, SIGTERM}) {
        TChildOptions options{{"sleep", "30"}};
        options.DeathSignal = signal;
        std::optional<TChildProgram> child;
        std::string error;
        // The starting thread ends straight away, while the TChildProgram lives on in this scope.
        std::thread([&] { child = TChildProgram::Start(options, error); }).join();
        ASSERT_TRUE(child.has_value()) << error;
        const TChildExit exit = child->WaitFor(signal != 0 ? 5s : 300ms);
        EXPECT_EQ(exit.TimedOut, signal == 0) << signal;
        EXPECT_EQ(exit.Signal, signal != 0 ? signal : SIGKILL);
    }
}

TEST(ChildProgram, BoundedWaitKillsAChildThatOverstays)
{
    const auto start = std::chrono::steady_clock::now();
    // exec makes the shell become sleep, so the process WaitFor kills is the one sleeping. The 5 s
    // check shows the wait did not last until sleep 30 ended.
    const TChildExit exit = RunShell("exec sleep 30", 200ms);
    EXPECT_TRUE(exit.TimedOut);
    EXPECT_EQ(exit.Signal, SIGKILL);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);

    // A child whose owner goes while it runs is killed and collected with it.
    std::string error;
    std::optional<TChildProgram> child =
        TChildProgram::Start({{"sleep", "30"}, {}, {}, false}, error);
    ASSERT_TRUE(child.has_value()) << error;
    const pid_t pid = child->Pid();
    // Resetting the optional destroys the owner. ECHILD from waitpid then shows the pid was
    // already reaped rather than left running or as a zombie.
    child.reset();
    EXPECT_EQ(::waitpid(pid, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

// Descriptors of ours that are not closed on exec, low and high, must not reach the child,
// whether we wait for it or start it detached.
TEST(ChildProgram, ChildInheritsNoDescriptorBeyondTheStandardOnes)
{
    TTempFolder folder;
    int bait[2] = {-1, -1};
    // Both pipe ends and the copy at 200 are open without close-on-exec, covering low and high
    // numbers. The script exits 1 if any of them reaches the child and 2 if its own descriptor 2
    // is missing.
    ASSERT_EQ(::pipe(bait), 0); // no O_CLOEXEC
    const int high = ::dup2(bait[0], 200);
    ASSERT_EQ(high, 200);
    const std::string check = "for fd in " + std::to_string(bait[0]) + " " +
                              std::to_string(bait[1]) +
                              " 200; do [ -e /proc/$$/fd/$fd ] && exit 1; done; "
                              "[ -e /proc/$$/fd/2 ] || exit 2; ";
    EXPECT_EQ(RunShell(check + "exit 0").ShellCode(), 0);

    const fs::path result = folder.Path() / "result";
    std::string error;
    // The detached script writes its result to a temporary name and renames it, so AwaitFile never
    // reads a half-written file.
    ASSERT_TRUE(StartDetachedProgram(
        {{"/bin/sh", "-c", check + "echo clean > \"$0.tmp\"; mv \"$0.tmp\" \"$0\"",
          result.string()},
         {},
         {},
         false},
        error))
        << error;
    EXPECT_TRUE(AwaitFile(result));
    EXPECT_EQ(ReadWhole(result), "clean\n");
    ::close(bait[0]);
    ::close(bait[1]);
    ::close(high);
}

// A detached start returns at once, the program runs on, and nothing is left for us to collect.
TEST(ChildProgram, DetachedChildLeavesNoZombie)
{
    TTempFolder folder;
    const fs::path hold = folder.Path() / "hold";
    const fs::path pidFile = folder.Path() / "pid";
    WriteFixture(hold, "");
    std::string error;
    // The script writes its pid the same write-then-rename way. It then loops while the hold file
    // exists, for at most 200 × 0.05 s = 10 s, so it is still running when checked and ends soon
    // after hold is removed.
    ASSERT_TRUE(StartDetachedProgram(
        {{"/bin/sh", "-c",
          "echo $$ > \"$0.tmp\"; mv \"$0.tmp\" \"$0\"; n=0; "
          "while [ -e \"$1\" ] && [ $n -lt 200 ]; do sleep 0.05; n=$((n+1)); done",
          pidFile.string(), hold.string()},
         {},
         {},
         true},
        error))
        << error;
    ASSERT_TRUE(AwaitFile(pidFile));
    const pid_t program = std::stoi(ReadWhole(pidFile));
    // Still running, in a session of its own, and not our child: we have none at all.
    EXPECT_EQ(::kill(program, 0), 0);
    // A session id equal to the program's own pid means it leads a session of its own.
    EXPECT_EQ(::getsid(program), program);
    // waitpid(-1) failing with ECHILD shows this process has no children at all, so the starter
    // was collected as well.
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
    fs::remove(hold);
}

TEST(ChildProgram, FindLooksAlongThePath)
{
    TTempFolder temp;
    const fs::path first = temp.Path() / "first";
    const fs::path second = temp.Path() / "second";
    fs::create_directories(first / "folder");
    fs::create_directories(second);
    const auto script = [](const fs::path& Path, mode_t Mode) {
        WriteFixture(Path, "#!/bin/sh\nexit 0\n", Mode);
        return Path.string();
    };
    const std::string inSecond = script(second / "tool", 0755);
    script(first / "plain", 0644);
    const std::string plainInSecond = script(second / "plain", 0755);
    const std::string folderInSecond = script(second / "folder", 0755);
    // Empty entries come before, between and after the folders, and second carries a trailing
    // slash. The expected path for tool shows the slash is not doubled.
    const std::string path = "::" + first.string() + "::" + second.string() + "/:";

    struct TCase {
        std::string Program;
        std::optional<std::string> Expected;
    };
    // A name with a slash is taken as given. So first/plain, which exists but is not executable,
    // gives nothing rather than falling back to the search.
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
    // tool is executable in the current folder here, so finding nothing shows that an empty entry
    // is not read as '.'.
    fs::current_path(second);
    EXPECT_EQ(FindProgramInPath("tool", ":"), std::nullopt);
    fs::current_path(old);
}

} // namespace
