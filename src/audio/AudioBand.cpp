/*
 * Builds the 64 bands once: band i runs from bin round(2^(i*10/64)) to round(2^((i+1)*10/64)),
 * capped at 1023. Example: band 0 is 1..1, so first is lowered to 0; band 63 runs 917..1023.
 */
#include "audio/AudioBand.h"

#include "audio/AudioSpectrum.h"

#include <cmath>

namespace {

std::array<TAudioBand, 64> ComputeBands()
{
    std::array<TAudioBand, 64> bands{};
    const std::int32_t count = static_cast<std::int32_t>(bands.size());
    for (std::int32_t i = 0; i < count; ++i) {
        // 2^(i*10/64) never lands on a half, so the rounding mode does not matter.
        auto first = static_cast<std::int32_t>(std::lround(std::pow(2.0L, i * 10.0L / 64.0L)));
        auto last = static_cast<std::int32_t>(std::lround(std::pow(2.0L, (i + 1) * 10.0L / 64.0L)));
        if (last > AUDIO_FFT_BINS - 1)
            last = AUDIO_FFT_BINS - 1;
        // Keeps each band at least two bins wide when both ends round alike.
        if (first >= last)
            first = last - 1;
        bands[static_cast<std::size_t>(i)] = {first, last};
    }
    return bands;
}

} // namespace

const std::array<TAudioBand, 64>& AudioBands()
{
    // A function-local static: computed on the first call, thread-safely, and shared afterwards.
    static const std::array<TAudioBand, 64> bands = ComputeBands();
    return bands;
}
