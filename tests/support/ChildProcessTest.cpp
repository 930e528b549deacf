/*
 * Checks TChildProcess against real sh children. The tests cover how exits and signals are
 * reported, immediate failure for programs that cannot run, closing of inherited descriptors,
 * environment and output routing, bounded stopping of a child that ignores SIGTERM, and the death
 * signal sent when the starting thread ends.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <unistd.h>

#include "support/ChildProcess.h"
#include "support/TempFolder.h"

namespace {

using namespace std::chrono_literals;
using TClock = std::chrono::steady_clock;

TEST(ChildProcess, ReportsHowTheChildEnded)
{
    struct TCase {
        const char* Script;
        int ExitCode;
        int Signal;
    };
    for (const TCase& C :
         {TCase{"exit 0", 0, 0}, TCase{"exit 3", 3, 0}, TCase{"kill -TERM $$", -1, SIGTERM}}) {
        SCOPED_TRACE(C.Script);
        TChildProcess Child({"sh", "-c", C.Script});
        ASSERT_TRUE(Child.Wait(5s));
        EXPECT_FALSE(Child.Running());
        EXPECT_EQ(Child.ExitCode(), C.ExitCode);
        EXPECT_EQ(Child.TermSignal(), C.Signal);
        // Wait reaped the child, so no pid remains.
        EXPECT_EQ(Child.Pid(), -1);
    }
    EXPECT_EQ(TChildProcess::Run({"sh", "-c", "exit 4"}), 4);
    // Death by SIGKILL has no exit code, so Run reports -1.
    EXPECT_EQ(TChildProcess::Run({"sh", "-c", "kill -KILL $$"}), -1);
}

TEST(ChildProcess, ProgramThatCannotRunThrowsAtOnce)
{
    TTempFolder Dir;
    WriteText(Dir / "not-executable", "#!/bin/sh\n");
    for (const std::string& Program :
         {std::string("halovane-no-such-program"), Dir / "not-executable", Dir / "missing"}) {
        SCOPED_TRACE(Program);
        EXPECT_THROW(TChildProcess{std::vector<std::string>{Program}}, std::runtime_error);
        EXPECT_EQ(TChildProcess::Run({Program}), -1);
    }
}

// The child sees only the descriptors it was given, whatever the test process holds open.
TEST(ChildProcess, ClosesInheritedDescriptorsUnlessTold)
{
    const int Open = ::open("/dev/null", O_RDONLY); // not close-on-exec: a careless open
    ASSERT_GE(Open, 3);
    // test -e exits 0 when the descriptor is open in the child and 1 when it was closed.
    const std::string Probe = "test -e /proc/self/fd/" + std::to_string(Open);
    struct TCase {
        const char* Name;
        TChildProcessOptions Options;
        int ExitCode;
    };
    TChildProcessOptions Keep;
    Keep.KeepDescriptors = {Open};
    TChildProcessOptions Inherit;
    Inherit.InheritDescriptors = true;
    for (const TCase& C :
         {TCase{"default", {}, 1}, TCase{"kept", Keep, 0}, TCase{"inherited", Inherit, 0}}) {
        SCOPED_TRACE(C.Name);
        EXPECT_EQ(TChildProcess::Run({"sh", "-c", Probe}, C.Options), C.ExitCode);
    }
    ::close(Open);
}

TEST(ChildProcess, SetsTheEnvironmentAndRoutesTheOutput)
{
    const TEnvGuard Parent("HALOVANE_PARENT", std::string("inherited"));
    TChildProcessOptions Options;
    Options.Env = {{"HALOVANE_A", "one"}, {"HOME", "/nowhere"}};
    const std::string Script = "echo \"$HALOVANE_A:$HOME:$HALOVANE_PARENT\"; echo hidden >&2";
    // HALOVANE_PARENT comes from this process's environment, and the stderr line stays out of the
    // captured text.
    EXPECT_EQ(TChildProcess::RunForOutput({"sh", "-c", Script}, Options),
              "one:/nowhere:inherited\n");
    Options.ClearEnvironment = true;
    // The absolute path needs no PATH, which the cleared environment lacks; the inherited variable
    // is now empty.
    EXPECT_EQ(TChildProcess::RunForOutput({"/bin/sh", "-c", Script}, Options), "one:/nowhere:\n");

    TTempFolder Dir;
    TChildProcessOptions ToFile;
    ToFile.Stdout = TChildStream::csFile;
    ToFile.Stderr = TChildStream::csFile;
    ToFile.OutputPath = Dir / "log";
    ASSERT_EQ(TChildProcess::Run({"sh", "-c", "echo out; echo err >&2"}, ToFile), 0);
    ToFile.AppendOutput = true;
    // Appending keeps the first run's lines ahead of the new one.
    ASSERT_EQ(TChildProcess::Run({"sh", "-c", "echo more"}, ToFile), 0);
    EXPECT_EQ(ReadText(Dir / "log"), "out\nerr\nmore\n");
}

// Every wait is bounded: a child that ignores SIGTERM is killed after the grace period.
TEST(ChildProcess, StopsAChildThatIgnoresTermWithinTheGrace)
{
    // The shell ignores TERM and exec keeps that for sleep, so only SIGKILL can end it.
    TChildProcess Child({"sh", "-c", "trap '' TERM; exec sleep 30"});
    EXPECT_FALSE(Child.Wait(100ms));
    EXPECT_TRUE(Child.Running());
    const auto Start = TClock::now();
    Child.Stop(300ms);
    EXPECT_LT(TClock::now() - Start, 3s);
    // Proves Stop escalated past SIGTERM within the 300 ms grace.
    EXPECT_EQ(Child.TermSignal(), SIGKILL);

    const auto RunStart = TClock::now();
    EXPECT_EQ(TChildProcess::Run({"sleep", "30"}, {}, 200ms), -1);
    EXPECT_LT(TClock::now() - RunStart, 3s);
}

// A child never outlives the thread that started it (a test that crashes takes it along).
TEST(ChildProcess, GetsItsDeathSignalWhenTheStartingThreadEnds)
{
    std::optional<TChildProcess> Child;
    // The starting thread ends at join, which fires the default death signal, SIGKILL.
    std::thread([&] { Child.emplace(std::vector<std::string>{"sleep", "30"}); }).join();
    ASSERT_TRUE(Child->Wait(5s));
    EXPECT_EQ(Child->TermSignal(), SIGKILL);
}

} // namespace
