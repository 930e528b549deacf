#pragma once

#include "support/ChildProcess.h"

#include <optional>
#include <string>
#include <vector>

// A PulseAudio server of the test's own: private runtime, config and state folders below a
// fresh temporary folder, a null sink "test_sink" at 48 kHz stereo, anonymous access on its own
// socket. The constructor points this process at that socket (PULSE_SERVER and the XDG
// folders), so no client in the test can reach a user's sound server. Every child is killed
// when this object goes, and also when the test process dies.
class TPrivatePulseServer {
public:
    TPrivatePulseServer();
    ~TPrivatePulseServer();
    TPrivatePulseServer(const TPrivatePulseServer&) = delete;
    TPrivatePulseServer& operator=(const TPrivatePulseServer&) = delete;

    // Starts the server and waits until it answers; false (with its log in Error) otherwise.
    bool Start(std::string& Error);
    // Stops the server (if running) and waits for it to end.
    void Stop();
    // Runs pactl with Args against the server; true when it succeeds.
    bool Pactl(const std::vector<std::string>& Args);
    // Writes a stereo 48 kHz sine of Hz for Seconds into the private folder; returns its path.
    std::string MakeTone(int Hz, int Seconds);
    // Plays File on Sink (the default sink when empty) in the background.
    void Play(const std::string& File, const std::string& Sink = {});
    // Stops every playback started with Play.
    void StopPlayback();

    const std::string& Folder() const { return FFolder; }

private:
    TChildProcess Spawn(const std::vector<std::string>& Argv);

    std::string FFolder;
    std::vector<std::string> FEnv;
    std::optional<TChildProcess> FServer;
    std::vector<TChildProcess> FPlayers;
};
