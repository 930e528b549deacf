// The frame loop's logic without a network: status, timer intervals,
// the hand-over of frames from the receive thread, and the screen section's monitor choice.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "audio/AudioAnalyzer.h"
#include "audio/FakeAudioBackend.h"
#include "devicelink/Protocol.h"
#include "session/LoopHarness.h"
#include "settings/AppConstants.h"

namespace {

// Builds a received frame whose Length matches the payload's byte count, cut to 16 bits; an empty
// payload gives Length 0.
TReceivedPacket Frame(std::uint8_t Cmd, const std::string& Payload, const std::string& From)
{
    TProtocolPacket P;
    P.Version = PROTO_VERSION;
    P.CmdID = Cmd;
    P.Payload.assign(Payload.begin(), Payload.end());
    P.Length = static_cast<std::uint16_t>(P.Payload.size());
    return {P, From};
}

// Hands the frame over the way the receive thread does, so nothing takes effect until the test
// calls ProcessInbox.
void Deliver(TFrameLoop& Loop, const TReceivedPacket& Item)
{
    Loop.OnPacket(Item.Packet, Item.FromIP);
}

} // namespace

TEST(FrameLoopStatus, FirstStatusIndicatorFlashAndBinding)
{
    // An empty DeviceID makes the loop start unbound; DeviceBound then moves it to offline rather
    // than straight to online.
    TLoopHarness Unbound({.Config = [](TAmbientConfig& C) { C.DeviceID.clear(); }});
    EXPECT_EQ(Unbound.Loop->DeviceStatus(), TDeviceStatus::dsUnbound);
    Unbound.Loop->DeviceBound();
    EXPECT_EQ(Unbound.Loop->DeviceStatus(), TDeviceStatus::dsOffline);

    TLoopHarness H({.Config = [](TAmbientConfig& C) {
        C.DeviceID = "HV1";
        C.SectionIndex = 0;
    }});
    EXPECT_EQ(H.Loop->DeviceStatus(), TDeviceStatus::dsOffline);
    // Without an endpoint nothing is sent and the status stays as it was set.
    H.TickAt(H.Clock + 5000);
    EXPECT_EQ(H.Loop->DeviceStatus(), TDeviceStatus::dsOffline);

    // T is the clock reading at which the ping is carried out, so LastReceivedTime must equal it
    // exactly.
    const std::uint32_t T = H.Clock;
    Deliver(*H.Loop, Frame(CMD_PING, "", "127.0.0.1"));
    H.Loop->ProcessInbox();
    // Only ProcessInbox counts the ping, giving one flash and the online status.
    EXPECT_EQ(H.IndicatorFlashes, 1);
    EXPECT_EQ(H.Loop->DeviceStatus(), TDeviceStatus::dsOnline);
    EXPECT_EQ(H.Loop->LastReceivedTime(), T);
    // The indicator is still shown 100 ms after the ping and hidden from 101 ms on, so the cut-off
    // is strictly more than 100 ms.
    H.TickAt(T + 100);
    EXPECT_FALSE(H.Views.back().HideIndicator);
    H.TickAt(T + 101);
    EXPECT_TRUE(H.Views.back().HideIndicator);
    EXPECT_EQ(H.Views.back().LabelColor, STATUS_LIGHT_GREY);
}

