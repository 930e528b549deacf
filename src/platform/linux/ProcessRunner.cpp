#include "platform/linux/ProcessRunner.h"

#include "base/ChildProgram.h"

namespace {

// The program's run: its name as given (looked up along PATH), then AArgs.
TChildOptions RunOf(const std::string& AProgram, const std::vector<std::string>& AArgs)
{
    TChildOptions options;
    options.Argv.reserve(AArgs.size() + 1);
    options.Argv.push_back(AProgram);
    options.Argv.insert(options.Argv.end(), AArgs.begin(), AArgs.end());
    return options;
}

} // namespace

int TPosixProcessRunner::Run(const std::string& AProgram, const std::vector<std::string>& AArgs)
{
    std::string error;
    std::optional<TChildProgram> child = TChildProgram::Start(RunOf(AProgram, AArgs), error);
    return child ? child->Wait().ShellCode() : PROCESS_NOT_STARTED;
}

bool TPosixProcessRunner::Start(const std::string& AProgram, const std::vector<std::string>& AArgs)
{
    std::string error;
    return StartDetachedProgram(RunOf(AProgram, AArgs), error);
}

std::optional<std::string> TPosixProcessRunner::Find(const std::string& AProgram)
{
    return FindProgramInPath(AProgram, CurrentSearchPath());
}
