/*
 * Resolves where the settings file lives: a per-user folder picked from environment variables,
 * with the executable's folder serving only as the source of a one-time copy. GetConfigPath builds
 * on GetConfigDirectory. EnsureConfigMigrated creates the folder, then copies the legacy file only
 * when the new one is absent. Filesystem errors are taken through error codes and never thrown.
 */
#include "settings/ConfigPaths.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "base/ProgramPath.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kVendorFolder = "Prismatek";

std::string EnvOrEmpty(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? std::string(value) : std::string();
}

fs::path BaseFolder()
{
    // A variable that is set but empty counts as unset, so the next one is tried.
    if (auto appData = EnvOrEmpty("APPDATA"); !appData.empty()) {
        return appData;
    }
    if (auto xdg = EnvOrEmpty("XDG_CONFIG_HOME"); !xdg.empty()) {
        return xdg;
    }
    if (auto home = EnvOrEmpty("HOME"); !home.empty()) {
        return fs::path(home) / ".config";
    }
    // With no HOME either, the path is relative to the working directory.
    return fs::path(".config");
}

fs::path ExecutableFolder()
{
    const auto exe = RunningProgramPath();
    if (exe.has_parent_path()) {
        return exe.parent_path();
    }
    std::error_code ec;
    const auto cwd = fs::current_path(ec);
    return ec ? fs::path(".") : cwd;
}

} // namespace

std::string GetConfigDirectory()
{
    auto base = BaseFolder();
    // "a/" and "a" name the same folder; no doubled separator.
    while (base.has_relative_path() && !base.has_filename()) {
        base = base.parent_path();
    }
    return (base / kVendorFolder).string();
}

std::string GetConfigPath(const std::string& FileName)
{
    return (fs::path(GetConfigDirectory()) / FileName).string();
}

std::string GetLegacyConfigPath(const std::string& FileName)
{
    return (ExecutableFolder() / FileName).string();
}

bool EnsureConfigDirectory()
{
    std::error_code ec;
    const fs::path folder = GetConfigDirectory();
    fs::create_directories(folder, ec);
    return fs::is_directory(folder, ec);
}

void EnsureConfigMigrated(const std::string& FileName)
{
    EnsureConfigDirectory();
    std::error_code ec;
    const fs::path target = GetConfigPath(FileName);
    const fs::path legacy = GetLegacyConfigPath(FileName);
    if (fs::exists(target, ec) || !fs::is_regular_file(legacy, ec)) {
        return;
    }
    // A failed copy leaves the defaults to be written by the first save.
    fs::copy_file(legacy, target, fs::copy_options::skip_existing, ec);
}
