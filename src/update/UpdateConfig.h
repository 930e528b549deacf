#pragma once

#include <string>

#include "update/UpdateClientOptions.h"

// The service address from the [Update] section of an INI file (key ServiceUrl, names without
// regard to case, value trimmed); empty when the file, section or key is missing.
std::string ReadUpdateServiceUrl(const std::string& IniPath);

// The PEM file of certificate authorities to trust from the same section (key CaBundle, read
// like ServiceUrl). Meant for tests that run their own service with a throw-away authority.
std::string ReadUpdateCaBundle(const std::string& IniPath);

// Overrides Options.ServiceUrl and Options.CaBundlePath with the INI file's values, each only
// when it is set there (an empty value keeps the built-in one).
void ApplyUpdateConfig(TUpdateClientOptions& Options, const std::string& IniPath);
