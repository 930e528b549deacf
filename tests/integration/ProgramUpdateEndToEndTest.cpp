// The real program, copied into a throw-away install folder and started under a private Xvfb
// with a temporary settings folder, finds a forced update of the bare-program kind on the HTTPS
// test server (127.0.0.1, throw-away certificate authority), shows the progress dialog,
// downloads and verifies the package, starts the updater and ends; the updater puts the new
// program in place and starts it. A package that fails the check is never started. Everything
// runs inside a private network namespace.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/ChildProcess.h"
#include "support/PrivateNetwork.h"
#include "support/TempFolder.h"
#include "support/UpdateTestServer.h"
#include "support/XvfbServer.h"
#include "update/UpdateSigning.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using nlohmann::json;

namespace {

bool GNetworkReady = false;
std::string GNetworkError;

constexpr const char* CHECK_PATH = "/api/client/update-check";
constexpr const char* REPORT_PATH = "/api/client/update-report";
constexpr const char* PACKAGE_PATH = "/pkg/halovane-9.9.9";
constexpr const char* PROGRESS_TITLE = "软件更新"; // the progress dialog's window title

using TReport = std::pair<std::string, std::string>; // stage, status

bool WaitUntil(const std::function<bool()>& Condition, std::chrono::milliseconds Limit)
{
    const auto Deadline = std::chrono::steady_clock::now() + Limit;
    while (!Condition()) {
        if (std::chrono::steady_clock::now() > Deadline)
            return false;
        std::this_thread::sleep_for(50ms);
    }
    return true;
}

// Whether a window whose name contains Title is on Display now (the display is ours alone).
bool HasWindowNamed(const std::string& Display, const std::string& Title)
{
    const std::string Output =
        TChildProcess::RunForOutput({"xwininfo", "-display", Display, "-root", "-tree"});
    return Output.find('"' + Title + '"') != std::string::npos;
}

class ProgramUpdate : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!GNetworkReady)
            GTEST_SKIP() << "no private network namespace (" << GNetworkError << ")";
        if (!fs::exists("/usr/bin/Xvfb"))
            GTEST_SKIP() << "Xvfb is not installed";

        // The install folder holds copies: the build tree's programs are never touched.
        for (const char* Sub : {"install", "appdata/Prismatek", "cache", "tmp"})
            fs::create_directories(Dir.Path() / Sub);
        fs::copy_file(HALOVANE_EXE, Program());
        fs::copy_file(UPGRADE_STARTER_EXE, Dir.Path() / "install" / "UpgradeStarter");
        OldProgram = ReadText(Program());

        // The new version: a stand-in that notes its start in the fake log.
        NewProgram = ReadText(FAKE_TARGET_EXE) + "HVTAGNEW";
        WriteText(Dir / "new-program", NewProgram);
        std::string Error;
        ASSERT_TRUE(Sha256OfFile(Dir / "new-program", NewSha, Error)) << Error;
    }

    fs::path Program() const { return Dir.Path() / "install" / "halovane"; }
    fs::path UpdatesDir() const { return Dir.Path() / "cache" / "Prismatek" / "updates"; }
    fs::path UpdaterLog() const { return UpdatesDir() / "UpgradeStarter.log"; }

    // A forced update, by default of the bare-program kind ("EXE") announcing the new program:
    // ServedFile is what the download gets.
    void Serve(const std::string& ServedFile, const std::string& Type = "EXE",
               const std::string& Sha = {}, std::size_t Size = 0)
    {
        const json Answer = {{"success", true},
                             {"has_update", true},
                             {"latest_version", "9.9.9"},
                             {"download_url", Server.BaseUrl() + PACKAGE_PATH},
                             {"sha256", Sha.empty() ? NewSha : Sha},
                             {"size_bytes", Size == 0 ? NewProgram.size() : Size},
                             {"notes", ""},
                             {"package_type", Type},
                             {"force_silent", true}};
        // Slowed down so that the progress dialog stays up long enough to be seen.
        Server.SetRoutes(
            {{CHECK_PATH, {{"body", Answer.dump()}}},
             {REPORT_PATH, {{"body", "{}"}}},
             {PACKAGE_PATH,
              {{"body_file", ServedFile}, {"chunk_size", 8192}, {"chunk_delay_ms", 40}}}});
    }

    // Starts the installed program with the controller at 127.0.0.1 and the test service.
    void StartProgram()
    {
        {
            std::ofstream Ini(Dir.Path() / "appdata" / "Prismatek" / "config.ini");
            Ini << "[Network]\nIP=127.0.0.1\n"
                << "[Update]\nServiceUrl=" << Server.BaseUrl() << "\n"
                << "CaBundle=" << (Server.Folder() / "ca.crt") << "\n";
        }
        X.emplace(TXvfbServer::Start(1280, 720));
        ASSERT_TRUE(X->Running()) << "Xvfb did not start";
        App = std::make_unique<TChildProcess>(
            Program().string(), std::vector<std::string>{},
            std::map<std::string, std::string>{
                {"APPDATA", (Dir.Path() / "appdata").string()},
                {"XDG_CACHE_HOME", (Dir.Path() / "cache").string()},
                {"XDG_RUNTIME_DIR", Dir.Path().string()}, // its own single-instance socket
                {"TMPDIR", (Dir.Path() / "tmp").string()},
                {"HALO_FAKE_LOG", (Dir.Path() / "fake.log").string()},
                {"DISPLAY", X->Display()},
                {"QT_QPA_PLATFORM", "xcb"}},
            (Dir.Path() / "halovane.log").string());
    }

    std::vector<TReport> Reports() const
    {
        std::vector<TReport> Found;
        for (const json& R : Server.Requests())
            if (R["path"] == REPORT_PATH) {
                const json Body = json::parse(R["body"].get<std::string>());
                Found.emplace_back(Body["stage"], Body["status"]);
            }
        return Found;
    }

    // The process running the installed program now, or 0.
    int RunningProgramPid() const
    {
        std::error_code Ec;
        for (const auto& Entry : fs::directory_iterator("/proc", Ec)) {
            std::error_code LinkEc;
            const fs::path Exe = fs::read_symlink(Entry.path() / "exe", LinkEc);
            if (!LinkEc && Exe == Program()) {
                const std::string Name = Entry.path().filename().string();
                return std::atoi(Name.c_str());
            }
        }
        return 0;
    }

    // Ends the program the updater started (not a child of this test), by its id.
    void EndStartedAgain(int Pid) const
    {
        ::kill(Pid, SIGTERM);
        if (!WaitUntil([&] { return RunningProgramPid() != Pid; }, 5s)) {
            ::kill(Pid, SIGKILL);
            WaitUntil([&] { return RunningProgramPid() != Pid; }, 5s);
        }
    }

    std::string Logs() const
    {
        return "\n--- program ---\n" + ReadText(Dir / "halovane.log") + "--- updater ---\n" +
               ReadText(UpdaterLog().string());
    }

    TTempFolder Dir;
    TUpdateTestServer Server;
    std::string OldProgram;
    std::string NewProgram;
    std::string NewSha;
    std::optional<TXvfbServer> X;
    std::unique_ptr<TChildProcess> App; // declared last: ended first
};

} // namespace

