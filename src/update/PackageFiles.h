#pragma once

#include <string>

#include "base/FileHandle.h"
#include "update/UpdateInfo.h"

// True when AText can stand inside a file name as it is: not empty, at most 64 bytes, no path
// separator, no "..", no control character and none of the characters Windows forbids.
bool IsSafeFileNamePart(const std::string& AText);

// The folder for downloaded packages: $XDG_CACHE_HOME/Prismatek/updates, else
// $HOME/.cache/Prismatek/updates; empty when neither variable is set (the values are passed in).
std::string UpdatesFolderFrom(const char* AXdgCacheHome, const char* AHome);

// The package folder of this user, from the environment.
std::string UpdatesFolder();

// True for the package type of a bare replacement program: "exe" in any letter case. Any other
// type is an installer.
bool IsExePackageType(const std::string& APackageType);

// The package file for AInfo inside AUpdatesDir: "Halovane-<v>.new.exe" for an "exe" package,
// "Prismatek-Setup-<v>.exe" otherwise; false with AError when the version is unsafe.
bool BuildPackagePath(const std::string& AUpdatesDir, const TUpdateInfo& AInfo, std::string& APath,
                      std::string& AError);

// True when this process can create files in AFolder (the program's folder, which the updater
// must write): access(2) says so and a probe file can really be made and removed there.
bool IsFolderWritable(const std::string& AFolder);

// An exclusive hold on one package file, so two installations never download, verify and hand
// over the same file at once. Move-only; the hold ends with the object or the process.
class TPackageLock {
public:
    TPackageLock() = default;

    // Takes the hold on APackagePath + ".lock" without waiting; false with AError when another
    // installation holds it or the lock file cannot be made.
    bool TryAcquire(const std::string& APackagePath, std::string& AError);
    // True while the hold is kept.
    bool Held() const noexcept { return FFile.IsOpen(); }

private:
    TFileHandle FFile; // closing the descriptor drops the flock
};
