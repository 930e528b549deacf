/*
 * Turns a settings error into the text shown at start. An ini-file error for an unreadable,
 * non-regular or undecodable file gets a translated message with the file's path filled in. An
 * unwritable file, and any exception that is not an ini-file error, give their own what() text.
 */
#include "app/SettingsFailure.h"

#include "i18n/Language.h"
#include "settings/IniFile.h"

namespace {

// The text with its one "%s" replaced by Value.
std::string FillIn(std::string Text, const std::string& Value)
{
    // Only the first "%s" is replaced; a text without one comes back unchanged.
    const auto At = Text.find("%s");
    if (At != std::string::npos)
        Text.replace(At, 2, Value);
    return Text;
}

} // namespace

std::string SettingsFailureText(const std::exception& Error)
{
    const auto* File = dynamic_cast<const TIniFileError*>(&Error);
    if (File == nullptr)
        return Error.what();
    switch (File->Fault()) {
    case TIniFileFault::ifUnreadable:
        return FillIn(GetText("Msg.ConfigUnreadable", "无法读取设置文件 %s。"), File->Path());
    case TIniFileFault::ifNotAFile:
        return FillIn(GetText("Msg.ConfigNotAFile", "无法读取设置文件 %s：它不是普通文件。"),
                      File->Path());
    case TIniFileFault::ifUndecodable:
        return FillIn(
            GetText("Msg.ConfigUndecodable", "无法读取设置文件 %s：它不是 UTF-8 或 UTF-16 文本。"),
            File->Path());
    case TIniFileFault::ifUnwritable:
        break;
    }
    return Error.what();
}
