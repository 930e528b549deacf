/*
 * Implements the update service client. Each request builds its HTTPS address from the configured
 * base, signs a JSON body and runs one blocking transfer, whose per-block callback collects,
 * writes or rejects the data. CheckForUpdate and ReportStage both post signed bodies but differ in
 * how they treat the answer. Both download entry points share Download, which streams into a
 * private temporary file and commits it only after every failure flag has been checked.
 * VerifyPackage and MakeOwnerExecutable then act on that file, and Launch starts the updater
 * detached with the package path; the options are the only state and are only read.
 */
#include "update/UpdateClient.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "base/AsciiCase.h"
#include "base/AtomicFile.h"
#include "base/ChildProgram.h"
#include "base/ProgramPath.h"
#include "update/HttpsTransfer.h"
#include "update/UpdateBuildSettings.h"
#include "update/UpdateResponse.h"
#include "update/UpdateSigning.h"
#include "update/UpdateTexts.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* UPDATE_CHECK_PATH = "/api/client/update-check";
constexpr const char* UPDATE_REPORT_PATH = "/api/client/update-report";
// Caps the check answer at 1 MiB (1048576 bytes). The check's data callback stops the transfer
// once appending a block would pass this limit, and that stop surfaces as ueResponseTooLarge.
constexpr std::size_t MAX_RESPONSE_BYTES = 1024 * 1024;

// Turns a non-2xx status into plain error text, e.g. 404 gives "HTTP 404"; only Download uses it.
TUpdateFailure HttpStatusError(long Status)
{
    return TUpdateFailure::Other("HTTP " + std::to_string(Status));
}

} // namespace

TUpdateClient::TUpdateClient(TUpdateClientOptions Options) : FOptions(std::move(Options)) {}

std::string TUpdateClient::GetCurrentVersion()
{
    return HALOVANE_VERSION_VALUE;
}

bool TUpdateClient::ServiceUrlFor(const char* Path, std::string& Url, TUpdateFailure& Error) const
{
    std::string base = FOptions.ServiceUrl;
    if (base.empty()) {
        Error = TUpdateFailure::Of(TUpdateError::ueNoServiceAddress);
        return false;
    }
    // substr(0, 8) takes the whole text when it is shorter, so a base like "http" fails this check
    // instead of throwing.
    if (ToLowerAscii(base.substr(0, 8)) != "https://") {
        Error = TUpdateFailure::Of(TUpdateError::ueNotHttps);
        return false;
    }
    while (!base.empty() && base.back() == '/') {
        base.pop_back();
    }
    Url = base + Path;
    return true;
}

bool TUpdateClient::CheckForUpdate(const std::string& DeviceID, TUpdateInfo& Info,
                                   TUpdateFailure& Error, const std::atomic<bool>* Cancel) const
{
    // Both outputs are reset first, so a failure never leaves an Info from an earlier call behind.
    Info = TUpdateInfo{};
    Error = {};
    std::string url;
    if (!ServiceUrlFor(UPDATE_CHECK_PATH, url, Error)) {
        return false;
    }
    std::string body;
    // Building the signed body may throw; the exception text becomes the error instead of leaving
    // the call.
    try {
        body = BuildCheckRequestBody(DeviceID, GetCurrentVersion(), UpdateTimestampText(),
                                     FOptions.SignKey);
    } catch (const std::exception& e) {
        Error = TUpdateFailure::Other(e.what());
        return false;
    }
    std::string response;
    THttpsTransfer transfer;
    transfer.Url = url;
    transfer.CaBundlePath = FOptions.CaBundlePath;
    transfer.Timeouts = FOptions.CheckTimeouts;
    transfer.PostJsonBody = &body;
    transfer.Cancel = Cancel;
    // Collects the answer in memory. Returning false stops the transfer, which the outcome then
    // reports as StoppedByReceiver.
    transfer.OnData = [&response](const char* Data, std::size_t Size, long, std::int64_t) {
        if (response.size() + Size > MAX_RESPONSE_BYTES) {
            return false;
        }
        response.append(Data, Size);
        return true;
    };
    const THttpsOutcome outcome = RunHttpsTransfer(transfer);
    if (!outcome.Completed) {
        // A cancel is tested before a receiver stop, and only a transfer that ended for some other
        // reason keeps the transport's own error text.
        Error = outcome.Cancelled           ? TUpdateFailure::Of(TUpdateError::ueDownloadCancelled)
                : outcome.StoppedByReceiver ? TUpdateFailure::Of(TUpdateError::ueResponseTooLarge)
                                            : TUpdateFailure::Other(outcome.Error);
        return false;
    }
    if (!IsHttpSuccess(outcome.Status)) {
        // An error page is no answer; keep the service's own message when it sent one.
        std::string text = "HTTP " + std::to_string(outcome.Status);
        // Parsed without exceptions. A body that is not JSON leaves the text as "HTTP <status>",
        // e.g. "HTTP 503"; with {"message":"down"} it becomes "HTTP 503: down".
        const auto root = nlohmann::json::parse(response, nullptr, /*allow_exceptions=*/false);
        if (root.is_object()) {
            const auto message = root.find("message");
            if (message != root.end() && message->is_string() &&
                !message->get<std::string>().empty()) {
                text += ": " + message->get<std::string>();
            }
        }
        Error = TUpdateFailure::Other(std::move(text));
        return false;
    }
    // Only a complete 2xx answer reaches the parser, which fills Info and Error itself.
    return ParseUpdateCheckResponse(response, Info, Error);
}

