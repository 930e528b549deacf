/*
 * Reads the program's own arguments without the toolkit. Each argument is turned into its switch
 * word and matched against silent, help and version in any case; anything else must be one of the
 * toolkit's switches, spelled with a dash and in exact case. The first argument that matches
 * nothing is kept, and its presence makes the action the usage message, whatever help or version
 * said. The help, version and usage texts are fixed strings, the version coming from the build.
 */
#include "app/CommandLine.h"

#include <algorithm>
#include <array>
#include <optional>

#include "base/AsciiCase.h"

#ifndef HALOVANE_VERSION
#define HALOVANE_VERSION "0.0.0"
#endif

namespace {

// The toolkit's switches that take a value, as the next argument or after "=".
constexpr std::array<std::string_view, 14> TOOLKIT_VALUE_SWITCHES = {
    "platform",    "platformpluginpath", "platformtheme", "plugin",       "qwindowgeometry",
    "qwindowicon", "qwindowtitle",       "style",         "stylesheet",   "session",
    "display",     "geometry",           "name",          "qmljsdebugger"};
// The toolkit's switches that stand alone.
constexpr std::array<std::string_view, 5> TOOLKIT_FLAGS = {"reverse", "widgetcount", "nograb",
                                                           "dograb", "sync"};

// The word of a switch after "--", "-" or "/"; none for an argument without a prefix.
std::optional<std::string_view> SwitchWord(std::string_view Arg)
{
    // "--" alone or "-" alone gives an empty word, which matches no switch and so is not
    // understood.
    if (Arg.substr(0, 2) == "--")
        return Arg.substr(2);
    if (!Arg.empty() && (Arg.front() == '-' || Arg.front() == '/'))
        return Arg.substr(1);
    return std::nullopt;
}

bool Contains(const auto& List, std::string_view Word)
{
    return std::find(List.begin(), List.end(), Word) != List.end();
}

} // namespace

bool IsSilentSwitch(std::string_view Arg)
{
    const std::optional<std::string_view> Word = SwitchWord(Arg);
    return Word && EqualsNoCase(*Word, "silent");
}

bool HasSilentSwitch(const std::vector<std::string_view>& Args)
{
    return std::any_of(Args.begin(), Args.end(), IsSilentSwitch);
}

TCommandLine ParseCommandLine(const std::vector<std::string_view>& Args)
{
    TCommandLine Line;
    bool Help = false;
    bool Version = false;
    for (std::size_t I = 0; I < Args.size(); ++I) {
        const std::string_view Arg = Args[I];
        const std::optional<std::string_view> Word = SwitchWord(Arg);
        if (Word && EqualsNoCase(*Word, "silent")) {
            Line.Silent = true;
            continue;
        }
        // "-h", "-?" and "/?" count only in exactly these spellings.
        if ((Word && EqualsNoCase(*Word, "help")) || Arg == "-h" || Arg == "-?" || Arg == "/?") {
            Help = true;
            continue;
        }
        if (Word && EqualsNoCase(*Word, "version")) {
            Version = true;
            continue;
        }
        // The toolkit's switches keep its own spelling: "-" or "--", exact case.
        if (Word && Arg.front() == '-') {
            // Name is the part before "=": for "-style=fusion" it is "style" and is shorter than
            // Word, so the value is inline. Without "=", find gives npos and Name is the whole
            // word.
            const std::string_view Name = Word->substr(0, Word->find('='));
            // A flag is compared with the whole word, so "-reverse=x" is not taken as a flag.
            if (Contains(TOOLKIT_FLAGS, *Word))
                continue;
            if (Contains(TOOLKIT_VALUE_SWITCHES, Name)) {
                if (Name.size() < Word->size())
                    continue; // "-style=fusion"
                // A value switch given as the last argument has no value to take, so it falls
                // through and is not understood.
                if (I + 1 < Args.size()) {
                    ++I; // "-platform offscreen"
                    continue;
                }
            }
        }
        // Only the first argument not understood is kept; the loop goes on, so a later silent
        // switch still sets Silent.
        if (Line.Offending.empty())
            Line.Offending = std::string(Arg);
    }
    // Usage wins over help, and help over version, so "--help --bogus" prints the usage.
    if (!Line.Offending.empty())
        Line.Action = TStartAction::Usage;
    else if (Help)
        Line.Action = TStartAction::Help;
    else if (Version)
        Line.Action = TStartAction::Version;
    return Line;
}

std::string HelpText()
{
    return "Usage: halovane [--silent] [--help] [--version]\n"
           "Streams screen, music and effect colours to the LED strip behind the monitor.\n"
           "\n"
           "  --silent    start hidden in the notification area (also -silent, /silent)\n"
           "  --help, -h  print this help and end\n"
           "  --version   print the version and end\n"
           "\n"
           "The toolkit's own options (-platform, -style, -display, ...) are passed on to it.\n";
}

std::string VersionText()
{
    return "halovane " HALOVANE_VERSION "\n";
}

std::string UsageText(std::string_view Offending)
{
    return "halovane: unknown option '" + std::string(Offending) +
           "'\n"
           "Usage: halovane [--silent] [--help] [--version]\n";
}
