#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "audio/AudioSpectrum.h"
#include "devicelink/Protocol.h"
#include "devicelink/ProtocolPacket.h"
#include "ports/LedOutput.h"
#include "ports/ScreenGrabber.h"
#include "session/DeviceStatus.h"
#include "session/PacketInbox.h"
#include "session/Section.h"
#include "settings/Color.h"

class TAmbientConfig;
class TAmbientLight;
class TAudioAnalyzer;
class TCommUDP;
struct TDeviceInfo;

// At most one heartbeat per this many milliseconds.
inline constexpr std::uint32_t UDP_BROADCAST_TIME = 1000;
// Silence after which an online controller counts as offline, in milliseconds.
inline constexpr std::uint32_t UDP_TIMEOUT_MS = 6000;
// The indicator stays lit this long after a frame arrived, in milliseconds.
inline constexpr std::uint32_t INDICATOR_FLASH_MS = 100;
// Frame timer intervals in milliseconds: at start, and in the music and effect sections.
inline constexpr std::uint32_t START_TIMER_INTERVAL = 50;
inline constexpr std::uint32_t MusicTimerInterval = 100;
inline constexpr std::uint32_t EffectTimerInterval = 100;
// Auto-off delay sent when the stored choice is outside the table, in seconds.
inline constexpr std::uint16_t DEFAULT_OFF_SEC = 10;

// A 32-bit millisecond tick count; differences are taken modulo 2^32.
using TTickClock = std::function<std::uint32_t()>;

// The monitors the screen section may capture, as the window lists them.
struct TMonitorChoice {
    std::vector<TMonitorRect> Monitors;
    std::int32_t Selected = -1; // the list's selection; -1 for none
    bool ListVisible = false;   // the list is shown only with more than one monitor
};

// How the loop reports to the window. Every member may be left empty. Wake is called on the
// endpoint's receive thread and must only queue a call of ProcessInbox to the UI thread; the
// others are called on the UI thread.
struct TFrameLoopEvents {
    std::function<void()> Wake;
    // The status area after a refresh (every tick, and when the language changes).
    std::function<void(const TDeviceStatusView&)> StatusChanged;
    // A frame of the bound controller arrived: light the indicator (it goes dark on a later
    // refresh).
    std::function<void()> IndicatorFlash;
    // The bound controller answered with its device information from Address: show it in
    // the address line.
    std::function<void(const std::string& Address)> AddressReceived;
    // The analyser has new levels: repaint the spectrum view with them.
    std::function<void(const TAudioSpectrum& Levels)> SpectrumUpdated;
    // The frame timer should run at this interval from now on.
    std::function<void(std::uint32_t Milliseconds)> IntervalChanged;
    // The monitor list and its selection, asked for on every screen-section tick.
    std::function<TMonitorChoice()> MonitorChoice;
};

// Tuning that tests change.
struct TFrameLoopOptions {
    TTickClock Clock;                          // empty: the system's steady clock
    std::uint16_t DevicePort = ESP32_UDP_PORT; // where controllers listen
    // Where frames go (kept alive by the caller); null: the native protocol through the
    // endpoint. A streaming output has no heartbeat.
    ILedOutput* Output = nullptr;
};

// The main window's frame loop without the window: on every timer tick it keeps the bound
// controller alive, judges whether it is online, refreshes the status area and sends one
// frame for the current section; frames from the bound controller update the status and the
// settings, frames from any other sender change nothing.
// UI thread only, except OnPacket. The caller owns every object passed in and keeps them
// alive; the endpoint's receive thread must be stopped before the loop is destroyed.
class TFrameLoop {
public:
    // Sets the first status: offline with a stored device ID, else unbound. Comm and
    // Analyzer may be null (no endpoint; no audio).
    TFrameLoop(TAmbientConfig& Config, TAmbientLight& Amb, TCommUDP* Comm, TAudioAnalyzer* Analyzer,
               IScreenGrabber& Grabber, TFrameLoopEvents Events, TFrameLoopOptions Options = {});
    TFrameLoop(const TFrameLoop&) = delete;
    TFrameLoop& operator=(const TFrameLoop&) = delete;

    // --- the tick ---

