/*
 * Makes one frame per tick: a heartbeat to the controller, the online-to-offline timeout and the
 * status view come first, then the active section's colours go out through the output, which is a
 * native output owned here unless the options supply another. OnPacket only queues a received
 * packet and calls Wake. The queue is worked off by ProcessInbox outside a tick, because a device
 * answer can change the address, the indicator and the LED layout the tick is using. Status,
 * spectrum, interval and address changes go out through the callbacks in Events, each called only
 * when it is set.
 */
#include "session/FrameLoop.h"

#include <chrono>
#include <exception>
#include <optional>
#include <string_view>
#include <utility>

#include "audio/AudioAnalyzer.h"
#include "base/TickCount.h"
#include "devicelink/CommUDP.h"
#include "devicelink/DeviceInfo.h"
#include "engine/AmbientLight.h"
#include "engine/EffectTables.h"
#include "output/NativeOutput.h"
#include "session/SolidColor.h"
#include "settings/AmbientConfig.h"
#include "settings/AppConstants.h"
#include "settings/ImageEdgeColors.h"

namespace {

// Preset schemes accepted by ApplyColorScheme run from 1 up to this count.
constexpr std::int32_t PRESET_SCHEME_COUNT = 24;

// The choice stored for Section (its sub-index).
std::int32_t StoredChoice(const TAmbientConfig& Config, TSection Section)
{
    return Config.SectionSubIndex[static_cast<std::size_t>(SectionNumber(Section))];
}

bool IsBlank(std::string_view Text)
{
    // The characters are those the C locale treats as white space; an empty text counts as blank.
    return Text.find_first_not_of(" \t\r\n\v\f") == std::string_view::npos;
}

std::string Trimmed(std::string_view Text)
{
    const std::size_t First = Text.find_first_not_of(" \t\r\n\v\f");
    if (First == std::string_view::npos)
        return {};
    const std::size_t Last = Text.find_last_not_of(" \t\r\n\v\f");
    return std::string(Text.substr(First, Last - First + 1));
}

// Clears a flag when the scope ends, also by an exception.
class TFlagGuard {
public:
    // The guard both sets and clears the flag, so Tick cannot leave FInTick set even when a step
    // throws.
    explicit TFlagGuard(bool& Flag) : FFlag(Flag) { FFlag = true; }
    ~TFlagGuard() { FFlag = false; }
    TFlagGuard(const TFlagGuard&) = delete;
    TFlagGuard& operator=(const TFlagGuard&) = delete;

private:
    bool& FFlag;
};

} // namespace

TFrameLoop::TFrameLoop(TAmbientConfig& Config, TAmbientLight& Amb, TCommUDP* Comm,
                       TAudioAnalyzer* Analyzer, IScreenGrabber& Grabber, TFrameLoopEvents Events,
                       TFrameLoopOptions Options)
    : FConfig(Config), FAmb(Amb), FComm(Comm), FAnalyzer(Analyzer), FGrabber(Grabber),
      FEvents(std::move(Events)),
      FClock(Options.Clock ? std::move(Options.Clock) : TTickClock(TickCount32)),
      FDevicePort(Options.DevicePort), FOutput(Options.Output)
{
    // The owned native output reads the address through the lambda, so an address that
    // HandlePacket takes from a later answer reaches it; after this FOutput is never null.
    if (!FOutput) {
        FNativeOutput = std::make_unique<TNativeOutput>(
            FComm, [this] { return FConfig.ESP32IP; }, FDevicePort);
        FOutput = FNativeOutput.get();
    }
    // With no stored ID the controller counts as unbound; with one it is offline until a packet
    // from it arrives.
    FDeviceStatus = FConfig.DeviceID.empty() ? TDeviceStatus::dsUnbound : TDeviceStatus::dsOffline;
}

std::uint32_t TFrameLoop::Now() const
{
    return FClock();
}

