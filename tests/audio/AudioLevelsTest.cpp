#include "audio/AudioAnalyzer.h"
#include "audio/AudioBand.h"

#include "audio/FakeAudioBackend.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace {

// An analyser capturing from a fake backend whose next frame the test writes.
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

    // Sets the bins of band Band that no other band reads to Value.
    void SetBandOnly(int Band, float Value)
    {
        const TAudioBand& b = AudioBands()[Band];
        for (int bin = b.FirstBin + 1; bin < b.LastBin; ++bin)
            Backend->Frame[bin] = Value;
    }

    TAudioSpectrum Feed()
    {
        Analyzer.Update();
        return Analyzer.GetLevels();
    }
};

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
    Capturing c;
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
        Capturing c;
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
    Capturing c;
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
    Capturing c;
    for (int bin = 0; bin < AUDIO_FFT_BINS; ++bin)
        c.Backend->Frame[bin] = 1.0f / static_cast<float>(1 + bin);
    c.Feed();
    const TAudioSpectrum music = c.Feed();
    c.Backend->Frame.fill(0.0f);
    for (int tick = 0; tick < 50; ++tick) {
        const TAudioSpectrum now = c.Feed();
        for (int i = 0; i < 64; ++i)
            ASSERT_NEAR(now[i], music[i], 1e-4f) << "band " << i << " after " << tick + 1;
    }
    EXPECT_NEAR(*std::max_element(music.begin(), music.end()), 1 / 1.2f, 1e-6f);
}

TEST(AudioLevels, SilenceFromTheStartStaysZero)
{
    Capturing c;
    for (int tick = 0; tick < 5; ++tick)
        for (float v : c.Feed())
            ASSERT_EQ(v, 0.0f);
}

TEST(AudioLevels, RandomMusicKeepsLevelsInRangeAndLowBandsEqual)
{
    Capturing c;
    std::mt19937 random(7);
    std::uniform_real_distribution<float> magnitude(0.0f, 1.0f);
    for (int tick = 0; tick < 200; ++tick) {
        const bool silent = tick % 17 > 12;
        for (float& v : c.Backend->Frame)
            v = silent ? 0.0f : magnitude(random) * magnitude(random);
        const TAudioSpectrum levels = c.Feed();
        ExpectValidLevels(levels);
        ASSERT_EQ(levels[0], levels[1]) << "tick " << tick;
        ASSERT_EQ(levels[1], levels[2]) << "tick " << tick;
    }
}

TEST(AudioLevels, NonFiniteMagnitudesAreIgnored)
{
    Capturing c;
    c.SetBandOnly(30, 0.5f);
    c.Backend->Frame[5] = std::numeric_limits<float>::infinity();
    c.Backend->Frame[400] = std::numeric_limits<float>::quiet_NaN();
    c.Backend->Frame[401] = std::numeric_limits<float>::max();
    for (int tick = 0; tick < 3; ++tick) {
        const TAudioSpectrum levels = c.Feed();
        ExpectValidLevels(levels);
    }
    c.Backend->Frame.fill(0.0f);
    c.SetBandOnly(30, 0.5f);
    for (int tick = 0; tick < 100; ++tick)
        c.Feed();
    const TAudioSpectrum levels = c.Feed();
    ExpectValidLevels(levels);
    EXPECT_NEAR(levels[30], 1 / 1.2f, 1e-5f);
}

TEST(AudioLevels, FailedFetchKeepsLevelsAndLostCaptureGoesIdle)
{
    Capturing c;
    c.SetBandOnly(40, 1.0f);
    const TAudioSpectrum before = c.Feed();

    c.Backend->FetchResult = TAudioFetch::afFailed;
    EXPECT_EQ(c.Feed(), before);
    EXPECT_TRUE(c.Analyzer.FInitialized);

    c.Backend->FetchResult = TAudioFetch::afLost;
    EXPECT_EQ(c.Feed(), before);
    EXPECT_FALSE(c.Analyzer.FInitialized);
    EXPECT_EQ(c.Analyzer.FDeviceIndex, -1);
    EXPECT_EQ(c.Backend->Running, -1);

    const int fetches = c.Backend->FetchCalls;
    EXPECT_EQ(c.Feed(), before); // idle: no fetch at all
    EXPECT_EQ(c.Backend->FetchCalls, fetches);
}
