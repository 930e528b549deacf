#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "devicelink/LocalAddresses.h"
#include "devicelink/Protocol.h"
#include "ports/AudioBackend.h"
#include "ports/LedOutput.h"
#include "ports/PictureLoader.h"
#include "ports/ScreenGrabber.h"
#include "ports/WledInfo.h"
#include "session/FrameLoop.h"
#include "settings/ImageEdgeColors.h"

class TAmbientConfig;
class TAmbientLight;
class TAudioAnalyzer;
class TCommUDP;
class TSwitchableOutput;
class TWledStatusWatcher;

// The main endpoint's local port: the controllers' port plus one.
inline constexpr std::uint16_t MAIN_UDP_PORT = ESP32_UDP_PORT + 1;

// Makes where the frames go, given the endpoint (may be null) and the controllers' port.
using TLedOutputMaker =
    std::function<std::unique_ptr<ILedOutput>(TCommUDP* Comm, std::uint16_t DevicePort)>;
// Makes the reader of a WLED controller's information page.
using TWledInfoMaker = std::function<std::unique_ptr<IWledInfoSource>()>;

// What a session is built from besides the settings: the ports and the UDP ports it uses.
// Every member may stay empty: the default is named beside it.
struct TLightSessionPorts {
    std::unique_ptr<IScreenGrabber> Grabber;       // null: nothing is captured
    std::unique_ptr<IAudioBackend> AudioBackend;   // null: no audio
    std::unique_ptr<IPictureLoader> PictureLoader; // null: no picture can be read
    TLedOutputMaker MakeOutput;                // empty: the native protocol through the endpoint
    TWledInfoMaker MakeWledInfo;               // empty: WLED controllers never answer
    std::uint16_t CommPort = MAIN_UDP_PORT;    // local port of the endpoint; 0: any free port
    std::uint16_t DevicePort = ESP32_UDP_PORT; // where the controllers listen
    TBroadcastScope Broadcast; // where discovery goes; default: every local subnet and all
};

// What the start of a session has to tell the user.
struct TLightSessionStart {
    std::string EndpointError; // why the endpoint could not be opened; empty when it listens
    bool AudioStarted = false; // the audio capture runs
};

// The light that runs while the program runs: the UDP endpoint, the strip model, the audio
// analyser, the LED output (switched when the binding changes the protocol), the WLED status
// watcher, the frame loop with its device status and packet inbox. The window drives it from
// its frame timer, forwards the user's choices and shows what it reports; nothing here knows
// the toolkit. UI thread only, except for the endpoint's receive thread inside.
class TLightSession {
public:
    // Makes everything and opens the endpoint (a taken port falls back to a random one; a
    // failure is kept for Start to report: frames are then computed but not sent). The
    // settings object must outlive the session.
    TLightSession(TAmbientConfig& Config, TLightSessionPorts Ports);
    // Stops the endpoint first, so no frame is handled while the rest is freed.
    ~TLightSession();
    TLightSession(const TLightSession&) = delete;
    TLightSession& operator=(const TLightSession&) = delete;

    // Reports to Events from now on (Wake on the receive thread, the rest on this thread),
    // starts receiving frames and starts the audio capture. Called once.
    TLightSessionStart Start(TFrameLoopEvents Events);
    // Stops receiving frames and reporting; the last step before the window goes.
    void Stop();

    // One tick of the frame timer.
    void Tick();
    // Carries out the frames the endpoint queued; Wake's queued call.
    void ProcessInbox();

    // Switches the light off or on (power button, hot key) and refreshes the status.
    void ToggleLight();
    // The status button: a switched-off light goes on again; the status is refreshed.
    void SwitchLightOn();
    // After the binding wizard: when Bound, the output the settings now choose and the
    // controller looked for by its new ID (offline until it answers); the status either way.
    void BindingClosed(bool Bound);
    // After the settings dialog: the auto-off delay and indicator go to the controller at
    // once, unless it is offline.
    void SettingsChanged();
    // Reads the picture at Path into a colour scheme with its average colour; nothing when it
    // cannot be read. The settings are not touched.
    std::optional<TImageEdgeColors> ReadImageScheme(const std::string& Path) const;
    // The picture file extensions that ReadImageScheme can read.
    std::vector<std::string> PictureExtensions() const;

    // The frame loop, for the section choices and the status.
    TFrameLoop& Loop() noexcept { return *FLoop; }
    const TFrameLoop& Loop() const noexcept { return *FLoop; }
    // The strip model.
    TAmbientLight& Strip() noexcept { return *FStrip; }
    // The analyser's latest levels; nothing while no audio capture runs.
    std::optional<TAudioSpectrum> SpectrumLevels() const;
    // The screen grab (the do-nothing one when none was given): its state and monitors for the
    // screen section.
    IScreenGrabber& Grabber() noexcept { return *FPorts.Grabber; }
    // The endpoint; null when it could not be opened.
    TCommUDP* Endpoint() const noexcept { return FComm.get(); }

private:
    void OpenEndpoint();
    void StartWledWatcher();
    void RebuildOutput();
    // The loop's status view, or for a streaming output what that output can tell.
    TDeviceStatusView OutputStatusView(const TDeviceStatusView& View);

    TAmbientConfig& FConfig;
    TLightSessionPorts FPorts;
    std::string FEndpointError;
    TFrameLoopEvents FEvents; // the window's, from Start on

    // Freed in reverse: the endpoint's receive thread stops before anything it reaches goes.
    std::unique_ptr<TAudioAnalyzer> FAnalyzer;
    std::unique_ptr<TAmbientLight> FStrip;
    std::unique_ptr<TSwitchableOutput> FOutput;       // outlives the loop that sends through it
    std::unique_ptr<TWledStatusWatcher> FWledWatcher; // WLED output only
    std::unique_ptr<TFrameLoop> FLoop;
    std::unique_ptr<TCommUDP> FComm;
};
