/*
 * Reads the running program's path from the /proc/self/exe link; an empty path when the link
 * cannot be read.
 */
#include "base/ProgramPath.h"

#include <system_error>

std::filesystem::path RunningProgramPath()
{
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path() : exe;
}

std::filesystem::path RunningProgramFolder()
{
    // An empty path gives an empty folder.
    return RunningProgramPath().parent_path();
}
