#pragma once

#include <string_view>
#include <vector>

// True for the switch that starts the program hidden in the notification area: "silent"
// after "-", "/" or "--", its letters in any case ("/silent", "-SILENT", "--Silent").
bool IsSilentSwitch(std::string_view Arg);

// True when any of the program's arguments (the program name excluded) is the silent switch.
bool HasSilentSwitch(const std::vector<std::string_view>& Args);
