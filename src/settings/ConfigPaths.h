#pragma once

#include <string>

// The per-user settings folder: APPDATA when set, else $XDG_CONFIG_HOME, else ~/.config,
// followed by "Prismatek"; no trailing separator.
std::string GetConfigDirectory();
// The settings folder joined with FileName.
std::string GetConfigPath(const std::string& FileName);
// The folder of the running executable joined with FileName (where older versions kept it).
std::string GetLegacyConfigPath(const std::string& FileName);
// Creates the settings folder and missing parents; false when it still does not exist.
bool EnsureConfigDirectory();
// Copies a legacy settings file into the settings folder unless one is already there.
void EnsureConfigMigrated(const std::string& FileName);
