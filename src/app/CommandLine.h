#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// True for the switch that starts the program hidden in the notification area: "silent"
// after "-", "/" or "--", its letters in any case ("/silent", "-SILENT", "--Silent").
bool IsSilentSwitch(std::string_view Arg);

// True when any of the program's arguments (the program name excluded) is the silent switch.
bool HasSilentSwitch(const std::vector<std::string_view>& Args);

// What a start from the command line is to do.
enum class TStartAction : std::uint8_t {
    Run,     // start the program (hidden when Silent)
    Help,    // print the help and end with 0
    Version, // print the version and end with 0
    Usage,   // an argument not understood: print the usage on standard error, end with 2
};

// The program's command line, read without the toolkit.
struct TCommandLine {
    TStartAction Action = TStartAction::Run;
    bool Silent = false;
    std::string Offending; // the first argument not understood (Action Usage)
};

// Reads the arguments (the program name excluded). "help" and "version" take the prefixes the
// silent switch takes, any case, as do "-h", "-?" and "/?"; the toolkit's own switches
// ("-platform offscreen", "-style=fusion", "-reverse", ...) pass; anything else is not
// understood. Help wins over version, and both over running.
TCommandLine ParseCommandLine(const std::vector<std::string_view>& Args);

// The text of --help.
std::string HelpText();
// The text of --version: the program's name and version.
std::string VersionText();
// The short usage printed for Offending, an argument not understood.
std::string UsageText(std::string_view Offending);
