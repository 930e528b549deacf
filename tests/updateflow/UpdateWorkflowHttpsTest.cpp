// The workflow against the HTTPS test server on 127.0.0.1: checks, installations, cancel and
// every failure that must keep the updater from being started.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include <unistd.h>

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "UpdateFlowFixture.h"
#include "i18n/Language.h"
#include "support/UpdateTestServer.h"
#include "update/InstallStatus.h"
#include "update/UpdateSigning.h"

namespace {

using nlohmann::json;
using TReport = std::tuple<std::string, std::string, std::string>; // stage, status, message

// Paths the test server routes: the update check, the progress reports and the package download.
constexpr const char* CHECK_PATH = "/api/client/update-check";
constexpr const char* REPORT_PATH = "/api/client/update-report";
constexpr const char* PACKAGE_PATH = "/pkg/new";
// A well-formed 64-digit digest, used where the tests expect the served bytes never to match it.
constexpr const char* WRONG_SHA =
    "ABABABABABABABABABABABABABABABABABABABABABABABABABABABABABABABAB";

} // namespace

class UpdateWorkflowHttps : public TUpdateFlowFixture {
protected:
    // The Server member is built before this body runs, so its options already carry the port and
    // the CA bundle.
    UpdateWorkflowHttps() { MakeFlow(Server.ClientOptions()); }

    // An answer of the check naming a package at PACKAGE_PATH.
    TUpdateInfo Offer(const std::string& Type, bool Force, std::int64_t Size,
                      const std::string& Sha = "") const
    {
        // Notes stay empty, and an empty Sha means no digest is announced.
        TUpdateInfo Info;
        Info.HasUpdate = true;
        Info.LatestVersion = "2.0.0";
        Info.DownloadUrl = Server.BaseUrl() + PACKAGE_PATH;
        Info.Sha256 = Sha;
        Info.SizeBytes = Size;
        Info.PackageType = Type;
        Info.ForceSilent = Force;
        return Info;
    }

    // Serves Info as the check's answer, Package at PACKAGE_PATH and accepts every report.
    void Serve(const TUpdateInfo& Info, const json& Package, int CheckStallMs = 0)
    {
        // Copies each field of Info into the check's JSON answer, so tests can announce sizes,
        // digests and versions that the package does not match.
        const json Answer = {{"success", true},
                             {"has_update", Info.HasUpdate},
                             {"latest_version", Info.LatestVersion},
                             {"download_url", Info.DownloadUrl},
                             {"sha256", Info.Sha256},
                             {"size_bytes", Info.SizeBytes},
                             {"notes", Info.Notes},
                             {"package_type", Info.PackageType},
                             {"force_silent", Info.ForceSilent}};
        // stall_ms holds back the check's answer; the report route answers every report with an
        // empty JSON object.
        Server.SetRoutes({{CHECK_PATH, {{"body", Answer.dump()}, {"stall_ms", CheckStallMs}}},
                          {REPORT_PATH, {{"body", "{}"}}},
                          {PACKAGE_PATH, Package}});
    }

    std::vector<json> RequestsTo(const std::string& Path) const
    {
        std::vector<json> Found;
        for (const json& R : Server.Requests())
            if (R["path"] == Path)
                Found.push_back(R);
        return Found;
    }

    // Parses every report sent so far, across all cases of a test, and checks each one's sign
    // against the expected_sign the server logged for it.
    std::vector<TReport> Reports() const
    {
        std::vector<TReport> Found;
        for (const json& R : RequestsTo(REPORT_PATH)) {
            const json Body = json::parse(R["body"].get<std::string>());
            Found.emplace_back(Body["stage"], Body["status"], Body["message"]);
            EXPECT_EQ(R["expected_sign"], Body["sign"]);
        }
        return Found;
    }

    std::vector<std::string> UpdaterArgs() const
    {
        // The fake updater prints each argument on a line of its own, so lines map one to one onto
        // arguments.
        std::vector<std::string> Args;
        std::istringstream In(ReadText(UpdaterArgsPath()));
        for (std::string Line; std::getline(In, Line);)
            Args.push_back(Line);
        return Args;
    }

