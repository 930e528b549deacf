/*
 * Builds the session's parts in dependency order and routes the frame loop's reports to the window
 * through relays that read FEvents when called, so the loop can exist before Start supplies the
 * window's events and goes silent after Stop clears them. The endpoint is opened first because the
 * output maker and the loop are given it; a failure leaves it null and keeps the message for
 * Start. Start connects the endpoint's receive handler to the loop and starts audio, and the
 * window's calls are forwarded to the loop, with a status refresh after each change. For a
 * streaming output, the status view is rebuilt from the output's host and the WLED watcher's
 * latest report.
 */
#include "session/LightSession.h"

#include <exception>
#include <random>
#include <utility>

#include "audio/AudioAnalyzer.h"
#include "devicelink/CommUDP.h"
#include "engine/AmbientLight.h"
#include "engine/PicturePalette.h"
#include "output/LedOutputFactory.h"
#include "output/SwitchableOutput.h"
#include "output/WledStatusWatcher.h"
#include "session/PortFallback.h"
#include "session/StreamStatus.h"
#include "settings/AmbientConfig.h"

TLightSession::TLightSession(TAmbientConfig& Config, TLightSessionPorts Ports)
    : FConfig(Config), FPorts(std::move(Ports))
{
    // Empty ports are replaced here, so the rest of the session dereferences them without checks.
    if (!FPorts.Grabber)
        FPorts.Grabber = std::make_unique<TNullScreenGrabber>();
    if (!FPorts.AudioBackend)
        FPorts.AudioBackend = std::make_unique<TNullAudioBackend>();
    if (!FPorts.PictureLoader)
        FPorts.PictureLoader = std::make_unique<TNullPictureLoader>();

    // Must come before MakeOutput below, which is handed the endpoint, null if opening failed.
    OpenEndpoint();
    FStrip =
        std::make_unique<TAmbientLight>(FConfig.LEDCountLeft, FConfig.LEDCountTop,
                                        FConfig.LEDCountRight, FConfig.LEDCountBottom, FConfig);
    // The backend moves into the analyser, so FPorts.AudioBackend is empty from here on.
    FAnalyzer = std::make_unique<TAudioAnalyzer>(std::move(FPorts.AudioBackend));

    TFrameLoopOptions Options;
    Options.DevicePort = FPorts.DevicePort;
    // Without a maker, Options.Output stays null and the loop makes its own native output;
    // RebuildOutput then does nothing.
    if (FPorts.MakeOutput) {
        FOutput =
            std::make_unique<TSwitchableOutput>(FPorts.MakeOutput(FComm.get(), FPorts.DevicePort));
        Options.Output = FOutput.get();
    }
    StartWledWatcher();

    // The loop reports through the window's events once Start has them.
    TFrameLoopEvents Relay;
    // Each relay checks FEvents at call time, so an empty member, the time before Start and the
    // time after Stop are all harmless.
    Relay.Wake = [this] {
        if (FEvents.Wake)
            FEvents.Wake();
    };
    // Goes through OutputStatusView, so a streaming output shows its own status instead of the
    // loop's.
    Relay.StatusChanged = [this](const TDeviceStatusView& View) {
        if (FEvents.StatusChanged)
            FEvents.StatusChanged(OutputStatusView(View));
    };
    Relay.IndicatorFlash = [this] {
        if (FEvents.IndicatorFlash)
            FEvents.IndicatorFlash();
    };
    Relay.AddressReceived = [this](const std::string& Address) {
        if (FEvents.AddressReceived)
            FEvents.AddressReceived(Address);
    };
    Relay.SpectrumUpdated = [this](const TAudioSpectrum& Levels) {
        if (FEvents.SpectrumUpdated)
            FEvents.SpectrumUpdated(Levels);
    };
    Relay.IntervalChanged = [this](std::uint32_t Milliseconds) {
        if (FEvents.IntervalChanged)
            FEvents.IntervalChanged(Milliseconds);
    };
    // Without the window's callback the screen section gets no monitors, selection -1 and a hidden
    // list.
    Relay.MonitorChoice = [this] {
        return FEvents.MonitorChoice ? FEvents.MonitorChoice() : TMonitorChoice{};
    };
    FLoop = std::make_unique<TFrameLoop>(FConfig, *FStrip, FComm.get(), FAnalyzer.get(),
                                         *FPorts.Grabber, std::move(Relay), std::move(Options));
}

TLightSession::~TLightSession()
{
    // An exception escaping a destructor would terminate the program.
    try {
        Stop();
    } catch (const std::exception&) {
        // Nothing more can be done while the session goes away.
    }
}

void TLightSession::OpenEndpoint()
{
    // Port taken: random fallback ports, silently; only the last failure is reported.
    try {
        // Seeded per run, so the fallback ports differ from one start to the next.
        std::mt19937 Random(std::random_device{}());
        FComm = OpenWithPortFallback(
            FPorts.CommPort,
            [this](std::uint16_t Port) {
                return std::make_unique<TCommUDP>(Port, FPorts.Broadcast);
            },
            Random);
    } catch (const std::exception& E) {
        // A null endpoint is what the rest of the session tests; the message reaches the user
        // through Start's result.
        FComm.reset();
        FEndpointError = E.what();
    }
}

