#pragma once

#include "audio/AudioSpectrum.h"

#include <array>
#include <memory>
#include <span>

// Hann-windowed real FFT of AUDIO_FFT_SIZE samples, reduced to AUDIO_FFT_BINS magnitudes.
// Allocates only when constructed.
class TSpectrumFft {
public:
    // Prepares the window and the FFT plan; throws std::bad_alloc when the plan cannot be made.
    TSpectrumFft();
    ~TSpectrumFft();
    TSpectrumFft(const TSpectrumFft&) = delete;
    TSpectrumFft& operator=(const TSpectrumFft&) = delete;

    // Writes the magnitudes of Samples (oldest first), bin 0 first; a full-scale sine at a bin
    // centre reads about 1.0 in its bin.
    void Compute(std::span<const float, AUDIO_FFT_SIZE> Samples,
                 std::span<float, AUDIO_FFT_BINS> Magnitudes);

private:
    struct TPlan;
    std::unique_ptr<TPlan> FPlan;
};