TEST(FrameLoopStatus, OnlyTheBoundControllerCountsAndOnlyItsOwnInfoMovesTheAddress)
{
    // Side counts 15, 30, 15 and 0 plus an IND field; for cases that must be ignored, the test
    // checks that neither the LED total nor HasIndicator moved.
    const std::string Layout = ";LL=15;LT=30;LR=15;LB=0;IND=01FF0000";
    struct TCase {
        const char* Name;
        const char* BoundID;
        std::uint8_t Cmd;
        std::string Payload;
        const char* From;
        bool Online;          // the frame counts as a sign of life
        const char* Expected; // the stored address afterwards
    };
    // Frames count when they come from the stored address, or when device info carries the bound
    // ID (spaces trimmed). Info naming another device is ignored even from the stored address. An
    // unbound loop ignores all info but still counts set-config from the stored address.
    const TCase Cases[] = {
        {"set-config from the stored address", "HV1", CMD_SET_CONFIG, std::string("\x00\x3C", 2),
         "127.0.0.1", true, "127.0.0.1"},
        {"ping from the stored address", "HV1", CMD_PING, "", "127.0.0.1", true, "127.0.0.1"},
        {"set-config from elsewhere", "HV1", CMD_SET_CONFIG, std::string("\x00\x3C", 2),
         "127.0.0.7", false, "127.0.0.1"},
        {"ping from elsewhere", "HV1", CMD_PING, "", "127.0.0.7", false, "127.0.0.1"},
        {"own info from a new address", "HV1", CMD_DEVICE_INFO, "ID=HV1" + Layout, "127.0.0.7",
         true, "127.0.0.7"},
        {"own info with spaces round the ID", "HV1", CMD_DEVICE_INFO, "ID= HV1 ", "127.0.0.7", true,
         "127.0.0.7"},
        {"another device's info", "HV1", CMD_DEVICE_INFO, "ID=EVIL" + Layout, "127.0.0.7", false,
         "127.0.0.1"},
        {"another device's info from the stored address", "HV1", CMD_DEVICE_INFO,
         "ID=EVIL" + Layout, "127.0.0.1", false, "127.0.0.1"},
        {"info without an ID", "HV1", CMD_DEVICE_INFO, Layout.substr(1), "127.0.0.1", false,
         "127.0.0.1"},
        {"unbound: any info", "", CMD_DEVICE_INFO, "ID=HV1" + Layout, "127.0.0.7", false,
         "127.0.0.1"},
        {"unbound: set-config from the stored address", "", CMD_SET_CONFIG,
         std::string("\x00\x3C", 2), "127.0.0.1", true, "127.0.0.1"},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TLoopHarness H({.Config = [&](TAmbientConfig& Cfg) { Cfg.DeviceID = C.BoundID; }});
        const TDeviceStatus Before = H.Loop->DeviceStatus();
        const std::int32_t Leds = H.Amb->TotalLEDCount();
        const std::uint32_t Heard = H.Loop->LastReceivedTime();
        Deliver(*H.Loop, Frame(C.Cmd, C.Payload, C.From));
        H.Loop->ProcessInbox();
        EXPECT_EQ(H.Config.ESP32IP, C.Expected);
        // A frame that counts sets the status to online and flashes once; any other frame leaves
        // the status as it was before.
        EXPECT_EQ(H.Loop->DeviceStatus(), C.Online ? TDeviceStatus::dsOnline : Before);
        EXPECT_EQ(H.IndicatorFlashes, C.Online ? 1 : 0);
        // An ignored frame must leave no trace: no new receive time, no relaid strip, no indicator
        // and no AddressReceived event.
        if (!C.Online) {
            EXPECT_EQ(H.Loop->LastReceivedTime(), Heard);
            EXPECT_EQ(H.Amb->TotalLEDCount(), Leds);
            EXPECT_FALSE(H.Config.HasIndicator);
            EXPECT_TRUE(H.Addresses.empty());
        }
    }
}