TLightSessionStart TLightSession::Start(TFrameLoopEvents Events)
{
    FEvents = std::move(Events);
    if (FComm) {
        // Captures the loop rather than the session; it runs on the receive thread and only queues
        // through OnPacket. It is set before the endpoint starts receiving.
        FComm->OnPacketReceived = [Loop = FLoop.get()](const TProtocolPacket& Packet,
                                                       const std::string& FromIP) {
            Loop->OnPacket(Packet, FromIP);
        };
        FComm->Start();
    }
    TLightSessionStart Result;
    Result.EndpointError = FEndpointError;
    Result.AudioStarted = FAnalyzer->Initialize();
    return Result;
}

void TLightSession::Stop()
{
    if (FComm)
        FComm->Stop();
    // Runs after the endpoint stops, so from here on the relays find empty events and report
    // nothing.
    FEvents = {};
}

void TLightSession::Tick()
{
    FLoop->Tick();
}

void TLightSession::ProcessInbox()
{
    FLoop->ProcessInbox();
}

void TLightSession::ToggleLight()
{
    FLoop->ToggleLight();
    // Refreshes now instead of waiting for the next tick.
    FLoop->ShowDeviceStatus();
}

void TLightSession::SwitchLightOn()
{
    FLoop->SwitchLightOn();
    FLoop->ShowDeviceStatus();
}

void TLightSession::BindingClosed(bool Bound)
{
    if (Bound) {
        // The output is swapped before DeviceBound, so the loop sends through the output the new
        // settings choose.
        RebuildOutput();
        FLoop->DeviceBound();
    }
    FLoop->ShowDeviceStatus();
}

void TLightSession::SettingsChanged()
{
    // An unbound status, dsNone, also passes this test.
    if (FComm && FLoop->DeviceStatus() != TDeviceStatus::dsOffline)
        FLoop->SendSetConfigPacket();
}

std::optional<TImageEdgeColors> TLightSession::ReadImageScheme(const std::string& Path) const
{
    try {
        // Any exception while loading yields nothing; the average colour is filled in only when a
        // scheme was read.
        std::optional<TImageEdgeColors> Scheme = CaptureImageColors(Path, *FPorts.PictureLoader);
        if (Scheme)
            Scheme->AverageColor = GetAverageEdgeColor(*Scheme);
        return Scheme;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<TAudioSpectrum> TLightSession::SpectrumLevels() const
{
    if (!FAnalyzer->Capturing())
        return std::nullopt;
    return FAnalyzer->GetLevels();
}

std::vector<std::string> TLightSession::PictureExtensions() const
{
    return FPorts.PictureLoader->Extensions();
}

void TLightSession::StartWledWatcher()
{
    // The old watcher goes first, so switching away from WLED leaves none; an empty MakeWledInfo
    // gives the watcher null.
    FWledWatcher.reset();
    if (FOutput && !FOutput->IsNative() &&
        OutputProtocolByName(FConfig.OutputProtocol) == TOutputProtocol::opWled)
        FWledWatcher = std::make_unique<TWledStatusWatcher>(
            FPorts.MakeWledInfo ? FPorts.MakeWledInfo() : nullptr);
}

void TLightSession::RebuildOutput()
{
    if (!FOutput || !FPorts.MakeOutput)
        return;
    // Replaces the inner output in place; the loop keeps its pointer to FOutput.
    FOutput->Set(FPorts.MakeOutput(FComm.get(), FPorts.DevicePort));
    StartWledWatcher();
    if (!FOutput->IsNative()) // no device answer brings the layout: the wizard's counts hold
        FStrip->SetLayout(FConfig.LEDCountLeft, FConfig.LEDCountTop, FConfig.LEDCountRight,
                          FConfig.LEDCountBottom);
}

TDeviceStatusView TLightSession::OutputStatusView(const TDeviceStatusView& View)
{
    // With no switchable output, or a native one, the loop's view passes through unchanged.
    if (!FOutput || FOutput->IsNative())
        return View;
    const std::string Host = OutputHostOf(FConfig);
    std::optional<TWledInfo> Info;
    if (FWledWatcher) {
        // Set on every refresh, so a host changed in the settings reaches the watcher.
        FWledWatcher->SetHost(Host);
        Info = FWledWatcher->Latest();
    }
    const auto Protocol = OutputProtocolByName(FConfig.OutputProtocol);
    // An unknown protocol name falls back to opNative; only the indicator's visibility is kept
    // from the loop's view.
    TDeviceStatusView Shown = MakeStreamStatusView(Protocol.value_or(TOutputProtocol::opNative),
                                                   Host, Info, FLoop->ShutdownFlag(), FConfig);
    Shown.HideIndicator = View.HideIndicator;
    return Shown;
}
