#include "audio/AudioAnalyzer.h"
#include "audio/AudioBand.h"

#include "audio/FakeAudioBackend.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <new>
#include <numbers>
#include <random>

namespace {
// Allocations made by this thread, counted by the replacements of operator new below.
thread_local long AllocationsHere = 0;
} // namespace

void* operator new(std::size_t Size)
{
    ++AllocationsHere;
    if (void* p = std::malloc(Size != 0 ? Size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* Block) noexcept
{
    std::free(Block);
}
void operator delete(void* Block, std::size_t) noexcept
{
    std::free(Block);
}

namespace {

// An analyser fed FFT frames that the test writes.
struct Spectrum {
    std::array<float, AUDIO_FFT_BINS> Frame{};
    TAudioAnalyzer Analyzer{std::make_unique<TNullAudioBackend>(), [](const std::string&) {}};

    // Sets the bins of band Band that no other band reads to Value.
    void SetBandOnly(int Band, float Value)
    {
        const TAudioBand& b = AudioBands()[Band];
        for (int bin = b.FirstBin + 1; bin < b.LastBin; ++bin)
            Frame[bin] = Value;
    }

    TAudioSpectrum Feed()
    {
        Analyzer.UpdateLevels(Frame);
        return Analyzer.GetLevels();
    }
};

// An analyser capturing from a fake backend that delivers the test's samples on every tick.
struct Capturing {
    TFakeAudioBackend* Backend;
    TAudioAnalyzer Analyzer;

    Capturing() : Capturing(std::make_unique<TFakeAudioBackend>()) {}
    explicit Capturing(std::unique_ptr<TFakeAudioBackend> Fake)
        : Backend(Fake.get()), Analyzer(std::move(Fake), [](const std::string&) {})
    {
        Backend->SetDevices({Output("Speakers"), Loopback("Speakers [Loopback]")});
        if (!Analyzer.Initialize())
            throw std::logic_error("fake capture did not start");
    }

    // Makes every tick deliver Frames stereo frames of a sine of Hz at 48 kHz; the channels
    // carry 1.5 and 0.5 times it, so their mono mix is the sine itself.
    void PlayTone(double Hz, double Amplitude, std::size_t Frames = AUDIO_FFT_SIZE + 500)
    {
        Backend->Channels = 2;
        Backend->Block.resize(2 * Frames);
        for (std::size_t n = 0; n < Frames; ++n) {
            const double v = Amplitude * std::sin(2.0 * std::numbers::pi * Hz *
                                                  static_cast<double>(n) / 48000.0);
            Backend->Block[2 * n] = static_cast<float>(1.5 * v);
            Backend->Block[2 * n + 1] = static_cast<float>(0.5 * v);
        }
    }

    TAudioSpectrum Feed()
    {
        Analyzer.Update();
        return Analyzer.GetLevels();
    }
};

// The band whose bins hold Hz at a 48 kHz mix rate (the first one when two share the bin).
int BandOf(double Hz)
{
    const double bin = Hz * AUDIO_FFT_SIZE / 48000.0;
    const auto& bands = AudioBands();
    for (std::size_t i = 0; i < bands.size(); ++i)
        if (bands[i].FirstBin <= bin && bin <= bands[i].LastBin)
            return static_cast<int>(i);
    return -1;
}

int LoudestBand(const TAudioSpectrum& Levels)
{
    const auto loudest = std::max_element(Levels.begin(), Levels.end());
    return *loudest > 0.0f ? static_cast<int>(loudest - Levels.begin()) : -1;
}

void ExpectValidLevels(const TAudioSpectrum& Levels)
{
    for (std::size_t i = 0; i < Levels.size(); ++i) {
        const float v = Levels[i];
        EXPECT_TRUE(v == 0.0f || (v >= 0.02f && v <= 1.0f)) << "band " << i << " = " << v;
    }
}

} // namespace

TEST(AudioLevels, OneLoudBandReadsOneOverOnePointTwo)
{
    Spectrum c;
    c.SetBandOnly(40, 0.7f);
    const TAudioSpectrum levels = c.Feed();
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(levels[i] == 0.0f, i != 40) << "band " << i;
    EXPECT_NEAR(levels[40], 1.0f / 1.2f, 1e-6f);
}

TEST(AudioLevels, QuieterBandReadsSquareRootOfItsShare)
{
    // The loudest band sets the scale; another band reads sqrt(its peak / loudest) / 1.2, or 0
    // below 0.02.
    struct Case {
        float Share;
        float Expected;
    };
    const Case cases[] = {{1.0f, 1 / 1.2f},        {0.25f, 0.5f / 1.2f}, {0.01f, 0.1f / 1.2f},
                          {0.0009f, 0.03f / 1.2f}, {0.0004f, 0.0f},      {0.0f, 0.0f}};
    for (const Case& k : cases) {
        Spectrum c;
        c.SetBandOnly(45, 2.0f);
        c.SetBandOnly(30, 2.0f * k.Share);
        const TAudioSpectrum levels = c.Feed();
        EXPECT_NEAR(levels[30], k.Expected, 1e-5f) << "share " << k.Share;
        EXPECT_NEAR(levels[45], 1 / 1.2f, 1e-6f);
    }
}

TEST(AudioLevels, RiseAndFallSmoothTheNormalisedLevels)
{
    // Band 45 plays steadily with sqrt(15 * peak) = 1; band 30 plays at a quarter of its peak,
    // pauses, and returns. Values worked out by hand from the attack 0.9 / decay 0.95 rule,
    // which smooths the stored (normalised) levels against the raw new ones.
    Spectrum c;
    c.SetBandOnly(45, 1.0f / 15.0f);
    const float quarter = 0.25f / 15.0f;
    const float band30[] = {quarter, 0.0f, quarter};
    const float expected[] = {0.41667f, 0.33545f, 0.40978f};
    for (int tick = 0; tick < 3; ++tick) {
        c.SetBandOnly(30, band30[tick]);
        const TAudioSpectrum levels = c.Feed();
        EXPECT_NEAR(levels[30], expected[tick], 2e-5f) << "tick " << tick;
        EXPECT_NEAR(levels[45], 1 / 1.2f, 1e-6f) << "tick " << tick;
    }
}

TEST(AudioLevels, SilenceAfterMusicHoldsTheShape)
{
    Spectrum c;
    for (int bin = 0; bin < AUDIO_FFT_BINS; ++bin)
        c.Frame[bin] = 1.0f / static_cast<float>(1 + bin);
    c.Feed();
    const TAudioSpectrum music = c.Feed();
    c.Frame.fill(0.0f);
    for (int tick = 0; tick < 50; ++tick) {
        const TAudioSpectrum now = c.Feed();
        for (int i = 0; i < 64; ++i)
            ASSERT_NEAR(now[i], music[i], 1e-4f) << "band " << i << " after " << tick + 1;
    }
    EXPECT_NEAR(*std::max_element(music.begin(), music.end()), 1 / 1.2f, 1e-6f);
}

TEST(AudioLevels, SilenceFromTheStartStaysZero)
{
    Spectrum c;
    for (int tick = 0; tick < 5; ++tick)
        for (float v : c.Feed())
            ASSERT_EQ(v, 0.0f);
}

TEST(AudioLevels, RandomMusicKeepsLevelsInRangeAndLowBandsEqual)
{
    Spectrum c;
    std::mt19937 random(7);
    std::uniform_real_distribution<float> magnitude(0.0f, 1.0f);
    for (int tick = 0; tick < 200; ++tick) {
        const bool silent = tick % 17 > 12;
        for (float& v : c.Frame)
            v = silent ? 0.0f : magnitude(random) * magnitude(random);
        const TAudioSpectrum levels = c.Feed();
        ExpectValidLevels(levels);
        ASSERT_EQ(levels[0], levels[1]) << "tick " << tick;
        ASSERT_EQ(levels[1], levels[2]) << "tick " << tick;
    }
}

TEST(AudioLevels, NonFiniteMagnitudesAreIgnored)
{
    Spectrum c;
    c.SetBandOnly(30, 0.5f);
    c.Frame[5] = std::numeric_limits<float>::infinity();
    c.Frame[400] = std::numeric_limits<float>::quiet_NaN();
    c.Frame[401] = std::numeric_limits<float>::max();
    for (int tick = 0; tick < 3; ++tick) {
        const TAudioSpectrum levels = c.Feed();
        ExpectValidLevels(levels);
    }
    c.Frame.fill(0.0f);
    c.SetBandOnly(30, 0.5f);
    for (int tick = 0; tick < 100; ++tick)
        c.Feed();
    const TAudioSpectrum levels = c.Feed();
    ExpectValidLevels(levels);
    EXPECT_NEAR(levels[30], 1 / 1.2f, 1e-5f);
}

TEST(AudioLevels, CapturedToneLandsInItsBand)
{
    Capturing c;
    c.PlayTone(1000, 0.5);
    const TAudioSpectrum levels = c.Feed();
    EXPECT_EQ(LoudestBand(levels), BandOf(1000));
    EXPECT_NEAR(levels[BandOf(1000)], 1 / 1.2f, 1e-6f);
    // 1000 Hz is bin 42.67: the nearest bin carries most of the Hann main lobe.
    const auto peak =
        std::max_element(c.Analyzer.Magnitudes().begin(), c.Analyzer.Magnitudes().end());
    EXPECT_EQ(peak - c.Analyzer.Magnitudes().begin(), 43);
    EXPECT_GT(*peak, 0.5f * 0.8f);
    EXPECT_LE(*peak, 0.5f);
}

TEST(AudioLevels, MusicTickAllocatesNothing)
{
    Capturing c;
    c.PlayTone(1000, 0.5);
    c.Feed();
    const long before = AllocationsHere;
    for (int tick = 0; tick < 10; ++tick)
        c.Analyzer.Update();
    EXPECT_EQ(AllocationsHere, before);
    EXPECT_EQ(LoudestBand(c.Analyzer.GetLevels()), BandOf(1000));
}

TEST(AudioLevels, SamplesFromBeforeAPauseOrARestartAreForgotten)
{
    for (const bool restart : {false, true}) {
        SCOPED_TRACE(restart ? "restarted" : "paused");
        Capturing c;
        c.PlayTone(3000, 0.5);
        c.Feed();
        ASSERT_GT(*std::max_element(c.Analyzer.Magnitudes().begin(), c.Analyzer.Magnitudes().end()),
                  0.3f);
        if (restart) {
            c.Backend->Block.clear(); // the new capture has delivered nothing yet
            c.Analyzer.Finalize();
            ASSERT_TRUE(c.Analyzer.Initialize());
        } else {
            c.Analyzer.SetPaused(true);
        }
        c.Feed();
        EXPECT_EQ(*std::max_element(c.Analyzer.Magnitudes().begin(), c.Analyzer.Magnitudes().end()),
                  0.0f);
    }
}

TEST(AudioLevels, FailedFetchKeepsLevelsAndLostCaptureGoesIdle)
{
    Capturing c;
    c.PlayTone(1000, 0.5);
    const TAudioSpectrum before = c.Feed();
    ASSERT_EQ(LoudestBand(before), BandOf(1000));
    c.PlayTone(5000, 0.5); // what a fetch would bring now

    c.Backend->FetchResult = TAudioFetch::afFailed;
    EXPECT_EQ(c.Feed(), before);
    EXPECT_TRUE(c.Analyzer.Capturing());

    c.Backend->FetchResult = TAudioFetch::afLost;
    EXPECT_EQ(c.Feed(), before);
    EXPECT_FALSE(c.Analyzer.Capturing());
    EXPECT_EQ(c.Analyzer.DeviceIndex(), -1);
    EXPECT_EQ(c.Backend->Running, -1);

    const int fetches = c.Backend->FetchCalls;
    EXPECT_EQ(c.Feed(), before); // idle: no fetch at all
    EXPECT_EQ(c.Backend->FetchCalls, fetches);
}
