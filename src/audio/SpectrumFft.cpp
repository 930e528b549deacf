#include "audio/SpectrumFft.h"

#include <kiss_fftr.h>

#include <cmath>
#include <new>
#include <numbers>

namespace {

struct TKissDeleter {
    void operator()(kiss_fftr_state* Cfg) const noexcept { kiss_fftr_free(Cfg); }
};

} // namespace

struct TSpectrumFft::TPlan {
    std::unique_ptr<kiss_fftr_state, TKissDeleter> Cfg;
    std::array<float, AUDIO_FFT_SIZE> Window{};
    std::array<float, AUDIO_FFT_SIZE> Windowed{};
    std::array<kiss_fft_cpx, AUDIO_FFT_BINS + 1> Spectrum{};
    float Scale = 0.0f;
};

TSpectrumFft::TSpectrumFft() : FPlan(std::make_unique<TPlan>())
{
    FPlan->Cfg.reset(kiss_fftr_alloc(AUDIO_FFT_SIZE, 0, nullptr, nullptr));
    if (!FPlan->Cfg)
        throw std::bad_alloc();
    // Periodic Hann window, w[n] = 0.5 * (1 - cos(2 pi n / N)); its sum is N / 2.
    double sum = 0.0;
    for (std::size_t n = 0; n < FPlan->Window.size(); ++n) {
        const double w =
            0.5 *
            (1.0 - std::cos(2.0 * std::numbers::pi * static_cast<double>(n) / AUDIO_FFT_SIZE));
        FPlan->Window[n] = static_cast<float>(w);
        sum += w;
    }
    // Scaling: a sine of amplitude A at the centre of bin k gives |X[k]| = A * sum(w) / 2, so
    // |X[k]| * 2 / sum(w) = |X[k]| * 4 / N reads A (a full-scale sine reads 1.0; its neighbours
    // read 0.5, the Hann main lobe). Bin 0 uses half that factor, so a constant A reads A.
    FPlan->Scale = static_cast<float>(2.0 / sum);
}

TSpectrumFft::~TSpectrumFft() = default;

void TSpectrumFft::Compute(std::span<const float, AUDIO_FFT_SIZE> Samples,
                           std::span<float, AUDIO_FFT_BINS> Magnitudes)
{
    TPlan& p = *FPlan;
    for (std::size_t n = 0; n < Samples.size(); ++n)
        p.Windowed[n] = Samples[n] * p.Window[n];
    kiss_fftr(p.Cfg.get(), p.Windowed.data(), p.Spectrum.data());
    for (std::size_t k = 0; k < Magnitudes.size(); ++k)
        Magnitudes[k] =
            std::sqrt(p.Spectrum[k].r * p.Spectrum[k].r + p.Spectrum[k].i * p.Spectrum[k].i) *
            p.Scale;
    Magnitudes[0] *= 0.5f;
}