void TFrameLoop::Tick()
{
    {
        // Only the section work is inside the try below; the heartbeat and config sends catch
        // their own failures, and any other exception leaves Tick with the flag cleared by the
        // guard.
        const TFlagGuard InTick(FInTick);
        SendHeartbeatPacket();
        CheckIsTimeOut();
        ShowDeviceStatus();
        // The loopback capture runs only while music frames are made from it.
        if (FAnalyzer)
            FAnalyzer->SetPaused(FShutdownFlag ||
                                 SectionFromNumber(FConfig.SectionIndex) != TSection::scMusic);
        try {
            if (FShutdownFlag) {
                // Switched off, every section is skipped and the black frame goes out on each
                // tick.
                FAmb.SetColorAll(0);
                SendColors();
            } else if (const auto Section = SectionFromNumber(FConfig.SectionIndex)) {
                RunSection(*Section);
            } // no section: nothing is computed or sent
            // Refresh runs after every tick that did not throw, also when no section is selected,
            // so a streaming output keeps its last frame lit.
            FOutput->Refresh(Now());
        } catch (const std::exception&) {
            // A frame that cannot be computed is skipped; the next tick tries again.
        }
    }
    // Packets that arrived while the tick ran were only marked pending; they are handled here,
    // after the guard has cleared FInTick.
    if (FInboxPending)
        ProcessInbox();
}

void TFrameLoop::RunSection(TSection Section)
{
    switch (Section) {
    case TSection::scScreen:
        RunScreenSection();
        break;
    case TSection::scMusic:
        RunMusicSection();
        break;
    case TSection::scEffects:
        RunEffectSection();
        break;
    case TSection::scSchemes:
        ApplyColorScheme(StoredChoice(FConfig, TSection::scSchemes));
        break;
    case TSection::scColors:
        ApplyCommonColor(StoredChoice(FConfig, TSection::scColors));
        break;
    }
}

void TFrameLoop::SendHeartbeatPacket()
{
    const std::uint32_t Tick = Now();
    // Unsigned subtraction keeps the spacing right across the 32-bit wrap: with FLastUdpTick
    // 0xFFFFFF00 and Tick 0x100 the difference is 0x200. The time is taken even when nothing is
    // sent below.
    if (Tick - FLastUdpTick <= UDP_BROADCAST_TIME)
        return;
    FLastUdpTick = Tick;
    if (!FComm || !FOutput->IsNative())
        return;
    try {
        // Offline, the heartbeat is a discovery broadcast carrying the stored ID; in any other
        // status it is the set-config packet.
        if (FDeviceStatus == TDeviceStatus::dsOffline) {
            FComm->SendBroadcastDiscoverWithID(FDevicePort, FConfig.DeviceID);
            // A second discovery also names the stored address, sent only when one is stored.
            if (!IsBlank(FConfig.ESP32IP))
                FComm->SendBroadcastDiscoverWithIpAndID(FConfig.ESP32IP, FDevicePort,
                                                        FConfig.DeviceID);
            return;
        }
    } catch (const std::exception&) {
        // A device ID too long for one frame: no heartbeat this time.
        return;
    }
    SendSetConfigPacket();
}

void TFrameLoop::SendSetConfigPacket()
{
    if (!FComm || !FOutput->IsNative())
        return;
    const std::int32_t Choice = FConfig.AutoOffSecs;
    const std::uint16_t OffSec =
        Choice >= 0 && Choice < static_cast<std::int32_t>(AutoOffSecs.size())
            ? AutoOffSecs[static_cast<std::size_t>(Choice)]
            : DEFAULT_OFF_SEC;
    try {
        // HasIndicator is set by HandlePacket when a device answer reports an indicator; only then
        // are its state and colour sent along.
        if (FConfig.HasIndicator) {
            const TColor C = FConfig.IndicatorColor;
            FComm->SendSetConfig(FConfig.ESP32IP, FDevicePort, OffSec, FConfig.IndicatorEnabled,
                                 GetRValue(C), GetGValue(C), GetBValue(C));
        } else {
            FComm->SendSetConfig(FConfig.ESP32IP, FDevicePort, OffSec);
        }
    } catch (const std::exception&) {
        // A send that fails is dropped; the next heartbeat sends the setting again.
    }
}

void TFrameLoop::CheckIsTimeOut()
{
    // Only an online controller falls to offline; the unsigned difference again survives the tick
    // wrap.
    if (Now() - FLastReceivedTime > UDP_TIMEOUT_MS && FDeviceStatus == TDeviceStatus::dsOnline)
        FDeviceStatus = TDeviceStatus::dsOffline;
}

