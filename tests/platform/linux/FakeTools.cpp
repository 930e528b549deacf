#include "FakeTools.h"

#include <sstream>
#include <sys/stat.h>

namespace fs = std::filesystem;

TFakeTools::TFakeTools()
    : FBin(FTemp.Path() / "bin"), FSystem(FTemp.Path() / "system"),
      FLog(FTemp.Path() / "calls.log"), FPath("PATH", FBin.string() + ":" + FSystem.string())
{
    fs::create_directories(FBin);
    fs::create_directories(FSystem);
    for (const char* sleep : {"/usr/bin/sleep", "/bin/sleep"}) {
        if (fs::exists(sleep)) {
            fs::create_symlink(sleep, FSystem / "sleep");
            break;
        }
    }
}

void TFakeTools::AddTool(const std::string& AName, const std::vector<TFakeRule>& ARules)
{
    WriteScript(AName,
                "{ printf '%s' '" + AName +
                    "'; for a in \"$@\"; do printf ' [%s]' \"$a\"; done; printf '\\n'; }",
                ARules, "exit 0");
}

void TFakeTools::AddPkexec(const std::vector<TFakeRule>& ARules)
{
    WriteScript("pkexec", "printf 'pkexec [%s]\\n' \"$1\"", ARules, "exec \"$@\"");
}

void TFakeTools::WriteScript(const std::string& AName, const std::string& ALogLine,
                             const std::vector<TFakeRule>& ARules, const std::string& AOtherwise)
{
    std::ostringstream script;
    script << "#!/bin/sh\n" << ALogLine << " >> '" << FLog.string() << "'\n";
    script << "case \"$*\" in\n";
    for (const TFakeRule& rule : ARules) {
        std::string pattern;
        for (const char c : rule.Pattern) {
            pattern += c == ' ' ? "\\ " : std::string(1, c);
        }
        script << "  " << pattern << ") exit " << rule.ExitCode << " ;;\n";
    }
    script << "esac\n" << AOtherwise << "\n";
    const fs::path path = FBin / AName;
    WriteText(path, script.str());
    ::chmod(path.c_str(), 0755);
}

std::vector<std::string> TFakeTools::Log() const
{
    std::vector<std::string> lines;
    std::istringstream text(ReadText(FLog));
    for (std::string line; std::getline(text, line);) {
        lines.push_back(line);
    }
    return lines;
}
