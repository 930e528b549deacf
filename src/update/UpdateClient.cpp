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
constexpr std::size_t MAX_RESPONSE_BYTES = 1024 * 1024;

std::string HttpStatusText(long AStatus)
{
    return "HTTP " + std::to_string(AStatus);
}

} // namespace

TUpdateClient::TUpdateClient(TUpdateClientOptions AOptions) : FOptions(std::move(AOptions)) {}

std::string TUpdateClient::GetCurrentVersion()
{
    return HALOVANE_VERSION_VALUE;
}

bool TUpdateClient::ServiceUrlFor(const char* APath, std::string& AUrl, std::string& AError) const
{
    std::string base = FOptions.ServiceUrl;
    if (base.empty()) {
        AError = NO_SERVICE_ADDRESS_TEXT;
        return false;
    }
    if (ToLowerAscii(base.substr(0, 8)) != "https://") {
        AError = NOT_HTTPS_TEXT;
        return false;
    }
    while (!base.empty() && base.back() == '/') {
        base.pop_back();
    }
    AUrl = base + APath;
    return true;
}

bool TUpdateClient::CheckForUpdate(const std::string& ADeviceID, TUpdateInfo& AInfo,
                                   std::string& AError, const std::atomic<bool>* ACancel) const
{
    AInfo = TUpdateInfo{};
    AError.clear();
    std::string url;
    if (!ServiceUrlFor(UPDATE_CHECK_PATH, url, AError)) {
        return false;
    }
    std::string body;
    try {
        body = BuildCheckRequestBody(ADeviceID, GetCurrentVersion(), UpdateTimestampText(),
                                     FOptions.SignKey);
    } catch (const std::exception& e) {
        AError = e.what();
        return false;
    }
    std::string response;
    THttpsTransfer transfer;
    transfer.Url = url;
    transfer.CaBundlePath = FOptions.CaBundlePath;
    transfer.Timeouts = FOptions.CheckTimeouts;
    transfer.PostJsonBody = &body;
    transfer.Cancel = ACancel;
    transfer.OnData = [&response](const char* AData, std::size_t ASize, long, std::int64_t) {
        if (response.size() + ASize > MAX_RESPONSE_BYTES) {
            return false;
        }
        response.append(AData, ASize);
        return true;
    };
    const THttpsOutcome outcome = RunHttpsTransfer(transfer);
    if (!outcome.Completed) {
        AError = outcome.StoppedByReceiver ? RESPONSE_TOO_LARGE_TEXT : outcome.Error;
        return false;
    }
    if (!IsHttpSuccess(outcome.Status)) {
        // An error page is no answer; keep the service's own message when it sent one.
        AError = HttpStatusText(outcome.Status);
        const auto root = nlohmann::json::parse(response, nullptr, /*allow_exceptions=*/false);
        if (root.is_object()) {
            const auto message = root.find("message");
            if (message != root.end() && message->is_string() &&
                !message->get<std::string>().empty()) {
                AError += ": " + message->get<std::string>();
            }
        }
        return false;
    }
    return ParseUpdateCheckResponse(response, AInfo, AError);
}

bool TUpdateClient::ReportStage(const std::string& ADeviceID, const std::string& ACurrentVersion,
                                const std::string& ATargetVersion, const std::string& AStage,
                                const std::string& AStatus, const std::string& AMessage,
                                const std::atomic<bool>* ACancel) const
{
    std::string url;
    std::string error;
    if (!ServiceUrlFor(UPDATE_REPORT_PATH, url, error)) {
        return false;
    }
    std::string body;
    try {
        body = BuildReportRequestBody(ADeviceID, ACurrentVersion, ATargetVersion, AStage, AStatus,
                                      AMessage, UpdateTimestampText(), FOptions.SignKey);
    } catch (const std::exception&) {
        return false;
    }
    THttpsTransfer transfer;
    transfer.Url = url;
    transfer.CaBundlePath = FOptions.CaBundlePath;
    transfer.Timeouts = FOptions.ReportTimeouts;
    transfer.PostJsonBody = &body;
    transfer.Cancel = ACancel;
    transfer.OnData = [](const char*, std::size_t, long, std::int64_t) { return true; };
    const THttpsOutcome outcome = RunHttpsTransfer(transfer);
    return outcome.Completed && IsHttpSuccess(outcome.Status);
}

