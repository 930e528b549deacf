// The frame loop against the real virtual controller program on loopback addresses, with a
// test clock: what goes out on each tick and what the answers change.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <span>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <vector>

#include "devicelink/Protocol.h"
#include "devicelink/SocketHandle.h"
#include "session/LoopHarness.h"
#include "session/SimRecord.h"
#include "support/SimProcess.h"
#include "support/TempFolder.h"

namespace {

constexpr const char* SIM_ID = "HVSIM0001";

// One virtual controller recording every frame it gets.
struct TRecordingSim {
    explicit TRecordingSim(const TTempFolder& Dir, const std::string& Name,
                           std::vector<std::string> Args = {})
        : Record(Dir / (Name + ".jsonl")), Process([&] {
              Args.insert(Args.end(), {"--record", Record});
              return Args;
          }())
    {
    }
    std::vector<TSimRecord> Await(std::size_t Count) const
    {
        return AwaitSimRecords(Record, Count);
    }
    std::vector<TSimRecord> Now() const { return ReadSimRecords(Record); }

    std::string Record;
    TSimProcess Process;
};

TLoopHarness::TSetup SetupFor(const TRecordingSim& Sim,
                              std::function<void(TAmbientConfig&)> Config = {})
{
    TLoopHarness::TSetup S;
    S.Endpoint = true;
    S.DevicePort = Sim.Process.Port();
    S.Config = std::move(Config);
    return S;
}

std::string Hex(TColor c)
{
    char Text[8];
    std::snprintf(Text, sizeof Text, "#%02X%02X%02X", GetRValue(c), GetGValue(c), GetBValue(c));
    return Text;
}

} // namespace

TEST(FrameLoopHeartbeat, SetConfigAtMostOncePerSecondInShortAndLongForm)
{
    struct TCase {
        const char* Name;
        bool HasIndicator;
        std::int32_t AutoOffChoice;
        int OffSec;
    };
    const TCase Cases[] = {
        {"short form, table entry 2", false, 2, 60},
        {"long form, choice out of table", true, -1, 10},
        {"short form, last entry", false, 14, 65535},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TTempFolder Dir;
        TRecordingSim Sim(Dir, "sim", {"--indicator", "off:000000"});
        TLoopHarness H(SetupFor(Sim, [&](TAmbientConfig& Cfg) {
            Cfg.DeviceID.clear(); // unbound: set-config, not discovery
            Cfg.SectionIndex = 0; // no section frames, only the markers
            Cfg.AutoOffSecs = C.AutoOffChoice;
            Cfg.HasIndicator = C.HasIndicator;
            Cfg.IndicatorEnabled = true;
            Cfg.IndicatorColor = 0x3399FF;
        }));
        // A heartbeat needs more than 1000 ms since the last one. A marker frame after each
        // tick shows which ticks sent one.
        const std::uint32_t T0 = H.Clock;
        for (const std::uint32_t Dt : {0u, 1000u, 1001u, 2001u, 2002u}) {
            H.TickAt(T0 + Dt);
            H.Loop->ApplySolidColor(0x202020);
        }
        const auto Records = Sim.Await(8);
        std::string Names;
        for (const TSimRecord& R : Records)
            Names += R.Name == "SET_CONFIG" ? 'C' : R.Name == "SET_COLOR" ? 'm' : '?';
        EXPECT_EQ(Names, "CmmCmmCm"); // ticks at 0, 1001 and 2002
        for (const TSimRecord& R : Named(Records, "SET_CONFIG")) {
            EXPECT_EQ(R.OffSec, C.OffSec);
            EXPECT_EQ(R.HasIndicator, C.HasIndicator);
            if (C.HasIndicator) {
                EXPECT_TRUE(R.IndicatorOn);
                EXPECT_EQ(R.IndicatorColor, "#FF9933");
            }
        }
        // The controller's set-config answers count as frames: unbound turns online.
        EXPECT_TRUE(H.AwaitPackets(3));
        EXPECT_EQ(H.Loop->DeviceStatus(), TDeviceStatus::dsOnline);
        EXPECT_EQ(H.Config.ESP32IP, "127.0.0.1");
    }
}

