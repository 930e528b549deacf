#include "ui/UpdateWorkflow.h"

#include <array>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <initializer_list>
#include <mutex>
#include <system_error>
#include <utility>

#include <QAbstractButton>
#include <QMetaObject>
#include <QWidget>

#include "base/ProgramPath.h"
#include "i18n/Language.h"
#include "settings/AmbientConfig.h"
#include "settings/ConfigPaths.h"
#include "update/InstallStatus.h"
#include "update/PackageFiles.h"
#include "update/PackageInstall.h"
#include "update/UpdateConfig.h"
#include "update/UpdateTexts.h"

namespace {

// A text of the table: its key and its Chinese text.
struct TTextRow {
    const char* Key;
    const char* Chinese;
};

// The texts of the installation steps on the progress dialog.
constexpr TTextRow STAGE_DOWNLOADING{"Msg.UpdStageDownloading", "正在下载新版本..."};
constexpr TTextRow STAGE_VERIFYING{"Msg.UpdStageVerifying", "正在校验文件..."};
constexpr TTextRow STATUS_DOWNLOAD_FAILED{"Msg.UpdStatusDownloadFailed", "下载失败："};
constexpr TTextRow STATUS_VERIFY_FAILED{"Msg.UpdStatusVerifyFailed", "校验失败："};
constexpr TTextRow STATUS_LAUNCH_FAILED{"Msg.UpdStatusLaunchFailed", "启动升级器失败："};
constexpr TTextRow STATUS_FINISHED{"Msg.UpdStatusFinished", "升级器已启动，程序即将退出..."};

// The update layer's own errors in the order of TUpdateError; "%s" takes its values in turn.
constexpr std::array<TTextRow, 18> ERROR_ROWS{{
    {nullptr, nullptr},
    {"Msg.UpdErrDownloadCancelled", DOWNLOAD_CANCELLED_TEXT},
    {"Msg.UpdErrDownloadTooLarge", DOWNLOAD_TOO_LARGE_TEXT},
    {"Msg.UpdErrPackageNoSize", PACKAGE_NO_SIZE_TEXT},
    {"Msg.UpdErrPackageNoDigest", PACKAGE_NO_SHA256_TEXT},
    {"Msg.UpdErrNoServiceAddress", NO_SERVICE_ADDRESS_TEXT},
    {"Msg.UpdErrNotHttps", NOT_HTTPS_TEXT},
    {"Msg.UpdErrResponseTooLarge", RESPONSE_TOO_LARGE_TEXT},
    {"Msg.UpdErrResponseUnreadable", RESPONSE_UNREADABLE_TEXT},
    {"Msg.UpdErrCheckFailed", CHECK_FAILED_TEXT},
    {"Msg.UpdErrBadVersion", BAD_VERSION_TEXT},
    {"Msg.UpdErrPackageMissing", PACKAGE_MISSING_TEXT},
    {"Msg.UpdErrSizeMismatch", "安装包大小不匹配，期望=%s 实际=%s"},
    {"Msg.UpdErrDigestMismatch", DIGEST_MISMATCH_TEXT},
    {"Msg.UpdErrUpdaterMissing", "未找到 %s"},
    {"Msg.UpdErrUpdaterFailed", UPDATER_FAILED_TEXT},
    {"Msg.UpdErrAnotherUpdate", ANOTHER_UPDATE_TEXT},
    {"Msg.UpdErrUpdateCancelled", UPDATE_CANCELLED_TEXT},
}};
constexpr const char* NO_PROGRAM_NAME = "halovane";
// How long the end of the workflow waits for its workers before it says so (it joins them
// anyway; they abort their transfers at once).
constexpr std::chrono::milliseconds STOP_WAIT{5000};

QString Tr(const char* AKey, const char* ADefault)
{
    return QString::fromStdString(GetText(AKey, ADefault));
}

QString Tr(const TTextRow& ARow)
{
    return Tr(ARow.Key, ARow.Chinese);
}

QString Utf8(const std::string& AText)
{
    return QString::fromStdString(AText);
}

// Fills each "%s" of ATemplate, left to right, with the next argument; inserted text is never
// scanned again, so a "%s" inside an argument stays as it is.
QString FillPlaceholders(const QString& ATemplate, std::initializer_list<QString> AArgs)
{
    QString Result;
    auto Next = AArgs.begin();
    qsizetype From = 0;
    while (Next != AArgs.end()) {
        const qsizetype At = ATemplate.indexOf(QStringLiteral("%s"), From);
        if (At < 0)
            break;
        Result += ATemplate.mid(From, At - From) + *Next++;
        From = At + 2;
    }
    return Result + ATemplate.mid(From);
}

// An error of the update layer in the user's language; any other text as it is.
QString UserError(const QString& AError)
{
    const TUpdateErrorParts Parts = ClassifyUpdateError(AError.toStdString());
    const auto Code = static_cast<std::size_t>(Parts.Code);
    if (Parts.Code == TUpdateError::ueOther || Code >= ERROR_ROWS.size())
        return AError;
    const QString Text = Tr(ERROR_ROWS[Code]);
    const auto Detail = [&Parts](std::size_t Index) {
        return Index < Parts.Details.size() ? Utf8(Parts.Details[Index]) : QString();
    };
    return FillPlaceholders(Text, {Detail(0), Detail(1)});
}

TUpdateClientOptions WithIniOverride(TUpdateClientOptions AOptions, const std::string& AIniPath)
{
    // The settings object holds the bare file name; it lives in the settings folder.
    ApplyUpdateConfig(AOptions, GetConfigPath(AIniPath));
    return AOptions;
}

} // namespace

