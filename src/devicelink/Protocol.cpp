/*
 * Encodes and checks frames made of a 7-byte header and a payload. BuildPacket and ParsePacket
 * share CalcChecksumEx, which skips the checksum byte so that one sum serves both.
 */
#include "devicelink/Protocol.h"

#include <stdexcept>

std::uint8_t TProtocol::CalcChecksumEx(std::span<const std::uint8_t> Data, std::int32_t Len)
{
    if (Len < 0 || static_cast<std::size_t>(Len) > Data.size())
        throw std::out_of_range("CalcChecksumEx: length beyond the data");
    unsigned Sum = 0;
    // Offset 6 holds the checksum itself: 0 while building, the received value while checking.
    // Example: the ping frame 55 AA 01 04 00 00 sums to 0x104, so its checksum is 0x04.
    for (std::int32_t i = 0; i < Len; ++i)
        if (i != 6)
            Sum += Data[static_cast<std::size_t>(i)];
    return static_cast<std::uint8_t>(Sum & 0xFFu);
}

TBytes TProtocol::BuildPacket(std::uint8_t CmdID, std::span<const std::uint8_t> Payload)
{
    const std::size_t n = Payload.size();
    if (n > PROTO_MAX_PAYLOAD)
        throw std::length_error("BuildPacket: payload longer than 65535 bytes");
    TBytes Frame;
    Frame.reserve(PROTO_HEADER_SIZE + n);
    Frame.push_back(PROTO_HEADER_HI);
    Frame.push_back(PROTO_HEADER_LO);
    Frame.push_back(PROTO_VERSION);
    Frame.push_back(CmdID);
    Frame.push_back(static_cast<std::uint8_t>(n >> 8));
    Frame.push_back(static_cast<std::uint8_t>(n & 0xFFu));
    // This is a placeholder, filled only after the payload is appended, because the sum covers the
    // payload.
    Frame.push_back(0);
    Frame.insert(Frame.end(), Payload.begin(), Payload.end());
    Frame[6] = CalcChecksumEx(Frame, static_cast<std::int32_t>(Frame.size()));
    return Frame;
}

bool TProtocol::ParsePacket(std::span<const std::uint8_t> Buffer, TProtocolPacket& Packet)
{
    Packet = TProtocolPacket{};
    if (Buffer.size() < PROTO_HEADER_SIZE)
        return false;
    if (Buffer[0] != PROTO_HEADER_HI || Buffer[1] != PROTO_HEADER_LO)
        return false;
    // The version is recorded but not compared with PROTO_VERSION; a failure after this point
    // leaves the header fields set in Packet.
    Packet.Version = Buffer[2];
    Packet.CmdID = Buffer[3];
    Packet.Length = static_cast<std::uint16_t>((Buffer[4] << 8) | Buffer[5]);
    Packet.Checksum = Buffer[6];
    const std::size_t FrameLen = PROTO_HEADER_SIZE + Packet.Length;
    // Bytes past FrameLen are ignored.
    if (Buffer.size() < FrameLen)
        return false;
    Packet.Payload.assign(Buffer.begin() + PROTO_HEADER_SIZE, Buffer.begin() + FrameLen);
    return CalcChecksumEx(Buffer, static_cast<std::int32_t>(FrameLen)) == Packet.Checksum;
}
