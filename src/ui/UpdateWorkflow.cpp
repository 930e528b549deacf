#include "ui/UpdateWorkflow.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <initializer_list>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include <QAbstractButton>
#include <QMetaObject>
#include <QWidget>

#include "i18n/Language.h"
#include "settings/AmbientConfig.h"
#include "settings/ConfigPaths.h"
#include "update/PackageFiles.h"
#include "update/ProcessSpawn.h"
#include "update/UpdateConfig.h"

namespace {

// Fixed texts of the installation steps, shown in every language and sent in the reports.
constexpr const char* STAGE_DOWNLOADING = "正在下载新版本...";
constexpr const char* STAGE_VERIFYING = "正在校验文件...";
constexpr const char* STATUS_DOWNLOAD_FAILED = "下载失败：";
constexpr const char* STATUS_VERIFY_FAILED = "校验失败：";
constexpr const char* STATUS_LAUNCH_FAILED = "启动升级器失败：";
constexpr const char* STATUS_FINISHED = "升级器已启动，程序即将退出...";
constexpr const char* UPDATE_CANCELLED_TEXT = "更新已取消";
constexpr const char* NO_PROGRAM_NAME = "halovane";

QString Tr(const char* AKey, const char* ADefault)
{
    return QString::fromStdString(GetText(AKey, ADefault));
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

bool IsExePackage(const std::string& APackageType)
{
    if (APackageType.size() != 3)
        return false;
    for (std::size_t i = 0; i < 3; ++i) {
        const char c = APackageType[i];
        const char lower = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        if (lower != "exe"[i])
            return false;
    }
    return true;
}

TUpdateClientOptions WithIniOverride(TUpdateClientOptions AOptions, const std::string& AIniPath)
{
    // The settings object holds the bare file name; it lives in the settings folder.
    ApplyUpdateConfig(AOptions, GetConfigPath(AIniPath));
    return AOptions;
}

} // namespace

// What the workers share with the UI thread: the target of their queued steps (cleared when
// the workflow goes, after which steps are dropped) and the count of running workers.
struct TUpdateWorkflow::TShared {
    std::mutex Lock;
    TUpdateWorkflow* Target = nullptr;
    std::atomic<int> Workers{0};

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
    TUpdateInfo Info;
    std::string DeviceId;
    std::string CurrentVersion;
    std::shared_ptr<std::atomic<bool>> Cancel;
    IUpdateProgressView* View = nullptr; // touched on the UI thread only
};

namespace {

// Runs ABody on a thread of its own that ends by itself; the shared count tracks it.
template <typename TShared, typename TBody>
bool StartWorker(const std::shared_ptr<TShared>& AShared, TBody&& ABody)
{
    AShared->Workers.fetch_add(1);
    try {
        std::thread([Shared = AShared, Body = std::forward<TBody>(ABody)]() mutable {
            try {
                Body();
            } catch (const std::exception& e) {
                std::fprintf(stderr, "update worker: %s\n", e.what());
            } catch (...) {
                std::fprintf(stderr, "update worker: unknown error\n");
            }
            Shared->Workers.fetch_sub(1);
        }).detach();
        return true;
    } catch (const std::system_error& e) {
        AShared->Workers.fetch_sub(1);
        std::fprintf(stderr, "update worker not started: %s\n", e.what());
        return false;
    }
}

} // namespace

TUpdateWorkflowPaths TUpdateWorkflowPaths::ForThisProgram()
{
    TUpdateWorkflowPaths Paths;
    Paths.UpdatesFolder = ::UpdatesFolder();
    Paths.ProgramFolder = RunningProgramFolder();
    std::error_code ec;
    const auto Self = std::filesystem::read_symlink("/proc/self/exe", ec);
    Paths.MainExeName = ec ? NO_PROGRAM_NAME : Self.filename().string();
    return Paths;
}

TUpdateWorkflow::TUpdateWorkflow(TAmbientConfig& AConfig, TUpdateClientOptions AOptions,
                                 TUpdateWorkflowHooks AHooks, QObject* AParent,
                                 TUpdateWorkflowPaths APaths)
    : QObject(AParent), FConfig(AConfig),
      FClient(WithIniOverride(std::move(AOptions), AConfig.FFileName)), FHooks(std::move(AHooks)),
      FPaths(std::move(APaths)), FShared(std::make_shared<TShared>())
{
    FShared->Target = this;
    UpdateUpgradeUiState();
}

TUpdateWorkflow::~TUpdateWorkflow()
{
    FShared->Detach();
    for (const auto& Flag : FCancelFlags)
        Flag->store(true);
}

int TUpdateWorkflow::RunningWorkers() const noexcept
{
    return FShared->Workers.load();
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
        if (ConfirmUpdate(BuildUpdatePromptText(Info)))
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
    const bool Started = StartWorker(FShared, [Client = FClient, DeviceId = DeviceIdForService(),
                                               AInteractive, Shared = FShared] {
        TUpdateInfo Info;
        std::string Error;
        bool Ok = false;
        try {
            Ok = Client.CheckForUpdate(DeviceId, Info, Error);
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
    if (!AInteractive && AInfo.ForceSilent) {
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
        ShowTip(Tr("Msg.UpdateCheckFailed", "升级检查失败"), AError);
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
    auto Job = std::make_shared<TInstallJob>();
    Job->Info = AInfo;
    Job->DeviceId = DeviceIdForService();
    Job->CurrentVersion = TUpdateClient::GetCurrentVersion();
    Job->Cancel = std::make_shared<std::atomic<bool>>(false);
    FCancelFlags.push_back(Job->Cancel);

    if (!IsExePackage(AInfo.PackageType)) {
        RunInstallerInstall(Job);
        return;
    }
    if (FHooks.CreateProgressView) {
        std::unique_ptr<IUpdateProgressView> View =
            FHooks.CreateProgressView([Cancel = Job->Cancel] { Cancel->store(true); });
        if (View) {
            Job->View = View.get();
            FProgressViews.push_back(std::move(View));
            Job->View->SetStage(QString::fromUtf8(STAGE_DOWNLOADING));
        }
    }
    RunExeInstall(Job);
}

void TUpdateWorkflow::RunExeInstall(const std::shared_ptr<TInstallJob>& AJob)
{
    StartWorker(FShared, [Client = FClient, Paths = FPaths, Job = AJob, Shared = FShared] {
        const TUpdateInfo& Info = Job->Info;
        const auto Report = [&](const char* AStage, const char* AStatus, const std::string& AMsg) {
            Client.ReportStage(Job->DeviceId, Job->CurrentVersion, Info.LatestVersion, AStage,
                               AStatus, AMsg);
        };
        const auto OnView = [&](std::function<void(IUpdateProgressView&)> AStep) {
            Shared->Post([Job, Step = std::move(AStep)](TUpdateWorkflow&) {
                if (Job->View != nullptr)
                    Step(*Job->View);
            });
        };
        const auto Fail = [&](const char* AStage, const char* APrefix, const std::string& AError) {
            Report(AStage, "fail", AError);
            OnView([Text = QString::fromUtf8(APrefix) + Utf8(AError)](IUpdateProgressView& V) {
                V.SetStatus(Text, true);
            });
        };
        const auto StopIfCancelled = [&](const char* AStage) {
            if (!Job->Cancel->load())
                return false;
            Report(AStage, "fail", UPDATE_CANCELLED_TEXT);
            OnView([](IUpdateProgressView& V) { V.SetStatus(UPDATE_CANCELLED_TEXT, true); });
            return true;
        };

        // 1. The package file, held for this installation alone until the hand-over.
        std::string File;
        std::string Error;
        auto Lock = std::make_shared<TPackageLock>();
        if (!BuildPackagePath(Paths.UpdatesFolder, Info, File, Error) ||
            !Lock->TryAcquire(File, Error)) {
            Fail("download", STATUS_DOWNLOAD_FAILED, Error);
            return;
        }
        // 2.-3. Download with a progress line per block; the dialog's cancel aborts it.
        Report("download_start", "ok", "开始下载 EXE");
        const bool Downloaded = Client.DownloadFileWithProgress(
            Info.DownloadUrl, File,
            [&](std::int64_t AReceived, std::int64_t ATotal) {
                OnView([AReceived, ATotal](IUpdateProgressView& V) {
                    V.SetProgress(AReceived, ATotal);
                });
                return true;
            },
            Error, Job->Cancel.get());
        if (!Downloaded) {
            if (Job->Cancel->load()) {
                Report("download", "fail", DOWNLOAD_CANCELLED_TEXT);
                OnView([](IUpdateProgressView& V) { V.SetStatus(DOWNLOAD_CANCELLED_TEXT, true); });
            } else {
                Fail("download", STATUS_DOWNLOAD_FAILED, Error);
            }
            return;
        }
        // 4.-5. Verification: a package that fails it is never handed over.
        OnView([](IUpdateProgressView& V) { V.SetStage(QString::fromUtf8(STAGE_VERIFYING)); });
        if (!TUpdateClient::VerifyPackage(File, Info.Sha256, Info.SizeBytes, Error)) {
            Fail("verify", STATUS_VERIFY_FAILED, Error);
            return;
        }
        // 6.-7. Hand-over, unless the user cancelled meanwhile.
        if (StopIfCancelled("verify"))
            return;
        Report("install_start", "ok", "准备替换 EXE");
        if (StopIfCancelled("install_start"))
            return;
        if (!Client.LaunchExeUpdater(File, Paths.ProgramFolder, Paths.MainExeName, Error)) {
            Fail("install_start", STATUS_LAUNCH_FAILED, Error);
            return;
        }
        // 8. The program ends; the package stays held until then.
        Report("install_start", "ok", "升级器已启动");
        Shared->Post([Job, Lock](TUpdateWorkflow& Self) {
            if (Job->View != nullptr)
                Job->View->SetFinished(QString::fromUtf8(STATUS_FINISHED));
            if (Self.FHooks.Finish)
                Self.FHooks.Finish();
        });
    });
}

void TUpdateWorkflow::RunInstallerInstall(const std::shared_ptr<TInstallJob>& AJob)
{
    StartWorker(FShared, [Client = FClient, Paths = FPaths, Job = AJob, Shared = FShared] {
        const TUpdateInfo& Info = Job->Info;
        const auto Report = [&](const char* AStage, const char* AStatus, const std::string& AMsg) {
            Client.ReportStage(Job->DeviceId, Job->CurrentVersion, Info.LatestVersion, AStage,
                               AStatus, AMsg);
        };
        const auto Fail = [&](const char* AStage, const char* ATitleKey, const char* ATitle,
                              const std::string& AError) {
            Report(AStage, "fail", AError);
            Shared->Post([ATitleKey, ATitle, Text = Utf8(AError)](TUpdateWorkflow& Self) {
                Self.ShowTip(Tr(ATitleKey, ATitle), Text);
            });
        };

        std::string File;
        std::string Error;
        auto Lock = std::make_shared<TPackageLock>();
        if (!BuildPackagePath(Paths.UpdatesFolder, Info, File, Error) ||
            !Lock->TryAcquire(File, Error)) {
            Fail("download", "Msg.DownloadFailed", "更新下载失败", Error);
            return;
        }
        Report("download_start", "ok", "开始下载更新包");
        if (!Client.DownloadFile(Info.DownloadUrl, File, Error)) {
            Fail("download", "Msg.DownloadFailed", "更新下载失败", Error);
            return;
        }
        if (!TUpdateClient::VerifyPackage(File, Info.Sha256, Info.SizeBytes, Error)) {
            Fail("verify", "Msg.VerifyFailed", "更新包校验失败", Error);
            return;
        }
        Report("install_start", "ok", "准备启动安装器");
        if (!Client.LaunchUpdater(File, Paths.ProgramFolder, Paths.MainExeName, Error)) {
            Fail("install_start", "Msg.LaunchUpdaterFailed", "启动升级器失败", Error);
            return;
        }
        Report("install_start", "ok", "升级器已启动");
        Shared->Post([Lock](TUpdateWorkflow& Self) {
            if (Self.FHooks.Finish)
                Self.FHooks.Finish();
        });
    });
}