// What the workers share with the UI thread: the target of their queued steps, cleared when
// the workflow goes, after which steps are dropped.
struct TUpdateWorkflow::TShared {
    std::mutex Lock;
    TUpdateWorkflow* Target = nullptr;

    // Queues AStep to the UI thread; it runs there only while the workflow exists.
    void Post(std::function<void(TUpdateWorkflow&)> AStep)
    {
        const std::lock_guard<std::mutex> Guard(Lock);
        if (Target == nullptr)
            return;
        TUpdateWorkflow* Self = Target;
        // Posted events addressed to an object are discarded when it is destroyed.
        QMetaObject::invokeMethod(
            Self, [Self, Step = std::move(AStep)] { Step(*Self); }, Qt::QueuedConnection);
    }

    void Detach()
    {
        const std::lock_guard<std::mutex> Guard(Lock);
        Target = nullptr;
    }
};

// One installation: fixed when it starts, then read by its worker and its queued steps.
struct TUpdateWorkflow::TInstallJob {
    TPackageInstallPlan Plan;
    std::shared_ptr<std::atomic<bool>> Cancel;
    IUpdateProgressView* View = nullptr; // touched on the UI thread only
    // Kept after a hand-over until the program ends.
    std::shared_ptr<TPackageLock> Lock;
};

TUpdateWorkflowPaths TUpdateWorkflowPaths::ForThisProgram()
{
    TUpdateWorkflowPaths Paths;
    Paths.UpdatesFolder = ::UpdatesFolder();
    const std::filesystem::path Self = RunningProgramPath();
    Paths.ProgramFolder = Self.parent_path().string();
    Paths.MainExeName = Self.empty() ? NO_PROGRAM_NAME : Self.filename().string();
    return Paths;
}

TUpdateWorkflow::TUpdateWorkflow(TAmbientConfig& AConfig, TUpdateClientOptions AOptions,
                                 TUpdateWorkflowHooks AHooks, QObject* AParent,
                                 TUpdateWorkflowPaths APaths)
    : QObject(AParent), FConfig(AConfig),
      FClient(WithIniOverride(std::move(AOptions), AConfig.FileName())), FHooks(std::move(AHooks)),
      FPaths(std::move(APaths)), FShared(std::make_shared<TShared>())
{
    FShared->Target = this;
    UpdateUpgradeUiState();
}

TUpdateWorkflow::~TUpdateWorkflow()
{
    StopWorkers(STOP_WAIT);
}

bool TUpdateWorkflow::StopWorkers(std::chrono::milliseconds ATimeout)
{
    FShared->Detach();
    for (const auto& Flag : FCancelFlags)
        Flag->store(true);
    return FWorkers.StopAndJoin(ATimeout);
}

int TUpdateWorkflow::RunningWorkers() const noexcept
{
    return FWorkers.Running();
}

std::string TUpdateWorkflow::DeviceIdForService() const
{
    return FConfig.DeviceID.empty() ? std::string("-") : FConfig.DeviceID;
}

void TUpdateWorkflow::ShowTip(const QString& ATitle, const QString& AText) const
{
    if (FHooks.ShowTrayTip)
        FHooks.ShowTrayTip(ATitle, AText);
}