TEST(FrameLoopInterval, PerSection)
{
    TLoopHarness H({});
    // Before any section is applied, the loop runs at START_TIMER_INTERVAL.
    EXPECT_EQ(H.Loop->Interval(), START_TIMER_INTERVAL);
    struct TStep {
        TSection Section;
        std::int32_t SyncMode;
        std::uint32_t Expected;
    };
    // At speeds 1 and 3 the screen section is slower than the others: 150 against 50, and 300
    // against 100. On the screen, speeds 0 and 5 give the same 400 as speed 4, and colours at
    // speed 2 also give 400.
    const TStep Steps[] = {
        {TSection::scSchemes, 1, 50}, {TSection::scColors, 1, 50},   {TSection::scScreen, 1, 150},
        {TSection::scScreen, 4, 400}, {TSection::scColors, 2, 400},  {TSection::scScreen, 0, 400},
        {TSection::scScreen, 5, 400}, {TSection::scMusic, 3, 100},   {TSection::scSchemes, 3, 100},
        {TSection::scScreen, 3, 300}, {TSection::scEffects, 3, 100},
    };
    for (const TStep& S : Steps) {
        H.Config.SyncMode = S.SyncMode;
        H.Loop->ApplySectionInterval(S.Section);
        EXPECT_EQ(H.Loop->Interval(), S.Expected)
            << "section " << SectionNumber(S.Section) << " speed " << S.SyncMode;
    }
    // IntervalChanged fires only when the value moves. The two leading 50s, the repeated 400s and
    // the 100 for schemes after music add nothing, which leaves five entries.
    EXPECT_EQ(H.Intervals, (std::vector<std::uint32_t>{150, 400, 100, 300, 100}));
}

TEST(FrameLoopHandover, FramesFromOtherThreadsTakeEffectOnlyOnProcessInbox)
{
    // Atomic, since Wake may be raised on any of the sender threads.
    std::atomic<int> Wakes{0};
    TLoopHarness H({.Config = [](TAmbientConfig& C) { C.DeviceID = "HV1"; }});
    TFrameLoopEvents Events;
    Events.Wake = [&] { ++Wakes; };
    int Flashes = 0;
    Events.IndicatorFlash = [&] { ++Flashes; };
    TNullScreenGrabber Grabber;
    // A loop of its own with no endpoint and no analyser; its clock is fixed at 1234 so the
    // receive time can be checked exactly.
    TFrameLoop Loop(H.Config, *H.Amb, nullptr, nullptr, Grabber, Events,
                    {.Clock = [] { return 1234u; }});

    constexpr int Threads = 4;
    constexpr int PerThread = 10;
    std::vector<std::thread> Senders;
    // Four threads send ten pings each, 40 frames in all, with the thread number as payload.
    for (int t = 0; t < Threads; ++t)
        Senders.emplace_back([&Loop, t] {
            for (int i = 0; i < PerThread; ++i)
                Loop.OnPacket(Frame(CMD_PING, std::to_string(t), "127.0.0.1").Packet, "127.0.0.1");
        });
    for (std::thread& T : Senders)
        T.join();
    EXPECT_EQ(Loop.DeviceStatus(), TDeviceStatus::dsOffline); // nothing happened yet
    EXPECT_EQ(Wakes.load(), 1);                               // one wake for the batch
    Loop.ProcessInbox();
    // A single ProcessInbox carries out all 40 frames, one flash each.
    EXPECT_EQ(Flashes, Threads * PerThread);
    EXPECT_EQ(Loop.DeviceStatus(), TDeviceStatus::dsOnline);
    EXPECT_EQ(Loop.LastReceivedTime(), 1234u);

    // A flood beyond the inbox's capacity is cut off until the UI thread catches up.
    for (std::size_t i = 0; i < TPacketInbox::CAPACITY + 10; ++i)
        Deliver(Loop, Frame(CMD_PING, "", "127.0.0.1"));
    // Once the inbox has been emptied, the first new frame raises a second wake and the rest of
    // the flood raises no more.
    EXPECT_EQ(Wakes.load(), 2);
    Loop.ProcessInbox();
    // Only CAPACITY flashes follow, so this call did not carry out the ten frames beyond the
    // inbox's capacity.
    EXPECT_EQ(Flashes, Threads * PerThread + static_cast<int>(TPacketInbox::CAPACITY));
}

