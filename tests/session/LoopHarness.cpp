#include "session/LoopHarness.h"

#include <sstream>
#include <stdexcept>

#include "output/LedOutputFactory.h"

namespace {

bool IsLoopbackOrEmpty(const std::string& Ip)
{
    return Ip.empty() || Ip.rfind("127.", 0) == 0;
}

} // namespace

TLoopHarness::TLoopHarness(TSetup Setup) : Config("frameloop-test.ini"), Clock(Setup.StartClock)
{
    Config.ESP32IP = "127.0.0.1";
    if (Setup.Config)
        Setup.Config(Config);
    // Checked after the setup's tweak, so no test can point the loop, discovery or output away
    // from loopback.
    if (!IsLoopbackOrEmpty(Config.ESP32IP) || !IsLoopbackOrEmpty(Setup.BroadcastIP) ||
        !IsLoopbackOrEmpty(Config.OutputHost))
        throw std::logic_error("frame loop tests talk to 127.0.0.0/8 only");

    Amb = std::make_unique<TAmbientLight>(Config.LEDCountLeft, Config.LEDCountTop,
                                          Config.LEDCountRight, Config.LEDCountBottom, Config);
    if (Setup.Endpoint) {
        TBroadcastScope Scope;
        Scope.LocalIPs = [] { return std::vector<std::string>{}; };
        Scope.LimitedBroadcastIP = Setup.BroadcastIP;
        Comm = std::make_unique<TCommUDP>(0, Scope);
    }

    TFrameLoopEvents Events;
    Events.Wake = [this] {
        const std::lock_guard Guard(FLock);
        ++FWakes;
        FWoken.notify_all();
    };
    Events.StatusChanged = [this](const TDeviceStatusView& V) {
        Views.push_back(V);
        if (OnStatus)
            OnStatus();
    };
    Events.IndicatorFlash = [this] { ++IndicatorFlashes; };
    Events.AddressReceived = [this](const std::string& Ip) { Addresses.push_back(Ip); };
    Events.SpectrumUpdated = [this](const TAudioSpectrum&) { ++SpectrumUpdates; };
    Events.IntervalChanged = [this](std::uint32_t Ms) { Intervals.push_back(Ms); };
    Events.MonitorChoice = [this] { return Monitors; };

    TFrameLoopOptions Options;
    Options.Clock = [this] { return Clock; };
    Options.DevicePort = Setup.DevicePort;
    if (Setup.ConfiguredOutput) {
        std::ostringstream Diag;
        Output = MakeLedOutput(Config, Comm.get(), Setup.DevicePort, Diag);
        OutputDiagnostics = Diag.str();
        Options.Output = Output.get();
    }
    Loop = std::make_unique<TFrameLoop>(Config, *Amb, Comm.get(), Setup.Analyzer,
                                        Setup.Grabber ? *Setup.Grabber : FNoGrab, std::move(Events),
                                        std::move(Options));
    // The handler is set and the endpoint started only once Loop exists, so no received frame can
    // reach a null loop.
    if (Comm) {
        Comm->OnPacketReceived = [this](const TProtocolPacket& P, const std::string& From) {
            Loop->OnPacket(P, From);
        };
        Comm->Start();
    }
}

TLoopHarness::~TLoopHarness()
{
    if (Comm)
        Comm->Stop(); // no frame may reach the loop once it goes
}

void TLoopHarness::TickAt(std::uint32_t Ms)
{
    Clock = Ms;
    Loop->Tick();
}

bool TLoopHarness::AwaitPackets(int Count, std::chrono::milliseconds Limit)
{
    // Frames are counted by indicator flashes, so only frames that count as signs of life advance
    // towards Target.
    const int Target = IndicatorFlashes + Count;
    const auto End = std::chrono::steady_clock::now() + Limit;
    while (IndicatorFlashes < Target) {
        {
            std::unique_lock Guard(FLock);
            if (!FWoken.wait_until(Guard, End, [this] { return FWakes > 0; }))
                return false;
            // Wakes are reset before processing, outside the lock, so a wake raised during
            // ProcessInbox triggers another pass.
            FWakes = 0;
        }
        Loop->ProcessInbox();
    }
    return true;
}

void TLoopHarness::ProcessFor(std::chrono::milliseconds Span)
{
    const auto End = std::chrono::steady_clock::now() + Span;
    for (;;) {
        {
            std::unique_lock Guard(FLock);
            if (!FWoken.wait_until(Guard, End, [this] { return FWakes > 0; }))
                break;
            FWakes = 0;
        }
        Loop->ProcessInbox();
    }
    // A final pass after the deadline carries out whatever is still queued.
    Loop->ProcessInbox();
}
