#pragma once

#include <exception>
#include <string>

// The text a start shows when the settings cannot be loaded or saved: a settings file that
// is no regular file, cannot be read or cannot be decoded is named in the interface language;
// any other error (a file that cannot be written among them) gives its own message.
std::string SettingsFailureText(const std::exception& Error);
