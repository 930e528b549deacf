/*
 * Parses a controller's text answer, NAME=value items separated by ';', into TDeviceInfo, using
 * ParseInteger for numbers and ReadIndicator for the indicator item. Items are read in order, so a
 * repeated name keeps its last value, and the four layout counts are checked together only after
 * every item is read.
 */
#include "devicelink/DeviceInfo.h"

#include <optional>
#include <string_view>

#include "base/StrictInteger.h"

namespace {

// A whole decimal integer with an optional sign ("+4", "-4"; not "+-4"), or nothing.
std::optional<std::int32_t> ParseDecimal(std::string_view Text)
{
    return ParseInteger<std::int32_t>(Text, 10, TPlusSign::psAccepted);
}

// Exactly the given characters in base 16 with no sign, so "1G" or "+F" give nothing.
std::optional<std::uint8_t> ParseHexByte(std::string_view Two)
{
    return ParseInteger<std::uint8_t>(Two, 16);
}

// "IND": two characters on/off ("01" = on), then red, green and blue in hex.
void ReadIndicator(std::string_view Value, TDeviceInfo& Info)
{
    // An item that is not 8 characters long, or that has a bad colour digit, leaves Info
    // unchanged; any on/off pair except "01" reads as off.
    if (Value.size() != 8)
        return;
    const auto R = ParseHexByte(Value.substr(2, 2));
    const auto G = ParseHexByte(Value.substr(4, 2));
    const auto B = ParseHexByte(Value.substr(6, 2));
    if (!R || !G || !B)
        return;
    Info.HasIndicator = true;
    Info.IndicatorOn = Value.substr(0, 2) == "01";
    Info.IndicatorColor = RGB(*R, *G, *B);
}

bool InRange(std::int32_t v, std::int32_t Lo, std::int32_t Hi)
{
    return v >= Lo && v <= Hi;
}

} // namespace

TDeviceInfo ReadDeviceInfo(std::span<const std::uint8_t> Payload)
{
    const std::string_view Text(reinterpret_cast<const char*>(Payload.data()), Payload.size());
    TDeviceInfo Info;
    bool AnyLayoutItem = false;
    std::size_t Pos = 0;
    // Using <= lets the text after the last ';' be read; a trailing ';' or an empty payload gives
    // one empty item, which has no '=' and is skipped.
    while (Pos <= Text.size()) {
        std::size_t End = Text.find(';', Pos);
        if (End == std::string_view::npos)
            End = Text.size();
        const std::string_view Item = Text.substr(Pos, End - Pos);
        Pos = End + 1;
        // The split is at the first '=', so a value may itself contain '='; "ID=" sets HasID with
        // an empty ID.
        const std::size_t Eq = Item.find('=');
        if (Eq == std::string_view::npos)
            continue;
        const std::string_view Name = Item.substr(0, Eq);
        const std::string_view Value = Item.substr(Eq + 1);
        if (Name == "ID") {
            Info.HasID = true;
            Info.ID = Value;
        } else if (Name == "DEVICE") {
            Info.Device = ParseDecimal(Value).value_or(0);
        } else if (Name == "V") {
            Info.Version = Value;
        } else if (Name == "WIFI") {
            Info.Wifi = Value == "1";
        } else if (Name == "UART") {
            Info.Uart = Value == "1";
        } else if (Name == "IND") {
            ReadIndicator(Value, Info);
        } else if (Name == "LL" || Name == "LT" || Name == "LR" || Name == "LB") {
            AnyLayoutItem = true;
            const std::int32_t Count = ParseDecimal(Value).value_or(-1);
            std::int32_t& Side = Name == "LL"   ? Info.LedLeft
                                 : Name == "LT" ? Info.LedTop
                                 : Name == "LR" ? Info.LedRight
                                                : Info.LedBottom;
            Side = Count;
        }
    }
    // Only the bottom count may be 0. Example: LL=10;LT=20;LR=10;LB=0 is accepted, while a missing
    // or non-numeric count stays -1 and rejects the layout.
    Info.LayoutAccepted = AnyLayoutItem && InRange(Info.LedLeft, 1, 99) &&
                          InRange(Info.LedTop, 1, 99) && InRange(Info.LedRight, 1, 99) &&
                          InRange(Info.LedBottom, 0, 99);
    return Info;
}
