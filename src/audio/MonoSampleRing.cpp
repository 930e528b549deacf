/*
 * A fixed ring of AUDIO_FFT_SIZE mono samples, FNext the write position and so the oldest sample.
 * Push averages each frame's channels and overwrites the oldest, Snapshot rotates the ring so the
 * oldest comes first, Clear zeros it.
 */
#include "audio/MonoSampleRing.h"

#include <algorithm>
#include <cmath>

void TMonoSampleRing::Push(const float* Interleaved, std::size_t Frames, std::uint32_t Channels)
{
    if (Interleaved == nullptr || Channels == 0)
        return;
    const float scale = 1.0f / static_cast<float>(Channels);
    // Only the latest AUDIO_FFT_SIZE frames can survive; skip the rest of a large block.
    if (Frames > FSamples.size()) {
        // Example: 3000 stereo frames skip 952 frames, 1904 floats, and keep the last 2048.
        Interleaved += (Frames - FSamples.size()) * Channels;
        Frames = FSamples.size();
    }
    std::lock_guard lock(FLock);
    for (std::size_t f = 0; f < Frames; ++f) {
        float sum = 0.0f;
        for (std::uint32_t c = 0; c < Channels; ++c) {
            const float v = Interleaved[f * Channels + c];
            if (std::isfinite(v))
                sum += v;
        }
        const float mono = sum * scale;
        // A mean of huge finite values can still overflow to infinity; it is stored as silence.
        FSamples[FNext] = std::isfinite(mono) ? mono : 0.0f;
        FNext = (FNext + 1) % FSamples.size();
    }
}

void TMonoSampleRing::Snapshot(std::span<float, AUDIO_FFT_SIZE> Out) const
{
    std::lock_guard lock(FLock);
    // Copies from FNext to the end, then from the start up to FNext.
    const auto split = FSamples.begin() + static_cast<std::ptrdiff_t>(FNext);
    const auto rest = std::copy(split, FSamples.end(), Out.begin());
    std::copy(FSamples.begin(), split, rest);
}

void TMonoSampleRing::Clear()
{
    std::lock_guard lock(FLock);
    FSamples.fill(0.0f);
    FNext = 0;
}
