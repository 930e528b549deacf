/*
 * Builds and reads the byte payloads carried inside protocol frames; every multi-byte number is
 * big-endian, and ReadColorPayload reverses MakeColorPayload.
 */
#include "devicelink/CommandPayloads.h"

#include <stdexcept>

#include "devicelink/Protocol.h"

TBytes MakeColorPayload(std::span<const TColor> Colors)
{
    const std::size_t n = Colors.size();
    // At most 21844 LEDs: 2 + 3 * 21844 = 65534 bytes still fits the 16-bit length field.
    if (n > (PROTO_MAX_PAYLOAD - 2) / 3)
        throw std::length_error("colour frame: too many LEDs for one frame");
    TBytes Payload;
    Payload.reserve(2 + 3 * n);
    // Example: 300 LEDs give count bytes 0x01, 0x2C.
    Payload.push_back(static_cast<std::uint8_t>(n >> 8));
    Payload.push_back(static_cast<std::uint8_t>(n & 0xFFu));
    for (const TColor c : Colors) {
        Payload.push_back(GetRValue(c));
        Payload.push_back(GetGValue(c));
        Payload.push_back(GetBValue(c));
    }
    return Payload;
}

std::optional<std::vector<TColor>> ReadColorPayload(std::span<const std::uint8_t> Payload)
{
    if (Payload.size() < 2)
        return std::nullopt;
    const std::size_t n = static_cast<std::size_t>((Payload[0] << 8) | Payload[1]);
    // Count and size must agree exactly: a count of 2 needs 8 bytes, and a count of 0 with 2 bytes
    // yields an empty list, not nothing.
    if (Payload.size() != 2 + 3 * n)
        return std::nullopt;
    std::vector<TColor> Colors(n);
    for (std::size_t i = 0; i < n; ++i)
        Colors[i] = RGB(Payload[2 + 3 * i], Payload[3 + 3 * i], Payload[4 + 3 * i]);
    return Colors;
}

TBytes MakeSetConfigPayload(std::uint16_t OffSec)
{
    return {static_cast<std::uint8_t>(OffSec >> 8), static_cast<std::uint8_t>(OffSec & 0xFFu)};
}

TBytes MakeSetConfigPayload(std::uint16_t OffSec, bool IndicatorEnabled, std::uint8_t R,
                            std::uint8_t G, std::uint8_t B)
{
    TBytes Payload = MakeSetConfigPayload(OffSec);
    // Six bytes in all: delay high, delay low, indicator flag 0 or 1, red, green, blue.
    Payload.insert(Payload.end(), {static_cast<std::uint8_t>(IndicatorEnabled ? 1 : 0), R, G, B});
    return Payload;
}

TBytes MakeDiscoverPayload(std::string_view Sn)
{
    return TBytes(Sn.begin(), Sn.end());
}
