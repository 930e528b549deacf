#include "update/ProcessSpawn.h"

#include <cstring>
#include <filesystem>
#include <system_error>

#include <spawn.h>
#include <sys/types.h>

extern char** environ;

namespace {

// Owns a posix_spawnattr_t and its file actions for one call.
class TSpawnSetup {
public:
    TSpawnSetup()
    {
        posix_spawnattr_init(&Attr);
        posix_spawn_file_actions_init(&Actions);
    }
    TSpawnSetup(const TSpawnSetup&) = delete;
    TSpawnSetup& operator=(const TSpawnSetup&) = delete;
    ~TSpawnSetup()
    {
        posix_spawn_file_actions_destroy(&Actions);
        posix_spawnattr_destroy(&Attr);
    }
    posix_spawnattr_t Attr{};
    posix_spawn_file_actions_t Actions{};
};

} // namespace

int SpawnDetached(const std::string& AProgram, const std::vector<std::string>& AArgs,
                  const std::string& AWorkDir, std::string& AError)
{
    AError.clear();
    TSpawnSetup setup;
    // A session of its own: the child outlives us and ignores our terminal's signals.
    posix_spawnattr_setflags(&setup.Attr, POSIX_SPAWN_SETSID);
    // Only standard input, output and error pass on: no socket or lock of ours stays open in
    // a program that outlives us.
    posix_spawn_file_actions_addclosefrom_np(&setup.Actions, 3);
    if (!AWorkDir.empty()) {
        posix_spawn_file_actions_addchdir_np(&setup.Actions, AWorkDir.c_str());
    }
    std::vector<std::string> args;
    args.reserve(AArgs.size() + 1);
    args.push_back(AProgram);
    args.insert(args.end(), AArgs.begin(), AArgs.end());
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (std::string& arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int rc =
        posix_spawn(&pid, AProgram.c_str(), &setup.Actions, &setup.Attr, argv.data(), environ);
    if (rc != 0) {
        AError = AProgram + ": " + std::strerror(rc);
        return -1;
    }
    return static_cast<int>(pid);
}

std::string RunningProgramFolder()
{
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) {
        return {};
    }
    return self.parent_path().string();
}
