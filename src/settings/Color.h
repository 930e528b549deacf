#pragma once

#include <cstdint>

// A colour as 0x00BBGGRR: red in bits 0-7, green 8-15, blue 16-23, top byte zero.
using TColor = std::uint32_t;

// Channel access in the 0x00BBGGRR layout.
constexpr std::uint8_t GetRValue(TColor c) noexcept
{
    return static_cast<std::uint8_t>(c & 0xFFu);
}
constexpr std::uint8_t GetGValue(TColor c) noexcept
{
    return static_cast<std::uint8_t>((c >> 8) & 0xFFu);
}
constexpr std::uint8_t GetBValue(TColor c) noexcept
{
    return static_cast<std::uint8_t>((c >> 16) & 0xFFu);
}

// Packs three channels into a colour.
constexpr TColor RGB(std::uint8_t r, std::uint8_t g, std::uint8_t b) noexcept
{
    return static_cast<TColor>(r) | (static_cast<TColor>(g) << 8) | (static_cast<TColor>(b) << 16);
}
