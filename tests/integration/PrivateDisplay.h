#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "integration/ChildProcess.h"

// A private X server (Xvfb, 1280x720) on a free display number; stopped with the object.
class TPrivateDisplay {
public:
    // Starts the server with its output in LogPath and waits (up to 5 s) for its socket.
    explicit TPrivateDisplay(const std::filesystem::path& LogPath);

    // ":<n>", for DISPLAY.
    const std::string& Display() const noexcept { return FDisplay; }
    // Whether the server still runs.
    bool Running() { return FServer->Running(); }
    // Whether a window whose name contains Title is on the display now.
    bool HasWindowNamed(const std::string& Title) const;

    // Where the server program is expected.
    static constexpr const char* SERVER_PROGRAM = "/usr/bin/Xvfb";

private:
    std::string FDisplay;
    std::unique_ptr<TChildProcess> FServer;
};
