#pragma once

#include <string>

// The backup kept of a replaced program: ATarget + ".bak".
std::string BackupPathFor(const std::string& ATarget);

// Puts a copy of ANewProgram in place of ATarget in one rename, so ATarget always names either
// the old or the whole new program; the old one is kept as BackupPathFor(ATarget). False with
// AError (and ATarget untouched) on failure.
bool InstallNewProgram(const std::string& ANewProgram, const std::string& ATarget,
                       std::string& AError);

// Puts the backup back in place of ATarget (one rename); false with AError when there is none.
bool RestoreBackup(const std::string& ATarget, std::string& AError);
