#pragma once

#include <array>
#include <cstdint>

// Samples per analysed frame and FFT magnitudes of one frame (bin 0, DC, first).
inline constexpr std::int32_t AUDIO_FFT_SIZE = 2048;
inline constexpr std::int32_t AUDIO_FFT_BINS = AUDIO_FFT_SIZE / 2;

// 64 spectrum levels, index 0 the lowest of 64 logarithmically spaced bands; each 0 or
// 0.02..1, relative to the loudest band.
using TAudioSpectrum = std::array<float, 64>;
