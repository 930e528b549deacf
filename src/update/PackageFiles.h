#pragma once

#include <string>

#include "base/FileHandle.h"
#include "update/UpdateInfo.h"
#include "update/UpdateTexts.h"

// True when Text can stand inside a file name as it is: not empty, at most 64 bytes, no path
// separator, no "..", no control character and none of the characters Windows forbids.
bool IsSafeFileNamePart(const std::string& Text);

// The folder for downloaded packages: $XDG_CACHE_HOME/Prismatek/updates, else
// $HOME/.cache/Prismatek/updates; empty when neither variable is set (the values are passed in).
std::string UpdatesFolderFrom(const char* XdgCacheHome, const char* Home);

// The package folder of this user, from the environment.
std::string UpdatesFolder();

// True for the package type of a bare replacement program: "exe" in any letter case. Any other
// type is an installer.
bool IsExePackageType(const std::string& PackageType);

// The package file for Info inside UpdatesDir: "Halovane-<v>.new.exe" for an "exe" package,
// "Prismatek-Setup-<v>.exe" otherwise; false with Error when the version is unsafe.
bool BuildPackagePath(const std::string& UpdatesDir, const TUpdateInfo& Info, std::string& Path,
                      TUpdateFailure& Error);

// True when this process can create files in Folder (the program's folder, which the updater
// must write): access(2) says so and a probe file can really be made and removed there.
bool IsFolderWritable(const std::string& Folder);

// An exclusive hold on one package file, so two installations never download, verify and hand
// over the same file at once. Move-only; the hold ends with the object or the process.
class TPackageLock {
public:
    TPackageLock() = default;

    // Takes the hold on PackagePath + ".lock" without waiting; false with Error when another
    // installation holds it or the lock file cannot be made.
    bool TryAcquire(const std::string& PackagePath, TUpdateFailure& Error);
    // True while the hold is kept.
    bool Held() const noexcept { return FFile.IsOpen(); }

private:
    TFileHandle FFile; // closing the descriptor drops the flock
};