void TUpdateWorkflow::ShowMessage(const QString& ATitle, const QString& AText) const
{
    if (FHooks.ShowMessage) {
        FHooks.ShowMessage(ATitle, AText);
        return;
    }
    QMessageBox Box(QMessageBox::Information, ATitle, AText, QMessageBox::Ok,
                    qobject_cast<QWidget*>(parent()));
    Box.setTextFormat(Qt::PlainText);
    Box.exec();
}

bool TUpdateWorkflow::ProgramFolderWritable() const
{
    return IsFolderWritable(FPaths.ProgramFolder);
}

void TUpdateWorkflow::SayUseThePackageManager(const TUpdateInfo& AInfo, bool AAsMessage) const
{
    const QString Text =
        FillPlaceholders(Tr("Msg.UpdateViaPackageManager",
                            "发现新版本 %s。本程序由系统安装，请通过系统的软件包管理器更新。"),
                         {Utf8(AInfo.LatestVersion)});
    if (AAsMessage)
        ShowMessage(Tr("Msg.UpdateTitle", "软件更新"), Text);
    else
        ShowTip(Tr("Msg.UpdateCheck", "升级检查"), Text);
}

void TUpdateWorkflow::StartupCheck()
{
    FUpdateChecking = false;
    FHasPendingUpdate = false;
    FPendingUpdateInfo = TUpdateInfo{};
    UpdateUpgradeUiState();
    RunUpdateCheck(false);
}

void TUpdateWorkflow::UpdateUpgradeUiState()
{
    if (FHasPendingUpdate) {
        FVersionLabelText =
            Tr("Msg.NewVersionFound", "发现新版本：") + Utf8(FPendingUpdateInfo.LatestVersion);
        FUpgradeCaption = Tr("Msg.NewVersionFound", "发现新版本");
    } else {
        FVersionLabelText =
            Tr("Msg.CurrentVersion", "当前版本：") + Utf8(TUpdateClient::GetCurrentVersion());
        FUpgradeCaption = Tr("Msg.CheckForUpdates", "检查新版本");
    }
    emit UpgradeUiStateChanged(FVersionLabelText, FUpgradeCaption);
}

void TUpdateWorkflow::actUpgradeExecute()
{
    if (FUpdateChecking) {
        ShowTip(Tr("Msg.UpdateCheck", "升级检查"),
                Tr("Msg.CheckingUpdate", "正在检查更新，请稍候..."));
    } else if (FHasPendingUpdate) {
        // A copy: the dialog runs an event loop in which a check may replace the original.
        const TUpdateInfo Info = FPendingUpdateInfo;
        if (!ProgramFolderWritable())
            SayUseThePackageManager(Info, /*AAsMessage=*/true);
        else if (ConfirmUpdate(BuildUpdatePromptText(Info)))
            StartUpdateInstall(Info);
    } else {
        RunUpdateCheck(true);
    }
}

void TUpdateWorkflow::RunUpdateCheck(bool AInteractive)
{
    if (FUpdateChecking)
        return;
    FUpdateChecking = true;
    const bool Started =
        FWorkers.Start([Client = FClient, DeviceId = DeviceIdForService(), AInteractive,
                        Shared = FShared](const std::atomic<bool>& AStop) {
            TUpdateInfo Info;
            std::string Error;
            bool Ok = false;
            try {
                Ok = Client.CheckForUpdate(DeviceId, Info, Error, &AStop);
            } catch (const std::exception& e) {
                Error = e.what();
            }
            // The result travels whole inside the queued step: the UI thread never sees a
            // half-written record.
            if (Ok) {
                Shared->Post([AInteractive, Info](TUpdateWorkflow& Self) {
                    Self.CheckSucceeded(AInteractive, Info);
                });
            } else {
                Shared->Post([AInteractive, Error](TUpdateWorkflow& Self) {
                    Self.CheckFailed(AInteractive, Utf8(Error));
                });
            }
        });
    if (!Started)
        CheckFailed(AInteractive, QStringLiteral("cannot start a thread"));
}

