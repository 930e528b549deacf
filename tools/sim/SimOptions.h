#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sim/StreamReceiver.h"
#include "sim/VirtualController.h"

// Command-line settings of the virtual controller program.
struct TSimOptions {
    std::string Address = "127.0.0.1";
    TSimProtocol Protocol = TSimProtocol::spNative;
    int Port = -1; // -1: the protocol's own port; 0 picks a free port (printed at start)
    std::uint16_t Universe = 1; // E1.31: the first universe of the strip
    int HttpPort = -1;          // WLED information page on this TCP port (0: any); -1: none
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
