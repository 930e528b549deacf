/*
 * Builds shell-script fakes in a temporary bin folder which, together with a folder holding only a
 * link to sleep, becomes the whole PATH. Each script appends its call to one shared log, then
 * takes its exit code from the first matching rule.
 */
#include "FakeTools.h"

#include <sstream>
#include <sys/stat.h>

namespace fs = std::filesystem;

// PATH is replaced outright, not extended, so only the fakes and sleep can be found.
TFakeTools::TFakeTools()
    : FBin(FTemp.Path() / "bin"), FSystem(FTemp.Path() / "system"),
      FLog(FTemp.Path() / "calls.log"), FPath("PATH", FBin.string() + ":" + FSystem.string())
{
    fs::create_directories(FBin);
    fs::create_directories(FSystem);
    // Links the first sleep found; if neither exists, no sleep is reachable.
    for (const char* sleep : {"/usr/bin/sleep", "/bin/sleep"}) {
        if (fs::exists(sleep)) {
            fs::create_symlink(sleep, FSystem / "sleep");
            break;
        }
    }
}

void TFakeTools::AddTool(const std::string& Name, const std::vector<TFakeRule>& Rules)
{
    WriteScript(Name,
                "{ printf '%s' '" + Name +
                    "'; for a in \"$@\"; do printf ' [%s]' \"$a\"; done; printf '\\n'; }",
                Rules, "exit 0");
}

void TFakeTools::AddPkexec(const std::vector<TFakeRule>& Rules)
{
    WriteScript("pkexec", "printf 'pkexec [%s]\\n' \"$1\"", Rules, "exec \"$@\"");
}

void TFakeTools::WriteScript(const std::string& Name, const std::string& LogLine,
                             const std::vector<TFakeRule>& Rules, const std::string& Otherwise)
{
    std::ostringstream script;
    // Appending with >> lets every fake add to the same log in call order.
    script << "#!/bin/sh\n" << LogLine << " >> '" << FLog.string() << "'\n";
    // $* joins the arguments with spaces, and sh case takes the first matching pattern, so the
    // order of the rules decides.
    script << "case \"$*\" in\n";
    for (const TFakeRule& rule : Rules) {
        std::string pattern;
        for (const char c : rule.Pattern) {
            // A space is backslash-escaped so it matches a literal space; other glob characters
            // keep their meaning.
            pattern += c == ' ' ? "\\ " : std::string(1, c);
        }
        script << "  " << pattern << ") exit " << rule.ExitCode << " ;;\n";
    }
    // Runs only when no rule matched.
    script << "esac\n" << Otherwise << "\n";
    const fs::path path = FBin / Name;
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
