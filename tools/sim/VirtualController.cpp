/*
 * Simulates a light controller without any socket. Handle decodes one datagram with TProtocol,
 * applies colour and configuration commands to the state it keeps, and returns at most one reply
 * packet for the caller to send. Colour frames from either Handle or ShowStreamFrame store the
 * last colours and their arrival time. IsLit and StripColors then compare that time with the
 * OffSec auto-off delay to decide whether the strip still shows those colours or black. The
 * counters sort what arrives by outcome.
 */
#include "sim/VirtualController.h"

#include <cstdio>

#include "devicelink/CommandPayloads.h"
#include "devicelink/Protocol.h"

TVirtualController::TVirtualController(TSimDevice Device) : FDevice(std::move(Device)) {}

TVirtualController::TOutcome TVirtualController::Handle(std::span<const std::uint8_t> Datagram,
                                                        TClock::time_point Now)
{
    TOutcome Out;
    TProtocolPacket Packet;
    // An invalid frame returns an outcome with no Frame, no Reply and Accepted false, and only
    // BadFrames is counted.
    if (!TProtocol::ParsePacket(Datagram, Packet)) {
        ++FCounters.BadFrames;
        return Out;
    }
    // Frames counts every valid frame, including those that are later counted as BadPayloads or
    // Ignored.
    ++FCounters.Frames;
    const TBytes& P = Packet.Payload;
    switch (Packet.CmdID) {
    case CMD_SET_COLOR:
        // A payload that ReadColorPayload refuses leaves the last colours and their time as they
        // were, so the strip keeps its current state.
        if (auto Colors = ReadColorPayload(P)) {
            FLastColors = std::move(*Colors);
            FLastColorTime = Now;
            ++FCounters.ColorFrames;
            Out.Accepted = true;
        } else {
            ++FCounters.BadPayloads;
        }
        break;
    case CMD_SET_CONFIG:
        // Two bytes carry only the auto-off delay; six bytes add the indicator's on-flag and its
        // red, green and blue bytes. Any other size changes nothing and gets no reply.
        if (P.size() != 2 && P.size() != 6) {
            ++FCounters.BadPayloads;
            break;
        }
        // The delay is big-endian: bytes 0x01 0x2C give 300 seconds.
        FDevice.OffSec = static_cast<std::uint16_t>((P[0] << 8) | P[1]);
        // The indicator is only updated when the device was created with one, and P[2] must be
        // exactly 1 to switch it on.
        if (P.size() == 6 && FDevice.Indicator)
            *FDevice.Indicator = TSimIndicator{P[2] == 1, RGB(P[3], P[4], P[5])};
        Out.Accepted = true;
        // The reply echoes the delay now in effect.
        Out.Reply = TProtocol::BuildPacket(CMD_SET_CONFIG, MakeSetConfigPayload(FDevice.OffSec));
        break;
    case CMD_PING:
        Out.Accepted = true;
        break;
    case CMD_DISCOVER:
        // An empty payload addresses every controller. A non-empty one must equal the ID byte for
        // byte, so "HVSIM0002" is ignored by a device whose ID is "HVSIM0001".
        if (!P.empty() && std::string(P.begin(), P.end()) != FDevice.ID) {
            ++FCounters.Ignored;
            break;
        }
        Out.Accepted = true;
        {
            const std::string Text = DeviceInfoText();
            Out.Reply = TProtocol::BuildPacket(
                CMD_DEVICE_INFO,
                std::span(reinterpret_cast<const std::uint8_t*>(Text.data()), Text.size()));
        }
        break;
    default:
        ++FCounters.Ignored;
        break;
    }
    // Frame is set for every valid frame, whether accepted or not.
    Out.Frame = std::move(Packet);
    return Out;
}

// Counts as a valid colour frame even though no datagram went through Handle, and restarts the
// auto-off delay just as CMD_SET_COLOR does.
void TVirtualController::ShowStreamFrame(std::vector<TColor> Colors, TClock::time_point Now)
{
    ++FCounters.Frames;
    ++FCounters.ColorFrames;
    FLastColors = std::move(Colors);
    FLastColorTime = Now;
}

bool TVirtualController::IsLit(TClock::time_point Now) const
{
    if (!FLastColorTime)
        return false;
    if (FDevice.OffSec == AUTO_OFF_NEVER)
        return true;
    // The comparison is strict: with OffSec 60 and a frame at time t, the strip is already dark at
    // exactly t + 60 s.
    return Now - *FLastColorTime < std::chrono::seconds(FDevice.OffSec);
}

std::vector<TColor> TVirtualController::StripColors(TClock::time_point Now) const
{
    if (IsLit(Now))
        return FLastColors;
    // Black keeps the LED count of the last frame. Before any frame, both vectors are empty.
    return std::vector<TColor>(FLastColors.size(), 0);
}

std::string TVirtualController::DeviceInfoText() const
{
    std::string Text = "ID=" + FDevice.ID + ";DEVICE=" + std::to_string(FDevice.DeviceType) +
                       ";V=" + FDevice.Firmware + ";WIFI=1;UART=0";
    if (FDevice.Indicator) {
        char Ind[16];
        // IND is eight hex digits: 01 or 00 for on or off, then red, green and blue. For example,
        // on with pure red gives 01FF0000.
        std::snprintf(Ind, sizeof Ind, "%s%02X%02X%02X", FDevice.Indicator->On ? "01" : "00",
                      GetRValue(FDevice.Indicator->Color), GetGValue(FDevice.Indicator->Color),
                      GetBValue(FDevice.Indicator->Color));
        Text += ";IND=";
        Text += Ind;
    }
    // Layout fields are appended only when a layout is present. The default layout gives
    // LL=15;LT=30;LR=15;LB=30.
    if (const auto& L = FDevice.Layout) {
        Text += ";LL=" + std::to_string(L->Left) + ";LT=" + std::to_string(L->Top) +
                ";LR=" + std::to_string(L->Right) + ";LB=" + std::to_string(L->Bottom);
    }
    return Text;
}
