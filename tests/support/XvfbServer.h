#pragma once

#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

#include "support/ChildProcess.h"

// A private Xvfb server on a free display number, stopped when this object goes. Move-only.
class TXvfbServer {
public:
    // Starts Xvfb at Width x Height x 24 with -noreset and any ExtraArgs; waits until it
    // accepts clients. Throws std::runtime_error when no server could be started.
    static TXvfbServer Start(int Width, int Height, const std::vector<std::string>& ExtraArgs = {});

    // The display name for clients, such as ":412".
    const std::string& Display() const { return FDisplay; }
    // The server's process id (for measurements); -1 once stopped.
    pid_t Pid() const;
    // Whether the server still runs (it has neither ended by itself nor been stopped).
    bool Running() noexcept;
    // Terminates the server and waits for it; later calls do nothing.
    void Stop() noexcept;

private:
    TXvfbServer(TChildProcess Server, std::string Display)
        : FServer(std::move(Server)), FDisplay(std::move(Display))
    {
    }
    std::optional<TChildProcess> FServer;
    std::string FDisplay;
};

// Runs a program (searched in PATH) with DISPLAY set to Display and waits up to TimeoutMs;
// true when it exited with status 0.
bool RunOnDisplay(const std::string& Display, const std::vector<std::string>& Args,
                  int TimeoutMs = 10000);
