// The light session against the virtual controller on 127.0.0.1: the endpoint's frames reach
// the loop through the window's wake, a binding to a streaming protocol switches the output
// and its status, and pictures become colour schemes through the picture port.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "engine/AmbientLight.h"
#include "output/LedOutputFactory.h"
#include "session/LightSession.h"
#include "session/SimRecord.h"
#include "settings/AmbientConfig.h"
#include "support/SimProcess.h"
#include "support/TempFolder.h"

namespace {

using namespace std::chrono_literals;

constexpr const char* SIM_ID = "HVSIM0001";

// The window's side of a session: every wake is answered with ProcessInbox on this thread, as
// the window's queued call does, and every status report is kept.
class TSessionWindow {
public:
    TFrameLoopEvents Events()
    {
        TFrameLoopEvents E;
        E.Wake = [this] {
            const std::lock_guard Guard(FLock);
            ++FWakes;
            FWoken.notify_all();
        };
        E.StatusChanged = [this](const TDeviceStatusView& View) { Views.push_back(View); };
        return E;
    }

    // Carries out the frames that arrive until Done holds or Limit has passed.
    bool ProcessUntil(TLightSession& Session, const std::function<bool()>& Done,
                      std::chrono::milliseconds Limit = 5s)
    {
        const auto End = std::chrono::steady_clock::now() + Limit;
        while (!Done()) {
            std::unique_lock Guard(FLock);
            if (!FWoken.wait_until(Guard, End, [this] { return FWakes > 0; }))
                return false;
            FWakes = 0;
            Guard.unlock();
            Session.ProcessInbox();
        }
        return true;
    }

    std::vector<TDeviceStatusView> Views;

private:
    std::mutex FLock;
    std::condition_variable FWoken;
    int FWakes = 0;
};

// Ports that talk to 127.0.0.1 only: any free local port, discovery to loopback alone.
TLightSessionPorts LoopbackPorts(std::uint16_t DevicePort)
{
    TLightSessionPorts Ports;
    Ports.CommPort = 0;
    Ports.DevicePort = DevicePort;
    Ports.Broadcast.LocalIPs = [] { return std::vector<std::string>{}; };
    Ports.Broadcast.LimitedBroadcastIP = "127.0.0.1";
    return Ports;
}

// A picture loader that hands out one solid picture for every path.
class TSolidPictureLoader final : public IPictureLoader {
public:
    explicit TSolidPictureLoader(TColor Color) : FColor(Color) {}
    std::optional<TPicture> Load(const std::string&) override
    {
        TPicture Picture;
        Picture.Width = 64;
        Picture.Height = 48;
        Picture.Pixels.resize(static_cast<std::size_t>(Picture.Width * Picture.Height) * 3);
        for (std::size_t i = 0; i < Picture.Pixels.size(); i += 3) {
            Picture.Pixels[i] = GetBValue(FColor);
            Picture.Pixels[i + 1] = GetGValue(FColor);
            Picture.Pixels[i + 2] = GetRValue(FColor);
        }
        return Picture;
    }
    std::vector<std::string> Extensions() const override { return {"png"}; }

private:
    TColor FColor;
};

} // namespace

TEST(LightSession, TheBoundControllersAnswersReachTheLoopThroughTheWake)
{
    TTempFolder Dir;
    const std::string Record = Dir / "sim.jsonl";
    TSimProcess Sim({"--id", SIM_ID, "--record", Record});
    TAmbientConfig Config("session-test.ini");
    Config.ESP32IP = "127.0.0.1";
    Config.DeviceID = SIM_ID;
    Config.SectionIndex = 0;

    TSessionWindow Window; // outlives the session, whose receive thread wakes it
    TLightSession Session(Config, LoopbackPorts(Sim.Port()));
    const TLightSessionStart Started = Session.Start(Window.Events());
    EXPECT_EQ(Started.EndpointError, "");
    ASSERT_NE(Session.Endpoint(), nullptr);
    ASSERT_EQ(Session.Loop().DeviceStatus(), TDeviceStatus::dsOffline);

    Session.Tick(); // discovery by ID; the controller answers with its information
    ASSERT_TRUE(Window.ProcessUntil(
        Session, [&] { return Session.Loop().DeviceStatus() == TDeviceStatus::dsOnline; }));
    EXPECT_EQ(Named(AwaitSimRecords(Record, 1), "DISCOVER").front().Id, SIM_ID);
    ASSERT_FALSE(Window.Views.empty());
    EXPECT_EQ(Window.Views.front().Status, TDeviceStatus::dsOffline);

    // The light switch reports the switched-off status at once.
    Session.ToggleLight();
    EXPECT_TRUE(Session.Loop().ShutdownFlag());
    EXPECT_EQ(Window.Views.back().StateButtonCaption, "设备关闭，点击打开");
    Session.SwitchLightOn();
    EXPECT_FALSE(Session.Loop().ShutdownFlag());
}

