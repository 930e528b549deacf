/*
 * Runs a loopback capture of the default output through the backend and turns its samples into 64
 * smoothed levels. Initialize finds the default output's name and starts the first loopback device
 * whose name contains it. CheckAndUpdateDevice restarts the capture when that name changes or none
 * runs. Update polls the backend, snapshots the ring, runs the FFT and passes the magnitudes to
 * UpdateLevels. Finalize returns to idle and stops the backend only when a capture was started.
 */
#include "audio/AudioAnalyzer.h"

#include "audio/AudioBand.h"
#include "base/AsciiCase.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <stdexcept>
#include <utility>

namespace {

// A rising level moves 90% of the way to the new value; a falling one loses 5% per Update.
constexpr float ATTACK = 0.9f;
constexpr float DECAY = 0.95f;
// The loudest band is divided by 1.2 times itself, so it reads about 0.83, not 1.
constexpr float HEADROOM = 1.2f;
constexpr float FLOOR = 0.02f;
// Keeps the divisor above zero when every band is silent.
constexpr float MIN_MAXIMUM = 0.0001f;

} // namespace

TAudioAnalyzer::TAudioAnalyzer(std::unique_ptr<IAudioBackend> Backend, TAudioLog Log)
    : FBackend(std::move(Backend)), FLog(std::move(Log))
{
    if (!FBackend)
        throw std::invalid_argument("TAudioAnalyzer needs an audio backend");
}

TAudioAnalyzer::~TAudioAnalyzer()
{
    Finalize();
}

void TAudioAnalyzer::Log(const std::string& Line) const
{
    if (FLog)
        FLog(Line);
    else
        std::cerr << Line << '\n';
}

std::string TAudioAnalyzer::GetSystemDefaultOutputName()
{
    for (const TAudioDeviceInfo& device : FBackend->ListDevices())
        if (device.IsDefault && !device.IsLoopback)
            return device.Name;
    return {};
}

bool TAudioAnalyzer::TryInitDevice(std::int32_t DevIndex)
{
    FRing.Clear(); // nothing of an earlier capture may reach the new one's spectrum
    return FBackend->Start(DevIndex, FRing);
}

bool TAudioAnalyzer::Initialize()
{
    // A capture left running by a second Initialize would never be stopped.
    if (FInitialized)
        FBackend->Stop();
    FInitialized = false;
    FDeviceIndex = -1;
    FCurrentDeviceName.clear();

    const std::string targetName = GetSystemDefaultOutputName();
    if (targetName.empty()) {
        Log("No default playback device found.");
        return false;
    }
    // Loopback names are matched by containing the output's name, without regard to case; the
    // first one that starts wins.
    for (const TAudioDeviceInfo& device : FBackend->ListDevices()) {
        if (!device.IsLoopback || !ContainsNoCase(device.Name, targetName))
            continue;
        Log("Trying loopback device: " + device.Name);
        if (TryInitDevice(device.Index)) {
            FDeviceIndex = device.Index;
            FInitialized = true;
            FCurrentDeviceName = targetName;
            Log("Initialized loopback for " + targetName);
            return true;
        }
    }
    Log("No loopback found for default output: " + targetName);
    return false;
}

void TAudioAnalyzer::Finalize()
{
    if (FInitialized)
        FBackend->Stop();
    FInitialized = false;
    FDeviceIndex = -1;
    FCurrentDeviceName.clear();
}

void TAudioAnalyzer::CheckAndUpdateDevice()
{
    const std::string newDeviceName = GetSystemDefaultOutputName();
    if (newDeviceName.empty())
        return;
    // An idle analyser falls through even when the name is unchanged, so a failed start is retried
    // on every call.
    if (FInitialized && EqualsNoCase(newDeviceName, FCurrentDeviceName))
        return;
    Log("Audio output device changed: " + newDeviceName);
    Finalize();
    Initialize();
}

void TAudioAnalyzer::SetPaused(bool Paused)
{
    if (Paused == FPaused)
        return;
    FPaused = Paused;
    FBackend->SetPaused(Paused);
    // The backend delivers nothing from before the change any more: forget what came then.
    FRing.Clear();
}

void TAudioAnalyzer::Update()
{
    if (!FInitialized)
        return;
    switch (FBackend->Poll()) {
    case TAudioFetch::afOk:
        break;
    // A failed poll keeps the capture and leaves the levels as they were.
    case TAudioFetch::afFailed:
        return;
    case TAudioFetch::afLost:
        // The capture is gone for good: go idle so that the next tick starts a new one.
        Finalize();
        return;
    }
    FRing.Snapshot(FSamples);
    FFft.Compute(FSamples, FFTData);
    UpdateLevels(FFTData);
}

void TAudioAnalyzer::UpdateLevels(std::span<const float, AUDIO_FFT_BINS> Magnitudes)
{
    const auto& bands = AudioBands();
    // Starts slightly above zero so that a silent frame never divides by zero.
    float maximum = 0.000001f;
    for (std::size_t i = 0; i < FLevels.size(); ++i) {
        float peak = 0.0f;
        for (std::int32_t bin = bands[i].FirstBin; bin <= bands[i].LastBin; ++bin) {
            const float value = Magnitudes[static_cast<std::size_t>(bin)];
            if (std::isfinite(value) && value > peak)
                peak = value;
        }
        // In double: peak * 15 would overflow single precision for absurd peaks.
        const auto newLevel = static_cast<float>(std::sqrt(static_cast<double>(peak) * 15.0));
        float& level = FLevels[i];
        if (newLevel > level)
            level = (1.0f - ATTACK) * level + ATTACK * newLevel;
        else
            level = level * DECAY;
        if (level > maximum)
            maximum = level;
    }
    if (maximum < MIN_MAXIMUM)
        maximum = MIN_MAXIMUM;
    // Every level is scaled against the loudest band of this frame, then clamped to 1 and cut to 0
    // below FLOOR.
    const float divisor = maximum * HEADROOM;
    for (float& level : FLevels) {
        level = level / divisor;
        if (level > 1.0f)
            level = 1.0f;
        if (level < FLOOR)
            level = 0.0f;
    }
}
