#include "audio/AudioAnalyzer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>

#ifdef HALOVANE_BENCH_PULSE_FFT
#include "platform/pulse/MonoSampleRing.h"
#include "platform/pulse/SpectrumFft.h"
#endif

namespace {

// Hands out a fixed spectrum: measures the band, smoothing and normalisation work alone.
class TFixedSpectrum : public IAudioBackend {
public:
    TFixedSpectrum()
    {
        std::mt19937 random(1);
        std::uniform_real_distribution<float> magnitude(0.0f, 0.5f);
        for (float& v : FFrame)
            v = magnitude(random);
    }
    std::vector<TAudioDeviceInfo> ListDevices() override
    {
        return {{0, "Speakers", true, false}, {1, "Monitor of Speakers", false, true}};
    }
    bool Start(std::int32_t) override { return true; }
    void Stop() override {}
    void SetPaused(bool) override {}
    TAudioFetch GetFFT(std::span<float, AUDIO_FFT_BINS> Magnitudes) override
    {
        std::copy(FFrame.begin(), FFrame.end(), Magnitudes.begin());
        return TAudioFetch::afOk;
    }

private:
    std::array<float, AUDIO_FFT_BINS> FFrame{};
};

template <class TBackend> void RunUpdate(benchmark::State& State)
{
    TAudioAnalyzer analyzer(std::make_unique<TBackend>(), [](const std::string&) {});
    if (!analyzer.Initialize()) {
        State.SkipWithError("no capture");
        return;
    }
    for (auto _ : State) {
        analyzer.Update();
        benchmark::DoNotOptimize(analyzer.FLevels);
    }
}

void BM_UpdateBands(benchmark::State& State)
{
    RunUpdate<TFixedSpectrum>(State);
}
BENCHMARK(BM_UpdateBands)->Unit(benchmark::kMicrosecond);

#ifdef HALOVANE_BENCH_PULSE_FFT
// Does what the PulseAudio backend does on each fetch: snapshot of the sample ring, Hann
// window, 2048-point real FFT, magnitudes. Measures a whole music-tick Update.
class TRingAndFft : public TFixedSpectrum {
public:
    TRingAndFft()
    {
        std::vector<float> stereo(2 * AUDIO_FFT_SIZE);
        for (std::size_t i = 0; i < stereo.size(); ++i)
            stereo[i] = 0.5f * std::sin(0.05f * static_cast<float>(i)) +
                        0.1f * std::sin(0.7f * static_cast<float>(i));
        FRing.Push(stereo.data(), AUDIO_FFT_SIZE, 2);
    }
    TAudioFetch GetFFT(std::span<float, AUDIO_FFT_BINS> Magnitudes) override
    {
        FRing.Snapshot(FSamples);
        FFft.Compute(FSamples, Magnitudes);
        return TAudioFetch::afOk;
    }

private:
    TMonoSampleRing FRing;
    TSpectrumFft FFft;
    std::array<float, AUDIO_FFT_SIZE> FSamples{};
};

void BM_UpdateWithFft(benchmark::State& State)
{
    RunUpdate<TRingAndFft>(State);
}
BENCHMARK(BM_UpdateWithFft)->Unit(benchmark::kMicrosecond);
#endif

} // namespace
