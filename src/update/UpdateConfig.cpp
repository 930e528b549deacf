#include "update/UpdateConfig.h"

#include <exception>
#include <filesystem>
#include <system_error>
#include <utility>

#include "settings/IniFile.h"

namespace {

std::string ReadUpdateKey(const std::string& AIniPath, const char* AKey)
{
    std::error_code ec;
    if (!std::filesystem::is_regular_file(AIniPath, ec)) {
        return {};
    }
    try {
        return TIniFile(AIniPath).ReadString("Update", AKey, "");
    } catch (const std::exception&) {
        return {}; // unreadable: keep the built-in value
    }
}

} // namespace

std::string ReadUpdateServiceUrl(const std::string& AIniPath)
{
    return ReadUpdateKey(AIniPath, "ServiceUrl");
}

std::string ReadUpdateCaBundle(const std::string& AIniPath)
{
    return ReadUpdateKey(AIniPath, "CaBundle");
}

void ApplyUpdateConfig(TUpdateClientOptions& AOptions, const std::string& AIniPath)
{
    std::string url = ReadUpdateServiceUrl(AIniPath);
    if (!url.empty()) {
        AOptions.ServiceUrl = std::move(url);
    }
    std::string bundle = ReadUpdateCaBundle(AIniPath);
    if (!bundle.empty()) {
        AOptions.CaBundlePath = std::move(bundle);
    }
}
