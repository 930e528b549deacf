#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

// Samples per analysed frame and FFT magnitudes handed to the analyser (bin 0, DC, first).
inline constexpr std::int32_t AUDIO_FFT_SIZE = 2048;
inline constexpr std::int32_t AUDIO_FFT_BINS = AUDIO_FFT_SIZE / 2;

// One entry of the backend's device list. Output devices may carry IsDefault; loopback
// devices capture what an output plays and carry IsLoopback.
struct TAudioDeviceInfo {
    std::int32_t Index = -1;
    std::string Name;
    bool IsDefault = false;
    bool IsLoopback = false;
};

// Outcome of fetching one FFT frame.
enum class TAudioFetch : std::uint8_t {
    afOk = 0,     // the magnitudes were written
    afFailed = 1, // nothing written this time; the capture may still deliver later
    afLost = 2,   // the capture has ended (device or sound server gone); nothing written
};

// Port to the platform's loopback capture. Called from one thread (the UI thread) only;
// a backend may run its own capture thread behind it. No call may block for long.
class IAudioBackend {
public:
    virtual ~IAudioBackend() = default;
    // Lists the current devices, Index counting from 0 in list order; empty when there is no
    // sound system. Start refers to the indices of the latest list.
    virtual std::vector<TAudioDeviceInfo> ListDevices() = 0;
    // Opens and starts capture of loopback device Index in its own mix format with a 0.05 s
    // buffer, replacing any running capture. False when it cannot be opened or started.
    virtual bool Start(std::int32_t Index) = 0;
    // Stops and frees the running capture; does nothing when none runs.
    virtual void Stop() = 0;
    // Paused: the running capture (and any started later) delivers nothing and costs nothing
    // until resumed; samples from before a pause are forgotten. Safe without a capture.
    virtual void SetPaused(bool Paused) = 0;
    // Writes the AUDIO_FFT_BINS FFT magnitudes of the latest AUDIO_FFT_SIZE captured samples,
    // bin 0 first. Must not allocate: it runs on every music tick.
    virtual TAudioFetch GetFFT(std::span<float, AUDIO_FFT_BINS> Magnitudes) = 0;
};

// Loopback capture for machines without a sound system: no devices, nothing ever starts, so
// the analyser reports that no playback device was found.
class TNullAudioBackend final : public IAudioBackend {
public:
    std::vector<TAudioDeviceInfo> ListDevices() override { return {}; }
    bool Start(std::int32_t) override { return false; }
    void Stop() override {}
    void SetPaused(bool) override {}
    TAudioFetch GetFFT(std::span<float, AUDIO_FFT_BINS>) override { return TAudioFetch::afLost; }
};
