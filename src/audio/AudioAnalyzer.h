#pragma once

#include "audio/AudioSpectrum.h"
#include "audio/MonoSampleRing.h"
#include "audio/SpectrumFft.h"
#include "ports/AudioBackend.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

// Receives the analyser's diagnostic lines (no prefix, no line terminator).
using TAudioLog = std::function<void(const std::string& Line)>;

// Listens to whatever the default output plays (through a loopback device of the backend)
// and reduces it to 64 smoothed, auto-normalised spectrum levels. The backend's capture thread
// fills the analyser's sample ring; everything else runs on the UI thread.
class TAudioAnalyzer {
public:
    // Takes the backend and where diagnostic lines go (standard error when Log is empty).
    // Touches no device yet.
    explicit TAudioAnalyzer(std::unique_ptr<IAudioBackend> Backend, TAudioLog Log = {});
    // Stops any running capture.
    ~TAudioAnalyzer();
    TAudioAnalyzer(const TAudioAnalyzer&) = delete;
    TAudioAnalyzer& operator=(const TAudioAnalyzer&) = delete;

    // Starts a loopback capture of the current default output; true when one runs.
    bool Initialize();
    // Stops the capture and returns to idle; the levels stay as they are. Safe when idle.
    void Finalize();
    // Follows a change of the default output and retries a failed start; once per music tick.
    void CheckAndUpdateDevice();
    // Takes the latest AUDIO_FFT_SIZE captured samples, windows them, recomputes FFTData and
    // FLevels; does nothing while idle. Allocates nothing.
    void Update();
    // Recomputes FLevels from one frame of FFT magnitudes, bin 0 first (what Update does after
    // its FFT). Allocates nothing.
    void UpdateLevels(std::span<const float, AUDIO_FFT_BINS> Magnitudes);
    // Pauses the capture while nothing reads it (its thread then sleeps), or resumes it; a
    // capture started while paused starts paused. Tells the backend only of changes.
    void SetPaused(bool Paused);
    bool Paused() const { return FPaused; }
    // Returns a copy of the 64 levels.
    TAudioSpectrum GetLevels() const { return FLevels; }
    // FFT magnitudes of the latest Update, bin 0 first.
    const std::array<float, AUDIO_FFT_BINS>& Magnitudes() const noexcept { return FFTData; }
    // True while a loopback capture is running.
    bool Capturing() const noexcept { return FInitialized; }
    // Backend index of the loopback device in use; -1 when none.
    std::int32_t DeviceIndex() const noexcept { return FDeviceIndex; }
    // Name of the default output that the running capture follows; empty when none.
    const std::string& DeviceName() const noexcept { return FCurrentDeviceName; }
    // Opens and starts one loopback device of the backend's latest list, filling an emptied
    // sample ring.
    bool TryInitDevice(std::int32_t DevIndex);
    // Name of the first default, non-loopback device, or empty when there is none.
    std::string GetSystemDefaultOutputName();

private:
    void Log(const std::string& Line) const;

    // FFT magnitudes of the latest Update, bin 0 first.
    std::array<float, AUDIO_FFT_BINS> FFTData{};
    // Smoothed, normalised band levels; each Update smooths against the previous values.
    TAudioSpectrum FLevels{};
    bool FInitialized = false;
    std::int32_t FDeviceIndex = -1;
    std::string FCurrentDeviceName;

    // Declared before the backend so that it goes after it: a capture the backend still runs
    // when it is freed writes here until then.
    TMonoSampleRing FRing;
    std::unique_ptr<IAudioBackend> FBackend;
    TSpectrumFft FFft;
    std::array<float, AUDIO_FFT_SIZE> FSamples{};
    TAudioLog FLog;
    bool FPaused = false;
};
