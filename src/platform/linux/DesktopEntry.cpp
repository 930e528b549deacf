#include "platform/linux/DesktopEntry.h"

#include <string_view>

namespace {

// Characters that an unquoted Exec argument must not hold.
constexpr std::string_view RESERVED_EXEC_CHARS = " \t\n\"'\\><~|&;$*?#()`";

// A value of string type: backslash, newline, tab and carriage return in escaped form.
std::string EscapeStringValue(const std::string& AValue)
{
    std::string result;
    result.reserve(AValue.size());
    for (const char c : AValue) {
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
std::string DoublePercent(const std::string& AValue)
{
    std::string result;
    result.reserve(AValue.size());
    for (const char c : AValue) {
        result += c;
        if (c == '%') {
            result += '%';
        }
    }
    return result;
}

} // namespace

std::string QuoteExecArgument(const std::string& AArgument)
{
    std::string result = "\"";
    for (const char c : AArgument) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') {
            result += '\\';
        }
        result += c;
    }
    result += '"';
    return result;
}

bool ExecArgumentNeedsQuotes(const std::string& AArgument)
{
    return AArgument.empty() || AArgument.find_first_of(RESERVED_EXEC_CHARS) != std::string::npos;
}

std::string BuildExecValue(const std::string& AProgram, const std::string& AParameters)
{
    std::string command;
    if (!AParameters.empty()) {
        command = QuoteExecArgument(AProgram) + " " + AParameters;
    } else {
        command = ExecArgumentNeedsQuotes(AProgram) ? QuoteExecArgument(AProgram) : AProgram;
    }
    return EscapeStringValue(DoublePercent(command));
}

std::string BuildAutostartEntry(const std::string& AName, const std::string& AIcon,
                                const std::string& AProgram, const std::string& AParameters)
{
    std::string entry =
        "[Desktop Entry]\nType=Application\nName=" + EscapeStringValue(AName) + "\n";
    if (!AIcon.empty()) {
        entry += "Icon=" + EscapeStringValue(AIcon) + "\n";
    }
    return entry + "Exec=" + BuildExecValue(AProgram, AParameters) + "\nTerminal=false\n";
}

std::filesystem::path AutostartFolderFrom(const char* AXdgConfigHome, const char* AHome)
{
    if (AXdgConfigHome != nullptr && AXdgConfigHome[0] == '/') {
        return std::filesystem::path(AXdgConfigHome) / "autostart";
    }
    if (AHome != nullptr && AHome[0] == '/') {
        return std::filesystem::path(AHome) / ".config" / "autostart";
    }
    return {};
}
