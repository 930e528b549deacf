/*
 * Checks that TSpectrumFft::Compute turns AUDIO_FFT_SIZE samples into AUDIO_FFT_BINS magnitudes
 * scaled so that a sine centred on a bin reads its amplitude in that bin. The Hann window puts
 * half of that amplitude in each neighbouring bin and next to nothing anywhere else. A constant
 * reads its value in bins 0 and 1, and silence reads exactly zero.
 */
#include "audio/SpectrumFft.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

std::array<float, AUDIO_FFT_SIZE> Sine(double Bin, double Amplitude)
{
    std::array<float, AUDIO_FFT_SIZE> s{};
    for (std::size_t n = 0; n < s.size(); ++n)
        s[n] = static_cast<float>(
            Amplitude *
            std::sin(2.0 * std::numbers::pi * Bin * static_cast<double>(n) / AUDIO_FFT_SIZE + 0.3));
    return s;
}

} // namespace

TEST(SpectrumFft, SineAtABinCentreReadsItsAmplitude)
{
    struct Case {
        int Bin;
        double Amplitude;
    };
    // Each bin needs both neighbours inside AUDIO_FFT_BINS, since the loop reads m[Bin - 1] and
    // m[Bin + 1]. Repeating bin 43 at half the amplitude shows the reading scales linearly.
    const Case cases[] = {{43, 1.0}, {43, 0.5}, {5, 1.0}, {300, 0.25}, {1000, 1.0}};
    TSpectrumFft fft;
    std::array<float, AUDIO_FFT_BINS> m{};
    for (const Case& c : cases) {
        fft.Compute(Sine(c.Bin, c.Amplitude), m);
        const auto a = static_cast<float>(c.Amplitude);
        EXPECT_NEAR(m[c.Bin], a, 0.001f * a) << "bin " << c.Bin;
        EXPECT_NEAR(m[c.Bin - 1], a / 2, 0.001f * a) << "bin " << c.Bin; // the Hann main lobe
        EXPECT_NEAR(m[c.Bin + 1], a / 2, 0.001f * a) << "bin " << c.Bin;
        for (int k = 0; k < AUDIO_FFT_BINS; ++k) {
            if (std::abs(k - c.Bin) > 1) {
                ASSERT_LT(m[k], 1e-4f * a) << "bin " << k << " for a sine at " << c.Bin;
            }
        }
    }
}

TEST(SpectrumFft, ConstantReadsItsValueInBinZeroAndSilenceReadsZero)
{
    TSpectrumFft fft;
    std::array<float, AUDIO_FFT_BINS> m{};
    std::array<float, AUDIO_FFT_SIZE> s{};
    s.fill(0.25f);
    fft.Compute(s, m);
    EXPECT_NEAR(m[0], 0.25f, 1e-5f);
    EXPECT_NEAR(m[1], 0.25f, 1e-5f); // the window's main lobe, folded from both sides of 0 Hz
    EXPECT_LT(m[2], 1e-5f);
    s.fill(0.0f);
    fft.Compute(s, m);
    for (float v : m)
        ASSERT_EQ(v, 0.0f);
}