bool TUpdateClient::DownloadFile(const std::string& AUrl, const std::string& ATargetFile,
                                 std::string& AError, std::int64_t AMaxBytes,
                                 const std::atomic<bool>* ACancel) const
{
    return Download(AUrl, ATargetFile, FOptions.DownloadTimeouts, {}, ACancel, AMaxBytes, AError);
}

bool TUpdateClient::DownloadFileWithProgress(const std::string& AUrl,
                                             const std::string& ATargetFile,
                                             const TDownloadProgressProc& AOnProgress,
                                             std::string& AError, const std::atomic<bool>* ACancel,
                                             std::int64_t AMaxBytes) const
{
    return Download(AUrl, ATargetFile, FOptions.ProgressDownloadTimeouts, AOnProgress, ACancel,
                    AMaxBytes, AError);
}

bool TUpdateClient::Download(const std::string& AUrl, const std::string& ATargetFile,
                             const TUpdateTimeouts& ATimeouts,
                             const TDownloadProgressProc& AOnProgress,
                             const std::atomic<bool>* ACancel, std::int64_t AMaxBytes,
                             std::string& AError) const
{
    AError.clear();
    const fs::path target(ATargetFile);
    if (target.empty() || !target.has_filename()) {
        AError = "invalid target file: " + ATargetFile;
        return false;
    }
    std::error_code ec;
    if (target.has_parent_path()) {
        fs::create_directories(target.parent_path(), ec);
        if (ec) {
            AError = "cannot create " + target.parent_path().string() + ": " + ec.message();
            return false;
        }
    }
    // Each download writes its own temporary file, so two downloads of the same package never
    // write into one file; the finished one is renamed into place whole.
    // The file stays private (mode 0600) until it is verified and made executable
    // (MakeOwnerExecutable); a link in its place is replaced, never followed.
    TAtomicFile temp(target, 0600, TLinkPolicy::lpReplaceLink);
    if (!temp.IsOpen()) {
        AError = temp.Error();
        return false;
    }

    std::int64_t received = 0;
    long badStatus = 0;
    bool writeFailed = false;
    bool cancelled = false;
    bool tooLarge = false;
    THttpsTransfer transfer;
    transfer.Url = AUrl;
    transfer.CaBundlePath = FOptions.CaBundlePath;
    transfer.Timeouts = ATimeouts;
    transfer.Cancel = ACancel;
    transfer.OnData = [&](const char* AData, std::size_t ASize, long AStatus, std::int64_t ATotal) {
        if (!IsHttpSuccess(AStatus)) {
            badStatus = AStatus; // an error page is never written as a package
            return false;
        }
        // Past the announced size (or announced larger): stop before writing the excess.
        if (AMaxBytes > 0 &&
            (ATotal > AMaxBytes || received + static_cast<std::int64_t>(ASize) > AMaxBytes)) {
            tooLarge = true;
            return false;
        }
        if (!temp.Write(std::string_view(AData, ASize))) {
            writeFailed = true;
            return false;
        }
        received += static_cast<std::int64_t>(ASize);
        if (AOnProgress && !AOnProgress(received, ATotal)) {
            cancelled = true;
            return false;
        }
        return true;
    };
    const THttpsOutcome outcome = RunHttpsTransfer(transfer);
    if (cancelled || outcome.Cancelled) {
        AError = DOWNLOAD_CANCELLED_TEXT;
        return false;
    }
    if (tooLarge) {
        AError = DOWNLOAD_TOO_LARGE_TEXT;
        return false;
    }
    if (badStatus != 0 || (outcome.Completed && !IsHttpSuccess(outcome.Status))) {
        AError = HttpStatusText(badStatus != 0 ? badStatus : outcome.Status);
        return false;
    }
    if (writeFailed) {
        AError = temp.Error();
        return false;
    }
    if (!outcome.Completed) {
        AError = outcome.Error;
        return false;
    }
    if (!temp.Commit()) {
        AError = temp.Error();
        return false;
    }
    return true;
}