    // The SHA-256 of Content as the service would announce it.
    std::string ShaOf(const std::string& Content) const
    {
        // Writes Content to a scratch file in the test folder, hashes it with Sha256OfFile and
        // then removes the file.
        const std::string Path = Dir / "sha-input";
        WriteText(Path, Content);
        std::string Sha;
        std::string Error;
        EXPECT_TRUE(Sha256OfFile(Path, Sha, Error)) << Error;
        std::filesystem::remove(Path);
        return Sha;
    }

    // The file names the workflow gives to the exe and installer packages of version 2.0.0.
    std::string ExePackagePath() const { return UpdatesDir() + "/Halovane-2.0.0.new.exe"; }
    std::string SetupPackagePath() const { return UpdatesDir() + "/Prismatek-Setup-2.0.0.exe"; }

    TUpdateTestServer Server;
};

TEST_F(UpdateWorkflowHttps, ForcedExeUpdateFoundAtStartInstallsWithoutAsking)
{
    // 300000 bytes sent in 64 KiB chunks make four full chunks and one of 37856 bytes; 300000 /
    // 1048576 is about 0.29, shown as 0.3 MB.
    const std::string Package(300000, 'P');
    Serve(Offer("EXE", true, static_cast<std::int64_t>(Package.size()), ShaOf(Package)),
          {{"body_repeat", json::array({"P", Package.size()})}, {"chunk_size", 65536}});
    // Finished counts the workflow's requests to end the program; the updater is waited for
    // separately, since it runs as a process of its own.
    Flow->StartupCheck();
    ASSERT_TRUE(WaitUntil([this] { return Finished == 1; }));
    ASSERT_TRUE(WaitUntil([this] { return UpdaterStarted(); }));

    // A forced update found at start installs without asking and tells the user once, by tray tip.
    EXPECT_TRUE(Prompts.empty());
    ASSERT_EQ(Tips.size(), 1u);
    EXPECT_EQ(Tips[0], TTip(Q("升级"), Q("检测到强制升级，正在后台更新...")));
    EXPECT_EQ(Flow->VersionLabelText(), Q("发现新版本：2.0.0"));
    EXPECT_EQ(Flow->UpgradeCaption(), Q("发现新版本："));

    const auto Checks = RequestsTo(CHECK_PATH);
    ASSERT_EQ(Checks.size(), 1u);
    // The fixture clears the device ID, and the check then sends "-" in its place.
    EXPECT_EQ(json::parse(Checks[0]["body"].get<std::string>())["device_id"], "-");

    ASSERT_EQ(Forms.size(), 1u);
    EXPECT_EQ(Forms[0]->lblStage->text(), Q("升级器已启动，程序即将退出..."));
    EXPECT_EQ(Forms[0]->pbDownload->value(), 100);
    EXPECT_EQ(Forms[0]->lblDetail->text(), Q("0.3 MB / 0.3 MB  (100%)"));

    EXPECT_EQ(ReadText(ExePackagePath()), Package);
    // Verified, then made runnable for its owner alone.
    EXPECT_EQ(std::filesystem::status(ExePackagePath()).permissions(),
              std::filesystem::perms::owner_all);
    EXPECT_EQ(UpdaterArgs(),
              (std::vector<std::string>{"--new-exe=" + ExePackagePath(), "--app-dir=" + AppDir(),
                                        "--main-exe=halovane"}));
    // One report as the download starts, one before the replacement and one once the updater runs;
    // the loop below checks that each carries the device and both versions.
    EXPECT_EQ(Reports(), (std::vector<TReport>{{"download_start", "ok", "开始下载 EXE"},
                                               {"install_start", "ok", "准备替换 EXE"},
                                               {"install_start", "ok", "升级器已启动"}}));
    for (const json& R : RequestsTo(REPORT_PATH)) {
        const json Body = json::parse(R["body"].get<std::string>());
        EXPECT_EQ(Body["device_id"], "-");
        EXPECT_EQ(Body["current_version"], "1.1.8");
        EXPECT_EQ(Body["target_version"], "2.0.0");
    }
}