    // One timer tick: heartbeat, time-out, status, then the switched-off black frame or the
    // current section's frame. The audio capture is paused in every tick that makes no music
    // frame and resumed by the first one that does.
    void Tick();
    // Sends discovery (offline) or set-config (otherwise), at most about once a second.
    void SendHeartbeatPacket();
    // Sends the auto-off delay and the indicator to the bound controller now (the heartbeat's
    // set-config frame, also sent after the settings dialog). Never throws.
    void SendSetConfigPacket();
    // Turns an online controller offline after more than 6 s without a frame from it.
    void CheckIsTimeOut();
    // Reports the status area to the window.
    void ShowDeviceStatus();

    // --- section drivers: each computes one frame and sends it ---

    // Screen ambience: captures the selected monitor (monitor 0 while the list is hidden).
    void RunScreenSection();
    // Music rhythm: updates the analyser, repaints the spectrum, runs the music mode.
    void RunMusicSection();
    // Dynamic effects: advances the effect tick counter and runs the chosen effect.
    void RunEffectSection();
    // Colour schemes: scheme 1..24 or the picture scheme 99; any other number sends nothing.
    void ApplyColorScheme(std::int32_t Index);
    // Common colours: item 1..26 under the solid-colour power limit; any other number sends
    // nothing.
    void ApplyCommonColor(std::int32_t Index);
    // Fills the strip with Color without the power limit and sends it (a click's answer).
    void ApplySolidColor(TColor Color);
    // Sends the strip's frame to the stored address; black while switched off. Never throws.
    void SendColors();

    // --- light switch ---

    // Switches the light off or on again (power button and hot key).
    void ToggleLight();
    // The status button: switches a switched-off light on again; nothing otherwise.
    void SwitchLightOn();
    bool ShutdownFlag() const { return FShutdownFlag; }

    // --- timer interval ---

    // Sets the interval the shown section wants: the sync speed's in section 1 (unchanged
    // for an unknown speed), 100 ms in sections 2 and 3; sections 4 and 5 keep the last one.
    void ApplySectionInterval(TSection Section);
    std::uint32_t Interval() const { return FInterval; }

    // --- controller answers ---

    // The endpoint's handler, on its receive thread: queues the frame and wakes the UI thread.
    void OnPacket(const TProtocolPacket& Packet, const std::string& FromIP);
    // Carries out every queued frame in arrival order, on the UI thread; during a tick it
    // waits until the tick is over.
    void ProcessInbox();

    // --- status ---

    TDeviceStatus DeviceStatus() const { return FDeviceStatus; }
    // The binding wizard has bound a controller: offline until it answers.
    void DeviceBound();
    std::uint32_t LastReceivedTime() const { return FLastReceivedTime; }
    // The effect tick counter (never reset).
    std::int32_t EffectTick() const { return FEffectTick; }

private:
    std::uint32_t Now() const;
    // Computes and sends the frame of Section.
    void RunSection(TSection Section);
    TColor LimitedSolidColor(TColor Color, std::int32_t Percent);
    // Whether a frame comes from the bound controller: a device information answer by its ID,
    // any other frame by the stored address.
    bool IsBoundController(const TReceivedPacket& Item, const TDeviceInfo* Info) const;
    void HandlePacket(const TReceivedPacket& Item);
    void SetInterval(std::uint32_t Milliseconds);

    TAmbientConfig& FConfig;
    TAmbientLight& FAmb;
    TCommUDP* FComm;
    TAudioAnalyzer* FAnalyzer;
    IScreenGrabber& FGrabber;
    TFrameLoopEvents FEvents;
    TTickClock FClock;
    std::uint16_t FDevicePort;
    std::unique_ptr<ILedOutput> FNativeOutput; // made when no output is handed in
    ILedOutput* FOutput;

    TDeviceStatus FDeviceStatus = TDeviceStatus::dsNone;
    std::uint32_t FLastUdpTick = 0;
    std::uint32_t FLastReceivedTime = 0;
    bool FShutdownFlag = false;
    std::int32_t FEffectTick = 0;
    std::uint32_t FInterval = START_TIMER_INTERVAL;

    // The last solid colour limited, so the same colour every tick is not recomputed.
    TColor FLastSolidColorInput = 0;
    std::int32_t FLastSolidColorPercent = 0;
    TColor FLastSolidColorResult = 0;

    TPacketInbox FInbox;
    bool FInTick = false;
    bool FInboxPending = false;
};
