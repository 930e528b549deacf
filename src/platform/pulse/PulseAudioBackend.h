#pragma once

#include "ports/AudioBackend.h"

#include <cstdint>
#include <memory>

// Loopback capture through the PulseAudio client library (PipeWire desktops serve it through
// pipewire-pulse). Output devices are the sinks, the default one flagged from the server's
// default sink; loopback devices are their monitor sources. Device names are the server's
// display text followed by the sink's own name in parentheses, e.g. "Monitor of Null Output
// (test_sink)", so two sinks shown alike stay apart. A thread of the library's threaded
// mainloop reads the capture; every call here waits at most a short bound for the server.
class TPulseAudioBackend final : public IAudioBackend {
public:
    // Touches no server yet.
    TPulseAudioBackend();
    // Stops the capture and the mainloop thread.
    ~TPulseAudioBackend() override;
    TPulseAudioBackend(const TPulseAudioBackend&) = delete;
    TPulseAudioBackend& operator=(const TPulseAudioBackend&) = delete;

    // Connects when not connected (never spawning a server) and lists sinks, then monitors.
    std::vector<TAudioDeviceInfo> ListDevices() override;
    // Records the monitor source at Index in float samples at its own rate and channels, in
    // fragments of about 50 ms, each pushed to Sink on the mainloop thread as it arrives.
    bool Start(std::int32_t Index, IAudioSampleSink& Sink) override;
    // Disconnects the capture stream.
    void Stop() override;
    // Corks the stream (the server stops sending and our mainloop thread sleeps in poll) or
    // uncorks it, waiting a short bound for the server's acknowledgement. A stream started while
    // paused starts corked.
    void SetPaused(bool Paused) override;
    // Frames of audio received since this backend was made (all channels of one instant count
    // once); for tests and diagnostics.
    std::uint64_t FramesReceived() const;
    // afOk while the stream runs; afLost once the stream or the connection has died.
    TAudioFetch Poll() override;

private:
    struct TImpl;
    std::unique_ptr<TImpl> FImpl;
};
