#include "audio/AudioAnalyzer.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

// The band, smoothing and normalisation work alone, on a fixed spectrum.
void BM_UpdateBands(benchmark::State& State)
{
    std::array<float, AUDIO_FFT_BINS> frame{};
    std::mt19937 random(1);
    std::uniform_real_distribution<float> magnitude(0.0f, 0.5f);
    for (float& v : frame)
        v = magnitude(random);
    TAudioAnalyzer analyzer(std::make_unique<TNullAudioBackend>(), [](const std::string&) {});
    for (auto _ : State) {
        analyzer.UpdateLevels(frame);
        benchmark::DoNotOptimize(analyzer.GetLevels());
    }
}
BENCHMARK(BM_UpdateBands)->Unit(benchmark::kMicrosecond);

// A capture that delivered one full ring of stereo music when it started and stays running.
class TFilledCapture : public IAudioBackend {
public:
    std::vector<TAudioDeviceInfo> ListDevices() override
    {
        return {{0, "Speakers", true, false}, {1, "Monitor of Speakers", false, true}};
    }
    bool Start(std::int32_t, IAudioSampleSink& Sink) override
    {
        std::vector<float> stereo(2 * AUDIO_FFT_SIZE);
        for (std::size_t i = 0; i < stereo.size(); ++i)
            stereo[i] = 0.5f * std::sin(0.05f * static_cast<float>(i)) +
                        0.1f * std::sin(0.7f * static_cast<float>(i));
        Sink.Push(stereo.data(), AUDIO_FFT_SIZE, 2);
        return true;
    }
    void Stop() override {}
    void SetPaused(bool) override {}
    TAudioFetch Poll() override { return TAudioFetch::afOk; }
};

// A whole music-tick Update: snapshot of the sample ring, Hann window, 2048-point real FFT,
// magnitudes, bands.
void BM_UpdateWithFft(benchmark::State& State)
{
    TAudioAnalyzer analyzer(std::make_unique<TFilledCapture>(), [](const std::string&) {});
    if (!analyzer.Initialize()) {
        State.SkipWithError("no capture");
        return;
    }
    for (auto _ : State) {
        analyzer.Update();
        benchmark::DoNotOptimize(analyzer.GetLevels());
    }
}
BENCHMARK(BM_UpdateWithFft)->Unit(benchmark::kMicrosecond);

} // namespace