// Unlike CheckForUpdate, this keeps no error text. A missing address, a body builder that throws,
// a transport error and a non-2xx status all collapse to false.
bool TUpdateClient::ReportStage(const std::string& DeviceID, const std::string& CurrentVersion,
                                const std::string& TargetVersion, const std::string& Stage,
                                const std::string& Status, const std::string& Message,
                                const std::atomic<bool>* Cancel) const
{
    std::string url;
    TUpdateFailure error;
    if (!ServiceUrlFor(UPDATE_REPORT_PATH, url, error)) {
        return false;
    }
    std::string body;
    try {
        body = BuildReportRequestBody(DeviceID, CurrentVersion, TargetVersion, Stage, Status,
                                      Message, UpdateTimestampText(), FOptions.SignKey);
    } catch (const std::exception&) {
        return false;
    }
    THttpsTransfer transfer;
    transfer.Url = url;
    transfer.CaBundlePath = FOptions.CaBundlePath;
    transfer.Timeouts = FOptions.ReportTimeouts;
    transfer.PostJsonBody = &body;
    transfer.Cancel = Cancel;
    // The answer body is read and discarded; only completion and the status decide the result.
    transfer.OnData = [](const char*, std::size_t, long, std::int64_t) { return true; };
    const THttpsOutcome outcome = RunHttpsTransfer(transfer);
    return outcome.Completed && IsHttpSuccess(outcome.Status);
}

bool TUpdateClient::DownloadFile(const std::string& Url, const std::string& TargetFile,
                                 TUpdateFailure& Error, std::int64_t MaxBytes,
                                 const std::atomic<bool>* Cancel) const
{
    // Both public entry points forward to Download and differ only in their time-outs and whether
    // progress is reported.
    return Download(Url, TargetFile, FOptions.DownloadTimeouts, {}, Cancel, MaxBytes, Error);
}

bool TUpdateClient::DownloadFileWithProgress(const std::string& Url, const std::string& TargetFile,
                                             const TDownloadProgressProc& OnProgress,
                                             TUpdateFailure& Error, const std::atomic<bool>* Cancel,
                                             std::int64_t MaxBytes) const
{
    return Download(Url, TargetFile, FOptions.ProgressDownloadTimeouts, OnProgress, Cancel,
                    MaxBytes, Error);
}