TEST_F(ProgramUpdate, ForcedUpdateAtStartReplacesTheProgramAndStartsTheNewOne)
{
    Serve(Dir / "new-program");
    StartProgram();

    EXPECT_TRUE(WaitUntil([&] { return HasWindowNamed(X->Display(), PROGRESS_TITLE); }, 30s))
        << "no progress dialog" << Logs();
    ASSERT_TRUE(WaitUntil([&] { return !App->Running(); }, 60s))
        << "the program did not end after the hand-over" << Logs();
    EXPECT_EQ(App->ExitCode(), 0);

    ASSERT_TRUE(WaitUntil(
        [&] {
            return ReadText(UpdaterLog().string()).find("started the new program") !=
                   std::string::npos;
        },
        30s))
        << Logs();
    EXPECT_EQ(ReadText(Program().string()), NewProgram) << "the new program is in place";
    EXPECT_EQ(ReadText(Program().string() + ".bak"), OldProgram) << "the old one is kept";
    EXPECT_EQ(ReadText(Dir / "fake.log"), "start NEW\nexit NEW\n");
    EXPECT_EQ(Reports(),
              (std::vector<TReport>{
                  {"download_start", "ok"}, {"install_start", "ok"}, {"install_start", "ok"}}));
}

TEST_F(ProgramUpdate, TamperedPackageIsNeverStarted)
{
    // Same size, one byte changed: only the digest tells.
    std::string Tampered = NewProgram;
    Tampered[Tampered.size() / 2] ^= 0x01;
    WriteText(Dir / "tampered", Tampered);
    Serve(Dir / "tampered");
    StartProgram();

    ASSERT_TRUE(WaitUntil(
        [&] {
            const auto R = Reports();
            return !R.empty() && R.back().first != "download_start";
        },
        60s))
        << Logs();
    EXPECT_EQ(Reports(), (std::vector<TReport>{{"download_start", "ok"}, {"verify", "fail"}}));
    std::this_thread::sleep_for(1500ms);
    EXPECT_TRUE(App->Running()) << "the program goes on after a failed verification";
    App->Stop();

    EXPECT_FALSE(fs::exists(UpdaterLog())) << "the updater was never started";
    EXPECT_FALSE(fs::exists(Dir / "fake.log")) << "the package was never run";
    EXPECT_FALSE(fs::exists(UpdatesDir() / "Halovane-9.9.9.new.exe")) << "the package is deleted";
    EXPECT_EQ(ReadText(Program().string()), OldProgram);
}