TEST(FrameLoopHeartbeat, OfflineDiscoversByIdOnlineOnAnswerOfflineSixSecondsLater)
{
    TTempFolder Dir;
    TRecordingSim Sim(Dir, "sim", {"--id", SIM_ID});
    TLoopHarness::TSetup S = SetupFor(Sim, [](TAmbientConfig& Cfg) {
        Cfg.DeviceID = SIM_ID;
        Cfg.SectionIndex = 0;
    });
    S.StartClock = 0xFFFFF000u; // the tick count wraps during the test
    TLoopHarness H(std::move(S));
    ASSERT_EQ(H.Loop->DeviceStatus(), TDeviceStatus::dsOffline);

    const std::uint32_t T0 = H.Clock;
    H.TickAt(T0);
    // Discovery by ID: once to the broadcast address, once to the stored address.
    auto Records = Sim.Await(2);
    ASSERT_EQ(Records.size(), 2u);
    for (const TSimRecord& R : Records) {
        EXPECT_EQ(R.Name, "DISCOVER");
        EXPECT_EQ(R.Id, SIM_ID);
    }
    ASSERT_TRUE(H.AwaitPackets(2)); // two device-information answers
    EXPECT_EQ(H.Loop->DeviceStatus(), TDeviceStatus::dsOnline);
    EXPECT_EQ(H.Loop->LastReceivedTime(), T0);

    // Exactly 6000 ms of silence is not yet a time-out; one more millisecond is. The
    // heartbeat in between is a set-config, whose answer the test leaves unread.
    H.TickAt(T0 + 1001);
    H.TickAt(T0 + 6000);
    EXPECT_EQ(H.Loop->DeviceStatus(), TDeviceStatus::dsOnline);
    H.TickAt(T0 + 6001);
    EXPECT_EQ(H.Loop->DeviceStatus(), TDeviceStatus::dsOffline);
    EXPECT_EQ(H.Views.back().StateButtonCaption, "设备离线");

    H.TickAt(T0 + 7002); // the next heartbeat looks for the controller again
    Records = Sim.Await(6);
    ASSERT_EQ(Records.size(), 6u);
    EXPECT_EQ(Records[2].Name, "SET_CONFIG");
    EXPECT_EQ(Records[3].Name, "SET_CONFIG");
    EXPECT_EQ(Records[4].Name, "DISCOVER");
    EXPECT_EQ(Records[5].Name, "DISCOVER");
    // Any frame brings it back, here the set-config answers still waiting in the inbox.
    ASSERT_TRUE(H.AwaitPackets(1));
    EXPECT_EQ(H.Loop->DeviceStatus(), TDeviceStatus::dsOnline);
}

TEST(FrameLoopHeartbeat, DiscoveryForAnotherIdGetsNoAnswer)
{
    TTempFolder Dir;
    TRecordingSim Sim(Dir, "sim", {"--id", "SOMEONE-ELSE"});
    TLoopHarness H(SetupFor(Sim, [](TAmbientConfig& Cfg) {
        Cfg.DeviceID = SIM_ID;
        Cfg.SectionIndex = 0;
    }));
    H.TickAt(H.Clock);
    EXPECT_EQ(Sim.Await(2).size(), 2u);
    EXPECT_FALSE(H.AwaitPackets(1, std::chrono::milliseconds(300)));
    EXPECT_EQ(H.Loop->DeviceStatus(), TDeviceStatus::dsOffline);
}

TEST(FrameLoopShutdown, EveryTickSendsBlackUntilTheStatusButtonIsPressed)
{
    TTempFolder Dir;
    TRecordingSim Sim(Dir, "sim");
    TLoopHarness H(SetupFor(Sim, [](TAmbientConfig& Cfg) {
        Cfg.DeviceID.clear();
        Cfg.SectionIndex = 5;
        Cfg.SectionSubIndex[5] = 1; // red
    }));
    const std::size_t N = static_cast<std::size_t>(H.Amb->TotalLEDCount());

    H.Loop->ToggleLight();
    ASSERT_TRUE(H.Loop->ShutdownFlag());
    const std::uint32_t T0 = H.Clock;
    std::uint32_t Dt = 0;
    for (const std::int32_t Section : {5, 3, 4, 0}) {
        H.Config.SectionIndex = Section;
        H.TickAt(T0 + Dt++);
    }
    EXPECT_EQ(H.Views.back().StateButtonCaption, "设备关闭，点击打开");
    EXPECT_EQ(H.Views.back().StateButtonFontSize, STATUS_BUTTON_FONT_OFF);

    H.Loop->SwitchLightOn();
    EXPECT_FALSE(H.Loop->ShutdownFlag());
    H.Loop->SwitchLightOn(); // does not switch it off again
    EXPECT_FALSE(H.Loop->ShutdownFlag());
    H.Config.SectionIndex = 5;
    H.TickAt(T0 + 100);

    const auto Frames = Named(Sim.Await(6), "SET_COLOR");
    ASSERT_EQ(Frames.size(), 5u); // heartbeat aside: four black frames, then red
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ(Frames[i].Colors, std::vector<std::string>(N, "#000000")) << "frame " << i;
    EXPECT_EQ(Frames[4].Colors, std::vector<std::string>(N, "#FF0000"));
}

