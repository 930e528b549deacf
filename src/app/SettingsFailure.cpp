#include "app/SettingsFailure.h"

#include "i18n/Language.h"
#include "settings/IniFile.h"

namespace {

// The text with its one "%s" replaced by AValue.
std::string FillIn(std::string AText, const std::string& AValue)
{
    const auto At = AText.find("%s");
    if (At != std::string::npos)
        AText.replace(At, 2, AValue);
    return AText;
}

} // namespace

std::string SettingsFailureText(const std::exception& AError)
{
    const auto* File = dynamic_cast<const TIniFileError*>(&AError);
    if (File == nullptr)
        return AError.what();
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
    return AError.what();
}
