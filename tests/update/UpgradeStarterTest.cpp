/*
 * Runs the real updater program against a throw-away installation whose program files are tagged
 * copies of one test executable, which logs a start line and an exit line with its tag. The tests
 * read the updater's exit code, the files left in the program folder and that log. The codes are 0
 * after a replacement or a good installer run, 1 for a refused command line, 2 when the running
 * program does not end in time, 4 when the old program had to be put back and 5 when the installer
 * failed. The second fixture drives the client's check, download and verify steps against the test
 * server before handing over.
 */
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <sys/wait.h>

#include "base/AsciiCase.h"
#include "base/ChildProgram.h"
#include "update/InstallStatus.h"
#include "update/PackageFiles.h"
#include "update/UpdateClient.h"
#include "update/UpdateSigning.h"

#include "support/ChildProcess.h"
#include "support/UpdateTestServer.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr int UPDATER_TIMEOUT_MS = 30000;

// A throw-away installation: app/Halovane (tagged OLD), a new version (tagged NEW) in updates/,
// and the log the stand-in program writes when it starts and ends.
class UpgradeStarter : public ::testing::Test {
protected:
    // Declared first, because the path members below are built from it in declaration order.
    TTempFolder Root;
    std::string AppDir = Root / "app";
    std::string Updates = Root / "updates";
    std::string Program = Root / "app/Halovane";
    std::string NewExe = Root / "updates/Halovane-1.2.0.new.exe";
    std::string FakeLog = Root / "fake.log";

    void SetUp() override
    {
        fs::create_directories(AppDir);
        fs::create_directories(Updates);
        MakeTagged(Program, "OLD");
        MakeTagged(NewExe, "NEW");
        ::setenv("HALO_FAKE_LOG", FakeLog.c_str(), 1);
        ::unsetenv("HALO_FAKE_SLEEP_MS");
    }

    // Every tagged file has the same executable bytes with the tag appended, so each copy runs
    // alike, while the log lines it writes show which copy ran.
    static std::string Tagged(const std::string& Tag)
    {
        return ReadText(FAKE_TARGET_PATH) + "HVTAG" + Tag;
    }

