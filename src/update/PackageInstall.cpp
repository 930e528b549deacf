/*
 * Takes one update offer from its package file to the hand-over: lock the file, download it,
 * verify it, make it executable, record the install status, then launch the updater. Each step
 * reports its stage to the server through Client.ReportStage. On failure the function returns an
 * outcome naming the result and the error. Cancel is checked after the download and again between
 * the later steps, and Stop silences the reports. LastInstallFailed reads the status written here
 * back at the next start.
 */
#include "update/PackageInstall.h"

#include <filesystem>
#include <system_error>
#include <utility>

#include "update/UpdateTexts.h"

namespace {

// The texts sent in the reports, per kind of package.
struct TReportTexts {
    const char* DownloadStart;
    const char* InstallStart;
};
// Two fixed report texts per package kind, chosen once from the package type.
constexpr TReportTexts EXE_TEXTS{"开始下载 EXE", "准备替换 EXE"};
constexpr TReportTexts INSTALLER_TEXTS{"开始下载更新包", "准备启动安装器"};
constexpr const char* UPDATER_STARTED_TEXT = "升级器已启动";

// Deletion errors are ignored so that a failed removal does not hide the failure being reported.
void RemovePackage(const std::string& Path)
{
    std::error_code ec;
    std::filesystem::remove(Path, ec);
}

} // namespace

