/*
 * Holds the binding wizard's helpers, none of which keep state between calls. They propose side
 * counts for an LED total, accept a trimmed dotted IPv4 address, filter and sort the controllers a
 * finder reports, and write a finished binding into the settings and save it.
 */
#include "dialogs/StreamBinding.h"

#include <algorithm>
#include <set>

#include "base/AsciiCase.h"
#include "devicelink/LocalAddresses.h"
#include "settings/AmbientConfig.h"

std::optional<std::array<std::int32_t, 4>> ProposeSideCounts(std::int32_t Leds)
{
    if (Leds < 3)
        return std::nullopt;
    // Four sides of at most 99 hold 396 LEDs, so capping N here is what lets the top-up loop below
    // end.
    const std::int32_t N = std::min(Leds, 4 * 99);
    // Rounds N*9/50 to nearest, where 50 is 9+16+9+16. For Leds=100: Side=925/50=18, Rest=64,
    // Top=32, Bottom=32, giving {18,32,18,32}.
    const std::int32_t Side = std::clamp((N * 9 + 25) / 50, 1, 99);
    const std::int32_t Rest = N - 2 * Side;
    const std::int32_t Top = std::clamp((Rest + 1) / 2, 1, 99);
    const std::int32_t Bottom = std::clamp(Rest - Top, 0, 99);
    std::array<std::int32_t, 4> Counts{Side, Top, Side, Bottom};
    // What the clamps cut off goes to the other sides while they have room.
    std::int32_t Missing = N - (Counts[0] + Counts[1] + Counts[2] + Counts[3]);
    // Round-robin over the sides that still have room. For Leds=500: N=396, Side=71, Top and
    // Bottom clamp to 99, Missing=56, and left and right each rise by 28 to 99.
    for (std::size_t i = 0; Missing > 0; i = (i + 1) % 4)
        if (Counts[i] < 99) {
            ++Counts[i];
            --Missing;
        }
    return Counts;
}

std::optional<std::string> ReadDottedAddress(const std::string& Text)
{
    // Empty or all-blank text has no first character and yields nothing.
    const std::size_t First = Text.find_first_not_of(" \t");
    if (First == std::string::npos)
        return std::nullopt;
    const std::string Trimmed = Text.substr(First, Text.find_last_not_of(" \t") - First + 1);
    std::uint32_t Unused = 0;
    // Only the validity check is needed; the parsed value is discarded.
    if (!ParseDottedIPv4(Trimmed, Unused))
        return std::nullopt;
    return Trimmed;
}

std::vector<TFoundController> ListFoundControllers(const std::vector<TFoundController>& Found)
{
    // mDNS names compare without regard to ASCII case.
    std::vector<TFoundController> List;
    std::set<std::string> Names;
    for (const TFoundController& C : Found)
        if (ReadDottedAddress(C.Address) && Names.insert(ToLowerAscii(C.Name)).second)
            List.push_back(C);
    // Lowercased names are unique after the filter, so the order is fully determined even though
    // the sort is not stable.
    std::sort(List.begin(), List.end(), [](const auto& A, const auto& B) {
        return ToLowerAscii(A.Name) < ToLowerAscii(B.Name);
    });
    return List;
}

void ApplyStreamBinding(TAmbientConfig& Config, const TStreamBinding& Binding)
{
    Config.OutputProtocol = OutputProtocolName(Binding.Protocol);
    Config.OutputHost = Binding.Host;
    // The same host also goes into ESP32IP. The device ID is cleared and the layout is marked as
    // not read from a device, since the counts come from the wizard.
    Config.ESP32IP = Binding.Host;
    Config.DeviceID.clear();
    Config.LEDCountLeft = Binding.Counts[0];
    Config.LEDCountTop = Binding.Counts[1];
    Config.LEDCountRight = Binding.Counts[2];
    Config.LEDCountBottom = Binding.Counts[3];
    Config.HasLedLayoutFromDevice = false;
    Config.Save();
}
