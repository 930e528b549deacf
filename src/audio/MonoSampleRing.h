#pragma once

#include "audio/AudioSpectrum.h"
#include "ports/AudioBackend.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <span>

// The latest AUDIO_FFT_SIZE samples of a capture, mixed to mono. The capture thread pushes,
// the UI thread takes snapshots and clears; every call holds one short lock.
class TMonoSampleRing final : public IAudioSampleSink {
public:
    // Mixes Frames interleaved frames of Channels floats to mono (their mean) and appends them;
    // non-finite samples count as silence.
    void Push(const float* Interleaved, std::size_t Frames, std::uint32_t Channels) override;
    // Copies the latest samples, oldest first; zeros stand in for samples never received.
    void Snapshot(std::span<float, AUDIO_FFT_SIZE> Out) const;
    // Forgets every sample (the next snapshot is all zeros).
    void Clear();

private:
    mutable std::mutex FLock;
    std::array<float, AUDIO_FFT_SIZE> FSamples{};
    std::size_t FNext = 0; // where the next sample goes: the oldest one
};