void TFrameLoop::ShowDeviceStatus()
{
    TDeviceStatusView View = MakeDeviceStatusView(FDeviceStatus, FShutdownFlag, FConfig);
    // The indicator darkens on its own shorter limit, whatever the status is.
    View.HideIndicator = Now() - FLastReceivedTime > INDICATOR_FLASH_MS;
    if (FEvents.StatusChanged)
        FEvents.StatusChanged(View);
}

void TFrameLoop::RunScreenSection()
{
    TMonitorChoice Choice;
    if (FEvents.MonitorChoice)
        Choice = FEvents.MonitorChoice();
    // The selected monitor counts only while the list is visible; otherwise the first monitor is
    // grabbed.
    const std::int32_t MonitorIndex = Choice.ListVisible ? Choice.Selected : 0;
    FAmb.CaptureScreenColors(MonitorIndex, Choice.Monitors, FGrabber);
    SendColors();
}

void TFrameLoop::RunMusicSection()
{
    // Without an analyser the levels stay zero, and the music mode still runs and sends a frame.
    TAudioSpectrum Levels{};
    if (FAnalyzer) {
        FAnalyzer->CheckAndUpdateDevice();
        FAnalyzer->Update();
        Levels = FAnalyzer->GetLevels();
    }
    if (FEvents.SpectrumUpdated)
        FEvents.SpectrumUpdated(Levels);
    RunMusicMode(FAmb, StoredChoice(FConfig, TSection::scMusic), Levels);
    SendColors();
}

void TFrameLoop::RunEffectSection()
{
    // The counter runs on for ever; after 2^31 ticks it wraps rather than overflowing.
    FEffectTick = static_cast<std::int32_t>(static_cast<std::uint32_t>(FEffectTick) + 1u);
    RunDynamicEffect(FAmb, FConfig.EffectIndex, FEffectTick);
    SendColors();
}

void TFrameLoop::ApplyColorScheme(std::int32_t Index)
{
    // Any index that is neither the image colours nor a preset sends nothing, so the output keeps
    // its previous frame.
    if (Index == COLORCOMBO_INDEX)
        FAmb.ApplyEdgeColors(FConfig.ImageEdgeColors);
    else if (Index >= 1 && Index <= PRESET_SCHEME_COUNT)
        FAmb.ApplyEdgeColors(DefaultEdgeColors[static_cast<std::size_t>(Index)]);
    else
        return;
    SendColors();
}

void TFrameLoop::ApplyCommonColor(std::int32_t Index)
{
    const std::optional<TColor> Color = CommonColorByIndex(Index, FConfig);
    if (!Color)
        return; // no such item (a hand-edited settings file): nothing this tick
    FAmb.SetColorAll(LimitedSolidColor(*Color, FConfig.SolidColorBrightness));
    SendColors();
}

void TFrameLoop::ApplySolidColor(TColor Color)
{
    FAmb.SetColorAll(Color);
    SendColors();
}

void TFrameLoop::SendColors()
{
    // The native protocol without a stored address sends nothing; other outputs send whatever the
    // address.
    if (FOutput->IsNative() && FConfig.ESP32IP.empty())
        return;
    try {
        // Blacked again here, so a solid colour applied from outside while switched off still goes
        // out black.
        if (FShutdownFlag)
            FAmb.SetColorAll(0);
        const std::vector<TColor> Colors = FAmb.GetColors();
        FOutput->SendFrame(Colors, FShutdownFlag, Now());
    } catch (const std::exception&) {
        // A frame that cannot be sent is dropped; the tick goes on.
    }
}

TColor TFrameLoop::LimitedSolidColor(TColor Color, std::int32_t Percent)
{
    // Recomputes only when the colour or the percentage changes, so the colour section reuses one
    // result on tick after tick.
    if (Color != FLastSolidColorInput || Percent != FLastSolidColorPercent) {
        FLastSolidColorInput = Color;
        FLastSolidColorPercent = Percent;
        FLastSolidColorResult = LimitSolidColorBrightness(Color, Percent);
    }
    return FLastSolidColorResult;
}

void TFrameLoop::ToggleLight()
{
    FShutdownFlag = !FShutdownFlag;
}