TEST(LightSession, BindingToAStreamingProtocolSwitchesTheOutputAndItsStatus)
{
    TTempFolder Dir;
    const std::string NativeRecord = Dir / "native.jsonl";
    const std::string DdpRecord = Dir / "ddp.jsonl";
    TSimProcess Native({"--record", NativeRecord});
    TSimProcess Ddp({"--protocol", "ddp", "--layout", "99,99,99,99", "--record", DdpRecord});
    TAmbientConfig Config("session-test.ini");
    Config.ESP32IP = "127.0.0.1";
    Config.DeviceID.clear();
    Config.SectionIndex = 4;
    Config.SectionSubIndex[4] = 7;

    TLightSessionPorts Ports = LoopbackPorts(Native.Port());
    std::ostringstream Diagnostics;
    Ports.MakeOutput = [&](TCommUDP* Comm, std::uint16_t DevicePort) {
        return MakeLedOutput(Config, Comm, DevicePort, Diagnostics);
    };
    TSessionWindow Window; // outlives the session, whose receive thread wakes it
    TLightSession Session(Config, std::move(Ports));
    Session.Start(Window.Events());
    Session.Tick();
    EXPECT_EQ(Named(AwaitSimRecords(NativeRecord, 2), "SET_COLOR").size(), 1u);

    // What the binding wizard leaves in the settings for a DDP controller.
    Config.OutputProtocol = "ddp";
    Config.OutputHost = "127.0.0.1";
    Config.OutputPort = Ddp.Port();
    Config.LEDCountLeft = Config.LEDCountTop = Config.LEDCountRight = Config.LEDCountBottom = 99;
    Session.BindingClosed(true);
    EXPECT_EQ(Session.Strip().TotalLEDCount(), 396) << "the wizard's counts hold";
    ASSERT_FALSE(Window.Views.empty());
    EXPECT_EQ(Window.Views.back().SnText, "DDP · 正在发送");
    EXPECT_EQ(Window.Views.back().IPText, "127.0.0.1");

    Session.Tick();
    const auto Frames = Named(AwaitSimRecords(DdpRecord, 1), "SET_COLOR");
    ASSERT_EQ(Frames.size(), 1u);
    EXPECT_EQ(Frames[0].Colors.size(), 396u);
    EXPECT_EQ(Diagnostics.str(), "");
}

TEST(LightSession, PicturesBecomeSchemesThroughThePicturePort)
{
    TAmbientConfig Config("session-test.ini");
    Config.ESP32IP = "127.0.0.1";
    {
        TLightSession Session(Config, LoopbackPorts(9));
        EXPECT_FALSE(Session.ReadImageScheme("any.png")) << "no loader: nothing is read";
        EXPECT_TRUE(Session.PictureExtensions().empty());
    }
    TLightSessionPorts Ports = LoopbackPorts(9);
    Ports.PictureLoader = std::make_unique<TSolidPictureLoader>(RGB(200, 40, 0));
    TLightSession Session(Config, std::move(Ports));
    const auto Scheme = Session.ReadImageScheme("any.png");
    ASSERT_TRUE(Scheme);
    EXPECT_EQ(Scheme->AverageColor, RGB(200, 40, 0));
    EXPECT_EQ(Scheme->LeftColors[0], RGB(200, 40, 0));
    EXPECT_EQ(Session.PictureExtensions(), std::vector<std::string>{"png"});
}