void TUpdateWorkflow::CheckSucceeded(bool AInteractive, const TUpdateInfo& AInfo)
{
    FUpdateChecking = false;
    if (!AInfo.HasUpdate) {
        FHasPendingUpdate = false;
        FPendingUpdateInfo = TUpdateInfo{};
        UpdateUpgradeUiState();
        if (AInteractive)
            ShowTip(Tr("Msg.UpdateCheck", "升级检查"),
                    Tr("Msg.AlreadyLatest", "当前已是最新版本。"));
        return;
    }
    FHasPendingUpdate = true;
    FPendingUpdateInfo = AInfo;
    UpdateUpgradeUiState();
    // Installed by the system: the new version is announced, never downloaded here.
    if (!ProgramFolderWritable()) {
        if (AInteractive || AInfo.ForceSilent)
            SayUseThePackageManager(AInfo, /*AAsMessage=*/false);
        return;
    }
    // A version whose installation failed is offered, not forced again: no loop of downloads
    // and hand-overs at every start. The failure is told once.
    TInstallStatus Status;
    const bool FailedBefore = LastInstallFailed(FPaths.UpdatesFolder, AInfo, &Status);
    if (FailedBefore && !Status.Reported) {
        ShowTip(Tr("Msg.Upgrade", "升级"),
                FillPlaceholders(
                    Tr("Msg.LastInstallFailed",
                       "上次安装版本 %s 失败，已停止自动安装。可以点击\"发现新版本\"重试。"),
                    {Utf8(AInfo.LatestVersion)}));
        Status.Reported = true;
        std::string Ignored;
        Status.Write(FPaths.UpdatesFolder, Ignored);
    }
    if (!AInteractive && AInfo.ForceSilent && FailedBefore) {
        if (ConfirmUpdate(BuildUpdatePromptText(AInfo)))
            StartUpdateInstall(AInfo);
    } else if (!AInteractive && AInfo.ForceSilent) {
        ShowTip(Tr("Msg.Upgrade", "升级"),
                Tr("Msg.ForceUpdateRunning", "检测到强制升级，正在后台更新..."));
        StartUpdateInstall(AInfo);
    } else if (AInteractive) {
        ShowTip(Tr("Msg.UpdateCheck", "升级检查"),
                Tr("Msg.NewVersionClick", "发现新版本，请点击\"发现新版本\"开始升级。"));
    }
}

void TUpdateWorkflow::CheckFailed(bool AInteractive, const QString& AError)
{
    FUpdateChecking = false;
    if (AInteractive)
        ShowTip(Tr("Msg.UpdateCheckFailed", "升级检查失败"), UserError(AError));
}

QString TUpdateWorkflow::BuildUpdatePromptText(const TUpdateInfo& AInfo)
{
    static const QString LineBreak = QStringLiteral("\r\n");
    QString Text =
        FillPlaceholders(Tr("Msg.UpdatePrompt", "检测到新版本：%s（当前：%s）"),
                         {Utf8(AInfo.LatestVersion), Utf8(TUpdateClient::GetCurrentVersion())});
    const QString Notes = Utf8(AInfo.Notes);
    if (!Notes.trimmed().isEmpty())
        Text += LineBreak + LineBreak + Tr("Msg.UpdateNotes", "更新说明：") + LineBreak + Notes;
    Text += LineBreak + LineBreak + Tr("Msg.UpdateConfirm", "是否现在更新？");
    return Text;
}

QMessageBox::StandardButton TUpdateWorkflow::ShowUpdateConfirmDialogCn(QWidget* AParent,
                                                                       const QString& APrompt)
{
    QMessageBox Box(QMessageBox::Question, Tr("Msg.UpdateTitle", "软件更新"), APrompt,
                    QMessageBox::Yes | QMessageBox::No, AParent);
    Box.setTextFormat(Qt::PlainText); // the notes come from the network
    Box.button(QMessageBox::Yes)->setText(Tr("Msg.UpdateNow", "立即更新"));
    Box.button(QMessageBox::No)->setText(Tr("Msg.Later", "稍后再说"));
    Box.setDefaultButton(QMessageBox::Yes);
    return static_cast<QMessageBox::StandardButton>(Box.exec());
}

bool TUpdateWorkflow::ConfirmUpdate(const QString& APrompt)
{
    if (FHooks.Confirm)
        return FHooks.Confirm(APrompt);
    return ShowUpdateConfirmDialogCn(qobject_cast<QWidget*>(parent()), APrompt) == QMessageBox::Yes;
}