TEST_F(ProgramUpdate, FailedInstallerIsNotHandedOverAgainAtTheNextStart)
{
    // An installer (a real script) that notes its run and fails.
    const fs::path InstallerLog = Dir.Path() / "installer.log";
    const std::string Script = "#!/bin/sh\necho ran >> \"" + InstallerLog.string() + "\"\nexit 3\n";
    WriteText(Dir / "installer", Script);
    std::string Sha;
    std::string Error;
    ASSERT_TRUE(Sha256OfFile(Dir / "installer", Sha, Error)) << Error;
    Serve(Dir / "installer", "setup", Sha, Script.size());
    StartProgram();

    // First start: download, hand-over, end. The updater runs the installer, records the
    // failure and starts the program again.
    ASSERT_TRUE(WaitUntil([&] { return !App->Running(); }, 60s)) << Logs();
    EXPECT_EQ(App->ExitCode(), 0);
    ASSERT_TRUE(WaitUntil(
        [&] {
            return ReadText(UpdaterLog().string()).find("started the installed program") !=
                   std::string::npos;
        },
        30s))
        << Logs();
    EXPECT_EQ(ReadText(InstallerLog.string()), "ran\n");
    const int Again = RunningProgramPid();
    ASSERT_GT(Again, 0) << "the program was started again" << Logs();

    // Second start: the same forced update is offered with the confirmation dialog; nothing is
    // downloaded or handed over again.
    EXPECT_TRUE(WaitUntil([&] { return HasWindowNamed(X->Display(), PROGRESS_TITLE); }, 30s))
        << "no confirmation" << Logs();
    std::this_thread::sleep_for(1500ms);
    int Downloads = 0;
    for (const json& R : Server.Requests())
        Downloads += R["path"] == PACKAGE_PATH ? 1 : 0;
    EXPECT_EQ(Downloads, 1);
    EXPECT_EQ(ReadText(InstallerLog.string()), "ran\n");
    EXPECT_EQ(RunningProgramPid(), Again) << "still running, never handed over";
    EndStartedAgain(Again);
}

int main(int argc, char** argv)
{
    // Before any thread exists: a new user namespace needs a single-threaded process.
    GNetworkReady = EnterPrivateNetwork(GNetworkError);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
