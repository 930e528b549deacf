#pragma once

#include <QColor>

#include "settings/Color.h"

// A 0x00BBGGRR colour as an opaque Qt colour.
inline QColor ToQColor(TColor Color)
{
    return QColor(GetRValue(Color), GetGValue(Color), GetBValue(Color));
}

// A Qt colour as 0x00BBGGRR; the alpha channel is dropped.
inline TColor FromQColor(const QColor& Color)
{
    return RGB(static_cast<std::uint8_t>(Color.red()), static_cast<std::uint8_t>(Color.green()),
               static_cast<std::uint8_t>(Color.blue()));
}

// A 0x00BBGGRR colour as an opaque 0xAARRGGBB pixel of a 32-bit image.
constexpr QRgb ToQRgb(TColor Color) noexcept
{
    return 0xFF000000u | (static_cast<QRgb>(GetRValue(Color)) << 16) |
           (static_cast<QRgb>(GetGValue(Color)) << 8) | GetBValue(Color);
}
