#pragma once

#include <string>
#include <vector>

// What the updater was asked to do.
struct TUpgradeArgs {
    enum class TMode : unsigned char { umReplaceExe = 0, umRunInstaller = 1 };
    TMode Mode = TMode::umReplaceExe;
    std::string PackagePath; // --new-exe or --installer
    std::string AppDir;      // --app-dir
    std::string MainExe;     // --main-exe, a plain file name inside AppDir
    int WaitPid = 0;         // --wait-pid, optional: also wait for this process to end
    int WaitTimeoutMs = 60000;

    // AppDir / MainExe.
    std::string MainProgramPath() const;
};

// Reads "--new-exe=<file> --app-dir=<dir> --main-exe=<name>" or the same with
// "--installer=<file>"; values may stand in double quotes. False with Error when incomplete.
bool ParseUpgradeArgs(const std::vector<std::string>& Args, TUpgradeArgs& Out, std::string& Error);