void TUpdateWorkflow::StartUpdateInstall(const TUpdateInfo& AInfo)
{
    if (!ProgramFolderWritable()) {
        SayUseThePackageManager(AInfo, /*AAsMessage=*/true);
        return;
    }
    auto Job = std::make_shared<TInstallJob>();
    Job->Plan.Info = AInfo;
    Job->Plan.DeviceId = DeviceIdForService();
    Job->Plan.CurrentVersion = TUpdateClient::GetCurrentVersion();
    Job->Plan.UpdatesFolder = FPaths.UpdatesFolder;
    Job->Plan.ProgramFolder = FPaths.ProgramFolder;
    Job->Plan.MainExeName = FPaths.MainExeName;
    Job->Cancel = std::make_shared<std::atomic<bool>>(false);
    FCancelFlags.push_back(Job->Cancel);

    // A bare program shows the progress dialog; an installer runs without a window.
    if (IsExePackageType(AInfo.PackageType) && FHooks.CreateProgressView) {
        std::unique_ptr<IUpdateProgressView> View =
            FHooks.CreateProgressView([Cancel = Job->Cancel] { Cancel->store(true); });
        if (View) {
            Job->View = View.get();
            FProgressViews.push_back(std::move(View));
            Job->View->SetStage(Tr(STAGE_DOWNLOADING));
        }
    }

    const bool Started =
        FWorkers.Start([Client = FClient, Job, Shared = FShared](const std::atomic<bool>& AStop) {
            const auto OnView = [&](std::function<void(IUpdateProgressView&)> AStep) {
                Shared->Post([Job, Step = std::move(AStep)](TUpdateWorkflow&) {
                    if (Job->View != nullptr)
                        Step(*Job->View);
                });
            };
            TPackageInstallEvents Events;
            Events.OnStage = [&](TPackageInstallStage AStage) {
                if (AStage == TPackageInstallStage::pisVerifying)
                    OnView([](IUpdateProgressView& V) { V.SetStage(Tr(STAGE_VERIFYING)); });
            };
            Events.OnProgress = [&](std::int64_t AReceived, std::int64_t ATotal) {
                OnView([AReceived, ATotal](IUpdateProgressView& V) {
                    V.SetProgress(AReceived, ATotal);
                });
                return true;
            };
            TPackageInstallOutcome Outcome =
                RunPackageInstall(Client, Job->Plan, Events, *Job->Cancel, AStop);
            Shared->Post([Job, Lock = Outcome.Lock, Result = static_cast<int>(Outcome.Result),
                          Error = Utf8(Outcome.Error)](TUpdateWorkflow& Self) {
                Job->Lock = Lock;
                Self.InstallEnded(Job, Result, Error);
            });
        });
    if (!Started)
        InstallEnded(Job, static_cast<int>(TPackageInstallOutcome::TResult::pirDownloadFailed),
                     QStringLiteral("cannot start a thread"));
}

void TUpdateWorkflow::InstallEnded(const std::shared_ptr<TInstallJob>& AJob, int AResult,
                                   const QString& AError)
{
    using TResult = TPackageInstallOutcome::TResult;
    const auto Result = static_cast<TResult>(AResult);
    IUpdateProgressView* View = AJob->View;
    if (Result == TResult::pirHandedOver) {
        // The program ends; the package stays held until then.
        FHeldPackages.push_back(AJob->Lock);
        if (View != nullptr)
            View->SetFinished(Tr(STATUS_FINISHED));
        if (FHooks.Finish)
            FHooks.Finish();
        return;
    }
    if (Result == TResult::pirCancelled) {
        if (View != nullptr)
            View->SetStatus(UserError(AError), true);
        return;
    }
    // A bare program's dialog shows the failure; an installer's failure is a tray tip.
    struct TFailureText {
        TTextRow Prefix;      // before the error on the dialog
        const char* TitleKey; // the tip's title
        const char* Title;
    };
    const TFailureText Text =
        Result == TResult::pirVerifyFailed
            ? TFailureText{STATUS_VERIFY_FAILED, "Msg.VerifyFailed", "更新包校验失败"}
        : Result == TResult::pirLaunchFailed
            ? TFailureText{STATUS_LAUNCH_FAILED, "Msg.LaunchUpdaterFailed", "启动升级器失败"}
            : TFailureText{STATUS_DOWNLOAD_FAILED, "Msg.DownloadFailed", "更新下载失败"};
    if (View != nullptr)
        View->SetStatus(Tr(Text.Prefix) + UserError(AError), true);
    else
        ShowTip(Tr(Text.TitleKey, Text.Title), UserError(AError));
}
