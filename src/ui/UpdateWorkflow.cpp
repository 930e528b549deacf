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

// The text-table key of each of the update layer's errors, in the order of TUpdateError (none
// for ueOther); "%s" takes the error's values in turn, and the Chinese default is the text the
// service receives.
constexpr std::array<const char*, UPDATE_ERROR_COUNT> ERROR_KEYS{{
    nullptr,
    "Msg.UpdErrDownloadCancelled",
    "Msg.UpdErrDownloadTooLarge",
    "Msg.UpdErrPackageNoSize",
    "Msg.UpdErrPackageNoDigest",
    "Msg.UpdErrNoServiceAddress",
    "Msg.UpdErrNotHttps",
    "Msg.UpdErrResponseTooLarge",
    "Msg.UpdErrResponseUnreadable",
    "Msg.UpdErrCheckFailed",
    "Msg.UpdErrBadVersion",
    "Msg.UpdErrPackageMissing",
    "Msg.UpdErrSizeMismatch",
    "Msg.UpdErrDigestMismatch",
    "Msg.UpdErrUpdaterMissing",
    "Msg.UpdErrUpdaterFailed",
    "Msg.UpdErrAnotherUpdate",
    "Msg.UpdErrUpdateCancelled",
}};
static_assert(ERROR_KEYS.back() != nullptr, "a key for every code");
constexpr const char* NO_PROGRAM_NAME = "halovane";
// How long the end of the workflow waits for its workers before it says so (it joins them
// anyway; they abort their transfers at once).
constexpr std::chrono::milliseconds STOP_WAIT{5000};

QString Tr(const char* Key, const char* Default)
{
    return QString::fromStdString(GetText(Key, Default));
}

QString Tr(const TTextRow& Row)
{
    return Tr(Row.Key, Row.Chinese);
}

QString Utf8(const std::string& Text)
{
    return QString::fromStdString(Text);
}

// Fills each "%s" of Template, left to right, with the next argument; inserted text is never
// scanned again, so a "%s" inside an argument stays as it is.
QString FillPlaceholders(const QString& Template, std::initializer_list<QString> Args)
{
    QString Result;
    auto Next = Args.begin();
    qsizetype From = 0;
    while (Next != Args.end()) {
        const qsizetype At = Template.indexOf(QStringLiteral("%s"), From);
        if (At < 0)
            break;
        Result += Template.mid(From, At - From) + *Next++;
        From = At + 2;
    }
    return Result + Template.mid(From);
}

TUpdateClientOptions WithIniOverride(TUpdateClientOptions Options, const std::string& IniPath)
{
    // The settings object holds the bare file name; it lives in the settings folder.
    ApplyUpdateConfig(Options, GetConfigPath(IniPath));
    return Options;
}

} // namespace

QString UpdateErrorText(const TUpdateFailure& Error)
{
    const auto Code = static_cast<std::size_t>(Error.Code());
    if (Code >= ERROR_KEYS.size() || ERROR_KEYS[Code] == nullptr)
        return Utf8(Error.Text());
    const std::vector<std::string>& Values = Error.Values();
    const auto Value = [&Values](std::size_t Index) {
        return Index < Values.size() ? Utf8(Values[Index]) : QString();
    };
    return FillPlaceholders(Tr(ERROR_KEYS[Code], UpdateErrorTemplate(Error.Code())),
                            {Value(0), Value(1)});
}

// What the workers share with the UI thread: the target of their queued steps, cleared when
// the workflow goes, after which steps are dropped.
struct TUpdateWorkflow::TShared {
    std::mutex Lock;
    TUpdateWorkflow* Target = nullptr;

