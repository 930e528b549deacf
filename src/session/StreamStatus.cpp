/*
 * Builds the status-area view for streaming outputs. It starts from the base view of
 * MakeDeviceStatusView and sets the protocol label and host. It then settles on one of three
 * outcomes, tried in order: switched off, WLED with or without its information, or plain
 * streaming.
 */
#include "session/StreamStatus.h"

#include "i18n/Language.h"

namespace {

std::string ProtocolLabel(TOutputProtocol Protocol)
{
    switch (Protocol) {
    case TOutputProtocol::opDdp:
        return "DDP";
    case TOutputProtocol::opWled:
        return "WLED";
    case TOutputProtocol::opE131:
        return "E1.31";
    case TOutputProtocol::opNative:
        // The native protocol gets an empty label, as does any value outside the four cases.
        break;
    }
    return {};
}

} // namespace

TDeviceStatusView MakeStreamStatusView(TOutputProtocol Protocol, const std::string& Host,
                                       const std::optional<TWledInfo>& Info, bool ShutdownFlag,
                                       const TAmbientConfig& Config)
{
    TDeviceStatusView V = MakeDeviceStatusView(
        ShutdownFlag ? TDeviceStatus::dsOffline : TDeviceStatus::dsNone, ShutdownFlag, Config);
    V.UpdateArea = true;
    V.SnText = ProtocolLabel(Protocol);
    V.IPText = Host;
    if (ShutdownFlag)
        return V; // "switched off, click to open", as for the native controller
    // Info only counts for WLED: a DDP or E1.31 caller that passes Info still falls through to the
    // streaming view.
    if (Protocol == TOutputProtocol::opWled && Info) {
        V.Status = TDeviceStatus::dsOnline;
        V.SnText = Info->Name + " " + Info->Version;
        V.IPText = Host + " · " + std::to_string(Info->LedCount) + " LED";
        V.LabelColor = STATUS_LIGHT_GREY;
        return V;
    }
    if (Protocol == TOutputProtocol::opWled) {
        V.Status = TDeviceStatus::dsOffline;
        V.LabelColor = STATUS_GREY;
        V.ShowStateButton = true;
        V.StateButtonCaption = GetText("Msg.WledNoAnswer", "WLED 无应答");
        V.ShowOffline = true;
        return V;
    }
    // No reply exists in these protocols: neither online nor offline.
    V.Status = TDeviceStatus::dsNone;
    // Appends to the protocol label, giving "DDP · " followed by the streaming text.
    V.SnText += " · " + GetText("Msg.Streaming", "正在发送");
    V.LabelColor = STATUS_LIGHT_GREY;
    return V;
}