TEST_F(UpdateWorkflowHttps, ForcedUpdateFoundByTheUserWaitsForConfirmation)
{
    // The update is forced, but found by the user's own check: the first action only checks, and
    // the second asks because an update is now pending.
    TUpdateInfo Info = Offer("exe", true, 4);
    Info.Notes = "Faster";
    Serve(Info, {{"body", "PKG!"}});
    Flow->actUpgradeExecute();
    ASSERT_TRUE(WaitUntil([this] { return !Flow->IsChecking(); }));
    ASSERT_EQ(Tips.size(), 1u);
    EXPECT_EQ(Tips[0].first, Q("升级检查"));
    EXPECT_EQ(Tips[0].second, Q("发现新版本，请点击\"发现新版本\"开始升级。"));
    EXPECT_TRUE(Flow->HasPendingUpdate());

    // The declined prompt must leave no dialog, no download and no end of the program, with the
    // update still on offer.
    ConfirmAnswer = false; // "Later"
    Flow->actUpgradeExecute();
    ASSERT_EQ(Prompts.size(), 1u);
    EXPECT_EQ(Prompts[0], TUpdateWorkflow::BuildUpdatePromptText(Info));
    ASSERT_TRUE(WaitIdle());
    EXPECT_TRUE(Forms.empty());
    EXPECT_TRUE(RequestsTo(PACKAGE_PATH).empty());
    EXPECT_EQ(Finished, 0);
    EXPECT_TRUE(Flow->HasPendingUpdate()); // the user may start it later
}

TEST_F(UpdateWorkflowHttps, OnlyOneCheckRunsAtATime)
{
    TUpdateInfo Info = Offer("exe", false, 0);
    Info.HasUpdate = false;
    // The check's answer is held for 800 ms, so both later calls arrive while it runs.
    Serve(Info, {{"body", ""}}, /*CheckStallMs=*/800);

    Flow->actUpgradeExecute();   // starts a user check
    Flow->RunUpdateCheck(false); // refused silently
    Flow->actUpgradeExecute();   // refused with a tip
    ASSERT_TRUE(WaitUntil([this] { return !Flow->IsChecking(); }));
    ASSERT_TRUE(WaitIdle());

    EXPECT_EQ(RequestsTo(CHECK_PATH).size(), 1u);
    // Only the refused user action and the check's up-to-date result give tips; the refused silent
    // call adds none.
    EXPECT_EQ(Tips, (std::vector<TTip>{{Q("升级检查"), Q("正在检查更新，请稍候...")},
                                       {Q("升级检查"), Q("当前已是最新版本。")}}));
    EXPECT_FALSE(Flow->HasPendingUpdate());

    Flow->RunUpdateCheck(true); // the flag is clear again: a new check runs
    ASSERT_TRUE(WaitUntil([this] { return !Flow->IsChecking(); }));
    EXPECT_EQ(RequestsTo(CHECK_PATH).size(), 2u);
}

