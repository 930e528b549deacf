// Engine work of one frame at 396 LEDs (99 a side): every producer, the frame correction
// and the screen-edge sampling of a 480 x 270 reduced image.
#include <benchmark/benchmark.h>

#include "engine/AmbientLight.h"
#include "engine/EdgeSampling.h"
#include "engine/EffectTables.h"
#include "engine/PicturePalette.h"

namespace {

constexpr std::int32_t Side = 99;

// A spectrum shaped like music: loud bass falling towards the highs.
TAudioSpectrum MusicLevels()
{
    TAudioSpectrum s{};
    for (std::size_t k = 0; k < s.size(); ++k)
        s[k] = 0.833f * (1.0f - static_cast<float>(k) / 80.0f);
    return s;
}

// A 480 x 270 picture with black bars of 34 rows above and below and varied colours.
TReducedImage LetterboxImage()
{
    TReducedImage img;
    img.Width = 480;
    img.Height = 270;
    img.Pixels.resize(480u * 270u * 3u);
    for (std::int32_t y = 0; y < img.Height; ++y) {
        std::uint8_t* row = img.Row(y);
        for (std::int32_t x = 0; x < img.Width; ++x) {
            const bool bar = y < 34 || y > 235;
            row[3 * x + 0] = bar ? 0 : static_cast<std::uint8_t>(x * 7 + y);
            row[3 * x + 1] = bar ? 0 : static_cast<std::uint8_t>(x ^ y);
            row[3 * x + 2] = bar ? 0 : static_cast<std::uint8_t>(255 - x);
        }
    }
    return img;
}

void BM_DynamicEffect(benchmark::State& state)
{
    TAmbientConfig config;
    TAmbientLight amb(Side, Side, Side, Side, config);
    const auto effect = static_cast<std::int32_t>(state.range(0));
    std::int32_t tick = 0;
    for (auto _ : state) {
        if (effect != 6 && amb.Step > 1000000)
            amb.setStep(0);
        RunDynamicEffect(amb, effect, ++tick);
        benchmark::DoNotOptimize(amb.Colors().data());
    }
}
BENCHMARK(BM_DynamicEffect)->DenseRange(1, 8)->ArgName("effect");

void BM_MusicMode(benchmark::State& state)
{
    TAmbientConfig config;
    TAmbientLight amb(Side, Side, Side, Side, config);
    const TAudioSpectrum levels = MusicLevels();
    const auto mode = static_cast<std::int32_t>(state.range(0));
    for (auto _ : state) {
        RunMusicMode(amb, mode, levels);
        benchmark::DoNotOptimize(amb.Colors().data());
    }
}
BENCHMARK(BM_MusicMode)->Arg(1)->Arg(2)->Arg(3)->Arg(4)->Arg(6)->Arg(7)->Arg(8)->ArgName("mode");

// GetColors alone: the saturation boost on 396 different colours, counter-clockwise. (At
// brightness 1 the frame does not fade to one colour over the iterations; the ticks below
// include the brightness step.)
void BM_GetColors(benchmark::State& state)
{
    TAmbientConfig config;
    config.Direction = TStripDirection::sdCounterClockwise;
    TAmbientLight amb(Side, Side, Side, Side, config);
    amb.EffectRainbow();
    for (auto _ : state) {
        auto frame = amb.GetColors();
        benchmark::DoNotOptimize(frame.data());
    }
}
BENCHMARK(BM_GetColors);

// One whole tick of the effect section: the producer plus GetColors.
void BM_TickRainbowPlusGetColors(benchmark::State& state)
{
    TAmbientConfig config;
    config.Brightness = 0.8;
    TAmbientLight amb(Side, Side, Side, Side, config);
    for (auto _ : state) {
        amb.EffectRainbow();
        auto frame = amb.GetColors();
        benchmark::DoNotOptimize(frame.data());
    }
}
BENCHMARK(BM_TickRainbowPlusGetColors);

// One whole tick of the costliest dynamic effect.
void BM_TickSunrisePlusGetColors(benchmark::State& state)
{
    TAmbientConfig config;
    config.Brightness = 0.8;
    TAmbientLight amb(Side, Side, Side, Side, config);
    std::int32_t tick = 0;
    for (auto _ : state) {
        amb.EffectSunriseFade(++tick);
        auto frame = amb.GetColors();
        benchmark::DoNotOptimize(frame.data());
    }
}
BENCHMARK(BM_TickSunrisePlusGetColors);

// One whole tick of the music section with the costliest mode.
void BM_TickBeatPulsePlusGetColors(benchmark::State& state)
{
    TAmbientConfig config;
    TAmbientLight amb(Side, Side, Side, Side, config);
    const TAudioSpectrum levels = MusicLevels();
    for (auto _ : state) {
        amb.EffectBeatPulse(levels, 180.0f);
        auto frame = amb.GetColors();
        benchmark::DoNotOptimize(frame.data());
    }
}
BENCHMARK(BM_TickBeatPulsePlusGetColors);

void BM_DetectActiveVideoArea(benchmark::State& state)
{
    const TReducedImage img = LetterboxImage();
    for (auto _ : state)
        benchmark::DoNotOptimize(DetectActiveVideoArea(img));
}
BENCHMARK(BM_DetectActiveVideoArea);

// The sampling half of a screen tick: bar detection plus the four sides into the buffer.
void BM_SampleScreenEdges(benchmark::State& state)
{
    const TReducedImage img = LetterboxImage();
    std::vector<TColor> out(4 * Side);
    for (auto _ : state) {
        const TVideoRect area = DetectActiveVideoArea(img);
        SampleScreenEdges(img, area, Side, Side, Side, Side, out);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_SampleScreenEdges);

// A screen tick without the grab: bar detection, sampling and GetColors.
void BM_TickScreenSamplingPlusGetColors(benchmark::State& state)
{
    class TStillGrabber final : public IScreenGrabber {
    public:
        explicit TStillGrabber(const TReducedImage& Img) : FImg(Img) {}
        bool Grab(const TMonitorRect&, TReducedImage& Image, const TImageBands&) override
        {
            // The picture is copied once: the grab itself is the capture backend's cost.
            if (!FFilled)
                std::copy(FImg.Pixels.begin(), FImg.Pixels.end(), Image.Pixels.begin());
            FFilled = true;
            return true;
        }
        bool Available() const override { return true; }
        TGrabState State() const override { return TGrabState::gsReady; }
        std::vector<TMonitorRect> Monitors() const override { return {}; }
        void Retry() override {}

    private:
        const TReducedImage& FImg;
        bool FFilled = false;
    };
    const TReducedImage img = LetterboxImage();
    TStillGrabber grabber(img);
    const std::vector<TMonitorRect> monitors{{0, 0, 1920, 1080}};
    TAmbientConfig config;
    config.Brightness = 0.8;
    TAmbientLight amb(Side, Side, Side, Side, config);
    for (auto _ : state) {
        amb.CaptureScreenColors(0, monitors, grabber);
        auto frame = amb.GetColors();
        benchmark::DoNotOptimize(frame.data());
    }
}
BENCHMARK(BM_TickScreenSamplingPlusGetColors);

void BM_ApplyEdgeColors(benchmark::State& state)
{
    TAmbientConfig config;
    TAmbientLight amb(Side, Side, Side, Side, config);
    TImageEdgeColors scheme;
    for (std::size_t k = 0; k < 30; ++k) {
        scheme.TopColors[k] = RGB(static_cast<std::uint8_t>(8 * k), 40, 200);
        scheme.BottomColors[k] = RGB(200, static_cast<std::uint8_t>(8 * k), 40);
    }
    for (auto _ : state) {
        amb.ApplyEdgeColors(scheme);
        benchmark::DoNotOptimize(amb.Colors().data());
    }
}
BENCHMARK(BM_ApplyEdgeColors);

void BM_SamplePictureEdges1080p(benchmark::State& state)
{
    TReducedImage img;
    img.Width = 1920;
    img.Height = 1080;
    img.Pixels.assign(1920u * 1080u * 3u, 90);
    for (auto _ : state)
        benchmark::DoNotOptimize(SamplePictureEdges(img));
}
BENCHMARK(BM_SamplePictureEdges1080p);

} // namespace
