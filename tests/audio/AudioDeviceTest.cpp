/*
 * Tests how TAudioAnalyzer picks and keeps a loopback capture device over TFakeAudioBackend. It
 * finds the default output, starts a loopback whose name contains that output's name (ignoring
 * case), and falls through to the next match when a start fails. CheckAndUpdateDevice is called
 * tick by tick to check restarts on a new default, retries while idle and recovery after a lost
 * capture. The diagnostic lines and the fake's records (StartCalls, StopCalls, Running) show what
 * the analyser did.
 */
#include "audio/AudioAnalyzer.h"

#include "audio/FakeAudioBackend.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// An idle analyser over a fake backend, with its diagnostic lines collected.
struct Rig {
    // Points at the fake that Analyzer owns; valid only while Analyzer lives.
    TFakeAudioBackend* Backend;
    std::vector<std::string> Lines;
    // Declared after Lines, so Lines is built before and destroyed after the analyser whose
    // callback writes into it.
    TAudioAnalyzer Analyzer;

    explicit Rig(std::vector<TAudioDeviceInfo> Devices = {})
        : Rig(std::make_unique<TFakeAudioBackend>(), std::move(Devices))
    {
    }
    // Backend is declared first, so it reads Fake's pointer before Fake is moved into Analyzer.
    Rig(std::unique_ptr<TFakeAudioBackend> Fake, std::vector<TAudioDeviceInfo> Devices)
        : Backend(Fake.get()),
          Analyzer(std::move(Fake), [this](const std::string& Line) { Lines.push_back(Line); })
    {
        // The device list reaches the fake only after the analyser is built.
        Backend->SetDevices(std::move(Devices));
    }
};

} // namespace

TEST(AudioDevices, DefaultOutputIsTheFirstDefaultNonLoopbackDevice)
{
    struct Case {
        const char* What;
        std::vector<TAudioDeviceInfo> Devices;
        std::string Expected;
    };
    const Case cases[] = {
        {"none", {}, ""},
        {"no default", {Output("A", false), Loopback("A")}, ""},
        {"a default loopback does not count",
         {{-1, "Monitor of A", true, true}, Output("A", false)},
         ""},
        {"first of two defaults", {Output("A", false), Output("B"), Output("C")}, "B"},
    };
    // An empty name is expected when no default non-loopback device exists; with several defaults,
    // the first in list order wins.
    for (const Case& c : cases) {
        Rig rig(c.Devices);
        EXPECT_EQ(rig.Analyzer.GetSystemDefaultOutputName(), c.Expected) << c.What;
    }
}

TEST(AudioDevices, LoopbackIsMatchedByCaseInsensitiveContainment)
{
    struct Case {
        const char* DefaultName;
        const char* LoopbackName;
        bool Matches;
    };
    // The default name must appear inside the loopback name, ignoring case; a shorter name,
    // another device or text changed inside the parentheses all fail.
    const Case cases[] = {
        {"Speakers (USB)", "Monitor of Speakers (USB)", true},
        {"sPeAkErS (usb)", "MONITOR OF SPEAKERS (USB)", true},
        {"Speakers (USB)", "Speakers (USB)", true},
        {"Speakers (USB)", "Monitor of Speakers", false},
        {"Speakers (USB)", "Monitor of Headphones (USB)", false},
        {"Null Output (test_sink)", "Monitor of Null Output (test_sink2)", false},
    };
    for (const Case& c : cases) {
        Rig rig({Output(c.DefaultName), Loopback(c.LoopbackName)});
        EXPECT_EQ(rig.Analyzer.Initialize(), c.Matches) << c.DefaultName << " / " << c.LoopbackName;
        // The loopback is device 1; -1 means no device is in use.
        EXPECT_EQ(rig.Analyzer.DeviceIndex(), c.Matches ? 1 : -1);
        EXPECT_EQ(rig.Backend->StartCalls.size(), c.Matches ? 1u : 0u);
    }
}

