#pragma once

#include <cstdint>
#include <vector>

// An owned run of bytes: a frame, a payload or a datagram.
using TBytes = std::vector<std::uint8_t>;

// One decoded frame, copied by value; Payload holds exactly Length bytes.
struct TProtocolPacket {
    std::uint8_t Version = 0;
    std::uint8_t CmdID = 0;
    std::uint16_t Length = 0;
    std::uint8_t Checksum = 0;
    TBytes Payload;

    friend bool operator==(const TProtocolPacket&, const TProtocolPacket&) = default;
};
