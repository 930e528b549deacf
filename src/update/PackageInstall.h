#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "update/InstallStatus.h"
#include "update/PackageFiles.h"
#include "update/UpdateClient.h"
#include "update/UpdateInfo.h"
#include "update/UpdateTexts.h"

// One installation as it starts: the offer, who asks, and where things go.
struct TPackageInstallPlan {
    TUpdateInfo Info;
    std::string DeviceId;       // sent in the reports ("-" when no device is bound)
    std::string CurrentVersion; // the running version, sent in the reports
    std::string UpdatesFolder;  // where the package is downloaded
    std::string ProgramFolder;  // the running program's folder, told to the updater
    std::string MainExeName;    // the program's file name inside ProgramFolder
};

// The steps an installation goes through, as the window shows them.
enum class TPackageInstallStage : unsigned char { pisDownloading = 0, pisVerifying = 1 };

// How an installation ended.
struct TPackageInstallOutcome {
    enum class TResult : unsigned char {
        pirHandedOver = 0, // the updater runs; the program is to end now
        pirDownloadFailed = 1,
        pirVerifyFailed = 2, // the package was rejected (and deleted)
        pirLaunchFailed = 3, // the updater could not be started
        pirCancelled = 4,    // stopped by the cancel flag (the package deleted)
    };
    TResult Result = TResult::pirDownloadFailed;
    TUpdateFailure Error; // why it did not hand over; a cancel error for pirCancelled
    // Held after a hand-over until the program ends, so no second installation rewrites the
    // package the updater is about to use.
    std::shared_ptr<TPackageLock> Lock;
};

// What the installation tells its caller, on the installation's thread.
struct TPackageInstallEvents {
    std::function<void(TPackageInstallStage)> OnStage; // may be empty
    TDownloadProgressProc OnProgress;                  // may be empty
};

// The whole installation of one package, for both kinds alike: download (stopped as soon as it
// passes the announced size), verification of size and SHA-256, the package made executable
// for its owner, the install status written for the next start, and the hand-over to the
// updater; each step reported to the service. Blocks; Cancel (the user's cancel, also raised
// when the program ends) aborts the download and stops before the hand-over; Stop (the program
// ends) also cuts the reports short.
TPackageInstallOutcome RunPackageInstall(const TUpdateClient& Client,
                                         const TPackageInstallPlan& Plan,
                                         const TPackageInstallEvents& Events,
                                         const std::atomic<bool>& Cancel,
                                         const std::atomic<bool>& Stop);

// True when Info's version was handed over before and did not end up installed (the install
// status beside the packages names its package), so it must not be installed again unasked.
// Status receives that status.
bool LastInstallFailed(const std::string& UpdatesFolder, const TUpdateInfo& Info,
                       TInstallStatus* Status = nullptr);