TEST_F(UpdateWorkflowHttps, CancelAbortsTheRunningDownloadAndNothingIsLaunched)
{
    // 2 MiB in 64 slow blocks: several seconds unless the transfer is really aborted.
    constexpr int Blocks = 131072;
    std::string Body;
    for (int I = 0; I < Blocks; ++I)
        Body += "0123456789abcdef";
    const TUpdateInfo Info = Offer("exe", false, 16 * Blocks, ShaOf(Body));
    // 16 bytes times 131072 repeats is 2097152 bytes; in 32768-byte chunks 100 ms apart, the
    // transfer takes about 6.4 s.
    Serve(Info, {{"body_repeat", json::array({"0123456789abcdef", Blocks})},
                 {"chunk_size", 32768},
                 {"chunk_delay_ms", 100}});
    // Installing straight from an offer skips the check; the dialog exists as soon as the call
    // returns.
    Flow->StartUpdateInstall(Info);
    ASSERT_EQ(Forms.size(), 1u);
    TfrmUpdateProgress& Form = *Forms[0];
    EXPECT_EQ(Form.lblStage->text(), Q("正在下载新版本..."));
    // Waits for the first progress line, so the cancel lands inside the transfer.
    ASSERT_TRUE(WaitUntil([&] { return !Form.lblDetail->text().isEmpty(); }));

    Form.btnCancel->click();
    EXPECT_EQ(Form.lblStatus->text(), Q("正在取消..."));
    EXPECT_FALSE(Form.btnCancel->isEnabled());
    ASSERT_TRUE(WaitIdle());
    // The worker's last result is queued to this thread; processing events delivers it to the
    // form.
    QCoreApplication::processEvents();

    EXPECT_EQ(Form.lblStatus->text(), Q("下载已取消"));
    EXPECT_EQ(Form.btnCancel->text(), Q("关闭"));
    EXPECT_TRUE(Form.btnCancel->isEnabled());
    EXPECT_LT(Form.pbDownload->value(), 100);
    // The partial download is not left in the package folder.
    EXPECT_FALSE(std::filesystem::exists(ExePackagePath()));
    EXPECT_FALSE(UpdaterStarted());
    EXPECT_EQ(Finished, 0);
    // Cancelling is reported as a failed download stage.
    EXPECT_EQ(Reports(), (std::vector<TReport>{{"download_start", "ok", "开始下载 EXE"},
                                               {"download", "fail", "下载已取消"}}));
    Form.btnCancel->click();
    EXPECT_FALSE(Form.isVisible());
}

namespace {

struct TFailureCase {
    const char* Name;
    const char* Type;
    const char* Version;
    const char* Sha;
    std::int64_t Size;    // announced; the server sends "PACKAGE" (7 bytes)
    bool StalePackage;    // a package of an earlier run lies in the folder already
    int PackageStatus;    // the server's status for the package
    const char* Stage;    // the failed stage reported to the service
    const char* TipTitle; // installer: the tray tip's title; exe: null (the dialog shows it)
    const char* Text;     // the dialog's status line or the tip's text
};

} // namespace

