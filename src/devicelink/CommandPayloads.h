#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "devicelink/ProtocolPacket.h"
#include "settings/Color.h"

// Colour-frame payload: LED count (16 bits, big-endian), then red, green, blue per LED.
// Throws std::length_error when the strip cannot fit one frame.
TBytes MakeColorPayload(std::span<const TColor> Colors);

// The LED colours of a colour-frame payload; nothing when the count does not match its size.
std::optional<std::vector<TColor>> ReadColorPayload(std::span<const std::uint8_t> Payload);

// Short set-config payload: the auto-off delay only.
TBytes MakeSetConfigPayload(std::uint16_t OffSec);

// Long set-config payload: the auto-off delay and the indicator light.
TBytes MakeSetConfigPayload(std::uint16_t OffSec, bool IndicatorEnabled, std::uint8_t R,
                            std::uint8_t G, std::uint8_t B);

// Discovery payload: the device ID as its bytes, no length and no terminator.
TBytes MakeDiscoverPayload(std::string_view Sn);
