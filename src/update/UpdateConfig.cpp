/*
 * Reads the service address and certificate bundle from an INI file's [Update] section and lays
 * them over the built-in options. A missing or unreadable file gives empty values, and empty
 * values leave the options untouched.
 */
#include "update/UpdateConfig.h"

#include <exception>
#include <filesystem>
#include <system_error>
#include <utility>

#include "settings/IniFile.h"

namespace {

// Returns empty when the path is not a regular file or reading throws, so callers treat every
// failure like an unset key.
std::string ReadUpdateKey(const std::string& IniPath, const char* Key)
{
    std::error_code ec;
    if (!std::filesystem::is_regular_file(IniPath, ec)) {
        return {};
    }
    try {
        return TIniFile(IniPath).ReadString("Update", Key, "");
    } catch (const std::exception&) {
        return {}; // unreadable: keep the built-in value
    }
}

} // namespace

std::string ReadUpdateServiceUrl(const std::string& IniPath)
{
    return ReadUpdateKey(IniPath, "ServiceUrl");
}

std::string ReadUpdateCaBundle(const std::string& IniPath)
{
    return ReadUpdateKey(IniPath, "CaBundle");
}

void ApplyUpdateConfig(TUpdateClientOptions& Options, const std::string& IniPath)
{
    std::string url = ReadUpdateServiceUrl(IniPath);
    if (!url.empty()) {
        Options.ServiceUrl = std::move(url);
    }
    std::string bundle = ReadUpdateCaBundle(IniPath);
    if (!bundle.empty()) {
        Options.CaBundlePath = std::move(bundle);
    }
}
