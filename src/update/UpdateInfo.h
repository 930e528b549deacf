#pragma once

#include <cstdint>
#include <string>

// The result of an update check, copied by value.
struct TUpdateInfo {
    bool HasUpdate = false;     // a newer version is available
    std::string LatestVersion;  // version text of the newest version (file names, prompts)
    std::string DownloadUrl;    // full address of the package
    std::string Sha256;         // expected SHA-256 as hex (any case); empty = not checked
    std::int64_t SizeBytes = 0; // expected package size; 0 or less = not checked
    std::string Notes;          // release notes shown to the user
    std::string PackageType;    // "exe" (any case) for a bare program, else an installer
    bool ForceSilent = false;   // install without asking when found by the automatic check
};
