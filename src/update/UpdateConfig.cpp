#include "update/UpdateConfig.h"

#include <exception>
#include <filesystem>
#include <system_error>
#include <utility>

#include "settings/IniFile.h"

std::string ReadUpdateServiceUrl(const std::string& AIniPath)
{
    std::error_code ec;
    if (!std::filesystem::is_regular_file(AIniPath, ec)) {
        return {};
    }
    try {
        return TIniFile(AIniPath).ReadString("Update", "ServiceUrl", "");
    } catch (const std::exception&) {
        return {}; // unreadable: keep the built-in address
    }
}

void ApplyUpdateConfig(TUpdateClientOptions& AOptions, const std::string& AIniPath)
{
    std::string url = ReadUpdateServiceUrl(AIniPath);
    if (!url.empty()) {
        AOptions.ServiceUrl = std::move(url);
    }
}