TEST_F(UpdateWorkflowHttps, FailedStepsNeverLaunchThePackage)
{
    // Worked cases: an announced size of 3 against the 7 bytes sent stops the download; a size of
    // 0 fails at verify for lack of a size; the "../" version is refused at the download stage,
    // and no package file is left.
    const TFailureCase Cases[] = {
        {"exe digest", "exe", "2.0.0", WRONG_SHA, 7, false, 200, "verify", nullptr,
         "校验失败：安装包SHA256校验失败"},
        {"setup digest", "setup", "2.0.0", WRONG_SHA, 7, false, 200, "verify", "更新包校验失败",
         "安装包SHA256校验失败"},
        {"setup without digest", "setup", "2.0.0", "", 7, false, 200, "verify", "更新包校验失败",
         "安装包缺少SHA256信息，无法校验"},
        {"exe without size", "exe", "2.0.0", WRONG_SHA, 0, false, 200, "verify", nullptr,
         "校验失败：安装包缺少大小信息，无法校验"},
        {"exe larger than announced", "exe", "2.0.0", WRONG_SHA, 3, false, 200, "download", nullptr,
         "下载失败：安装包大于预期大小，下载已停止"},
        {"exe 404 beside a stale package", "exe", "2.0.0", WRONG_SHA, 7, true, 404, "download",
         nullptr, "下载失败：HTTP 404"},
        {"setup 404 beside a stale package", "setup", "2.0.0", WRONG_SHA, 7, true, 404, "download",
         "更新下载失败", "HTTP 404"},
        {"unsafe version", "setup", "../2.0.0", WRONG_SHA, 7, false, 200, "download",
         "更新下载失败", "更新版本号无效"},
    };
    for (const TFailureCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        // Starts each case from an empty package folder, so a file from an earlier case cannot
        // pass for this one.
        std::filesystem::remove_all(UpdatesDir());
        Tips.clear();
        const size_t FormsBefore = Forms.size();
        // The server's log keeps the reports of every earlier case, so only the ones sent after
        // this count.
        const size_t ReportsBefore = Reports().size();

        TUpdateInfo Info = Offer(C.Type, false, C.Size, C.Sha);
        Info.LatestVersion = C.Version;
        Serve(Info, {{"status", C.PackageStatus}, {"body", "PACKAGE"}});
        const bool IsExe = std::string(C.Type) == "exe";
        const std::string Package = IsExe ? ExePackagePath() : SetupPackagePath();
        // A package left by an earlier run lies where this download would go; a 404 must leave it
        // as it was.
        if (C.StalePackage) {
            std::filesystem::create_directories(UpdatesDir());
            WriteText(Package, "STALE");
        }
        Flow->StartUpdateInstall(Info);
        ASSERT_TRUE(WaitIdle());
        QCoreApplication::processEvents();

        EXPECT_FALSE(UpdaterStarted());
        EXPECT_EQ(Finished, 0);
        const std::vector<TReport> All = Reports();
        ASSERT_GT(All.size(), ReportsBefore);
        EXPECT_EQ(std::get<0>(All.back()), C.Stage);
        EXPECT_EQ(std::get<1>(All.back()), "fail");
        // Exe failures show in a progress dialog, with the failed stage named before the reason;
        // installer failures show only as a tray tip, without a dialog.
        if (IsExe) {
            ASSERT_EQ(Forms.size(), FormsBefore + 1);
            TfrmUpdateProgress& Form = *Forms.back();
            EXPECT_EQ(Form.lblStatus->text(), Q(C.Text));
            EXPECT_EQ(Form.btnCancel->text(), Q("关闭"));
            Form.btnCancel->click();
            EXPECT_FALSE(Form.isVisible());
            EXPECT_TRUE(Tips.empty());
        } else {
            EXPECT_EQ(Forms.size(), FormsBefore);
            EXPECT_EQ(Tips, (std::vector<TTip>{{Q(C.TipTitle), Q(C.Text)}}));
        }
        // A rejected package is deleted; a failed download never replaces an old file.
        if (C.StalePackage)
            EXPECT_EQ(ReadText(Package), "STALE");
        else
            EXPECT_FALSE(std::filesystem::exists(Package));
    }
}

// A failed installation is told in the user's language; the service still gets the Chinese text.
TEST_F(UpdateWorkflowHttps, FailuresSpeakTheUsersLanguageWhileTheServiceGetsItsText)
{
    const struct {
        TLanguageType Language;
        const char* Type;
        std::int64_t Size;    // announced; the server sends "PACKAGE" (7 bytes)
        const char* TipTitle; // installer: the tray tip's title; exe: null (the dialog shows it)
        const char* Text;     // the dialog's status line or the tip's text
        const char* Report;   // the message of the failure's report
    } Cases[] = {
        {TLanguageType::ltEN, "setup", 8, "Update package verification failed",
         "Package size mismatch: expected 8, got 7", "安装包大小不匹配，期望=8 实际=7"},
        {TLanguageType::ltDE, "exe", 7, nullptr,
         "Prüfung fehlgeschlagen: SHA-256 des Pakets stimmt nicht", "安装包SHA256校验失败"},
    };
    // The English case announces 8 bytes against the 7 sent, so the size mismatch is what gets
    // reported, although the digest is wrong too. The German exe case announces the right size, so
    // the digest fails. Both reports keep the Chinese text.
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Text);
        // Switches the language the user's texts are built in; the texts sent to the service stay
        // as pinned.
        ApplyLanguage(C.Language, Config);
        Tips.clear();
        const TUpdateInfo Info = Offer(C.Type, false, C.Size, WRONG_SHA);
        Serve(Info, {{"body", "PACKAGE"}});
        Flow->StartUpdateInstall(Info);
        ASSERT_TRUE(WaitIdle());
        QCoreApplication::processEvents();

        ASSERT_FALSE(Reports().empty());
        EXPECT_EQ(Reports().back(), TReport("verify", "fail", C.Report));
        if (C.TipTitle != nullptr) {
            EXPECT_EQ(Tips, (std::vector<TTip>{{Q(C.TipTitle), Q(C.Text)}}));
        } else {
            ASSERT_FALSE(Forms.empty());
            EXPECT_EQ(Forms.back()->lblStatus->text(), Q(C.Text));
        }
    }
    // Back to Chinese, the language the other tests' texts expect.
    ApplyLanguage(TLanguageType::ltZH, Config);
}

