/*
 * Parses the updater's command line into TUpgradeArgs. Each argument must have the form
 * --name=value, a value loses one pair of enclosing double quotes, and integers are read strictly
 * through ParseInteger. After the loop, the choice between --new-exe and --installer sets Mode.
 * The collected values are then checked for presence, for form and for existence on disk. Out is
 * reset first, so every call starts from the defaults.
 */
#include "UpgradeArgs.h"

#include <filesystem>
#include <optional>
#include <system_error>

#include "base/StrictInteger.h"

namespace {

std::string Unquote(std::string Value)
{
    // Only one enclosing pair is removed. "\"a\"" gives a, while a lone '"' of size 1 stays as it
    // is.
    if (Value.size() >= 2 && Value.front() == '"' && Value.back() == '"') {
        return Value.substr(1, Value.size() - 2);
    }
    return Value;
}

// A whole decimal number (no blanks, no "+"); Value untouched otherwise.
bool ParseInt(const std::string& Text, int& Value)
{
    const std::optional<int> value = ParseInteger<int>(Text);
    if (value) {
        Value = *value;
    }
    return value.has_value();
}

} // namespace

std::string TUpgradeArgs::MainProgramPath() const
{
    return (std::filesystem::path(AppDir) / MainExe).string();
}

bool ParseUpgradeArgs(const std::vector<std::string>& Args, TUpgradeArgs& Out, std::string& Error)
{
    Out = TUpgradeArgs{};
    Error.clear();
    bool haveExe = false;
    bool haveInstaller = false;
    for (const std::string& arg : Args) {
        const auto equals = arg.find('=');
        // rfind at position 0 tests for a leading "--". Both "-x=1" and "--flag" are rejected.
        if (arg.rfind("--", 0) != 0 || equals == std::string::npos) {
            Error = "unexpected argument: " + arg;
            return false;
        }
        // The split is at the first '=', so values may contain '=': --app-dir=/a=b gives the name
        // app-dir and the value /a=b.
        const std::string name = arg.substr(2, equals - 2);
        const std::string value = Unquote(arg.substr(equals + 1));
        if (name == "new-exe") {
            // Both package options write PackagePath, and a repeated option keeps its last value.
            Out.PackagePath = value;
            haveExe = true;
        } else if (name == "installer") {
            Out.PackagePath = value;
            haveInstaller = true;
        } else if (name == "app-dir") {
            Out.AppDir = value;
        } else if (name == "main-exe") {
            Out.MainExe = value;
        } else if (name == "wait-pid") {
            // Negative pids are rejected. A pid of 0 means there is no process to wait for.
            if (!ParseInt(value, Out.WaitPid) || Out.WaitPid < 0) {
                Error = "invalid --wait-pid: " + value;
                return false;
            }
        } else if (name == "wait-timeout-ms") {
            if (!ParseInt(value, Out.WaitTimeoutMs) || Out.WaitTimeoutMs < 0) {
                Error = "invalid --wait-timeout-ms: " + value;
                return false;
            }
        } else {
            Error = "unknown option: --" + name;
            return false;
        }
    }
    // Giving both options or neither is rejected.
    if (haveExe == haveInstaller) {
        Error = "exactly one of --new-exe and --installer is needed";
        return false;
    }
    Out.Mode = haveExe ? TUpgradeArgs::TMode::umReplaceExe : TUpgradeArgs::TMode::umRunInstaller;
    // Trailing slashes are trimmed, but a lone "/" is kept: "/opt/app//" becomes "/opt/app".
    while (Out.AppDir.size() > 1 && Out.AppDir.back() == '/') {
        Out.AppDir.pop_back();
    }
    if (Out.PackagePath.empty() || Out.AppDir.empty() || Out.MainExe.empty()) {
        Error = "--app-dir and --main-exe and a package are needed";
        return false;
    }
    // MainExe must name a file directly inside AppDir, so MainProgramPath cannot point outside it.
    if (Out.MainExe.find('/') != std::string::npos || Out.MainExe == "." || Out.MainExe == "..") {
        Error = "--main-exe must be a file name: " + Out.MainExe;
        return false;
    }
    std::error_code ec;
    // With the error_code overloads, a path that cannot be examined counts as missing instead of
    // throwing.
    if (!std::filesystem::is_directory(Out.AppDir, ec)) {
        Error = "no such folder: " + Out.AppDir;
        return false;
    }
    // is_regular_file follows symlinks, so a link to a file is accepted.
    if (!std::filesystem::is_regular_file(Out.PackagePath, ec)) {
        Error = "no such package: " + Out.PackagePath;
        return false;
    }
    return true;
}