TEST(FrameLoopHandover, TheStripIsNotRelaidDuringATick)
{
    TLoopHarness H({.Config = [](TAmbientConfig& C) {
        C.DeviceID = "HV1";
        C.SectionIndex = 5;
        C.SectionSubIndex[5] = 1;
    }});
    const std::int32_t Before = H.Amb->TotalLEDCount();
    std::vector<std::int32_t> SeenDuringTick;
    // OnStatus runs inside the tick's status report, so this ProcessInbox is a re-entrant call
    // that must hold back the queued layout.
    H.OnStatus = [&] {
        // The window may run queued calls while the tick reports; the layout must hold.
        H.Loop->ProcessInbox();
        SeenDuringTick.push_back(H.Amb->TotalLEDCount());
    };
    Deliver(*H.Loop, Frame(CMD_DEVICE_INFO, "ID=HV1;LL=15;LT=30;LR=15;LB=0", "127.0.0.1"));
    // The tick reports exactly once; the device info takes effect only after the tick returns.
    H.TickAt(H.Clock + 1);
    EXPECT_EQ(SeenDuringTick, std::vector<std::int32_t>{Before});
    EXPECT_EQ(H.Amb->TotalLEDCount(), 60); // carried out as soon as the tick was over
    EXPECT_TRUE(H.Config.HasLedLayoutFromDevice);
}

TEST(FrameLoopHandover, DeviceInfoLayoutRules)
{
    struct TCase {
        const char* Payload;
        std::int32_t Total; // -1: unchanged
        bool FromDevice;
    };
    // A layout is taken only when all four sides are given. 15+30+15+0 gives 60 and 1+99+1+99
    // gives 200. LB=100, LL=0 (though LB=0 is fine), a lone LT or no sides at all leave the total
    // unchanged and clear HasLedLayoutFromDevice.
    const TCase Cases[] = {
        {"ID=A;LL=15;LT=30;LR=15;LB=0", 60, true}, {"ID=A;LL=15;LT=30;LR=15;LB=100", -1, false},
        {"ID=A;LL=0;LT=30;LR=15;LB=0", -1, false}, {"ID=A;LT=30", -1, false},
        {"ID=A;LL=1;LT=99;LR=1;LB=99", 200, true}, {"ID=A", -1, false},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Payload);
        TLoopHarness H({.Config = [](TAmbientConfig& Cfg) {
            Cfg.DeviceID = "A";
            Cfg.HasLedLayoutFromDevice = true;
        }});
        const std::int32_t Before = H.Amb->TotalLEDCount();
        Deliver(*H.Loop, Frame(CMD_DEVICE_INFO, C.Payload, "127.0.0.3"));
        H.Loop->ProcessInbox();
        EXPECT_EQ(H.Amb->TotalLEDCount(), C.Total < 0 ? Before : C.Total);
        EXPECT_EQ(H.Config.HasLedLayoutFromDevice, C.FromDevice);
        // The info names the bound ID A, so the sender's address is stored even when the layout is
        // refused.
        EXPECT_EQ(H.Config.ESP32IP, "127.0.0.3");
    }
}

namespace {

// Fills the image with a grey whose level is the monitor's Left / 100.
class TGreyPerMonitor final : public IScreenGrabber {
public:
    // Ignores the bands and always succeeds, so the picture shows which monitor rect was passed
    // in.
    bool Grab(const TMonitorRect& Monitor, TReducedImage& Image, const TImageBands&) override
    {
        std::fill(Image.Pixels.begin(), Image.Pixels.end(),
                  static_cast<std::uint8_t>(Monitor.Left / 100));
        return true;
    }
    bool Available() const override { return true; }
    TGrabState State() const override { return TGrabState::gsReady; }
    // Reports no monitors; in this test the list comes from the harness's MonitorChoice event.
    std::vector<TMonitorRect> Monitors() const override { return {}; }
    void Retry() override {}
};

} // namespace