    // Queues Step to the UI thread; it runs there only while the workflow exists.
    void Post(std::function<void(TUpdateWorkflow&)> Step)
    {
        const std::lock_guard<std::mutex> Guard(Lock);
        if (Target == nullptr)
            return;
        TUpdateWorkflow* Self = Target;
        // Posted events addressed to an object are discarded when it is destroyed.
        QMetaObject::invokeMethod(
            Self, [Self, Step = std::move(Step)] { Step(*Self); }, Qt::QueuedConnection);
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

TUpdateWorkflow::TUpdateWorkflow(TAmbientConfig& Config, TUpdateClientOptions Options,
                                 TUpdateWorkflowHooks Hooks, QObject* Parent,
                                 TUpdateWorkflowPaths Paths)
    : QObject(Parent), FConfig(Config),
      FClient(WithIniOverride(std::move(Options), Config.FileName())), FHooks(std::move(Hooks)),
      FPaths(std::move(Paths)), FShared(std::make_shared<TShared>())
{
    FShared->Target = this;
    UpdateUpgradeUiState();
}

TUpdateWorkflow::~TUpdateWorkflow()
{
    StopWorkers(STOP_WAIT);
}

bool TUpdateWorkflow::StopWorkers(std::chrono::milliseconds Timeout)
{
    FShared->Detach();
    for (const auto& Flag : FCancelFlags)
        Flag->store(true);
    return FWorkers.StopAndJoin(Timeout);
}

int TUpdateWorkflow::RunningWorkers() const noexcept
{
    return FWorkers.Running();
}

std::string TUpdateWorkflow::DeviceIdForService() const
{
    return FConfig.DeviceID.empty() ? std::string("-") : FConfig.DeviceID;
}

void TUpdateWorkflow::ShowTip(const QString& Title, const QString& Text) const
{
    if (FHooks.ShowTrayTip)
        FHooks.ShowTrayTip(Title, Text);
}

void TUpdateWorkflow::ShowMessage(const QString& Title, const QString& Text) const
{
    if (FHooks.ShowMessage) {
        FHooks.ShowMessage(Title, Text);
        return;
    }
    QMessageBox Box(QMessageBox::Information, Title, Text, QMessageBox::Ok,
                    qobject_cast<QWidget*>(parent()));
    Box.setTextFormat(Qt::PlainText);
    Box.exec();
}

bool TUpdateWorkflow::ProgramFolderWritable() const
{
    return IsFolderWritable(FPaths.ProgramFolder);
}

void TUpdateWorkflow::SayUseThePackageManager(const TUpdateInfo& Info, bool AsMessage) const
{
    const QString Text =
        FillPlaceholders(Tr("Msg.UpdateViaPackageManager",
                            "发现新版本 %s。本程序由系统安装，请通过系统的软件包管理器更新。"),
                         {Utf8(Info.LatestVersion)});
    if (AsMessage)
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
            SayUseThePackageManager(Info, /*AsMessage=*/true);
        else if (ConfirmUpdate(BuildUpdatePromptText(Info)))
            StartUpdateInstall(Info);
    } else {
        RunUpdateCheck(true);
    }
}

void TUpdateWorkflow::RunUpdateCheck(bool Interactive)
{
    if (FUpdateChecking)
        return;
    FUpdateChecking = true;
    const bool Started =
        FWorkers.Start([Client = FClient, DeviceId = DeviceIdForService(), Interactive,
                        Shared = FShared](const std::atomic<bool>& Stop) {
            TUpdateInfo Info;
            TUpdateFailure Error;
            bool Ok = false;
            try {
                Ok = Client.CheckForUpdate(DeviceId, Info, Error, &Stop);
            } catch (const std::exception& e) {
                Error = TUpdateFailure::Other(e.what());
            }
            // The result travels whole inside the queued step: the UI thread never sees a
            // half-written record.
            if (Ok) {
                Shared->Post([Interactive, Info](TUpdateWorkflow& Self) {
                    Self.CheckSucceeded(Interactive, Info);
                });
            } else {
                Shared->Post([Interactive, Error](TUpdateWorkflow& Self) {
                    Self.CheckFailed(Interactive, Error);
                });
            }
        });
    if (!Started)
        CheckFailed(Interactive, TUpdateFailure::Other("cannot start a thread"));
}

void TUpdateWorkflow::CheckSucceeded(bool Interactive, const TUpdateInfo& Info)
{
    FUpdateChecking = false;
    if (!Info.HasUpdate) {
        FHasPendingUpdate = false;
        FPendingUpdateInfo = TUpdateInfo{};
        UpdateUpgradeUiState();
        if (Interactive)
            ShowTip(Tr("Msg.UpdateCheck", "升级检查"),
                    Tr("Msg.AlreadyLatest", "当前已是最新版本。"));
        return;
    }
    FHasPendingUpdate = true;
    FPendingUpdateInfo = Info;
    UpdateUpgradeUiState();
    // Installed by the system: the new version is announced, never downloaded here.
    if (!ProgramFolderWritable()) {
        if (Interactive || Info.ForceSilent)
            SayUseThePackageManager(Info, /*AsMessage=*/false);
        return;
    }
    // A version whose installation failed is offered, not forced again: no loop of downloads
    // and hand-overs at every start. The failure is told once.
    TInstallStatus Status;
    const bool FailedBefore = LastInstallFailed(FPaths.UpdatesFolder, Info, &Status);
    if (FailedBefore && !Status.Reported) {
        ShowTip(Tr("Msg.Upgrade", "升级"),
                FillPlaceholders(
                    Tr("Msg.LastInstallFailed",
                       "上次安装版本 %s 失败，已停止自动安装。可以点击\"发现新版本\"重试。"),
                    {Utf8(Info.LatestVersion)}));
        Status.Reported = true;
        std::string Ignored;
        Status.Write(FPaths.UpdatesFolder, Ignored);
    }
    if (!Interactive && Info.ForceSilent && FailedBefore) {
        if (ConfirmUpdate(BuildUpdatePromptText(Info)))
            StartUpdateInstall(Info);
    } else if (!Interactive && Info.ForceSilent) {
        ShowTip(Tr("Msg.Upgrade", "升级"),
                Tr("Msg.ForceUpdateRunning", "检测到强制升级，正在后台更新..."));
        StartUpdateInstall(Info);
    } else if (Interactive) {
        ShowTip(Tr("Msg.UpdateCheck", "升级检查"),
                Tr("Msg.NewVersionClick", "发现新版本，请点击\"发现新版本\"开始升级。"));
    }
}

void TUpdateWorkflow::CheckFailed(bool Interactive, const TUpdateFailure& Error)
{
    FUpdateChecking = false;
    if (Interactive)
        ShowTip(Tr("Msg.UpdateCheckFailed", "升级检查失败"), UpdateErrorText(Error));
}

QString TUpdateWorkflow::BuildUpdatePromptText(const TUpdateInfo& Info)
{
    static const QString LineBreak = QStringLiteral("\r\n");
    QString Text =
        FillPlaceholders(Tr("Msg.UpdatePrompt", "检测到新版本：%s（当前：%s）"),
                         {Utf8(Info.LatestVersion), Utf8(TUpdateClient::GetCurrentVersion())});
    const QString Notes = Utf8(Info.Notes);
    if (!Notes.trimmed().isEmpty())
        Text += LineBreak + LineBreak + Tr("Msg.UpdateNotes", "更新说明：") + LineBreak + Notes;
    Text += LineBreak + LineBreak + Tr("Msg.UpdateConfirm", "是否现在更新？");
    return Text;
}

QMessageBox::StandardButton TUpdateWorkflow::ShowUpdateConfirmDialogCn(QWidget* Parent,
                                                                       const QString& Prompt)
{
    QMessageBox Box(QMessageBox::Question, Tr("Msg.UpdateTitle", "软件更新"), Prompt,
                    QMessageBox::Yes | QMessageBox::No, Parent);
    Box.setTextFormat(Qt::PlainText); // the notes come from the network
    Box.button(QMessageBox::Yes)->setText(Tr("Msg.UpdateNow", "立即更新"));
    Box.button(QMessageBox::No)->setText(Tr("Msg.Later", "稍后再说"));
    Box.setDefaultButton(QMessageBox::Yes);
    return static_cast<QMessageBox::StandardButton>(Box.exec());
}

bool TUpdateWorkflow::ConfirmUpdate(const QString& Prompt)
{
    if (FHooks.Confirm)
        return FHooks.Confirm(Prompt);
    return ShowUpdateConfirmDialogCn(qobject_cast<QWidget*>(parent()), Prompt) == QMessageBox::Yes;
}

void TUpdateWorkflow::StartUpdateInstall(const TUpdateInfo& Info)
{
    if (!ProgramFolderWritable()) {
        SayUseThePackageManager(Info, /*AsMessage=*/true);
        return;
    }
    auto Job = std::make_shared<TInstallJob>();
    Job->Plan.Info = Info;
    Job->Plan.DeviceId = DeviceIdForService();
    Job->Plan.CurrentVersion = TUpdateClient::GetCurrentVersion();
    Job->Plan.UpdatesFolder = FPaths.UpdatesFolder;
    Job->Plan.ProgramFolder = FPaths.ProgramFolder;
    Job->Plan.MainExeName = FPaths.MainExeName;
    Job->Cancel = std::make_shared<std::atomic<bool>>(false);
    FCancelFlags.push_back(Job->Cancel);

    // A bare program shows the progress dialog; an installer runs without a window.
    if (IsExePackageType(Info.PackageType) && FHooks.CreateProgressView) {
        std::unique_ptr<IUpdateProgressView> View =
            FHooks.CreateProgressView([Cancel = Job->Cancel] { Cancel->store(true); });
        if (View) {
            Job->View = View.get();
            FProgressViews.push_back(std::move(View));
            Job->View->SetStage(Tr(STAGE_DOWNLOADING));
        }
    }

    const bool Started = FWorkers.Start([Client = FClient, Job,
                                         Shared = FShared](const std::atomic<bool>& Stop) {
        const auto OnView = [&](std::function<void(IUpdateProgressView&)> Step) {
            Shared->Post([Job, Step = std::move(Step)](TUpdateWorkflow&) {
                if (Job->View != nullptr)
                    Step(*Job->View);
            });
        };
        TPackageInstallEvents Events;
        Events.OnStage = [&](TPackageInstallStage Stage) {
            if (Stage == TPackageInstallStage::pisVerifying)
                OnView([](IUpdateProgressView& V) { V.SetStage(Tr(STAGE_VERIFYING)); });
        };
        Events.OnProgress = [&](std::int64_t Received, std::int64_t Total) {
            OnView([Received, Total](IUpdateProgressView& V) { V.SetProgress(Received, Total); });
            return true;
        };
        TPackageInstallOutcome Outcome =
            RunPackageInstall(Client, Job->Plan, Events, *Job->Cancel, Stop);
        Shared->Post([Job, Lock = Outcome.Lock, Result = static_cast<int>(Outcome.Result),
                      Error = Outcome.Error](TUpdateWorkflow& Self) {
            Job->Lock = Lock;
            Self.InstallEnded(Job, Result, Error);
        });
    });
    if (!Started)
        InstallEnded(Job, static_cast<int>(TPackageInstallOutcome::TResult::pirDownloadFailed),
                     TUpdateFailure::Other("cannot start a thread"));
}

void TUpdateWorkflow::InstallEnded(const std::shared_ptr<TInstallJob>& Job, int Code,
                                   const TUpdateFailure& Error)
{
    using TResult = TPackageInstallOutcome::TResult;
    const auto Result = static_cast<TResult>(Code);
    IUpdateProgressView* View = Job->View;
    if (Result == TResult::pirHandedOver) {
        // The program ends; the package stays held until then.
        FHeldPackages.push_back(Job->Lock);
        if (View != nullptr)
            View->SetFinished(Tr(STATUS_FINISHED));
        if (FHooks.Finish)
            FHooks.Finish();
        return;
    }
    if (Result == TResult::pirCancelled) {
        if (View != nullptr)
            View->SetStatus(UpdateErrorText(Error), true);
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
        View->SetStatus(Tr(Text.Prefix) + UpdateErrorText(Error), true);
    else
        ShowTip(Tr(Text.TitleKey, Text.Title), UpdateErrorText(Error));
}
