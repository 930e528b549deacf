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

void StartProgram(TUpgradeLog& ALog, const TUpgradeArgs& AArgs, const char* AWhich)
{
    std::string error;
    if (StartAndConfirm(AArgs.MainProgramPath(), AArgs.AppDir, SETTLE_MS, error)) {
        ALog.Line(std::string("started the ") + AWhich + " program");
    } else {
        ALog.Line(std::string("the ") + AWhich + " program did not start: " + error);
    }
}

// Leaves the outcome where the program's next start reads it: nothing after a good
// installation, a failed status naming the package otherwise. Written before the program is
// started again, so its first check already sees it.
void RecordOutcome(TUpgradeLog& ALog, const TUpgradeArgs& AArgs, bool ASucceeded,
                   const std::string& AFailure)
{
    const std::string folder = std::filesystem::path(AArgs.PackagePath).parent_path().string();
    if (ASucceeded) {
        TInstallStatus::Clear(folder);
        return;
    }
    TInstallStatus status;
    status.Package = std::filesystem::path(AArgs.PackagePath).filename().string();
    status.State = TInstallStatus::TState::isFailed;
    status.Message = AFailure;
    std::string error;
    if (!status.Write(folder, error)) {
        ALog.Line("cannot record the failed installation: " + error);
    }
}

int ReplaceProgram(TUpgradeLog& ALog, const TUpgradeArgs& AArgs)
{
    const std::string target = AArgs.MainProgramPath();
    std::string error;
    if (!InstallNewProgram(AArgs.PackagePath, target, error)) {
        ALog.Line("replacing the program failed, it is left as it was: " + error);
        RecordOutcome(ALog, AArgs, false, "replacing the program failed: " + error);
        StartProgram(ALog, AArgs, "old");
        return ecInstallFailed;
    }
    ALog.Line("new program in place at " + target + ", old one kept as " + BackupPathFor(target));
    RecordOutcome(ALog, AArgs, true, {});
    if (StartAndConfirm(target, AArgs.AppDir, SETTLE_MS, error)) {
        ALog.Line("started the new program");
        return ecDone;
    }
    ALog.Line("the new program did not start: " + error);
    RecordOutcome(ALog, AArgs, false, "the new program did not start: " + error);
    if (!RestoreBackup(target, error)) {
        ALog.Line("no backup to restore: " + error);
        return ecInstallFailed;
    }
    ALog.Line("old program restored");
    StartProgram(ALog, AArgs, "old");
    return ecRolledBack;
}

int RunInstaller(TUpgradeLog& ALog, const TUpgradeArgs& AArgs)
{
    std::string error;
    const std::string folder = std::filesystem::path(AArgs.PackagePath).parent_path().string();
    const int code = RunAndWait(AArgs.PackagePath, folder, error);
    if (code < 0) {
        error = "the installer did not run: " + error;
    } else if (code != 0) {
        error = "the installer ended with exit code " + std::to_string(code);
    }
    ALog.Line(code == 0 ? std::string("the installer ended with exit code 0") : error);
    RecordOutcome(ALog, AArgs, code == 0, error);
    StartProgram(ALog, AArgs, "installed");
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