TEST(FrameLoopSections, WhichTicksSendAFrame)
{
    struct TCase {
        std::int32_t Section;
        std::int32_t SubIndex; // the section's choice (effect number for section 3)
        bool Sends;
    };
    const TCase Cases[] = {
        {1, 1, true},   {2, 99, true}, {3, 0, true},   {3, 1, true},  {4, 3, true},
        {4, 99, true},  {4, 0, false}, {4, 25, false}, {5, 26, true}, {5, 0, false},
        {5, 27, false}, {0, 1, false}, {6, 1, false},
    };
    TTempFolder Dir;
    TRecordingSim Sim(Dir, "sim");
    TLoopHarness H(SetupFor(Sim, [](TAmbientConfig& Cfg) { Cfg.DeviceID.clear(); }));
    std::size_t Expected = 1; // the first tick's heartbeat
    std::int32_t EffectTicks = 0;
    for (const TCase& C : Cases) {
        SCOPED_TRACE("section " + std::to_string(C.Section) + " item " +
                     std::to_string(C.SubIndex));
        H.Config.SectionIndex = C.Section;
        H.Config.SectionSubIndex[static_cast<std::size_t>(C.Section) % 7] = C.SubIndex;
        H.Config.EffectIndex = C.SubIndex;
        H.TickAt(H.Clock + 1); // no second heartbeat within the test
        EffectTicks += C.Section == 3;
        // A marker frame after each tick tells "nothing sent" from "not arrived yet".
        H.Loop->ApplySolidColor(0x202020);
        Expected += C.Sends ? 2 : 1;
        const auto Records = Sim.Await(Expected);
        ASSERT_EQ(Records.size(), Expected);
        ASSERT_FALSE(Records.back().Colors.empty());
        EXPECT_EQ(Records.back().Colors.front(), "#202020");
    }
    EXPECT_EQ(H.Loop->EffectTick(), EffectTicks);
}

TEST(FrameLoopSections, CommonColoursUnderThePowerLimit)
{
    struct TCase {
        std::int32_t Item;
        std::int32_t Percent;
        TColor Expected; // before the strip's colour correction (a no-op for these colours)
    };
    const TCase Cases[] = {
        {21, 60, 0xB2B2B2}, {21, 80, 0xCCCCCC}, {21, 100, 0xFFFFFF}, {21, 60, 0xB2B2B2},
        {1, 60, 0x0000FF},  {24, 60, 0x303030}, {22, 60, 0xA0A0A0},  {9, 50, 0x00FF00},
    };
    TTempFolder Dir;
    TRecordingSim Sim(Dir, "sim");
    TLoopHarness H(SetupFor(Sim, [](TAmbientConfig& Cfg) {
        Cfg.DeviceID.clear();
        Cfg.SectionIndex = 5;
        // Greys, so that the strip's own correction leaves them as they are on the wire.
        Cfg.CustColors[1] = 0xA0A0A0;
        Cfg.CustColors[3] = 0x303030;
    }));
    const std::size_t N = static_cast<std::size_t>(H.Amb->TotalLEDCount());
    std::size_t Frames = 0;
    for (const TCase& C : Cases) {
        SCOPED_TRACE("item " + std::to_string(C.Item) + " at " + std::to_string(C.Percent) + "%");
        H.Config.SectionSubIndex[5] = C.Item;
        H.Config.SolidColorBrightness = C.Percent;
        H.TickAt(H.Clock + 1);
        EXPECT_EQ(H.Amb->Colors(), std::vector<TColor>(N, C.Expected));
        const auto Sent = Named(Sim.Await(++Frames + 1), "SET_COLOR");
        ASSERT_EQ(Sent.size(), Frames);
        EXPECT_EQ(Sent.back().Colors, std::vector<std::string>(N, Hex(C.Expected)));
    }
}

