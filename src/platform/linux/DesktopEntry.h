#pragma once

#include <filesystem>
#include <string>

// Writing autostart entries in the desktop-entry file format.

// Argument in double quotes with ", `, $ and \ escaped, as a quoted Exec argument.
std::string QuoteExecArgument(const std::string& Argument);

// Whether Argument holds a character that an unquoted Exec argument must not contain.
bool ExecArgumentNeedsQuotes(const std::string& Argument);

// The Exec value that runs Program with Parameters: the quoted program path, a space and
// the parameters; without parameters the bare path, quoted only where it must be. Percent
// signs are doubled and the string escapes of the file format applied.
std::string BuildExecValue(const std::string& Program, const std::string& Parameters);

// The whole autostart entry named Name, with the icon Icon (none when empty), that runs
// Program with Parameters.
std::string BuildAutostartEntry(const std::string& Name, const std::string& Icon,
                                const std::string& Program, const std::string& Parameters);

// The user's autostart folder from the values of XDG_CONFIG_HOME and HOME (either may be
// null): $XDG_CONFIG_HOME/autostart when that is an absolute path, else
// $HOME/.config/autostart; empty when neither gives one.
std::filesystem::path AutostartFolderFrom(const char* XdgConfigHome, const char* Home);