TEST(AudioDevices, InitializeUsesTheNextMatchWhenTheFirstFailsToStart)
{
    Rig rig({Loopback("Monitor of Other"), Loopback("Monitor of Speakers"), Output("Speakers"),
             Loopback("Monitor of Speakers, second")});
    // Device 0 does not contain Speakers and device 2 is the output itself, so only devices 1 and
    // 3 are tried, and device 1 fails.
    rig.Backend->FailingStarts = {1};

    ASSERT_TRUE(rig.Analyzer.Initialize());
    EXPECT_THAT(rig.Backend->StartCalls, ElementsAre(1, 3));
    EXPECT_TRUE(rig.Analyzer.Capturing());
    EXPECT_EQ(rig.Analyzer.DeviceIndex(), 3);
    // DeviceName is the default output's name, not the loopback's.
    EXPECT_EQ(rig.Analyzer.DeviceName(), "Speakers");
    // Only matching loopbacks are logged as tried.
    EXPECT_THAT(rig.Lines, ElementsAre("Trying loopback device: Monitor of Speakers",
                                       "Trying loopback device: Monitor of Speakers, second",
                                       "Initialized loopback for Speakers"));
}

TEST(AudioDevices, InitializeFailuresLeaveTheAnalyserIdle)
{
    struct Case {
        const char* What;
        std::vector<TAudioDeviceInfo> Devices;
        std::set<std::int32_t> Failing;
        std::string LastLine;
    };
    // Every case must end idle. The last line tells apart no default from no matching loopback,
    // and the latter is also logged when every match fails to start.
    const Case cases[] = {
        {"no sound system", {}, {}, "No default playback device found."},
        {"no default output",
         {Output("A", false), Loopback("A")},
         {},
         "No default playback device found."},
        {"no matching loopback",
         {Output("Speakers"), Loopback("Monitor of Headset")},
         {},
         "No loopback found for default output: Speakers"},
        {"every match fails",
         {Output("Speakers"), Loopback("Speakers 1"), Loopback("Speakers 2")},
         {1, 2},
         "No loopback found for default output: Speakers"},
    };
    for (const Case& c : cases) {
        Rig rig(c.Devices);
        rig.Backend->FailingStarts = c.Failing;
        EXPECT_FALSE(rig.Analyzer.Initialize()) << c.What;
        EXPECT_FALSE(rig.Analyzer.Capturing()) << c.What;
        EXPECT_EQ(rig.Analyzer.DeviceIndex(), -1) << c.What;
        EXPECT_EQ(rig.Analyzer.DeviceName(), "") << c.What;
        ASSERT_FALSE(rig.Lines.empty()) << c.What;
        EXPECT_EQ(rig.Lines.back(), c.LastLine) << c.What;
    }
}

TEST(AudioDevices, NoDefaultOutputLeavesTheStateAsItWas)
{
    // Capturing: the capture keeps running.
    Rig capturing({Output("Speakers"), Loopback("Monitor of Speakers")});
    ASSERT_TRUE(capturing.Analyzer.Initialize());
    // An empty list means no default output; the running capture is neither stopped nor changed.
    capturing.Backend->SetDevices({});
    capturing.Analyzer.CheckAndUpdateDevice();
    EXPECT_TRUE(capturing.Analyzer.Capturing());
    EXPECT_EQ(capturing.Analyzer.DeviceIndex(), 1);
    EXPECT_EQ(capturing.Analyzer.DeviceName(), "Speakers");
    EXPECT_EQ(capturing.Backend->StopCalls, 0);

    // Idle: nothing is tried.
    Rig idle({Output("Speakers", false), Loopback("Monitor of Speakers")});
    // With no default output, an idle analyser starts nothing and logs nothing.
    idle.Analyzer.CheckAndUpdateDevice();
    EXPECT_FALSE(idle.Analyzer.Capturing());
    EXPECT_THAT(idle.Backend->StartCalls, IsEmpty());
    EXPECT_THAT(idle.Lines, IsEmpty());
}