TEST(FrameLoopSections, SchemeIndex99AppliesTheUsersOwnScheme)
{
    TTempFolder Dir;
    TRecordingSim Sim(Dir, "sim");
    TLoopHarness H(SetupFor(Sim, [](TAmbientConfig& Cfg) {
        Cfg.DeviceID.clear();
        Cfg.SectionIndex = 4;
        Cfg.SectionSubIndex[4] = COLORCOMBO_INDEX;
        Cfg.LEDCountLeft = 2;
        Cfg.LEDCountTop = 3;
        Cfg.LEDCountRight = 2;
        Cfg.LEDCountBottom = 3;
        Cfg.ImageEdgeColors.LeftColors.fill(0x0000FF);
        Cfg.ImageEdgeColors.TopColors.fill(0x00FF00);
        Cfg.ImageEdgeColors.RightColors.fill(0xFF0000);
        Cfg.ImageEdgeColors.BottomColors.fill(0xFFFFFF);
    }));
    H.TickAt(H.Clock);
    const std::vector<TColor> Expected = {0x0000FF, 0x0000FF, 0x00FF00, 0x00FF00, 0x00FF00,
                                          0xFF0000, 0xFF0000, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF};
    EXPECT_EQ(H.Amb->Colors(), Expected);
    const auto Sent = Named(Sim.Await(2), "SET_COLOR");
    ASSERT_EQ(Sent.size(), 1u);
    EXPECT_EQ(Sent[0].Colors.size(), 10u);
    EXPECT_EQ(Sent[0].Colors[0], "#FF0000");
    EXPECT_EQ(Sent[0].Colors[9], "#FFFFFF");
}

TEST(FrameLoopAnswers, DeviceInfoRelaysTheStripForThisRun)
{
    TTempFolder Dir;
    TRecordingSim Sim(Dir, "sim",
                      {"--id", SIM_ID, "--layout", "15,30,15,0", "--indicator", "on:FF8000"});
    TLoopHarness H(SetupFor(Sim, [](TAmbientConfig& Cfg) {
        Cfg.DeviceID = SIM_ID;
        Cfg.SectionIndex = 5;
        Cfg.SectionSubIndex[5] = 5; // blue
    }));
    const std::int32_t StoredTop = H.Config.LEDCountTop;
    H.TickAt(H.Clock);
    ASSERT_TRUE(H.AwaitPackets(2));
    EXPECT_EQ(H.Amb->TotalLEDCount(), 60);
    EXPECT_EQ(H.Amb->LEDCountBottom(), 0);
    EXPECT_TRUE(H.Config.HasLedLayoutFromDevice);
    EXPECT_EQ(H.Config.LEDCountTop, StoredTop); // not copied into the stored counts
    EXPECT_TRUE(H.Config.HasIndicator);
    EXPECT_TRUE(H.Config.IndicatorEnabled);
    EXPECT_EQ(H.Config.IndicatorColor, RGB(0xFF, 0x80, 0x00));
    EXPECT_EQ(H.Addresses, (std::vector<std::string>{"127.0.0.1", "127.0.0.1"}));

    H.TickAt(H.Clock + 1);
    const auto Sent = Named(Sim.Await(4), "SET_COLOR");
    ASSERT_EQ(Sent.size(), 2u);
    EXPECT_EQ(Sent.back().Colors, std::vector<std::string>(60, "#0000FF"));
}

// A second controller listens on 127.0.0.2 at the same port as the first on 127.0.0.1.
class FrameLoopNewAddress : public ::testing::Test {
protected:
    TTempFolder Dir;
    TRecordingSim Old{Dir, "old", {"--id", "OLD-DEVICE"}};
};

TEST_F(FrameLoopNewAddress, DeviceInfoWithBottom100KeepsTheLayoutButMovesTheAddress)
{
    TRecordingSim New(Dir, "new",
                      {"--address", "127.0.0.2", "--port", std::to_string(Old.Process.Port()),
                       "--id", SIM_ID, "--layout", "15,30,15,100", "--indicator", "off:00FF00"});
    TLoopHarness::TSetup S = SetupFor(Old, [](TAmbientConfig& Cfg) {
        Cfg.DeviceID = SIM_ID;
        Cfg.SectionIndex = 5;
        Cfg.SectionSubIndex[5] = 9; // green
    });
    S.BroadcastIP = "127.0.0.2"; // only the new one hears the discovery broadcast
    TLoopHarness H(std::move(S));
    const std::int32_t N = H.Amb->TotalLEDCount();

    H.TickAt(H.Clock);
    ASSERT_TRUE(H.AwaitPackets(1));
    EXPECT_EQ(H.Config.ESP32IP, "127.0.0.2");
    EXPECT_EQ(H.Addresses, std::vector<std::string>{"127.0.0.2"});
    EXPECT_EQ(H.Amb->TotalLEDCount(), N);
    EXPECT_FALSE(H.Config.HasLedLayoutFromDevice);
    EXPECT_TRUE(H.Config.HasIndicator);
    EXPECT_FALSE(H.Config.IndicatorEnabled);
    EXPECT_EQ(H.Config.IndicatorColor, RGB(0x00, 0xFF, 0x00));

    // The first tick's frame went to the old address, the next one goes to the new.
    H.TickAt(H.Clock + 1);
    const auto NewFrames = Named(New.Await(2), "SET_COLOR");
    ASSERT_EQ(NewFrames.size(), 1u);
    EXPECT_EQ(NewFrames[0].Colors.size(), static_cast<std::size_t>(N));
    EXPECT_EQ(Named(Old.Await(2), "SET_COLOR").size(), 1u);
}

