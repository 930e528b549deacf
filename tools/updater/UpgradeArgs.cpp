#include "UpgradeArgs.h"

#include <filesystem>
#include <optional>
#include <system_error>

#include "base/StrictInteger.h"

namespace {

std::string Unquote(std::string AValue)
{
    if (AValue.size() >= 2 && AValue.front() == '"' && AValue.back() == '"') {
        return AValue.substr(1, AValue.size() - 2);
    }
    return AValue;
}

// A whole decimal number (no blanks, no "+"); AValue untouched otherwise.
bool ParseInt(const std::string& AText, int& AValue)
{
    const std::optional<int> value = ParseInteger<int>(AText);
    if (value) {
        AValue = *value;
    }
    return value.has_value();
}

} // namespace

std::string TUpgradeArgs::MainProgramPath() const
{
    return (std::filesystem::path(AppDir) / MainExe).string();
}

bool ParseUpgradeArgs(const std::vector<std::string>& AArgs, TUpgradeArgs& AOut,
                      std::string& AError)
{
    AOut = TUpgradeArgs{};
    AError.clear();
    bool haveExe = false;
    bool haveInstaller = false;
    for (const std::string& arg : AArgs) {
        const auto equals = arg.find('=');
        if (arg.rfind("--", 0) != 0 || equals == std::string::npos) {
            AError = "unexpected argument: " + arg;
            return false;
        }
        const std::string name = arg.substr(2, equals - 2);
        const std::string value = Unquote(arg.substr(equals + 1));
        if (name == "new-exe") {
            AOut.PackagePath = value;
            haveExe = true;
        } else if (name == "installer") {
            AOut.PackagePath = value;
            haveInstaller = true;
        } else if (name == "app-dir") {
            AOut.AppDir = value;
        } else if (name == "main-exe") {
            AOut.MainExe = value;
        } else if (name == "wait-pid") {
            if (!ParseInt(value, AOut.WaitPid) || AOut.WaitPid < 0) {
                AError = "invalid --wait-pid: " + value;
                return false;
            }
        } else if (name == "wait-timeout-ms") {
            if (!ParseInt(value, AOut.WaitTimeoutMs) || AOut.WaitTimeoutMs < 0) {
                AError = "invalid --wait-timeout-ms: " + value;
                return false;
            }
        } else {
            AError = "unknown option: --" + name;
            return false;
        }
    }
    if (haveExe == haveInstaller) {
        AError = "exactly one of --new-exe and --installer is needed";
        return false;
    }
    AOut.Mode = haveExe ? TUpgradeArgs::TMode::umReplaceExe : TUpgradeArgs::TMode::umRunInstaller;
    while (AOut.AppDir.size() > 1 && AOut.AppDir.back() == '/') {
        AOut.AppDir.pop_back();
    }
    if (AOut.PackagePath.empty() || AOut.AppDir.empty() || AOut.MainExe.empty()) {
        AError = "--app-dir and --main-exe and a package are needed";
        return false;
    }
    if (AOut.MainExe.find('/') != std::string::npos || AOut.MainExe == "." ||
        AOut.MainExe == "..") {
        AError = "--main-exe must be a file name: " + AOut.MainExe;
        return false;
    }
    std::error_code ec;
    if (!std::filesystem::is_directory(AOut.AppDir, ec)) {
        AError = "no such folder: " + AOut.AppDir;
        return false;
    }
    if (!std::filesystem::is_regular_file(AOut.PackagePath, ec)) {
        AError = "no such package: " + AOut.PackagePath;
        return false;
    }
    return true;
}