TEST_F(UpdateWorkflowHttps, TwoInstallationsNeverWriteOnePackageAtOnce)
{
    constexpr int Size = 262144;
    // 262144 bytes in 16384-byte chunks 50 ms apart make 16 chunks, about 0.8 s, so the second
    // call comes while the first is downloading.
    const TUpdateInfo Info = Offer("setup", false, Size, ShaOf(std::string(Size, 'S')));
    Serve(
        Info,
        {{"body_repeat", json::array({"S", Size})}, {"chunk_size", 16384}, {"chunk_delay_ms", 50}});
    Flow->StartUpdateInstall(Info);
    Flow->StartUpdateInstall(Info); // a second click while the first runs
    ASSERT_TRUE(WaitIdle());
    ASSERT_TRUE(WaitUntil([this] { return Finished == 1 && UpdaterStarted(); }));

    // The second call is refused with a tip only; the first still downloads once, writes the whole
    // package and hands over.
    EXPECT_EQ(Tips, (std::vector<TTip>{{Q("更新下载失败"), Q("另一个更新正在进行")}}));
    EXPECT_EQ(RequestsTo(PACKAGE_PATH).size(), 1u);
    EXPECT_EQ(ReadText(SetupPackagePath()), std::string(Size, 'S'));
    // An installer package is handed over with --installer instead of --new-exe.
    EXPECT_EQ(UpdaterArgs(),
              (std::vector<std::string>{"--installer=" + SetupPackagePath(),
                                        "--app-dir=" + AppDir(), "--main-exe=halovane"}));
}

// Installations that end in the real updater: it waits for "halovane" in the program folder
// (a stand-in that notes its start in the fake log) to end, runs the installer and starts the
// program again.
class UpdateWorkflowRealUpdater : public UpdateWorkflowHttps {
protected:
    // Replaces the base fixture's fake updater with the real one, and gives the program folder a
    // tagged copy for the updater to wait for and restart.
    UpdateWorkflowRealUpdater()
    {
        WriteText(AppDir() + "/halovane", ReadText(FAKE_TARGET_PATH) + "HVTAGOLD");
        std::filesystem::permissions(AppDir() + "/halovane", std::filesystem::perms::owner_all);
        ::setenv("HALO_FAKE_LOG", FakeLog().c_str(), 1);
        MakeFlow(Server.ClientOptions(), UPGRADE_STARTER_PATH);
    }
    // Clears HALO_FAKE_LOG so it does not reach later tests.
    ~UpdateWorkflowRealUpdater() override { ::unsetenv("HALO_FAKE_LOG"); }

    // A forced installer of the update that writes a marker file and ends with ExitCode.
    void ServeInstaller(int ExitCode)
    {
        // The announced size and digest are the script's own, so verification passes and the
        // installer runs.
        const std::string Script = "#!/bin/sh\necho installed > \"" + MarkerPath() + "\"\nexit " +
                                   std::to_string(ExitCode) + "\n";
        Serve(Offer("setup", true, static_cast<std::int64_t>(Script.size()), ShaOf(Script)),
              {{"body", Script}});
    }

    // A new start of the program: a new workflow on the same folders, its start-up check done.
    void StartAgain()
    {
        // A new workflow takes the old one's place, as a fresh start of the program would; of the
        // recorders, only the tips and prompts are cleared.
        MakeFlow(Server.ClientOptions(), UPGRADE_STARTER_PATH);
        Tips.clear();
        Prompts.clear();
        Flow->StartupCheck();
        ASSERT_TRUE(WaitUntil([this] { return !Flow->IsChecking(); }));
        ASSERT_TRUE(WaitIdle());
    }

