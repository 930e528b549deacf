#pragma once

#include "support/TempFolder.h"

#include <filesystem>
#include <string>
#include <vector>

// A shell pattern (spaces match themselves) matched against a fake's arguments joined by spaces,
// and the exit code the fake gives when it matches.
struct TFakeRule {
    std::string Pattern;
    int ExitCode;
};

// A temporary folder of fake programs that, with a link to sleep, is the whole PATH while
// the object lives, so no real firewall tool can ever be found. Each fake
// appends one line to a shared log ("name [arg1] [arg2]..."), then exits with the code of
// the first matching rule, else 0. The fake pkexec logs "pkexec [program]" and, unless a
// rule matches, runs the program with the remaining arguments.
class TFakeTools {
public:
    TFakeTools();

    // Writes the fake program Name.
    void AddTool(const std::string& Name, const std::vector<TFakeRule>& Rules = {});
    // Writes the fake pkexec.
    void AddPkexec(const std::vector<TFakeRule>& Rules = {});
    // The lines logged so far.
    std::vector<std::string> Log() const;
    // The folder of the fakes.
    std::string BinFolder() const { return FBin.string(); }
    // A scratch folder of the test beside the fakes.
    const std::filesystem::path& Folder() const { return FTemp.Path(); }

private:
    void WriteScript(const std::string& Name, const std::string& LogLine,
                     const std::vector<TFakeRule>& Rules, const std::string& Otherwise);

    TTempFolder FTemp;
    std::filesystem::path FBin;
    std::filesystem::path FSystem;
    std::filesystem::path FLog;
    TEnvGuard FPath;
};
