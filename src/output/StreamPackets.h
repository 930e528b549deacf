#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "devicelink/ProtocolPacket.h"
#include "settings/Color.h"

// Packet builders of the streaming LED protocols. Colours are 0x00BBGGRR values in wire
// order; every protocol carries them as red, green, blue bytes from LED 0 on.

// --- DDP ---
inline constexpr std::uint16_t DDP_PORT = 4048;
inline constexpr std::size_t DDP_HEADER_SIZE = 10;
inline constexpr std::size_t DDP_MAX_DATA = 1440; // 480 LEDs a packet
inline constexpr std::uint8_t DDP_FLAGS_V1 = 0x40;
inline constexpr std::uint8_t DDP_FLAG_PUSH = 0x01;
inline constexpr std::uint8_t DDP_TYPE_RGB8 = 0x0B;
inline constexpr std::uint8_t DDP_DEST_DISPLAY = 1;

// One frame as DDP packets of at most 480 LEDs; the last carries the push flag. Sequence is
// the number the previous packet used (0 before the first); each packet takes the next of
// 1..15, wrapping from 15 to 1. Nothing for an empty frame.
std::vector<TBytes> BuildDdpPackets(std::span<const TColor> Colors, std::uint8_t& Sequence);

// --- WLED realtime UDP ---
inline constexpr std::uint16_t WLED_PORT = 21324;
inline constexpr std::uint8_t WLED_DRGB = 2;
inline constexpr std::uint8_t WLED_DNRGB = 4;
inline constexpr std::size_t WLED_DRGB_MAX_LEDS = 490;
inline constexpr std::size_t WLED_DNRGB_MAX_LEDS = 489;
inline constexpr std::uint8_t WLED_TIMEOUT_SECONDS = 2;

// One frame as a single DRGB packet (up to 490 LEDs) or as DNRGB packets of at most 489 LEDs
// with their start index. Nothing for an empty frame.
std::vector<TBytes> BuildWledPackets(std::span<const TColor> Colors);

// --- E1.31 (streaming ACN) ---
inline constexpr std::uint16_t E131_PORT = 5568;
inline constexpr std::size_t E131_LEDS_PER_UNIVERSE = 170;
inline constexpr std::size_t E131_HEADER_SIZE = 126; // root, framing and DMP layers + start code
inline constexpr std::uint16_t E131_MAX_UNIVERSE = 63999;
inline constexpr std::uint8_t E131_PRIORITY = 100;

// The sender's identity in every packet.
struct TE131Source {
    std::array<std::uint8_t, 16> Cid{};
    std::string Name = "Halovane"; // at most 63 bytes are sent
};

// One frame as E1.31 data packets of 170 LEDs (510 channels) each, from FirstUniverse on;
// LEDs past universe 63999 are not sent. Sequences holds the last sequence number used per
// universe offset and grows as needed. Nothing for an empty frame or universe 0.
std::vector<TBytes> BuildE131Packets(std::span<const TColor> Colors, const TE131Source& Source,
                                     std::uint16_t FirstUniverse,
                                     std::vector<std::uint8_t>& Sequences);

// 32 hexadecimal digits into 16 bytes; false for any other text.
bool ParseCid(const std::string& Text, std::array<std::uint8_t, 16>& Cid);
// 16 bytes as 32 upper-case hexadecimal digits.
std::string CidToText(const std::array<std::uint8_t, 16>& Cid);