TEST(FrameLoopScreen, CapturesTheSelectedMonitorOnlyWhileTheListIsShown)
{
    struct TCase {
        bool ListVisible;
        std::int32_t Selected;
        TColor Expected; // 0x010101 marks "buffer left as it was"
    };
    // Monitor 0 sits at Left 0x40 * 100 and monitor 1 at 0x80 * 100, so a grab fills 0x40 or 0x80.
    // A visible list with selection 1 gives 0x808080, and a hidden list falls back to monitor 0
    // whatever is selected. Selections -1 and 2 lie outside the two entries and grab nothing.
    const TCase Cases[] = {
        {true, 1, 0x808080},  {false, 1, 0x404040}, {true, 0, 0x404040},
        {true, -1, 0x010101}, {true, 2, 0x010101},
    };
    for (const TCase& C : Cases) {
        TGreyPerMonitor Grabber;
        TLoopHarness H(
            {.Config = [](TAmbientConfig& Cfg) { Cfg.SectionIndex = 1; }, .Grabber = &Grabber});
        H.Monitors = {
            {{0x40 * 100, 0, 640, 480}, {0x80 * 100, 0, 640, 480}}, C.Selected, C.ListVisible};
        // Preset so that a skipped grab shows as this colour.
        H.Amb->SetColorAll(0x010101);
        H.Loop->RunScreenSection();
        ASSERT_FALSE(H.Amb->Colors().empty());
        EXPECT_EQ(H.Amb->Colors().front(), C.Expected)
            << "visible " << C.ListVisible << " selected " << C.Selected;
    }
}

TEST(FrameLoopMusic, EachMusicTickRefreshesTheSpectrum)
{
    // Three ticks in section 2 each refresh the spectrum once; the tick after moving to section 3
    // adds none, giving 3.
    TLoopHarness H({.Config = [](TAmbientConfig& C) { C.SectionIndex = 2; }});
    for (std::uint32_t i = 1; i <= 3; ++i)
        H.TickAt(H.Clock + i);
    H.Config.SectionIndex = 3;
    H.TickAt(H.Clock + 1);
    EXPECT_EQ(H.SpectrumUpdates, 3);
}

// The capture runs only while music frames are made: paused by the first tick in another
// section or with the light switched off, resumed by the first music tick (which then fetches
// at once); the backend hears of changes only.
TEST(FrameLoopMusic, AudioCaptureRunsOnlyWhileMusicFramesAreMade)
{
    auto owned = std::make_unique<TFakeAudioBackend>();
    TFakeAudioBackend& backend = *owned;
    backend.SetDevices({Output("Speakers"), Loopback("Monitor of Speakers")});
    TAudioAnalyzer analyzer(std::move(owned), [](const std::string&) {});
    ASSERT_TRUE(analyzer.Initialize());
    TLoopHarness H(
        {.Config = [](TAmbientConfig& C) { C.SectionIndex = 1; }, .Analyzer = &analyzer});
    struct TStep {
        std::int32_t Section;
        bool SwitchedOff;
        bool Paused;
    };
    // The first section-1 tick pauses the running capture (1), section 2 resumes it (2), switching
    // off pauses (3), switching back on resumes (4) and section 3 pauses (5). The other steps keep
    // the current state, which gives 5.
    const TStep steps[] = {{1, false, true},  {1, false, true}, {2, false, false},
                           {2, false, false}, {2, true, true},  {2, false, false},
                           {3, false, true},  {4, false, true}, {5, false, true}};
    int fetches = backend.FetchCalls;
    for (const TStep& step : steps) {
        H.Config.SectionIndex = step.Section;
        // Toggled only when the flag differs, so each step sets the switch state rather than
        // flipping it.
        if (H.Loop->ShutdownFlag() != step.SwitchedOff)
            H.Loop->ToggleLight();
        H.TickAt(H.Clock + 100);
        EXPECT_EQ(backend.Paused, step.Paused) << "section " << step.Section;
        // A tick fetches exactly when capture runs, including the tick that resumes it.
        const bool fetched = backend.FetchCalls > fetches;
        EXPECT_EQ(fetched, !step.Paused) << "section " << step.Section;
        fetches = backend.FetchCalls;
    }
    EXPECT_EQ(backend.PauseChanges, 5);
}
