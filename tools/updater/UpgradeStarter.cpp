// UpgradeStarter: started by the program right before it ends. Waits for the program to exit,
// installs the downloaded version (a replacement program put in place with one rename, or an
// installer run to its end), restarts the program and, when a replaced program does not start,
// puts the old one back. Everything it does goes to UpgradeStarter.log beside the package; the
// install status beside the package is removed after a good installation and marked failed
// otherwise, so the program's next start does not hand the same package over again unasked.
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "ProcessWatch.h"
#include "ProgramReplacer.h"
#include "UpgradeArgs.h"
#include "UpgradeLog.h"
#include "update/InstallStatus.h"

namespace {

constexpr int SETTLE_MS = 3000; // a program that fails within this time did not start

enum TExitCode : int {
    ecDone = 0,
    ecBadArguments = 1,
    ecStillRunning = 2,
    ecInstallFailed = 3,
    ecRolledBack = 4,
    ecInstallerFailed = 5,
};

void StartProgram(TUpgradeLog& Log, const TUpgradeArgs& Args, const char* Which)
{
    std::string error;
    if (StartAndConfirm(Args.MainProgramPath(), Args.AppDir, SETTLE_MS, error)) {
        Log.Line(std::string("started the ") + Which + " program");
    } else {
        Log.Line(std::string("the ") + Which + " program did not start: " + error);
    }
}

// Leaves the outcome where the program's next start reads it: nothing after a good
// installation, a failed status naming the package otherwise. Written before the program is
// started again, so its first check already sees it.
void RecordOutcome(TUpgradeLog& Log, const TUpgradeArgs& Args, bool Succeeded,
                   const std::string& Failure)
{
    const std::string folder = std::filesystem::path(Args.PackagePath).parent_path().string();
    if (Succeeded) {
        TInstallStatus::Clear(folder);
        return;
    }
    TInstallStatus status;
    status.Package = std::filesystem::path(Args.PackagePath).filename().string();
    status.State = TInstallStatus::TState::isFailed;
    status.Message = Failure;
    std::string error;
    if (!status.Write(folder, error)) {
        Log.Line("cannot record the failed installation: " + error);
    }
}

int ReplaceProgram(TUpgradeLog& Log, const TUpgradeArgs& Args)
{
    const std::string target = Args.MainProgramPath();
    std::string error;
    if (!InstallNewProgram(Args.PackagePath, target, error)) {
        Log.Line("replacing the program failed, it is left as it was: " + error);
        RecordOutcome(Log, Args, false, "replacing the program failed: " + error);
        StartProgram(Log, Args, "old");
        return ecInstallFailed;
    }
    Log.Line("new program in place at " + target + ", old one kept as " + BackupPathFor(target));
    RecordOutcome(Log, Args, true, {});
    if (StartAndConfirm(target, Args.AppDir, SETTLE_MS, error)) {
        Log.Line("started the new program");
        return ecDone;
    }
    Log.Line("the new program did not start: " + error);
    RecordOutcome(Log, Args, false, "the new program did not start: " + error);
    if (!RestoreBackup(target, error)) {
        Log.Line("no backup to restore: " + error);
        return ecInstallFailed;
    }
    Log.Line("old program restored");
    StartProgram(Log, Args, "old");
    return ecRolledBack;
}

int RunInstaller(TUpgradeLog& Log, const TUpgradeArgs& Args)
{
    std::string error;
    const std::string folder = std::filesystem::path(Args.PackagePath).parent_path().string();
    const int code = RunAndWait(Args.PackagePath, folder, error);
    if (code < 0) {
        error = "the installer did not run: " + error;
    } else if (code != 0) {
        error = "the installer ended with exit code " + std::to_string(code);
    }
    Log.Line(code == 0 ? std::string("the installer ended with exit code 0") : error);
    RecordOutcome(Log, Args, code == 0, error);
    StartProgram(Log, Args, "installed");
    return code == 0 ? ecDone : ecInstallerFailed;
}

} // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    TUpgradeArgs upgrade;
    std::string error;
    if (!ParseUpgradeArgs(args, upgrade, error)) {
        std::cerr << "UpgradeStarter: " << error << "\n"
                  << "usage: UpgradeStarter --new-exe=<file> --app-dir=<dir> --main-exe=<name>\n"
                  << "       UpgradeStarter --installer=<file> --app-dir=<dir> --main-exe=<name>\n";
        return ecBadArguments;
    }
    const auto logPath =
        std::filesystem::path(upgrade.PackagePath).parent_path() / "UpgradeStarter.log";
    TUpgradeLog log(logPath.string());
    const bool replace = upgrade.Mode == TUpgradeArgs::TMode::umReplaceExe;
    log.Line(std::string(replace ? "replace " : "install ") + upgrade.MainProgramPath() + " with " +
             upgrade.PackagePath);

    if (!WaitForProgramExit(upgrade.MainProgramPath(), upgrade.WaitPid, upgrade.WaitTimeoutMs)) {
        const std::string failure = "the program is still running after " +
                                    std::to_string(upgrade.WaitTimeoutMs) +
                                    " ms; nothing was changed";
        log.Line(failure);
        RecordOutcome(log, upgrade, false, failure);
        return ecStillRunning;
    }
    log.Line("the program has ended");
    return replace ? ReplaceProgram(log, upgrade) : RunInstaller(log, upgrade);
}
