#pragma once

#include <string>

// The backup kept of a replaced program: Target + ".bak".
std::string BackupPathFor(const std::string& Target);

// Puts a copy of NewProgram in place of Target in one rename, so Target always names either
// the old or the whole new program; the old one is kept as BackupPathFor(Target). False with
// Error (and Target untouched) on failure.
bool InstallNewProgram(const std::string& NewProgram, const std::string& Target,
                       std::string& Error);

// Puts the backup back in place of Target (one rename); false with Error when there is none.
bool RestoreBackup(const std::string& Target, std::string& Error);
