#include "audio/AudioAnalyzer.h"
#include "audio/AudioBand.h"
#include "platform/pulse/PulseAudioBackend.h"
#include "support/PrivatePulseServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// The first band whose bins hold Hz at a 48 kHz mix rate. The tones below sit on bins that
// only one band reads, so that band alone is the loudest.
int BandOf(double Hz)
{
    const double bin = Hz * AUDIO_FFT_SIZE / 48000.0;
    const auto& bands = AudioBands();
    for (std::size_t i = 0; i < bands.size(); ++i)
        if (bands[i].FirstBin <= bin && bin <= bands[i].LastBin)
            return static_cast<int>(i);
    return -1;
}

std::unique_ptr<TAudioAnalyzer> MakeAnalyzer()
{
    return std::make_unique<TAudioAnalyzer>(std::make_unique<TPulseAudioBackend>());
}

// Runs music ticks, 100 ms apart as in the program, until the loudest band has stayed the same
// for five ticks; that band, or -1 when it never settled within MaxTicks.
int SettledLoudestBand(TAudioAnalyzer& Analyzer, int MaxTicks = 40)
{
    int last = -1;
    int same = 0;
    for (int tick = 0; tick < MaxTicks; ++tick) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        Analyzer.CheckAndUpdateDevice();
        Analyzer.Update();
        const TAudioSpectrum levels = Analyzer.GetLevels();
        const auto loudest = std::max_element(levels.begin(), levels.end());
        const int band = *loudest > 0.0f ? static_cast<int>(loudest - levels.begin()) : -1;
        same = band == last ? same + 1 : 0;
        last = band;
        if (band >= 0 && same >= 5)
            return band;
    }
    return -1;
}

class PulseCapture : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(Server.Start(error)) << error;
    }

    TPrivatePulseServer Server;
};

} // namespace

TEST_F(PulseCapture, LoudestBandHoldsTheTone)
{
    const std::string tone = Server.MakeTone(1000, 4);
    auto analyzer = MakeAnalyzer();
    ASSERT_TRUE(analyzer->Initialize());
    EXPECT_EQ(analyzer->DeviceName(), "Null Output (test_sink)");
    Server.Play(tone);
    EXPECT_EQ(SettledLoudestBand(*analyzer), BandOf(1000));
    EXPECT_TRUE(analyzer->Capturing());
}

TEST_F(PulseCapture, FollowsANewDefaultSinkAtTheNextTick)
{
    auto analyzer = MakeAnalyzer();
    ASSERT_TRUE(analyzer->Initialize());
    const std::int32_t firstIndex = analyzer->DeviceIndex();

    ASSERT_TRUE(Server.Pactl(
        {"load-module", "module-null-sink", "sink_name=second_sink", "rate=48000", "channels=2"}));
    ASSERT_TRUE(Server.Pactl({"set-default-sink", "second_sink"}));
    analyzer->CheckAndUpdateDevice();
    EXPECT_TRUE(analyzer->Capturing());
    EXPECT_EQ(analyzer->DeviceName(), "Null Output (second_sink)");
    EXPECT_NE(analyzer->DeviceIndex(), firstIndex);

    // The capture now listens to the second sink: a tone there (bin 80) is heard, in its band.
    Server.Play(Server.MakeTone(1875, 4), "second_sink");
    EXPECT_EQ(SettledLoudestBand(*analyzer), BandOf(1875));
}