    std::string FakeLog() const { return Dir / "fake.log"; }
    std::string MarkerPath() const { return Dir / "installed.marker"; }
    bool ProgramRestarted() const
    {
        // The updater starts the program again after the installer, and the tagged copy logs this
        // line when it starts.
        return ReadText(FakeLog()).find("start OLD\n") != std::string::npos;
    }
};

TEST_F(UpdateWorkflowRealUpdater, AnInstallerPackageIsRunAndTheProgramRestarted)
{
    ServeInstaller(0);
    Flow->StartupCheck();
    ASSERT_TRUE(WaitUntil([this] { return Finished == 1; }));
    ASSERT_TRUE(WaitUntil([this] { return ProgramRestarted(); }, 30000))
        << ReadText(UpdatesDir() + "/UpgradeStarter.log");

    EXPECT_EQ(ReadText(MarkerPath()), "installed\n");
    // The installer package is left runnable by its owner only.
    EXPECT_EQ(std::filesystem::status(SetupPackagePath()).permissions(),
              std::filesystem::perms::owner_all);
    TInstallStatus Status;
    EXPECT_FALSE(TInstallStatus::Read(UpdatesDir(), Status)) << "a good installation leaves none";
}

TEST_F(UpdateWorkflowRealUpdater, FailedInstallIsOfferedNotForcedAgain)
{
    // Installer exit code 3: the updater still restarts the program but leaves a failed install
    // status.
    ServeInstaller(3);
    Flow->StartupCheck();
    ASSERT_TRUE(WaitUntil([this] { return Finished == 1; }));
    ASSERT_TRUE(WaitUntil([this] { return ProgramRestarted(); }, 30000))
        << ReadText(UpdatesDir() + "/UpgradeStarter.log");
    EXPECT_EQ(ReadText(MarkerPath()), "installed\n");
    TInstallStatus Status;
    ASSERT_TRUE(TInstallStatus::Read(UpdatesDir(), Status));
    EXPECT_EQ(Status.State, TInstallStatus::TState::isFailed);

    // The next start asks instead of installing, and says once why; the one after only asks.
    const QString FailedTip =
        Q("上次安装版本 2.0.0 失败，已停止自动安装。可以点击\"发现新版本\"重试。");
    // Both starts find the same forced offer and neither installs. The first also says why, the
    // second only asks. ConfirmAnswer is still false, so each prompt is declined, Finished stays
    // at 1 and the package is fetched only once.
    for (const bool FirstAfterFailure : {true, false}) {
        SCOPED_TRACE(FirstAfterFailure ? "first start after the failure" : "second start");
        StartAgain();
        const std::vector<TTip> Expected =
            FirstAfterFailure ? std::vector<TTip>{{Q("升级"), FailedTip}} : std::vector<TTip>{};
        EXPECT_EQ(Tips, Expected);
        ASSERT_EQ(Prompts.size(), 1u);
        EXPECT_EQ(Prompts[0], TUpdateWorkflow::BuildUpdatePromptText(Flow->PendingUpdateInfo()));
        EXPECT_EQ(Finished, 1) << "no second hand-over";
        EXPECT_EQ(RequestsTo(PACKAGE_PATH).size(), 1u) << "no second download";
    }

    // The user may still choose to try again.
    ConfirmAnswer = true;
    // Confirming now downloads the package and hands over again, even after the failure.
    Flow->actUpgradeExecute();
    ASSERT_TRUE(WaitUntil([this] { return Finished == 2; }));
    EXPECT_EQ(RequestsTo(PACKAGE_PATH).size(), 2u);
    EXPECT_TRUE(WaitUntil(
        [this] {
            // rfind and find give the same position while "start OLD" appears once, and both are
            // npos when it is absent, so this holds only from the second restart on.
            return ReadText(FakeLog()).rfind("start OLD") > ReadText(FakeLog()).find("start OLD");
        },
        30000))
        << "the updater ran again";
}

