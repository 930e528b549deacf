// The frame loop through each LED output against the virtual controller listening to that
// protocol on 127.0.0.1.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "session/LoopHarness.h"
#include "session/SimRecord.h"
#include "support/SimProcess.h"
#include "support/TempFolder.h"

namespace {

using namespace std::chrono_literals;

// Runs the virtual controller for one protocol with four sides of 99 LEDs and records every frame
// it receives in a file in the temporary folder.
struct TProtocolSim {
    TProtocolSim(const TTempFolder& Dir, const std::string& Protocol)
        : Record(Dir / (Protocol + ".jsonl")),
          Process({"--protocol", Protocol, "--layout", "99,99,99,99", "--record", Record})
    {
    }
    // Record is declared before Process because the initialiser of Process reads it.
    std::string Record;
    TSimProcess Process;
};

TLoopHarness::TSetup SetupFor(const TProtocolSim& Sim, const std::string& Protocol)
{
    TLoopHarness::TSetup S;
    S.Endpoint = true;
    S.ConfiguredOutput = true;
    // The native heartbeat would go to the same port: a streaming controller counts it as
    // a datagram it cannot read.
    S.DevicePort = Sim.Process.Port();
    S.Config = [Protocol, Port = Sim.Process.Port()](TAmbientConfig& Cfg) {
        Cfg.DeviceID.clear();
        // 99 per side matches the simulator's --layout, so every frame carries 4 x 99 = 396
        // colours.
        Cfg.LEDCountLeft = Cfg.LEDCountTop = Cfg.LEDCountRight = Cfg.LEDCountBottom = 99;
        Cfg.Direction = TStripDirection::sdCounterClockwise;
        Cfg.Saturation = 1.3;
        Cfg.Brightness = 0.8;
        // Section 4 with item 7 yields the computed frame that is compared across protocols.
        Cfg.SectionIndex = 4;
        Cfg.SectionSubIndex[4] = 7;
        Cfg.OutputProtocol = Protocol;
        Cfg.OutputHost = "127.0.0.1";
        Cfg.OutputPort = Port;
    };
    return S;
}

TEST(FrameLoopOutput, EveryProtocolCarriesTheNativeFrameAndOnlyNativeHasAHeartbeat)
{
    std::vector<std::string> NativeColors;
    // Native runs first so that its colours are the reference for the three streaming protocols.
    for (const std::string Protocol : {"native", "ddp", "wled", "e131"}) {
        SCOPED_TRACE(Protocol);
        TTempFolder Dir;
        TProtocolSim Sim(Dir, Protocol);
        TLoopHarness H(SetupFor(Sim, Protocol));
        EXPECT_EQ(H.OutputDiagnostics, "");
        EXPECT_EQ(H.Output->IsNative(), Protocol == "native");
        H.TickAt(H.Clock);
        // Native also sends a set-config heartbeat, so two records are awaited there instead of
        // one.
        const auto Records = AwaitSimRecords(Sim.Record, Protocol == "native" ? 2 : 1);
        const auto Frames = Named(Records, "SET_COLOR");
        ASSERT_EQ(Frames.size(), 1u);
        ASSERT_EQ(Frames[0].Colors.size(), 396u);
        if (Protocol == "native")
            NativeColors = Frames[0].Colors;
        else
            EXPECT_EQ(Frames[0].Colors, NativeColors);
        EXPECT_EQ(Named(Records, "SET_CONFIG").size(), Protocol == "native" ? 1u : 0u);
        const std::string Printed = Sim.Process.Stop();
        // The simulator prints how many datagrams it rejected; zero means every packet parsed
        // under its protocol.
        EXPECT_NE(Printed.find("rejected 0 "), std::string::npos) << Printed;
    }
}

TEST(FrameLoopOutput, StreamingResendsAStillFrameAndSendsBlackOnceWhenSwitchedOff)
{
    for (const std::string Protocol : {"ddp", "wled", "e131"}) {
        SCOPED_TRACE(Protocol);
        TTempFolder Dir;
        TProtocolSim Sim(Dir, Protocol);
        TLoopHarness H(SetupFor(Sim, Protocol));
        const std::uint32_t T0 = H.Clock;
        H.TickAt(T0);
        // With section 0 the later ticks can only resend the last frame or send black.
        H.Config.SectionIndex = 0; // nothing computed from now on
        H.TickAt(T0 + 300);        // too soon for a resend
        H.TickAt(T0 + 600);        // the still frame again
        // Switching off sends black once at 700; the ticks at 800 and 3000 send nothing, not even
        // a resend of the black frame.
        H.Loop->ToggleLight();
        for (const std::uint32_t Dt : {700u, 800u, 3000u})
            H.TickAt(T0 + Dt); // black once, then nothing
        H.Loop->SwitchLightOn();
        H.Config.SectionIndex = 4;
        // Back on with section 4, the tick at 3100 sends a computed frame again.
        H.TickAt(T0 + 3100);

        // One record more than the four expected is requested, so the wait runs out its 500 ms and
        // a stray fifth frame would be counted.
        const auto Frames = Named(AwaitSimRecords(Sim.Record, 5, 500ms), "SET_COLOR");
        ASSERT_EQ(Frames.size(), 4u);
        const std::vector<std::string> Black(396, "#000000");
        EXPECT_NE(Frames[0].Colors, Black);
        EXPECT_EQ(Frames[1].Colors, Frames[0].Colors);
        EXPECT_EQ(Frames[2].Colors, Black);
        EXPECT_NE(Frames[3].Colors, Black);
    }
}

TEST(FrameLoopOutput, UnknownProtocolFallsBackToNativeWithOneDiagnostic)
{
    TTempFolder Dir;
    TProtocolSim Sim(Dir, "native");
    // artnet is not a known protocol here; output must fall back to native, which the native
    // simulator can read.
    TLoopHarness::TSetup S = SetupFor(Sim, "artnet");
    TLoopHarness H(std::move(S));
    EXPECT_TRUE(H.Output->IsNative());
    EXPECT_NE(H.OutputDiagnostics.find("\"artnet\""), std::string::npos);
    // Exactly one newline means the fallback is reported once.
    EXPECT_EQ(std::count(H.OutputDiagnostics.begin(), H.OutputDiagnostics.end(), '\n'), 1);
    H.TickAt(H.Clock);
    // As in the native run, two records arrive: the heartbeat and one frame.
    EXPECT_EQ(Named(AwaitSimRecords(Sim.Record, 2), "SET_COLOR").size(), 1u);
}

} // namespace