// Streams the body into a temporary file for TargetFile. It renames that file into place only when
// the transfer completed with a 2xx status and no callback stopped it; every earlier return leaves
// the target untouched.
bool TUpdateClient::Download(const std::string& Url, const std::string& TargetFile,
                             const TUpdateTimeouts& Timeouts,
                             const TDownloadProgressProc& OnProgress,
                             const std::atomic<bool>* Cancel, std::int64_t MaxBytes,
                             TUpdateFailure& Error) const
{
    Error = {};
    const fs::path target(TargetFile);
    // Rejects an empty path or one ending in a separator, e.g. "downloads/", since there is then
    // no file name to write.
    if (target.empty() || !target.has_filename()) {
        Error = TUpdateFailure::Other("invalid target file: " + TargetFile);
        return false;
    }
    std::error_code ec;
    if (target.has_parent_path()) {
        fs::create_directories(target.parent_path(), ec);
        if (ec) {
            Error = TUpdateFailure::Other("cannot create " + target.parent_path().string() + ": " +
                                          ec.message());
            return false;
        }
    }
    // Each download writes its own temporary file, so two downloads of the same package never
    // write into one file; the finished one is renamed into place whole.
    // The file stays private (mode 0600) until it is verified and made executable
    // (MakeOwnerExecutable); a link in its place is replaced, never followed.
    TAtomicFile temp(target, 0600, TLinkPolicy::lpReplaceLink);
    if (!temp.IsOpen()) {
        Error = TUpdateFailure::Other(temp.Error());
        return false;
    }

    // The callback sets these flags so that, once the transfer returns, the reason it stopped can
    // be told apart; the outcome alone only says it did not complete.
    std::int64_t received = 0;
    long badStatus = 0;
    bool writeFailed = false;
    bool cancelled = false;
    bool tooLarge = false;
    THttpsTransfer transfer;
    transfer.Url = Url;
    transfer.CaBundlePath = FOptions.CaBundlePath;
    transfer.Timeouts = Timeouts;
    transfer.Cancel = Cancel;
    transfer.OnData = [&](const char* Data, std::size_t Size, long Status, std::int64_t Total) {
        if (!IsHttpSuccess(Status)) {
            badStatus = Status; // an error page is never written as a package
            return false;
        }
        // Past the announced size (or announced larger): stop before writing the excess.
        if (MaxBytes > 0 &&
            (Total > MaxBytes || received + static_cast<std::int64_t>(Size) > MaxBytes)) {
            tooLarge = true;
            return false;
        }
        if (!temp.Write(std::string_view(Data, Size))) {
            writeFailed = true;
            return false;
        }
        // received counts only bytes actually written, so OnProgress always sees the file's
        // current length.
        received += static_cast<std::int64_t>(Size);
        if (OnProgress && !OnProgress(received, Total)) {
            cancelled = true;
            return false;
        }
        return true;
    };
    const THttpsOutcome outcome = RunHttpsTransfer(transfer);
    // The checks run in a fixed order so that one cause is reported: cancel, then overflow, then
    // an HTTP error status, then a write failure, then a transport failure. A cancel through
    // OnProgress and one through the Cancel flag give the same error.
    if (cancelled || outcome.Cancelled) {
        Error = TUpdateFailure::Of(TUpdateError::ueDownloadCancelled);
        return false;
    }
    if (tooLarge) {
        Error = TUpdateFailure::Of(TUpdateError::ueDownloadTooLarge);
        return false;
    }
    // A bad status seen in the callback takes precedence. Otherwise the status of a completed
    // transfer is still checked, which covers an error answer that never delivered a data block.
    if (badStatus != 0 || (outcome.Completed && !IsHttpSuccess(outcome.Status))) {
        Error = HttpStatusError(badStatus != 0 ? badStatus : outcome.Status);
        return false;
    }
    if (writeFailed) {
        Error = TUpdateFailure::Other(temp.Error());
        return false;
    }
    if (!outcome.Completed) {
        Error = TUpdateFailure::Other(outcome.Error);
        return false;
    }
    // Commit is reached only after every failure above has been ruled out, so the target never
    // holds a partial body or an error page.
    if (!temp.Commit()) {
        Error = TUpdateFailure::Other(temp.Error());
        return false;
    }
    return true;
}