TEST_F(UpdateWorkflowHttps, EndingTheProgramCancelsAndJoinsRunningWorkers)
{
    // Counts this process's threads as the entries of /proc/self/task on Linux.
    const auto ThreadCount = [] {
        return std::distance(std::filesystem::directory_iterator("/proc/self/task"),
                             std::filesystem::directory_iterator());
    };
    struct TCase {
        const char* Name;
        std::function<void()> Start;
        size_t Requests; // sent once the worker is inside the slow transfer
    };
    // A check the server holds for 20 s, and a download that would take 20 s.
    const TCase Cases[] = {
        {"check", [this] { Flow->RunUpdateCheck(false); }, 1},
        {"installation",
         [this] { Flow->StartUpdateInstall(Offer("setup", false, 200, WRONG_SHA)); }, 2}};
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        MakeFlow(Server.ClientOptions());
        // 200 bytes in 10-byte chunks 1 s apart take about 20 s, as long as the check is held;
        // ending within 2.5 s means the transfer was aborted, not waited out.
        Serve(Offer("setup", true, 200, WRONG_SHA),
              {{"body_repeat", json::array({"x", 200})},
               {"chunk_size", 10},
               {"chunk_delay_ms", 1000}},
              /*CheckStallMs=*/20000);
        // Requests already logged by earlier cases are left out of the count.
        const size_t RequestsBefore = Server.Requests().size();
        C.Start();
        ASSERT_TRUE(
            WaitUntil([&] { return Server.Requests().size() >= RequestsBefore + C.Requests; }));
        std::this_thread::sleep_for(std::chrono::milliseconds(300)); // inside the transfer
        // Exactly one worker must be running when the workflow is destroyed.
        ASSERT_EQ(Flow->RunningWorkers(), 1);
        const auto Threads = ThreadCount();
        const auto Start = std::chrono::steady_clock::now();
        Flow.reset();
        EXPECT_LT(std::chrono::steady_clock::now() - Start, std::chrono::milliseconds(2500));
        EXPECT_LT(ThreadCount(), Threads) << "the worker thread has ended";
    }
}

TEST_F(UpdateWorkflowHttps, ProgramFolderThisUserCannotWriteIsLeftToThePackageManager)
{
    // Root may write a folder of mode 0555, but not /proc.
    std::string Folder = "/proc";
    // Other users get a fresh folder that only its owner may read and enter, so the program cannot
    // write to it.
    if (::geteuid() != 0) {
        Folder = Dir / "system-app";
        std::filesystem::create_directories(Folder);
        std::filesystem::permissions(Folder, std::filesystem::perms::owner_read |
                                                 std::filesystem::perms::owner_exec);
    }
    MakeFlow(Server.ClientOptions(), {}, Folder);
    Serve(Offer("exe", true, 7, WRONG_SHA), {{"body", "PACKAGE"}});
    const QString Text = Q("发现新版本 2.0.0。本程序由系统安装，请通过系统的软件包管理器更新。");

    // The update is forced and found at start, yet nothing is installed; a tip points to the
    // package manager instead.
    Flow->StartupCheck(); // forced, found at start
    ASSERT_TRUE(WaitUntil([this] { return !Flow->IsChecking(); }));
    EXPECT_EQ(Tips, (std::vector<TTip>{{Q("升级检查"), Text}}));
    EXPECT_EQ(Flow->VersionLabelText(), Q("发现新版本：2.0.0"));

    // The user's action gets the same text as a message, with no prompt, no download and no
    // dialog.
    Flow->actUpgradeExecute(); // the user asks for it
    EXPECT_EQ(Messages, std::vector<QString>{Text});
    EXPECT_TRUE(Prompts.empty());
    ASSERT_TRUE(WaitIdle());
    EXPECT_TRUE(RequestsTo(PACKAGE_PATH).empty());
    EXPECT_TRUE(Forms.empty());
    EXPECT_FALSE(UpdaterStarted());
    EXPECT_EQ(Finished, 0);
}