    static void MakeTagged(const std::string& Path, const std::string& Tag)
    {
        WriteText(Path, Tagged(Tag));
        fs::permissions(Path, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    }

    // Gives the updater's shell exit code, or -1 when it cannot start or outlasts the 30 s limit.
    static int RunUpdater(const std::vector<std::string>& Args)
    {
        std::vector<std::string> argv{UPGRADE_STARTER_PATH};
        argv.insert(argv.end(), Args.begin(), Args.end());
        std::optional<TChildProgram> updater = StartProgram(argv, {});
        if (!updater) {
            return -1;
        }
        const TChildExit exit = updater->WaitFor(std::chrono::milliseconds(UPDATER_TIMEOUT_MS));
        return exit.TimedOut ? -1 : exit.ShellCode();
    }

    // Starts Argv in WorkDir (empty = ours) in a session of its own.
    static std::optional<TChildProgram> StartProgram(const std::vector<std::string>& Argv,
                                                     const std::string& WorkDir)
    {
        std::string error;
        std::optional<TChildProgram> child = TChildProgram::Start({Argv, {}, WorkDir, true}, error);
        // EXPECT rather than ASSERT, because gtest's fatal assertions only work in functions
        // returning void.
        EXPECT_TRUE(child.has_value()) << error;
        return child;
    }

    std::vector<std::string> ExeArgs() const
    {
        return {"--new-exe=" + NewExe, "--app-dir=" + AppDir, "--main-exe=Halovane"};
    }

    std::string FakeLogText() const { return ReadText(FakeLog); }

    // Waits until the stand-in's log holds Line.
    bool WaitForLogLine(const std::string& Line, int TimeoutMs) const
    {
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs);
        while (std::chrono::steady_clock::now() < deadline) {
            // Only a whole line with its newline counts, so a line still being written is not
            // matched early.
            if (FakeLogText().find(Line + "\n") != std::string::npos) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
};

TEST_F(UpgradeStarter, ReplacesTheProgramKeepsABackupAndStartsTheNewOne)
{
    // The argument forms of the command line: plain, and values in double quotes.
    const std::vector<std::vector<std::string>> forms = {
        ExeArgs(),
        {"--new-exe=\"" + NewExe + "\"", "--app-dir=\"" + AppDir + "/\"",
         "--main-exe=\"Halovane\""},
    };
    // Each form starts from the old program and no log, so every run is checked on its own.
    for (const auto& args : forms) {
        MakeTagged(Program, "OLD");
        fs::remove(FakeLog);
        EXPECT_EQ(RunUpdater(args), 0) << args[0];
        EXPECT_EQ(ReadText(Program), Tagged("NEW"));
        EXPECT_EQ(ReadText(Program + ".bak"), Tagged("OLD"));
        EXPECT_TRUE(fs::status(Program).permissions() != fs::perms::none);
        EXPECT_EQ(FakeLogText(), "start NEW\nexit NEW\n");
        EXPECT_NE(ReadText(Updates + "/UpgradeStarter.log").find("started the new program"),
                  std::string::npos);
    }
    // Both runs give the backup the same name, so the second backup takes the first one's place
    // instead of adding a file.
    EXPECT_EQ(std::distance(fs::directory_iterator(AppDir), fs::directory_iterator()), 2)
        << "only the program and its backup";
}

TEST_F(UpgradeStarter, PutsTheOldProgramBackWhenTheNewOneDoesNotStart)
{
    struct TCase {
        const char* Name;
        std::string NewContent;
        std::string ExpectedLog;
    };
    // A failing tagged copy logs its start before it fails; a file that is no program never logs.
    // In both cases the old program is started again.
    const TCase cases[] = {
        {"fails at once", Tagged("BAD"), "start BAD\nstart OLD\nexit OLD\n"},
        {"not a program", "this is not a program\n", "start OLD\nexit OLD\n"},
    };
    for (const TCase& c : cases) {
        MakeTagged(Program, "OLD");
        WriteText(NewExe, c.NewContent);
        fs::remove(FakeLog);
        // Exit code 4 is the updater's answer when the new program did not start and the old one
        // was put back.
        EXPECT_EQ(RunUpdater(ExeArgs()), 4) << c.Name;
        EXPECT_EQ(ReadText(Program), Tagged("OLD")) << c.Name;
        EXPECT_EQ(FakeLogText(), c.ExpectedLog) << c.Name;
        EXPECT_NE(ReadText(Updates + "/UpgradeStarter.log").find("old program restored"),
                  std::string::npos);
    }
}

// The tagged program is kept running for 1.5 s; the log must show the old copy's exit before the
// new copy's start.
TEST_F(UpgradeStarter, WaitsUntilTheRunningProgramHasEnded)
{
    ::setenv("HALO_FAKE_SLEEP_MS", "1500", 1);
    std::optional<TChildProgram> running = StartProgram({Program}, AppDir);
    ::unsetenv("HALO_FAKE_SLEEP_MS");
    ASSERT_TRUE(running.has_value());
    ASSERT_TRUE(WaitForLogLine("start OLD", 10000));

    EXPECT_EQ(RunUpdater(ExeArgs()), 0);
    EXPECT_EQ(FakeLogText(), "start OLD\nexit OLD\nstart NEW\nexit NEW\n");
    EXPECT_EQ(running->WaitFor(std::chrono::seconds(10)).ShellCode(), 0);
}

TEST_F(UpgradeStarter, GivesUpWithoutChangesWhileTheProgramKeepsRunning)
{
    ::setenv("HALO_FAKE_SLEEP_MS", "4000", 1);
    std::optional<TChildProgram> running = StartProgram({Program}, AppDir);
    ::unsetenv("HALO_FAKE_SLEEP_MS");
    ASSERT_TRUE(running.has_value());
    ASSERT_TRUE(WaitForLogLine("start OLD", 10000));

    std::vector<std::string> args = ExeArgs();
    // A 300 ms wait against a program that runs for 4 s: the updater gives up with code 2 before
    // making a backup or touching the program.
    args.push_back("--wait-timeout-ms=300");
    EXPECT_EQ(RunUpdater(args), 2);
    EXPECT_EQ(ReadText(Program), Tagged("OLD"));
    EXPECT_FALSE(fs::exists(Program + ".bak"));
    running.reset(); // killed and collected
}

TEST_F(UpgradeStarter, RunsTheInstallerThenRestartsTheProgram)
{
    struct TCase {
        const char* Script;
        int Exit;
    };
    // The installer's exit code decides the updater's: 0 gives 0 and 7 gives 5. The program is
    // started again either way, after the installer's line in the log.
    const TCase cases[] = {
        {"#!/bin/sh\necho installed >> \"$HALO_FAKE_LOG\"\n", 0},
        {"#!/bin/sh\necho installed >> \"$HALO_FAKE_LOG\"\nexit 7\n", 5},
    };
    const std::string installer = Updates + "/Prismatek-Setup-1.2.0.exe";
    for (const TCase& c : cases) {
        WriteText(installer, c.Script);
        fs::permissions(installer, fs::perms::owner_all);
        fs::remove(FakeLog);
        EXPECT_EQ(
            RunUpdater({"--installer=" + installer, "--app-dir=" + AppDir, "--main-exe=Halovane"}),
            c.Exit);
        EXPECT_EQ(FakeLogText(), "installed\nstart OLD\nexit OLD\n");
        // A failed installation is left for the program's next start to read.
        TInstallStatus status;
        // Read succeeds only when a status file was left behind, which here happens only for the
        // failed run.
        EXPECT_EQ(TInstallStatus::Read(Updates, status), c.Exit != 0);
        if (c.Exit != 0) {
            EXPECT_EQ(status.Package, "Prismatek-Setup-1.2.0.exe");
            EXPECT_EQ(status.State, TInstallStatus::TState::isFailed);
            EXPECT_EQ(status.Message, "the installer ended with exit code 7");
        }
    }
}

TEST_F(UpgradeStarter, RefusesIncompleteCommandLines)
{
    // In order: no arguments, no main program, an exe and an installer at once, a main program
    // name leading out of the folder, a missing new file, a missing program folder, an unknown
    // option, and bare values without option names. Each must give exit code 1.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"--new-exe=" + NewExe, "--app-dir=" + AppDir},
        {"--new-exe=" + NewExe, "--installer=" + NewExe, "--app-dir=" + AppDir,
         "--main-exe=Halovane"},
        {"--new-exe=" + NewExe, "--app-dir=" + AppDir, "--main-exe=../Halovane"},
        {"--new-exe=" + Updates + "/missing", "--app-dir=" + AppDir, "--main-exe=Halovane"},
        {"--new-exe=" + NewExe, "--app-dir=" + Root / "nowhere", "--main-exe=Halovane"},
        {"--new-exe=" + NewExe, "--app-dir=" + AppDir, "--main-exe=Halovane", "--bogus=1"},
        {NewExe, AppDir, "Halovane"},
    };
    for (const auto& args : cases) {
        EXPECT_EQ(RunUpdater(args), 1) << (args.empty() ? "no arguments" : args.back());
    }
    // No case touched the program or started any tagged copy.
    EXPECT_EQ(ReadText(Program), Tagged("OLD"));
    EXPECT_FALSE(fs::exists(FakeLog));
}

// The client's side of an exe update, as the program runs it: check, download into the
// package folder, verify, and only then hand over to the updater.
class UpdateHandOver : public UpgradeStarter {
protected:
    // Built after the base fixture's members; its constructor starts the server, so every test
    // here has it ready.
    TUpdateTestServer Server;

