#pragma once

#include <filesystem>
#include <string>

// Writing autostart entries in the desktop-entry file format.

// AArgument in double quotes with ", `, $ and \ escaped, as a quoted Exec argument.
std::string QuoteExecArgument(const std::string& AArgument);

// Whether AArgument holds a character that an unquoted Exec argument must not contain.
bool ExecArgumentNeedsQuotes(const std::string& AArgument);

// The Exec value that runs AProgram with AParameters: the quoted program path, a space and
// the parameters; without parameters the bare path, quoted only where it must be. Percent
// signs are doubled and the string escapes of the file format applied.
std::string BuildExecValue(const std::string& AProgram, const std::string& AParameters);

// The whole autostart entry named AName, with the icon AIcon (none when empty), that runs
// AProgram with AParameters.
std::string BuildAutostartEntry(const std::string& AName, const std::string& AIcon,
                                const std::string& AProgram, const std::string& AParameters);

// The user's autostart folder from the values of XDG_CONFIG_HOME and HOME (either may be
// null): $XDG_CONFIG_HOME/autostart when that is an absolute path, else
// $HOME/.config/autostart; empty when neither gives one.
std::filesystem::path AutostartFolderFrom(const char* AXdgConfigHome, const char* AHome);