void TFrameLoop::SwitchLightOn()
{
    if (FShutdownFlag)
        FShutdownFlag = false;
}

void TFrameLoop::ApplySectionInterval(TSection Section)
{
    switch (Section) {
    case TSection::scScreen:
        // SyncMode 0 or a value past arrSyncMode leaves the interval unchanged.
        if (FConfig.SyncMode >= 1 &&
            FConfig.SyncMode < static_cast<std::int32_t>(arrSyncMode.size()))
            SetInterval(static_cast<std::uint32_t>(
                arrSyncMode[static_cast<std::size_t>(FConfig.SyncMode)]));
        break;
    case TSection::scMusic:
        SetInterval(MusicTimerInterval);
        break;
    case TSection::scEffects:
        SetInterval(EffectTimerInterval);
        break;
    case TSection::scSchemes:
    case TSection::scColors:
        break; // the colour sections keep the interval last set
    }
}

void TFrameLoop::SetInterval(std::uint32_t Milliseconds)
{
    FInterval = Milliseconds;
    if (FEvents.IntervalChanged)
        FEvents.IntervalChanged(Milliseconds);
}

void TFrameLoop::DeviceBound()
{
    // Offline makes the next heartbeats discovery broadcasts until the new controller answers.
    FDeviceStatus = TDeviceStatus::dsOffline;
}

void TFrameLoop::OnPacket(const TProtocolPacket& Packet, const std::string& FromIP)
{
    if (FInbox.Push({Packet, FromIP}) && FEvents.Wake)
        FEvents.Wake();
}

void TFrameLoop::ProcessInbox()
{
    // When called inside a tick, the packets wait until Tick's own call at its end.
    if (FInTick) {
        FInboxPending = true; // the layout must not change under a running tick
        return;
    }
    FInboxPending = false;
    for (const TReceivedPacket& Item : FInbox.Take())
        HandlePacket(Item);
}

bool TFrameLoop::IsBoundController(const TReceivedPacket& Item, const TDeviceInfo* Info) const
{
    if (Info) {
        // A device information answer names its sender: only the bound controller counts,
        // wherever it answers from. While unbound, only the binding wizard takes them.
        const std::string Bound = Trimmed(FConfig.DeviceID);
        // Both IDs are trimmed before comparing, and an empty bound ID matches nothing.
        return !Bound.empty() && Info->HasID && Trimmed(Info->ID) == Bound;
    }
    // Any other frame is a sign of life only from the stored address.
    const std::string Stored = Trimmed(FConfig.ESP32IP);
    // The sender must equal the trimmed stored address exactly; with no stored address nothing
    // counts.
    return !Stored.empty() && Item.FromIP == Stored;
}

void TFrameLoop::HandlePacket(const TReceivedPacket& Item)
{
    const TProtocolPacket& Packet = Item.Packet;
    std::optional<TDeviceInfo> Info;
    if (Packet.CmdID == CMD_DEVICE_INFO)
        Info = ReadDeviceInfo(Packet.Payload);
    if (!IsBoundController(Item, Info ? &*Info : nullptr))
        return; // another sender changes nothing, not even the status

    // The receive time feeds both the offline timeout and the indicator.
    FDeviceStatus = TDeviceStatus::dsOnline;
    FLastReceivedTime = Now();
    if (FEvents.IndicatorFlash)
        FEvents.IndicatorFlash();
    if (!Info)
        return;

    // The bound controller, found again by its ID: its address, indicator and layout.
    FConfig.HasLedLayoutFromDevice = false;
    // The address is taken from the answer, so a controller that moved to another address is
    // followed there.
    FConfig.ESP32IP = Item.FromIP;
    if (FEvents.AddressReceived)
        FEvents.AddressReceived(Item.FromIP);
    if (Info->HasIndicator) {
        FConfig.HasIndicator = true;
        FConfig.IndicatorEnabled = Info->IndicatorOn;
        FConfig.IndicatorColor = Info->IndicatorColor;
    }
    if (Info->LayoutAccepted) {
        // The device's counts hold for this run only; they are not copied into the
        // stored LED counts.
        FConfig.HasLedLayoutFromDevice = true;
        FAmb.SetLayout(Info->LedLeft, Info->LedTop, Info->LedRight, Info->LedBottom);
    }
}
