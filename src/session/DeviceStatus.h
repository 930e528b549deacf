#pragma once

#include <cstdint>
#include <string>

#include "settings/Color.h"

class TAmbientConfig;

// How the bound controller is doing, as the status area shows it.
enum class TDeviceStatus : std::uint8_t {
    dsNone = 0,    // only before the window has been set up
    dsUnbound = 1, // no controller bound
    dsOnline = 2,  // a valid frame arrived recently
    dsOffline = 3, // bound, but nothing heard for a while
};

// Label colours of the status area.
inline constexpr TColor STATUS_GREY = 0x898989;
inline constexpr TColor STATUS_LIGHT_GREY = 0xD9D9D9;
// Font sizes of the status button: the longer "switched off" caption uses the smaller one.
inline constexpr int STATUS_BUTTON_FONT_OFF = 11;
inline constexpr int STATUS_BUTTON_FONT = 14;

// What the status area should show after one refresh. The window applies it as it stands;
// when UpdateArea is false it changes only the indicator and the button's font size.
struct TDeviceStatusView {
    TDeviceStatus Status = TDeviceStatus::dsNone;
    bool HideIndicator = false; // no frame for more than 100 ms: the indicator goes dark
    int StateButtonFontSize = STATUS_BUTTON_FONT;
    bool UpdateArea = false; // false only for dsNone outside the switched-off state
    std::string SnText;      // device ID line (lblSn)
    std::string IPText;      // address line (lblIP)
    TColor LabelColor = STATUS_GREY;
    bool ShowStateButton = false; // btnDeviceState visible, with StateButtonCaption
    std::string StateButtonCaption;
    bool StateButtonBinds = false; // a click on the button opens the binding wizard
    bool ShowOffline = false;      // imgOffline visible (else hidden and imgOnline repainted)

    friend bool operator==(const TDeviceStatusView&, const TDeviceStatusView&) = default;
};

// The status area for Status (or for the switched-off light), with texts in the current
// language; HideIndicator is left false for the caller to set.
TDeviceStatusView MakeDeviceStatusView(TDeviceStatus Status, bool ShutdownFlag,
                                       const TAmbientConfig& Config);
