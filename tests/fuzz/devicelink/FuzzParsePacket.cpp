// Any datagram: the parser never reads outside it, and what it accepts frames back the same.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "devicelink/CommandPayloads.h"
#include "devicelink/Protocol.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    const std::span<const std::uint8_t> Buffer(Data, Size);
    TProtocolPacket Packet;
    if (!TProtocol::ParsePacket(Buffer, Packet))
        return 0;
    if (Packet.Payload.size() != Packet.Length)
        std::abort();
    // Rebuilt with our version byte, the frame equals the accepted bytes apart from the
    // version and the checksum, which moves by the version difference.
    const TBytes Again = TProtocol::BuildPacket(Packet.CmdID, Packet.Payload);
    for (std::size_t i = 0; i < Again.size(); ++i)
        if (i != 2 && i != 6 && Again[i] != Buffer[i])
            std::abort();
    if (static_cast<std::uint8_t>(Again[6] - PROTO_VERSION + Packet.Version) != Packet.Checksum)
        std::abort();
    if (Packet.CmdID == CMD_SET_COLOR)
        if (const auto Colors = ReadColorPayload(Packet.Payload))
            if (MakeColorPayload(*Colors) != Packet.Payload)
                std::abort();
    return 0;
}
