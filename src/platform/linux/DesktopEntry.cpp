/*
 * Builds the text of an autostart desktop entry and finds the folder it belongs in.
 * BuildAutostartEntry writes the fixed header, the escaped name, an optional icon and the Exec
 * line. BuildExecValue quotes the program path, then doubles percent signs, then applies the
 * string escapes, so any backslash added by quoting is escaped as well. AutostartFolderFrom
 * accepts only absolute values from the two environment strings.
 */
#include "platform/linux/DesktopEntry.h"

#include <string_view>

namespace {

// Characters that an unquoted Exec argument must not hold.
constexpr std::string_view RESERVED_EXEC_CHARS = " \t\n\"'\\><~|&;$*?#()`";

// A value of string type: backslash, newline, tab and carriage return in escaped form.
std::string EscapeStringValue(const std::string& Value)
{
    std::string result;
    result.reserve(Value.size());
    for (const char c : Value) {
        // Each of these four characters becomes a two-character escape; every other byte,
        // including non-ASCII bytes, is copied as it is.
        switch (c) {
        case '\\':
            result += "\\\\";
            break;
        case '\n':
            result += "\\n";
            break;
        case '\t':
            result += "\\t";
            break;
        case '\r':
            result += "\\r";
            break;
        default:
            result += c;
        }
    }
    return result;
}

// Percent signs doubled so that none reads as a field code.
std::string DoublePercent(const std::string& Value)
{
    std::string result;
    result.reserve(Value.size());
    for (const char c : Value) {
        result += c;
        // Each percent sign is followed by a second one, so "50%" becomes "50%%".
        if (c == '%') {
            result += '%';
        }
    }
    return result;
}

} // namespace

std::string QuoteExecArgument(const std::string& Argument)
{
    std::string result = "\"";
    for (const char c : Argument) {
        // Only these four characters get a backslash inside the quotes; percent signs pass
        // unchanged here and are doubled later by BuildExecValue.
        if (c == '"' || c == '`' || c == '$' || c == '\\') {
            result += '\\';
        }
        result += c;
    }
    result += '"';
    return result;
}

bool ExecArgumentNeedsQuotes(const std::string& Argument)
{
    // An empty argument counts as needing quotes, so it is written as "" instead of vanishing from
    // the command line.
    return Argument.empty() || Argument.find_first_of(RESERVED_EXEC_CHARS) != std::string::npos;
}

std::string BuildExecValue(const std::string& Program, const std::string& Parameters)
{
    std::string command;
    if (!Parameters.empty()) {
        // With parameters the program path is always quoted and Parameters are appended as given,
        // e.g. /usr/bin/app with --tray gives "/usr/bin/app" --tray.
        command = QuoteExecArgument(Program) + " " + Parameters;
    } else {
        // Without parameters the path stays bare unless it is empty or holds a reserved character,
        // e.g. /opt/my app becomes "/opt/my app".
        command = ExecArgumentNeedsQuotes(Program) ? QuoteExecArgument(Program) : Program;
    }
    // Quoting comes first, then percent doubling, then escaping. For example, /x$y with -m becomes
    // "/x\$y" -m, and then "/x\\$y" -m in the file.
    return EscapeStringValue(DoublePercent(command));
}

std::string BuildAutostartEntry(const std::string& Name, const std::string& Icon,
                                const std::string& Program, const std::string& Parameters)
{
    std::string entry = "[Desktop Entry]\nType=Application\nName=" + EscapeStringValue(Name) + "\n";
    if (!Icon.empty()) {
        entry += "Icon=" + EscapeStringValue(Icon) + "\n";
    }
    return entry + "Exec=" + BuildExecValue(Program, Parameters) + "\nTerminal=false\n";
}

std::filesystem::path AutostartFolderFrom(const char* XdgConfigHome, const char* Home)
{
    // Testing the first character rejects both empty and relative values; a relative
    // XDG_CONFIG_HOME falls through to HOME.
    if (XdgConfigHome != nullptr && XdgConfigHome[0] == '/') {
        return std::filesystem::path(XdgConfigHome) / "autostart";
    }
    if (Home != nullptr && Home[0] == '/') {
        return std::filesystem::path(Home) / ".config" / "autostart";
    }
    // An empty path tells the caller that no folder could be determined.
    return {};
}
