#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "devicelink/ProtocolPacket.h"

// Frame header bytes and the version we send.
inline constexpr std::uint8_t PROTO_HEADER_HI = 0x55;
inline constexpr std::uint8_t PROTO_HEADER_LO = 0xAA;
inline constexpr std::uint8_t PROTO_VERSION = 1;
// Bytes before the payload: header (2), version, command, length (2), checksum.
inline constexpr std::size_t PROTO_HEADER_SIZE = 7;
// Largest payload the 16-bit length field can describe.
inline constexpr std::size_t PROTO_MAX_PAYLOAD = 65535;

// Command identifiers.
inline constexpr std::uint8_t CMD_SET_COLOR = 0x01;
inline constexpr std::uint8_t CMD_SET_CONFIG = 0x02;
inline constexpr std::uint8_t CMD_PING = 0x04;
inline constexpr std::uint8_t CMD_DISCOVER = 0x10;
inline constexpr std::uint8_t CMD_DEVICE_INFO = 0x11;

// The UDP port every controller listens on.
inline constexpr std::uint16_t ESP32_UDP_PORT = 10080;

// Auto-off delays in seconds, indexed by the stored setting; the last entry (65535) means never.
inline constexpr std::array<std::uint16_t, 15> AutoOffSecs = {
    10, 30, 60, 180, 300, 600, 900, 1200, 1800, 2700, 3600, 7200, 10800, 18000, 65535};
// The OffSec value that keeps the strip on for ever.
inline constexpr std::uint16_t AUTO_OFF_NEVER = 65535;

// The frame codec: builds and checks frames, holds no state.
class TProtocol {
public:
    // Low 8 bits of the sum of Data[0..Len-1] without offset 6; throws std::out_of_range when
    // Len is negative or beyond Data.
    static std::uint8_t CalcChecksumEx(std::span<const std::uint8_t> Data, std::int32_t Len);
    // A complete frame for CmdID and Payload; throws std::length_error above 65535 payload bytes.
    static TBytes BuildPacket(std::uint8_t CmdID, std::span<const std::uint8_t> Payload = {});
    // True when Buffer starts with a valid frame; Packet is cleared first, then filled.
    static bool ParsePacket(std::span<const std::uint8_t> Buffer, TProtocolPacket& Packet);
};
