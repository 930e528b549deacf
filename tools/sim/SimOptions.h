#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sim/VirtualController.h"

// Command-line settings of the virtual controller program.
struct TSimOptions {
    std::string Address = "127.0.0.1";
    std::uint16_t Port = 10080; // 0 picks a free port (printed at start)
    TSimDevice Device;
    bool Preview = false;
    std::string RecordFile;
    double Duration = 0; // seconds until the program ends by itself; 0 = until a signal
    bool Help = false;
};

// Reads the arguments after the program name; throws std::invalid_argument with a message
// naming the bad option.
TSimOptions ParseSimOptions(const std::vector<std::string>& Args);

// The usage text.
std::string SimUsage();
