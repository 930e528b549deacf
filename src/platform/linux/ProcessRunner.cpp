/*
 * Runs programs through the shared child-program helpers. Each run or start builds an argv with
 * the program name first, followed by Args, while Find searches the current PATH.
 */
#include "platform/linux/ProcessRunner.h"

#include "base/ChildProgram.h"

namespace {

// The program's run: its name as given (looked up along PATH), then Args.
TChildOptions RunOf(const std::string& Program, const std::vector<std::string>& Args)
{
    TChildOptions options;
    options.Argv.reserve(Args.size() + 1);
    options.Argv.push_back(Program);
    options.Argv.insert(options.Argv.end(), Args.begin(), Args.end());
    return options;
}

} // namespace

int TPosixProcessRunner::Run(const std::string& Program, const std::vector<std::string>& Args)
{
    std::string error;
    std::optional<TChildProgram> child = TChildProgram::Start(RunOf(Program, Args), error);
    // A child that fails to start gives PROCESS_NOT_STARTED (127); otherwise the exit status comes
    // from ShellCode. The spawn's error text is discarded.
    return child ? child->Wait().ShellCode() : PROCESS_NOT_STARTED;
}

bool TPosixProcessRunner::Start(const std::string& Program, const std::vector<std::string>& Args)
{
    std::string error;
    // The error text is dropped, so callers learn only whether the start succeeded.
    return StartDetachedProgram(RunOf(Program, Args), error);
}

std::optional<std::string> TPosixProcessRunner::Find(const std::string& Program)
{
    return FindProgramInPath(Program, CurrentSearchPath());
}
