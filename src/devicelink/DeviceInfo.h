#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "settings/Color.h"

// What a controller says about itself in a device-information answer.
struct TDeviceInfo {
    bool HasID = false;      // "ID" was present (an answer without it is no device)
    std::string ID;          // the controller's device ID (serial number)
    std::int32_t Device = 0; // device type; 0 when not a number
    std::string Version;     // firmware version text
    bool Wifi = false;       // "WIFI" is "1"
    bool Uart = false;       // "UART" is "1"

    bool HasIndicator = false; // a well-formed "IND" item was present
    bool IndicatorOn = false;
    TColor IndicatorColor = 0;

    // LED counts per side; -1 when missing or not a number.
    std::int32_t LedLeft = -1;
    std::int32_t LedTop = -1;
    std::int32_t LedRight = -1;
    std::int32_t LedBottom = -1;
    bool LayoutAccepted = false; // some "L" item was present and every count is in range

    friend bool operator==(const TDeviceInfo&, const TDeviceInfo&) = default;
};

// Reads a device-information payload ("NAME=value;..."); never fails, unknown items are ignored.
TDeviceInfo ReadDeviceInfo(std::span<const std::uint8_t> Payload);