TEST(AudioDevices, RenamedDefaultOutputRestartsTheCapture)
{
    Rig rig({Output("Speakers"), Loopback("Monitor of Speakers"), Output("Headset", false),
             Loopback("Monitor of Headset")});
    ASSERT_TRUE(rig.Analyzer.Initialize());

    // The default is the same as at start, so nothing is stopped.
    rig.Analyzer.CheckAndUpdateDevice(); // unchanged: nothing happens
    EXPECT_EQ(rig.Backend->StopCalls, 0);

    // Headset becomes the default, so the next tick stops the capture and starts its loopback,
    // device 3.
    rig.Backend->Devices[0].IsDefault = false;
    rig.Backend->Devices[2].IsDefault = true;
    rig.Lines.clear();
    rig.Analyzer.CheckAndUpdateDevice();
    EXPECT_EQ(rig.Backend->StopCalls, 1);
    EXPECT_TRUE(rig.Analyzer.Capturing());
    EXPECT_EQ(rig.Analyzer.DeviceIndex(), 3);
    EXPECT_EQ(rig.Backend->Running, 3);
    EXPECT_EQ(rig.Analyzer.DeviceName(), "Headset");
    ASSERT_FALSE(rig.Lines.empty());
    EXPECT_EQ(rig.Lines.front(), "Audio output device changed: Headset");

    // Names are compared ignoring case, so the old spelling is kept and no restart happens.
    rig.Backend->Devices[2].Name = "HEADSET"; // same name in another case: nothing happens
    rig.Analyzer.CheckAndUpdateDevice();
    EXPECT_EQ(rig.Backend->StopCalls, 1);
    EXPECT_EQ(rig.Analyzer.DeviceName(), "Headset");
}

TEST(AudioDevices, IdleAnalyserRetriesOnEveryTickAndRecoversAfterLoss)
{
    Rig rig({Output("Speakers"), Loopback("Monitor of Speakers")});
    rig.Backend->FailingStarts = {1};
    // While idle, each tick retries the start, so the failing device 1 is tried twice.
    rig.Analyzer.CheckAndUpdateDevice();
    rig.Analyzer.CheckAndUpdateDevice();
    EXPECT_THAT(rig.Backend->StartCalls, ElementsAre(1, 1));
    EXPECT_FALSE(rig.Analyzer.Capturing());

    rig.Backend->FailingStarts.clear();
    rig.Analyzer.CheckAndUpdateDevice();
    EXPECT_TRUE(rig.Analyzer.Capturing());

    // The capture is lost (sound server gone): idle, then back at the next tick.
    rig.Backend->FetchResult = TAudioFetch::afLost;
    // A lost fetch drops the capture; the following CheckAndUpdateDevice starts device 1 again.
    rig.Analyzer.Update();
    EXPECT_FALSE(rig.Analyzer.Capturing());
    rig.Backend->FetchResult = TAudioFetch::afOk;
    rig.Analyzer.CheckAndUpdateDevice();
    EXPECT_TRUE(rig.Analyzer.Capturing());
    EXPECT_EQ(rig.Backend->Running, 1);
}

TEST(AudioDevices, EveryStartedCaptureIsStopped)
{
    auto fake = std::make_unique<TFakeAudioBackend>();
    TFakeAudioBackend* backend = fake.get();
    backend->SetDevices({Output("Speakers"), Loopback("Monitor of Speakers")});
    int stops = 0;
    // StopsSeen points at a local that outlives the fake, so a stop made while the analyser is
    // destroyed can still be counted.
    backend->StopsSeen = &stops;
    {
        TAudioAnalyzer analyzer(std::move(fake), [](const std::string&) {});
        ASSERT_TRUE(analyzer.Initialize());
        ASSERT_TRUE(analyzer.Initialize()); // a second start first stops the running one
        EXPECT_EQ(backend->StopCalls, 1);
        analyzer.Finalize();
        analyzer.Finalize(); // safe when idle
        EXPECT_EQ(backend->StopCalls, 2);
        ASSERT_TRUE(analyzer.Initialize());
    }
    // Three stops: the restart in the second Initialize, the first Finalize and the destructor;
    // the second Finalize adds none.
    EXPECT_EQ(stops, 3); // the destructor stopped the last one
}