namespace {

// Another program on the LAN sending frames to the loop's endpoint from its own address.
class THostileSender {
public:
    explicit THostileSender(const char* Address)
        : FSocket(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP))
    {
        sockaddr_in Local{};
        Local.sin_family = AF_INET;
        ::inet_pton(AF_INET, Address, &Local.sin_addr);
        if (!FSocket.Valid() ||
            ::bind(FSocket.Get(), reinterpret_cast<const sockaddr*>(&Local), sizeof Local) != 0)
            throw std::runtime_error(std::string("cannot bind ") + Address);
    }
    void Send(std::uint8_t Cmd, const std::string& Payload, std::uint16_t Port) const
    {
        const auto Frame = TProtocol::BuildPacket(
            Cmd, std::span(reinterpret_cast<const std::uint8_t*>(Payload.data()), Payload.size()));
        sockaddr_in Dest{};
        Dest.sin_family = AF_INET;
        Dest.sin_port = htons(Port);
        Dest.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        (void)::sendto(FSocket.Get(), Frame.data(), Frame.size(), 0,
                       reinterpret_cast<const sockaddr*>(&Dest), sizeof Dest);
    }
    // Whether anything was sent to this sender within Ms.
    bool Heard(int Ms) const
    {
        pollfd P{FSocket.Get(), POLLIN, 0};
        return ::poll(&P, 1, Ms) > 0;
    }

private:
    TSocketHandle FSocket;
};

} // namespace

// Frames from other senders, before and after the bound controller has answered: they neither
// take the stream nor keep a silent controller online.
TEST(FrameLoopHostileSender, TakesOverNothingAndKeepsNothingOnline)
{
    TTempFolder Dir;
    TRecordingSim Sim(Dir, "sim",
                      {"--id", SIM_ID, "--layout", "15,30,15,0", "--indicator", "on:FF8000"});
    TLoopHarness H(SetupFor(Sim, [](TAmbientConfig& Cfg) {
        Cfg.DeviceID = SIM_ID;
        Cfg.SectionIndex = 5;
        Cfg.SectionSubIndex[5] = 5; // blue
    }));
    const THostileSender A("127.0.0.5");
    const THostileSender B("127.0.0.6");
    const std::uint16_t Port = H.Comm->Port();
    const auto Attack = [&] {
        A.Send(CMD_SET_CONFIG, std::string("\x00\x3C", 2), Port);
        A.Send(CMD_PING, "", Port);
        B.Send(CMD_DEVICE_INFO, "ID=EVIL;LL=1;LT=1;LR=1;LB=0;IND=0100FF00", Port);
        B.Send(CMD_DEVICE_INFO, "LL=2;LT=2;LR=2;LB=2", Port);
        H.ProcessFor(std::chrono::milliseconds(300));
    };
    const std::int32_t StoredLeds = H.Amb->TotalLEDCount();

    Attack();
    EXPECT_EQ(H.Loop->DeviceStatus(), TDeviceStatus::dsOffline);
    EXPECT_EQ(H.IndicatorFlashes, 0);
    EXPECT_EQ(H.Config.ESP32IP, "127.0.0.1");
    EXPECT_EQ(H.Amb->TotalLEDCount(), StoredLeds);
    EXPECT_FALSE(H.Config.HasIndicator);

    // The controller, found by its ID, answers with its own layout and indicator.
    const std::uint32_t T0 = H.Clock;
    H.TickAt(T0);
    ASSERT_TRUE(H.AwaitPackets(2));
    EXPECT_EQ(H.Loop->DeviceStatus(), TDeviceStatus::dsOnline);
    EXPECT_EQ(H.Amb->TotalLEDCount(), 60);

    H.Clock = T0 + 6000;
    Attack();
    EXPECT_EQ(H.IndicatorFlashes, 2);
    EXPECT_EQ(H.Loop->LastReceivedTime(), T0);
    EXPECT_EQ(H.Config.ESP32IP, "127.0.0.1");
    EXPECT_EQ(H.Amb->TotalLEDCount(), 60);
    EXPECT_EQ(H.Config.IndicatorColor, RGB(0xFF, 0x80, 0x00));
    EXPECT_TRUE(H.Addresses == std::vector<std::string>(2, "127.0.0.1"));

    // The frames stay with the controller; the silent controller turns offline on time.
    H.TickAt(T0 + 6001);
    EXPECT_EQ(H.Loop->DeviceStatus(), TDeviceStatus::dsOffline);
    const auto Frames = Named(Sim.Await(5), "SET_COLOR");
    ASSERT_EQ(Frames.size(), 2u);
    EXPECT_EQ(Frames.back().Colors, std::vector<std::string>(60, "#0000FF"));
    EXPECT_FALSE(A.Heard(100));
    EXPECT_FALSE(B.Heard(0));
}

