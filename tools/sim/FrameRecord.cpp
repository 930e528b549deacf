/*
 * Turns one received frame into a single-line JSON object for the record file. FrameRecordLine
 * always writes the time, command number and name and the accepted flag, then adds fields by
 * command: the decoded colours of an accepted colour frame, the off delay and optional indicator
 * of an accepted config frame, the ID text of a discover frame, and the raw payload in hex for
 * everything else. The helpers above it do the JSON quoting and the hex formatting.
 */
#include "sim/FrameRecord.h"

#include <cstdio>

#include "devicelink/CommandPayloads.h"
#include "devicelink/Protocol.h"

namespace {

std::string JsonString(const TBytes& Bytes)
{
    std::string Out = "\"";
    for (const std::uint8_t b : Bytes) {
        if (b == '"' || b == '\\') {
            Out += '\\';
            Out += static_cast<char>(b);
        } else if (b < 0x20 || b >= 0x7F) {
            char Esc[8];
            std::snprintf(Esc, sizeof Esc, "\\u%04X", b);
            Out += Esc;
        } else {
            Out += static_cast<char>(b);
        }
    }
    return Out + "\"";
}

std::string HexColor(TColor c)
{
    char Text[16];
    // Gives quoted text such as "#FF8000", red first, whatever order the channels have inside
    // TColor.
    std::snprintf(Text, sizeof Text, "\"#%02X%02X%02X\"", GetRValue(c), GetGValue(c), GetBValue(c));
    return Text;
}

std::string HexBytes(const TBytes& Bytes)
{
    std::string Out = "\"";
    char Two[4];
    for (const std::uint8_t b : Bytes) {
        std::snprintf(Two, sizeof Two, "%02X", b);
        Out += Two;
    }
    return Out + "\"";
}

const char* CommandName(std::uint8_t Cmd)
{
    switch (Cmd) {
    case CMD_SET_COLOR:
        return "SET_COLOR";
    case CMD_SET_CONFIG:
        return "SET_CONFIG";
    case CMD_PING:
        return "PING";
    case CMD_DISCOVER:
        return "DISCOVER";
    case CMD_DEVICE_INFO:
        return "DEVICE_INFO";
    default:
        return "UNKNOWN";
    }
}

} // namespace

std::string FrameRecordLine(double Seconds, const TProtocolPacket& Packet, bool Accepted)
{
    char Head[160];
    std::snprintf(Head, sizeof Head, "{\"t\":%.6f,\"cmd\":%u,\"name\":\"%s\",\"accepted\":%s",
                  Seconds, static_cast<unsigned>(Packet.CmdID), CommandName(Packet.CmdID),
                  Accepted ? "true" : "false");
    std::string Line = Head;
    const TBytes& P = Packet.Payload;
    if (Packet.CmdID == CMD_SET_COLOR && Accepted) {
        // A payload that does not decode gives an empty list, so the line then reads
        // "leds":0,"colors":[].
        const auto Colors = ReadColorPayload(P).value_or(std::vector<TColor>{});
        Line += ",\"leds\":" + std::to_string(Colors.size()) + ",\"colors\":[";
        for (std::size_t i = 0; i < Colors.size(); ++i)
            Line += (i ? "," : "") + HexColor(Colors[i]);
        Line += "]";
    } else if (Packet.CmdID == CMD_SET_CONFIG && Accepted) {
        // The first two payload bytes are the delay, high byte first: 0x00 0x3C gives 60. The
        // indicator object is added only when the payload is exactly six bytes long.
        Line += ",\"off_sec\":" + std::to_string((P[0] << 8) | P[1]);
        if (P.size() == 6)
            Line += std::string(",\"indicator\":{\"on\":") + (P[2] == 1 ? "true" : "false") +
                    ",\"color\":" + HexColor(RGB(P[3], P[4], P[5])) + "}";
    } else if (Packet.CmdID == CMD_DISCOVER) {
        Line += ",\"id\":" + JsonString(P);
    } else {
        Line += ",\"payload\":" + HexBytes(P);
    }
    return Line + "}";
}
