#pragma once

#include <optional>
#include <string>
#include <vector>

// Exit code reported for a program that could not be started (as a shell reports it).
inline constexpr int PROCESS_NOT_STARTED = 127;

// Runs other programs directly, without a shell. Injectable so that tests can stand in
// for the system's tools.
class IProcessRunner {
public:
    virtual ~IProcessRunner() = default;

    // Runs Program with Args and waits without a time limit. Result: its exit code,
    // 128 + n when signal n ended it, PROCESS_NOT_STARTED when it could not be started.
    virtual int Run(const std::string& Program, const std::vector<std::string>& Args) = 0;
    // Starts Program with Args without waiting for it; false when it could not be started.
    virtual bool Start(const std::string& Program, const std::vector<std::string>& Args) = 0;
    // The full path under which Program would be run, or nothing when it is not installed.
    virtual std::optional<std::string> Find(const std::string& Program) = 0;
};

// Runs programs through the shared child-program spawner, finding them along the current PATH.
class TPosixProcessRunner final : public IProcessRunner {
public:
    // Runs the program and waits for it (see IProcessRunner::Run).
    int Run(const std::string& Program, const std::vector<std::string>& Args) override;
    // Starts the program as a child of the system's (not ours), with only standard input,
    // output and error; false when it could not be started.
    bool Start(const std::string& Program, const std::vector<std::string>& Args) override;
    // Looks Program up along the current PATH.
    std::optional<std::string> Find(const std::string& Program) override;
};
