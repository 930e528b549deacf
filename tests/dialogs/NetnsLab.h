#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include <optional>

#include "support/ChildProcess.h"

// Network namespaces cannot be made on this machine (no privilege, no `ip`).
class TNetnsUnavailable : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A private two-machine network: a program namespace and a controller namespace joined by a
// veth pair (10.200.7.1/24 and 10.200.7.2/24). Nothing sent inside reaches the host's
// network. The destructor stops the simulator, returns the calling thread to the host's
// namespace and deletes both namespaces.
class TNetnsLab {
public:
    static constexpr const char* PROGRAM_IP = "10.200.7.1";
    static constexpr const char* CONTROLLER_IP = "10.200.7.2";

    // Throws TNetnsUnavailable when `ip netns add` fails, std::runtime_error on later steps.
    TNetnsLab();
    TNetnsLab(const TNetnsLab&) = delete;
    TNetnsLab& operator=(const TNetnsLab&) = delete;
    ~TNetnsLab();

    // Moves the calling thread into the program namespace (its new sockets live there).
    void EnterProgramNamespace();
    // Starts the virtual controller in the controller namespace on port 10080.
    void StartController(const std::string& SimPath, const std::string& DeviceID);
    // Stops the virtual controller, if running.
    void StopController();

private:
    void Cleanup() noexcept;

    std::string FProgramNs;
    std::string FControllerNs;
    int FHostNs = -1;
    bool FEntered = false;
    std::optional<TChildProcess> FSim;
};
