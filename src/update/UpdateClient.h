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
using TDownloadProgressProc = std::function<bool(std::int64_t AReceived, std::int64_t ATotal)>;

// The file name of the external updater.
inline constexpr const char* UPDATER_FILE_NAME = "UpgradeStarter";

// Where the updater of the program in AProgramFolder is: beside the program (a folder of its
// own, the build tree), else in ../libexec/halovane (an installed bin/ layout); the path
// beside the program when neither exists.
std::string FindUpdater(const std::string& AProgramFolder);

// The program's client of the update service. Every operation blocks, creates and frees its own
// HTTPS client and reports success as a boolean with an error text (empty on success); the
// object only holds the options, so one client may serve several threads at once.
class TUpdateClient {
public:
    explicit TUpdateClient(TUpdateClientOptions AOptions);

    // The version the service sees and the main window shows.
    static std::string GetCurrentVersion();

    // Asks the service for a newer version; true means the service answered (AInfo.HasUpdate
    // tells whether an update exists).
    // ACancel (may be null) turning true ends the request at once.
    bool CheckForUpdate(const std::string& ADeviceID, TUpdateInfo& AInfo, std::string& AError,
                        const std::atomic<bool>* ACancel = nullptr) const;

    // Reports an installation step to the service; false on any failure (no text kept).
    // ACancel (may be null) turning true ends the request at once.
    bool ReportStage(const std::string& ADeviceID, const std::string& ACurrentVersion,
                     const std::string& ATargetVersion, const std::string& AStage,
                     const std::string& AStatus, const std::string& AMessage,
                     const std::atomic<bool>* ACancel = nullptr) const;

    // Downloads AUrl into ATargetFile (folders made as needed); only a complete 2xx answer
    // becomes the file, which appears whole or not at all. AMaxBytes > 0 stops the transfer
    // as soon as the body (or its announced length) would exceed it; ACancel turning true
    // aborts with DOWNLOAD_CANCELLED_TEXT.
    bool DownloadFile(const std::string& AUrl, const std::string& ATargetFile, std::string& AError,
                      std::int64_t AMaxBytes = 0, const std::atomic<bool>* ACancel = nullptr) const;

    // As DownloadFile with longer time-outs, calling AOnProgress (may be empty) per block;
    // AOnProgress returning false or ACancel turning true aborts with DOWNLOAD_CANCELLED_TEXT.
    bool DownloadFileWithProgress(const std::string& AUrl, const std::string& ATargetFile,
                                  const TDownloadProgressProc& AOnProgress, std::string& AError,
                                  const std::atomic<bool>* ACancel = nullptr,
                                  std::int64_t AMaxBytes = 0) const;

    // Checks that the file exists, has the expected size and SHA-256 (any letter case), in
    // that order; a size of 0 or less or an empty digest is a failed check, never a pass.
    static bool VerifyPackage(const std::string& AFilePath, const std::string& AExpectedSha256,
                              std::int64_t AExpectedSize, std::string& AError);

    // Makes a verified package runnable by its owner alone (mode 0700).
    static bool MakeOwnerExecutable(const std::string& AFilePath, std::string& AError);

    // Starts the updater detached to run installer AInstallerPath, then restart AMainExe.
    bool LaunchUpdater(const std::string& AInstallerPath, const std::string& AAppDir,
                       const std::string& AMainExe, std::string& AError) const;

    // Starts the updater detached to put ANewExePath in place of AMainExe inside AAppDir.
    bool LaunchExeUpdater(const std::string& ANewExePath, const std::string& AAppDir,
                          const std::string& AMainExe, std::string& AError) const;

    // Where the updater program is looked for.
    std::string UpdaterPath() const;

    // The options this client was made with.
    const TUpdateClientOptions& Options() const noexcept { return FOptions; }

private:
    bool ServiceUrlFor(const char* APath, std::string& AUrl, std::string& AError) const;
    bool Download(const std::string& AUrl, const std::string& ATargetFile,
                  const TUpdateTimeouts& ATimeouts, const TDownloadProgressProc& AOnProgress,
                  const std::atomic<bool>* ACancel, std::int64_t AMaxBytes,
                  std::string& AError) const;
    bool Launch(const char* AFirstOption, const std::string& APackagePath,
                const std::string& AAppDir, const std::string& AMainExe, std::string& AError) const;

    TUpdateClientOptions FOptions;
};
