#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/ChildProcess.h"

// Runs the virtual controller program on 127.0.0.1 on a free port for the length of a test.
// The program ends by itself after a minute, and with the test process if that dies.
class TSimProcess {
public:
    // Starts the program with Args added and waits until it listens; throws on failure.
    explicit TSimProcess(const std::vector<std::string>& Args = {});
    TSimProcess(const TSimProcess&) = delete;
    TSimProcess& operator=(const TSimProcess&) = delete;

    // The UDP port it listens on.
    std::uint16_t Port() const { return FPort; }
    // The TCP port of its information page (started with --http-port), else 0.
    std::uint16_t HttpPort() const { return FHttpPort; }
    // Ends the program (SIGTERM) and returns everything it printed after its first line.
    std::string Stop();

private:
    TChildProcess FChild;
    std::uint16_t FPort = 0;
    std::uint16_t FHttpPort = 0;
    std::string FBuffered;
};
