#pragma once

#include <string>

#include "update/UpdateClientOptions.h"

// The service address from the [Update] section of an INI file (key ServiceUrl, names without
// regard to case, value trimmed); empty when the file, section or key is missing.
std::string ReadUpdateServiceUrl(const std::string& AIniPath);

// Overrides AOptions.ServiceUrl with the INI file's address when one is set there.
void ApplyUpdateConfig(TUpdateClientOptions& AOptions, const std::string& AIniPath);