bool TUpdateClient::VerifyPackage(const std::string& AFilePath, const std::string& AExpectedSha256,
                                  std::int64_t AExpectedSize, std::string& AError)
{
    AError.clear();
    std::error_code ec;
    if (!fs::is_regular_file(AFilePath, ec)) {
        AError = PACKAGE_MISSING_TEXT;
        return false;
    }
    // A package whose size or digest the service did not give is never trusted.
    if (AExpectedSize <= 0) {
        AError = PACKAGE_NO_SIZE_TEXT;
        return false;
    }
    if (AExpectedSha256.empty()) {
        AError = PACKAGE_NO_SHA256_TEXT;
        return false;
    }
    {
        const std::uintmax_t actual = fs::file_size(AFilePath, ec);
        if (ec || actual != static_cast<std::uintmax_t>(AExpectedSize)) {
            AError = std::string(SIZE_MISMATCH_TEXT) + std::to_string(AExpectedSize) +
                     SIZE_MISMATCH_ACTUAL +
                     std::to_string(ec ? -1LL : static_cast<long long>(actual));
            return false;
        }
    }
    {
        std::string actual;
        if (!Sha256OfFile(AFilePath, actual, AError)) {
            return false;
        }
        if (actual != ToLowerAscii(AExpectedSha256)) {
            AError = DIGEST_MISMATCH_TEXT;
            return false;
        }
    }
    return true;
}

bool TUpdateClient::MakeOwnerExecutable(const std::string& AFilePath, std::string& AError)
{
    AError.clear();
    if (::chmod(AFilePath.c_str(), 0700) != 0) {
        AError = "cannot make " + AFilePath + " executable: " + std::strerror(errno);
        return false;
    }
    return true;
}

std::string TUpdateClient::UpdaterPath() const
{
    if (!FOptions.UpdaterPath.empty()) {
        return FOptions.UpdaterPath;
    }
    return FindUpdater(RunningProgramFolder().string());
}

std::string FindUpdater(const std::string& AProgramFolder)
{
    const fs::path folder(AProgramFolder);
    const fs::path beside = folder / UPDATER_FILE_NAME;
    const fs::path installed = folder.parent_path() / "libexec" / "halovane" / UPDATER_FILE_NAME;
    std::error_code ec;
    if (!fs::is_regular_file(beside, ec) && fs::is_regular_file(installed, ec)) {
        return installed.string();
    }
    return beside.string();
}

bool TUpdateClient::LaunchUpdater(const std::string& AInstallerPath, const std::string& AAppDir,
                                  const std::string& AMainExe, std::string& AError) const
{
    return Launch("--installer=", AInstallerPath, AAppDir, AMainExe, AError);
}

bool TUpdateClient::LaunchExeUpdater(const std::string& ANewExePath, const std::string& AAppDir,
                                     const std::string& AMainExe, std::string& AError) const
{
    return Launch("--new-exe=", ANewExePath, AAppDir, AMainExe, AError);
}

bool TUpdateClient::Launch(const char* AFirstOption, const std::string& APackagePath,
                           const std::string& AAppDir, const std::string& AMainExe,
                           std::string& AError) const
{
    AError.clear();
    const std::string updater = UpdaterPath();
    std::error_code ec;
    if (!fs::is_regular_file(updater, ec)) {
        AError = std::string(UPDATER_MISSING_TEXT) + UPDATER_FILE_NAME;
        return false;
    }
    // No shell in between: each value is one argument, so no quoting is needed.
    // Handed over to the system at once: the updater outlives us and leaves no zombie.
    TChildOptions updaterRun;
    updaterRun.Argv = {updater, std::string(AFirstOption) + APackagePath, "--app-dir=" + AAppDir,
                       "--main-exe=" + AMainExe};
    updaterRun.NewSession = true;
    std::string spawnError;
    if (!StartDetachedProgram(updaterRun, spawnError)) {
        AError = UPDATER_FAILED_TEXT;
        return false;
    }
    return true;
}