namespace {

// A screen grab that paints one colour on its first Successes calls and then fails, as a
// lost X connection or a monitor outside the root window does.
class TGrabThenFail final : public IScreenGrabber {
public:
    TGrabThenFail(TColor Color, int Successes) : FColor(Color), FLeft(Successes) {}
    bool Grab(const TMonitorRect&, TReducedImage& Image, const TImageBands&) override
    {
        if (FLeft == 0)
            return false;
        --FLeft;
        for (std::size_t i = 0; i + 2 < Image.Pixels.size(); i += 3) {
            Image.Pixels[i] = GetBValue(FColor);
            Image.Pixels[i + 1] = GetGValue(FColor);
            Image.Pixels[i + 2] = GetRValue(FColor);
        }
        return true;
    }
    bool Available() const override { return true; }
    TGrabState State() const override { return TGrabState::gsReady; }
    std::vector<TMonitorRect> Monitors() const override { return {}; }
    void Retry() override {}

private:
    TColor FColor;
    int FLeft;
};

} // namespace

TEST(FrameLoopScreen, FramesStayTheSameWhileTheGrabFails)
{
    // The same colour reaches the strip model either from one good grab or from a solid colour
    // shown before the screen section; every later grab fails, so every frame is that buffer
    // corrected once.
    constexpr TColor Picture = RGB(118, 42, 12);
    struct TCase {
        double Brightness;
        bool SolidFirst;
        const char* Expected; // "" when only the frames' equality is checked
    };
    const TCase Cases[] = {
        {0.5, false, "#411200"}, {1.0, false, ""}, {0.5, true, "#411200"}, {1.0, true, ""}};
    for (const TCase& C : Cases) {
        SCOPED_TRACE(std::string(C.SolidFirst ? "solid colour first" : "one good grab") + " at " +
                     std::to_string(C.Brightness));
        TTempFolder Dir;
        TRecordingSim Sim(Dir, "sim");
        TGrabThenFail Grabber(Picture, C.SolidFirst ? 0 : 1);
        auto Setup = SetupFor(Sim, [&](TAmbientConfig& Cfg) {
            Cfg.DeviceID.clear();
            Cfg.Brightness = C.Brightness;
            Cfg.CustColors[1] = Picture; // item 22, below the power limit
            Cfg.SectionSubIndex[5] = 22;
            Cfg.SectionIndex = C.SolidFirst ? 5 : 1;
        });
        Setup.Grabber = &Grabber;
        TLoopHarness H(std::move(Setup));
        H.Monitors = {{{0, 0, 1920, 1080}}, 0, false};
        constexpr std::size_t Ticks = 8;
        for (std::size_t t = 0; t < Ticks; ++t) {
            H.TickAt(H.Clock + 1); // one heartbeat on the first tick only
            H.Config.SectionIndex = 1;
        }
        const auto Frames = Named(Sim.Await(Ticks + 1), "SET_COLOR");
        ASSERT_EQ(Frames.size(), Ticks);
        ASSERT_FALSE(Frames[0].Colors.empty());
        if (*C.Expected) {
            EXPECT_EQ(Frames[0].Colors,
                      std::vector<std::string>(Frames[0].Colors.size(), C.Expected));
        }
        for (std::size_t t = 1; t < Ticks; ++t)
            EXPECT_EQ(Frames[t].Colors, Frames[0].Colors) << "frame " << t;
    }
}