TPackageInstallOutcome RunPackageInstall(const TUpdateClient& Client,
                                         const TPackageInstallPlan& Plan,
                                         const TPackageInstallEvents& Events,
                                         const std::atomic<bool>& Cancel,
                                         const std::atomic<bool>& Stop)
{
    using TResult = TPackageInstallOutcome::TResult;
    const TUpdateInfo& info = Plan.Info;
    const bool exeKind = IsExePackageType(info.PackageType);
    const TReportTexts& texts = exeKind ? EXE_TEXTS : INSTALLER_TEXTS;
    // Reports are skipped once Stop is set, and Stop is also passed on to the report call itself.
    const auto report = [&](const char* Stage, const char* Status, const std::string& Text) {
        if (!Stop.load()) {
            Client.ReportStage(Plan.DeviceId, Plan.CurrentVersion, info.LatestVersion, Stage,
                               Status, Text, &Stop);
        }
    };
    TPackageInstallOutcome outcome;
    // Every failure path goes through here, so each one sends a "fail" report for its stage before
    // it returns.
    const auto fail = [&](TResult Result, const char* Stage, const TUpdateFailure& Error) {
        report(Stage, "fail", Error.Text());
        outcome.Result = Result;
        outcome.Error = Error;
        return outcome;
    };
    const auto stage = [&](TPackageInstallStage Stage) {
        if (Events.OnStage) {
            Events.OnStage(Stage);
        }
    };

    // 1. The package file, held for this installation alone.
    std::string file;
    TUpdateFailure error;
    // The lock is shared so that, after a hand-over, it can leave inside the outcome and keep the
    // package file held. On every failure it is released when this function returns.
    auto lock = std::make_shared<TPackageLock>();
    if (!BuildPackagePath(Plan.UpdatesFolder, info, file, error) ||
        !lock->TryAcquire(file, error)) {
        return fail(TResult::pirDownloadFailed, "download", error);
    }
    // An offer without size or digest can never pass the check: nothing is downloaded.
    if (info.SizeBytes <= 0) {
        return fail(TResult::pirVerifyFailed, "verify",
                    TUpdateFailure::Of(TUpdateError::uePackageNoSize));
    }
    if (info.Sha256.empty()) {
        return fail(TResult::pirVerifyFailed, "verify",
                    TUpdateFailure::Of(TUpdateError::uePackageNoDigest));
    }

    // 2. Download, stopped as soon as it grows past the announced size.
    report("download_start", "ok", texts.DownloadStart);
    stage(TPackageInstallStage::pisDownloading);
    // An exe package goes through the download that reports progress; an installer goes through
    // the plain one. Both receive SizeBytes as the limit.
    const bool downloaded =
        exeKind ? Client.DownloadFileWithProgress(info.DownloadUrl, file, Events.OnProgress, error,
                                                  &Cancel, info.SizeBytes)
                : Client.DownloadFile(info.DownloadUrl, file, error, info.SizeBytes, &Cancel);
    if (!downloaded) {
        // A failed download counts as cancelled whenever Cancel is set, whatever error the client
        // gave.
        if (Cancel.load()) {
            return fail(TResult::pirCancelled, "download",
                        TUpdateFailure::Of(TUpdateError::ueDownloadCancelled));
        }
        return fail(TResult::pirDownloadFailed, "download", error);
    }

    // 3. Verification: a rejected package is deleted, never run.
    stage(TPackageInstallStage::pisVerifying);
    if (!TUpdateClient::VerifyPackage(file, info.Sha256, info.SizeBytes, error)) {
        // A rejected file is removed, so it is never launched and the next attempt downloads it
        // again.
        RemovePackage(file);
        return fail(TResult::pirVerifyFailed, "verify", error);
    }
    // Cancel is checked again here and after the install_start report, which can take time to
    // send.
    if (Cancel.load()) {
        RemovePackage(file);
        return fail(TResult::pirCancelled, "verify",
                    TUpdateFailure::Of(TUpdateError::ueUpdateCancelled));
    }
    report("install_start", "ok", texts.InstallStart);
    if (Cancel.load()) {
        RemovePackage(file);
        return fail(TResult::pirCancelled, "install_start",
                    TUpdateFailure::Of(TUpdateError::ueUpdateCancelled));
    }

    // 4. Runnable by its owner, then handed over. The status says "handed over" until the
    // updater removes it after a good installation or marks it failed.
    if (!TUpdateClient::MakeOwnerExecutable(file, error)) {
        return fail(TResult::pirLaunchFailed, "install_start", error);
    }
    // The status names only the file, with no folder, and is on disk before the updater is
    // launched. If this process then ends, the next start still finds the record.
    TInstallStatus status;
    status.Package = std::filesystem::path(file).filename().string();
    if (std::string writeError; !status.Write(Plan.UpdatesFolder, writeError)) {
        return fail(TResult::pirLaunchFailed, "install_start",
                    TUpdateFailure::Other(std::move(writeError)));
    }
    const bool launched =
        exeKind ? Client.LaunchExeUpdater(file, Plan.ProgramFolder, Plan.MainExeName, error)
                : Client.LaunchUpdater(file, Plan.ProgramFolder, Plan.MainExeName, error);
    if (!launched) {
        // A failed launch rewrites the status as failed, with the reason. An error from that write
        // is ignored, because the launch error is the one returned.
        status.State = TInstallStatus::TState::isFailed;
        status.Message = error.Text();
        std::string ignored;
        status.Write(Plan.UpdatesFolder, ignored);
        return fail(TResult::pirLaunchFailed, "install_start", error);
    }
    report("install_start", "ok", UPDATER_STARTED_TEXT);
    outcome.Result = TResult::pirHandedOver;
    // Only a handed-over outcome carries the lock out of this function.
    outcome.Lock = std::move(lock);
    return outcome;
}

// True only when a status exists and names exactly the file this offer would use. For example, a
// status for version 2.0 does not match an offer of 2.1. State is not checked, so any status left
// for that package counts as a failure.
bool LastInstallFailed(const std::string& UpdatesFolder, const TUpdateInfo& Info,
                       TInstallStatus* Status)
{
    TInstallStatus status;
    std::string file;
    TUpdateFailure error;
    if (!TInstallStatus::Read(UpdatesFolder, status) ||
        !BuildPackagePath(UpdatesFolder, Info, file, error) ||
        std::filesystem::path(file).filename().string() != status.Package) {
        return false;
    }
    if (Status != nullptr) {
        *Status = status;
    }
    return true;
}