    bool Install(TUpdateFailure& Error)
    {
        TUpdateClientOptions options = Server.ClientOptions();
        options.UpdaterPath = UPGRADE_STARTER_PATH;
        const TUpdateClient client(options);
        TUpdateInfo info;
        std::string package;
        TPackageLock lock;
        // Each step runs only if the one before it succeeded, and the first failure is left in
        // Error. The package lock lives until the function returns, so it spans the download, the
        // verification and the hand-over.
        return client.CheckForUpdate("-", info, Error) && info.HasUpdate &&
               BuildPackagePath(Updates, info, package, Error) && lock.TryAcquire(package, Error) &&
               client.DownloadFileWithProgress(info.DownloadUrl, package, nullptr, Error) &&
               TUpdateClient::VerifyPackage(package, info.Sha256, info.SizeBytes, Error) &&
               client.LaunchExeUpdater(package, AppDir, "Halovane", Error);
    }

    void Serve(const std::string& Package, const std::string& Announced)
    {
        std::string sha;
        std::string error;
        // The digest, in upper-case hex, and the size are taken from Announced, while the served
        // body comes from Package, so the two may differ on purpose.
        WriteText(Root / "announced", Announced);
        ASSERT_TRUE(Sha256OfFile(Root / "announced", sha, error)) << error;
        sha = ToUpperAscii(sha);
        const json answer = {{"success", true},
                             {"has_update", true},
                             {"latest_version", "1.2.0"},
                             {"download_url", Server.BaseUrl() + "/Halovane-1.2.0"},
                             {"sha256", sha},
                             {"size_bytes", Announced.size()},
                             {"package_type", "exe"},
                             {"force_silent", true}};
        Server.SetRoutes({{"/api/client/update-check", {{"body", answer.dump()}}},
                          {"/Halovane-1.2.0", {{"body_file", Package}}}});
    }
};

TEST_F(UpdateHandOver, VerifiedPackageReplacesTheProgram)
{
    WriteText(Root / "served", Tagged("NEW"));
    Serve(Root / "served", Tagged("NEW"));
    TUpdateFailure error;
    ASSERT_TRUE(Install(error)) << error.Text();
    ASSERT_TRUE(WaitForLogLine("exit NEW", 20000)) << FakeLogText();
    EXPECT_EQ(ReadText(Program), Tagged("NEW"));
    EXPECT_EQ(ReadText(Program + ".bak"), Tagged("OLD"));
}

TEST_F(UpdateHandOver, TamperedPackageIsNeverLaunched)
{
    // Both tags have three letters, so the size check passes and only the digest check can refuse
    // the package.
    WriteText(Root / "served", Tagged("BAD")); // same size, other bytes
    Serve(Root / "served", Tagged("NEW"));
    TUpdateFailure error;
    EXPECT_FALSE(Install(error));
    EXPECT_EQ(error, TUpdateFailure::Of(TUpdateError::ueDigestMismatch));
    EXPECT_EQ(ReadText(Program), Tagged("OLD"));
    // Neither the fake log nor the updater's own log exists, so no updater or program was started.
    EXPECT_FALSE(fs::exists(FakeLog));
    EXPECT_FALSE(fs::exists(Updates + "/UpgradeStarter.log"));
}

} // namespace
