#pragma once

#include "audio/AudioBackend.h"

// Loopback capture for machines without a sound system: no devices, nothing ever starts.
class TNullAudioBackend final : public IAudioBackend {
public:
    // Always empty, so the analyser reports that no playback device was found.
    std::vector<TAudioDeviceInfo> ListDevices() override;
    // Always false: there is nothing to open.
    bool Start(std::int32_t Index) override;
    // Nothing runs, so nothing to stop.
    void Stop() override;
    // Nothing runs, so nothing to pause.
    void SetPaused(bool Paused) override;
    // Always lost: no capture ever ran.
    TAudioFetch GetFFT(std::span<float, AUDIO_FFT_BINS> Magnitudes) override;
};
