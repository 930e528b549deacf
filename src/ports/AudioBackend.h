#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// One entry of the backend's device list. Output devices may carry IsDefault; loopback
// devices capture what an output plays and carry IsLoopback.
struct TAudioDeviceInfo {
    std::int32_t Index = -1;
    std::string Name;
    bool IsDefault = false;
    bool IsLoopback = false;
};

// Outcome of one music tick's look at the capture.
enum class TAudioFetch : std::uint8_t {
    afOk = 0,     // the capture runs: the samples delivered so far are the latest ones
    afFailed = 1, // nothing to read this time; the capture may still deliver later
    afLost = 2,   // the capture has ended (device or sound server gone)
};

// Where a running capture delivers its samples. Called on the backend's capture thread.
class IAudioSampleSink {
public:
    virtual ~IAudioSampleSink() = default;
    // Takes Frames frames of Channels interleaved float samples each (full scale -1..1),
    // oldest first.
    virtual void Push(const float* Interleaved, std::size_t Frames, std::uint32_t Channels) = 0;
};

// Port to the platform's loopback capture: it only delivers samples; what they mean is worked
// out by the caller. Called from one thread (the UI thread) only; a backend may run its own
// capture thread behind it. No call may block for long.
class IAudioBackend {
public:
    virtual ~IAudioBackend() = default;
    // Lists the current devices, Index counting from 0 in list order; empty when there is no
    // sound system. Start refers to the indices of the latest list.
    virtual std::vector<TAudioDeviceInfo> ListDevices() = 0;
    // Opens and starts capture of loopback device Index in its own mix format with a 0.05 s
    // buffer, replacing any running capture; its samples go to Sink until Stop, so Sink must
    // outlive the capture. False when it cannot be opened or started (Sink is then not kept).
    virtual bool Start(std::int32_t Index, IAudioSampleSink& Sink) = 0;
    // Stops and frees the running capture; once it returns the sink hears nothing more. Does
    // nothing when none runs.
    virtual void Stop() = 0;
    // Paused: the running capture (and any started later) delivers nothing and costs nothing
    // until resumed; once it returns, nothing captured before the pause is still on its way to
    // the sink. Safe without a capture.
    virtual void SetPaused(bool Paused) = 0;
    // Whether the capture still delivers; asked on every music tick before the samples are
    // read. Must not allocate.
    virtual TAudioFetch Poll() = 0;
};

// Loopback capture for machines without a sound system: no devices, nothing ever starts, so
// the analyser reports that no playback device was found.
class TNullAudioBackend final : public IAudioBackend {
public:
    std::vector<TAudioDeviceInfo> ListDevices() override { return {}; }
    bool Start(std::int32_t, IAudioSampleSink&) override { return false; }
    void Stop() override {}
    void SetPaused(bool) override {}
    TAudioFetch Poll() override { return TAudioFetch::afLost; }
};
