#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "update/UpdateClientOptions.h"
#include "update/UpdateInfo.h"
#include "update/UpdateTexts.h"

// Called on the downloading thread as blocks arrive: bytes received so far, then the length the
// server announced (-1 when unknown). Returning false cancels the download.
using TDownloadProgressProc = std::function<bool(std::int64_t Received, std::int64_t Total)>;

// The file name of the external updater.
inline constexpr const char* UPDATER_FILE_NAME = "UpgradeStarter";

// Where the updater of the program in ProgramFolder is: beside the program (a folder of its
// own, the build tree), else in ../libexec/halovane (an installed bin/ layout); the path
// beside the program when neither exists.
std::string FindUpdater(const std::string& ProgramFolder);

// The program's client of the update service. Every operation blocks, creates and frees its own
// HTTPS client and reports success as a boolean with an error (unset on success); the
// object only holds the options, so one client may serve several threads at once.
class TUpdateClient {
public:
    explicit TUpdateClient(TUpdateClientOptions Options);

    // The version the service sees and the main window shows.
    static std::string GetCurrentVersion();

    // Asks the service for a newer version; true means the service answered (Info.HasUpdate
    // tells whether an update exists).
    // Cancel (may be null) turning true ends the request at once.
    bool CheckForUpdate(const std::string& DeviceID, TUpdateInfo& Info, TUpdateFailure& Error,
                        const std::atomic<bool>* Cancel = nullptr) const;

    // Reports an installation step to the service; false on any failure (no text kept).
    // Cancel (may be null) turning true ends the request at once.
    bool ReportStage(const std::string& DeviceID, const std::string& CurrentVersion,
                     const std::string& TargetVersion, const std::string& Stage,
                     const std::string& Status, const std::string& Message,
                     const std::atomic<bool>* Cancel = nullptr) const;

    // Downloads Url into TargetFile (folders made as needed); only a complete 2xx answer
    // becomes the file, which appears whole or not at all. MaxBytes > 0 stops the transfer
    // as soon as the body (or its announced length) would exceed it; Cancel turning true
    // aborts with ueDownloadCancelled.
    bool DownloadFile(const std::string& Url, const std::string& TargetFile, TUpdateFailure& Error,
                      std::int64_t MaxBytes = 0, const std::atomic<bool>* Cancel = nullptr) const;

    // As DownloadFile with longer time-outs, calling OnProgress (may be empty) per block;
    // OnProgress returning false or Cancel turning true aborts with ueDownloadCancelled.
    bool DownloadFileWithProgress(const std::string& Url, const std::string& TargetFile,
                                  const TDownloadProgressProc& OnProgress, TUpdateFailure& Error,
                                  const std::atomic<bool>* Cancel = nullptr,
                                  std::int64_t MaxBytes = 0) const;

    // Checks that the file exists, has the expected size and SHA-256 (any letter case), in
    // that order; a size of 0 or less or an empty digest is a failed check, never a pass.
    static bool VerifyPackage(const std::string& FilePath, const std::string& ExpectedSha256,
                              std::int64_t ExpectedSize, TUpdateFailure& Error);

    // Makes a verified package runnable by its owner alone (mode 0700).
    static bool MakeOwnerExecutable(const std::string& FilePath, TUpdateFailure& Error);

    // Starts the updater detached to run installer InstallerPath, then restart MainExe.
    bool LaunchUpdater(const std::string& InstallerPath, const std::string& AppDir,
                       const std::string& MainExe, TUpdateFailure& Error) const;

    // Starts the updater detached to put NewExePath in place of MainExe inside AppDir.
    bool LaunchExeUpdater(const std::string& NewExePath, const std::string& AppDir,
                          const std::string& MainExe, TUpdateFailure& Error) const;

    // Where the updater program is looked for.
    std::string UpdaterPath() const;

    // The options this client was made with.
    const TUpdateClientOptions& Options() const noexcept { return FOptions; }

private:
    bool ServiceUrlFor(const char* Path, std::string& Url, TUpdateFailure& Error) const;
    bool Download(const std::string& Url, const std::string& TargetFile,
                  const TUpdateTimeouts& Timeouts, const TDownloadProgressProc& OnProgress,
                  const std::atomic<bool>* Cancel, std::int64_t MaxBytes,
                  TUpdateFailure& Error) const;
    bool Launch(const char* FirstOption, const std::string& PackagePath, const std::string& AppDir,
                const std::string& MainExe, TUpdateFailure& Error) const;

    TUpdateClientOptions FOptions;
};