// The cheapest checks run first: existence, then whether an expected size and digest were given,
// then the size, and only then the full SHA-256 read of the file.
bool TUpdateClient::VerifyPackage(const std::string& FilePath, const std::string& ExpectedSha256,
                                  std::int64_t ExpectedSize, TUpdateFailure& Error)
{
    Error = {};
    std::error_code ec;
    if (!fs::is_regular_file(FilePath, ec)) {
        Error = TUpdateFailure::Of(TUpdateError::uePackageMissing);
        return false;
    }
    // A package whose size or digest the service did not give is never trusted.
    if (ExpectedSize <= 0) {
        Error = TUpdateFailure::Of(TUpdateError::uePackageNoSize);
        return false;
    }
    if (ExpectedSha256.empty()) {
        Error = TUpdateFailure::Of(TUpdateError::uePackageNoDigest);
        return false;
    }
    {
        const std::uintmax_t actual = fs::file_size(FilePath, ec);
        if (ec || actual != static_cast<std::uintmax_t>(ExpectedSize)) {
            // The actual size is reported as -1 when it could not be read.
            Error = TUpdateFailure::SizeMismatch(ExpectedSize,
                                                 ec ? -1 : static_cast<std::int64_t>(actual));
            return false;
        }
    }
    {
        std::string actual;
        std::string readError;
        if (!Sha256OfFile(FilePath, actual, readError)) {
            Error = TUpdateFailure::Other(std::move(readError));
            return false;
        }
        // Only the expected digest is lowered, so the service may send its hex digits in either
        // case.
        if (actual != ToLowerAscii(ExpectedSha256)) {
            Error = TUpdateFailure::Of(TUpdateError::ueDigestMismatch);
            return false;
        }
    }
    return true;
}

bool TUpdateClient::MakeOwnerExecutable(const std::string& FilePath, TUpdateFailure& Error)
{
    Error = {};
    // 0700 replaces the 0600 the download left: the owner may read, write and run the file, while
    // group and others get nothing.
    if (::chmod(FilePath.c_str(), 0700) != 0) {
        Error = TUpdateFailure::Other("cannot make " + FilePath +
                                      " executable: " + std::strerror(errno));
        return false;
    }
    return true;
}

// An explicit UpdaterPath in the options wins; otherwise the updater is looked for relative to the
// running program's folder.
std::string TUpdateClient::UpdaterPath() const
{
    if (!FOptions.UpdaterPath.empty()) {
        return FOptions.UpdaterPath;
    }
    return FindUpdater(RunningProgramFolder().string());
}

// The installed layout is chosen only when nothing is beside the program and the libexec copy
// exists. For example, for /opt/app/bin it tries /opt/app/bin/UpgradeStarter, then the libexec
// folder under /opt/app, and otherwise returns the first path.
std::string FindUpdater(const std::string& ProgramFolder)
{
    const fs::path folder(ProgramFolder);
    const fs::path beside = folder / UPDATER_FILE_NAME;
    const fs::path installed = folder.parent_path() / "libexec" / "halovane" / UPDATER_FILE_NAME;
    std::error_code ec;
    if (!fs::is_regular_file(beside, ec) && fs::is_regular_file(installed, ec)) {
        return installed.string();
    }
    return beside.string();
}

bool TUpdateClient::LaunchUpdater(const std::string& InstallerPath, const std::string& AppDir,
                                  const std::string& MainExe, TUpdateFailure& Error) const
{
    return Launch("--installer=", InstallerPath, AppDir, MainExe, Error);
}

bool TUpdateClient::LaunchExeUpdater(const std::string& NewExePath, const std::string& AppDir,
                                     const std::string& MainExe, TUpdateFailure& Error) const
{
    return Launch("--new-exe=", NewExePath, AppDir, MainExe, Error);
}

// Both launch entry points share this code and differ only in the option that carries the package
// path, e.g. --installer=/x/pkg or --new-exe=/x/pkg.
bool TUpdateClient::Launch(const char* FirstOption, const std::string& PackagePath,
                           const std::string& AppDir, const std::string& MainExe,
                           TUpdateFailure& Error) const
{
    Error = {};
    const std::string updater = UpdaterPath();
    std::error_code ec;
    // The updater must exist as a regular file before any start is tried, so a missing updater
    // gets its own error rather than a start failure.
    if (!fs::is_regular_file(updater, ec)) {
        Error = TUpdateFailure::UpdaterMissing(UPDATER_FILE_NAME);
        return false;
    }
    // No shell in between: each value is one argument, so no quoting is needed.
    // Handed over to the system at once: the updater outlives us and leaves no zombie.
    TChildOptions updaterRun;
    updaterRun.Argv = {updater, std::string(FirstOption) + PackagePath, "--app-dir=" + AppDir,
                       "--main-exe=" + MainExe};
    updaterRun.NewSession = true;
    std::string spawnError;
    // The start error text is dropped; the caller only learns ueUpdaterFailed.
    if (!StartDetachedProgram(updaterRun, spawnError)) {
        Error = TUpdateFailure::Of(TUpdateError::ueUpdaterFailed);
        return false;
    }
    return true;
}