TEST_F(PulseCapture, ServerGoingAwayMakesTheAnalyserIdleUntilItReturns)
{
    auto analyzer = MakeAnalyzer();
    ASSERT_TRUE(analyzer->Initialize());
    analyzer->Update();

    Server.Stop();
    const auto deadline = Clock::now() + std::chrono::seconds(3);
    while (analyzer->Capturing() && Clock::now() < deadline) {
        analyzer->CheckAndUpdateDevice();
        analyzer->Update();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_FALSE(analyzer->Capturing());
    analyzer->CheckAndUpdateDevice(); // no server: stays idle, nothing breaks
    analyzer->Update();
    EXPECT_FALSE(analyzer->Capturing());

    std::string error;
    ASSERT_TRUE(Server.Start(error)) << error;
    analyzer->CheckAndUpdateDevice();
    EXPECT_TRUE(analyzer->Capturing());
    EXPECT_EQ(analyzer->DeviceName(), "Null Output (test_sink)");
}

// Waits up to Limit for the backend to have received more than Frames frames; how long it took,
// or Limit when nothing came.
Clock::duration TimeUntilFramesPass(const TPulseAudioBackend& Backend, std::uint64_t Frames,
                                    Clock::duration Limit)
{
    const auto start = Clock::now();
    while (Backend.FramesReceived() <= Frames && Clock::now() - start < Limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return Backend.FramesReceived() > Frames ? Clock::now() - start : Limit;
}

TEST_F(PulseCapture, PausedCaptureReceivesNothingUntilResumed)
{
    Server.Play(Server.MakeTone(1000, 8));
    auto owned = std::make_unique<TPulseAudioBackend>();
    const TPulseAudioBackend& backend = *owned;
    TAudioAnalyzer analyzer(std::move(owned));
    ASSERT_TRUE(analyzer.Initialize());
    ASSERT_LT(TimeUntilFramesPass(backend, 0, std::chrono::seconds(3)), std::chrono::seconds(3));

    // Paused, and also a capture started anew while paused: not one frame arrives. Resumed:
    // frames come again well within a music tick (100 ms) plus one 50 ms fragment.
    for (const bool restart : {false, true}) {
        SCOPED_TRACE(restart ? "started while paused" : "paused while running");
        analyzer.SetPaused(true);
        if (restart) {
            analyzer.Finalize();
            ASSERT_TRUE(analyzer.Initialize());
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        const std::uint64_t frames = backend.FramesReceived();
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
        EXPECT_EQ(backend.FramesReceived(), frames);
        analyzer.Update(); // the samples from before the pause are gone: silence
        EXPECT_EQ(*std::max_element(analyzer.Magnitudes().begin(), analyzer.Magnitudes().end()),
                  0.0f);

        analyzer.SetPaused(false);
        EXPECT_LT(TimeUntilFramesPass(backend, frames, std::chrono::seconds(2)),
                  std::chrono::milliseconds(250));
    }
    EXPECT_EQ(SettledLoudestBand(analyzer), BandOf(1000));
}

TEST(PulseNoServer, InitializeFailsAtOnceWithoutAServer)
{
    TPrivatePulseServer notStarted; // points this process at a socket nobody serves
    auto analyzer = MakeAnalyzer();
    const auto start = Clock::now();
    EXPECT_FALSE(analyzer->Initialize());
    analyzer->CheckAndUpdateDevice();
    analyzer->Update();
    const auto took = Clock::now() - start;
    EXPECT_FALSE(analyzer->Capturing());
    // Far below the backend's 200 ms answer bound: nothing waited for a server.
    EXPECT_LT(took, std::chrono::milliseconds(150));
}

TEST(PulseNoServer, ServerThatNeverAnswersCostsOneBoundedWait)
{
    TPrivatePulseServer notStarted;
    // A socket that accepts connections but never speaks: the handshake can never finish.
    const std::string path = notStarted.Folder() + "/runtime/silent";
    const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(path.size(), sizeof(address.sun_path));
    std::copy(path.begin(), path.end(), address.sun_path);
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ASSERT_EQ(listen(listener, 4), 0);
    setenv("PULSE_SERVER", ("unix:" + path).c_str(), 1);

    auto analyzer = MakeAnalyzer();
    auto start = Clock::now();
    EXPECT_FALSE(analyzer->Initialize());
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(1));

    start = Clock::now(); // right after a time-out the backend does not knock again
    analyzer->CheckAndUpdateDevice();
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(150));
    EXPECT_FALSE(analyzer->Capturing());
    close(listener);
}
