/*
 * Turns the program's arguments into a TSimOptions. ParseSimOptions walks the arguments in order,
 * and each option that takes a value reads the next argument through a small lambda. Numbers go
 * through ToInteger, which checks the allowed range, and the layout and indicator texts have their
 * own parsers. A later option overrides an earlier one. After the loop, the device ID and firmware
 * are checked for characters they must not contain. Every error is thrown as std::invalid_argument
 * with a message naming the option and the text it received.
 */
#include "sim/SimOptions.h"

#include <optional>
#include <stdexcept>

#include "base/StrictInteger.h"

namespace {

long long ToInteger(const std::string& Option, const std::string& Text, long long Lo, long long Hi)
{
    // Text that is not a whole number inside [Lo, Hi] throws, with both bounds in the message.
    const std::optional<long long> Value = ParseIntegerIn<long long>(Text, Lo, Hi);
    if (!Value)
        throw std::invalid_argument(Option + ": expected a whole number from " +
                                    std::to_string(Lo) + " to " + std::to_string(Hi) + ", got \"" +
                                    Text + "\"");
    return *Value;
}

TSimLayout ParseLayout(const std::string& Text)
{
    int Parts[4] = {};
    std::size_t Pos = 0;
    for (int i = 0; i < 4; ++i) {
        const std::size_t Comma = Text.find(',', Pos);
        const bool Last = i == 3;
        // The first three items must each end in a comma and the fourth must not; "15,30,15" fails
        // at the third item and "1,2,3,4,5" fails at the fourth. Each side takes 0 to 999 LEDs.
        if (Last != (Comma == std::string::npos))
            throw std::invalid_argument("--layout: expected L,T,R,B or none, got \"" + Text + "\"");
        const std::string Item = Text.substr(Pos, Last ? std::string::npos : Comma - Pos);
        Parts[i] = static_cast<int>(ToInteger("--layout", Item, 0, 999));
        // After the last item Comma is npos and Pos wraps around, but the loop ends before Pos is
        // used again.
        Pos = Comma + 1;
    }
    return {Parts[0], Parts[1], Parts[2], Parts[3]};
}

TSimIndicator ParseIndicator(const std::string& Text)
{
    // on:RRGGBB or off:RRGGBB
    const std::size_t Colon = Text.find(':');
    const std::string State = Text.substr(0, Colon);
    const std::string Hex = Colon == std::string::npos ? "" : Text.substr(Colon + 1);
    // Without a colon, Hex is empty and the check below rejects it. Exactly six hex digits are
    // required, so "on:FFF" fails.
    const std::optional<unsigned> Value = ParseInteger<unsigned>(Hex, 16);
    if ((State != "on" && State != "off") || Hex.size() != 6 || !Value)
        throw std::invalid_argument(
            "--indicator: expected absent, on:RRGGBB or off:RRGGBB, got \"" + Text + "\"");
    // "on:FF8000" gives 0xFF8000, split into red 0xFF, green 0x80 and blue 0x00.
    return {State == "on", RGB(static_cast<std::uint8_t>(*Value >> 16),
                               static_cast<std::uint8_t>((*Value >> 8) & 0xFF),
                               static_cast<std::uint8_t>(*Value & 0xFF))};
}

} // namespace

TSimOptions ParseSimOptions(const std::vector<std::string>& Args)
{
    TSimOptions O;
    for (std::size_t i = 0; i < Args.size(); ++i) {
        const std::string& A = Args[i];
        // Takes the next argument as this option's value and moves i past it, so the value is
        // never read as an option itself. If nothing follows, it throws.
        auto Value = [&]() -> const std::string& {
            if (i + 1 >= Args.size())
                throw std::invalid_argument(A + ": value missing");
            return Args[++i];
        };
        if (A == "--help" || A == "-h")
            O.Help = true;
        else if (A == "--address")
            O.Address = Value();
        else if (A == "--port")
            O.Port = static_cast<int>(ToInteger(A, Value(), 0, 65535));
        else if (A == "--protocol") {
            const std::string& V = Value();
            const auto P = SimProtocolByName(V);
            if (!P)
                throw std::invalid_argument(
                    "--protocol: expected native, ddp, wled or e131, got \"" + V + "\"");
            O.Protocol = *P;
        } else if (A == "--http-port")
            O.HttpPort = static_cast<int>(ToInteger(A, Value(), 0, 65535));
        else if (A == "--universe")
            O.Universe = static_cast<std::uint16_t>(ToInteger(A, Value(), 1, 63999));
        else if (A == "--id")
            O.Device.ID = Value();
        else if (A == "--device-type")
            O.Device.DeviceType = static_cast<int>(ToInteger(A, Value(), 0, 2147483647));
        else if (A == "--firmware")
            O.Device.Firmware = Value();
        else if (A == "--layout") {
            const std::string& V = Value();
            if (V == "none")
                O.Device.Layout.reset();
            else
                O.Device.Layout = ParseLayout(V);
        } else if (A == "--indicator") {
            const std::string& V = Value();
            if (V == "absent")
                O.Device.Indicator.reset();
            else
                O.Device.Indicator = ParseIndicator(V);
        } else if (A == "--off-sec")
            O.Device.OffSec = static_cast<std::uint16_t>(ToInteger(A, Value(), 0, 65535));
        else if (A == "--preview")
            O.Preview = true;
        else if (A == "--record")
            O.RecordFile = Value();
        else if (A == "--duration")
            O.Duration = static_cast<double>(ToInteger(A, Value(), 0, 86400));
        else
            throw std::invalid_argument("unknown option \"" + A + "\"");
    }
    // Applies to the final values, including the defaults.
    if (O.Device.ID.find(';') != std::string::npos || O.Device.ID.find('=') != std::string::npos)
        throw std::invalid_argument("--id: must not contain ';' or '='");
    if (O.Device.Firmware.find(';') != std::string::npos)
        throw std::invalid_argument("--firmware: must not contain ';'");
    return O;
}

std::string SimUsage()
{
    return "usage: halovane-sim [options]\n"
           "  --address IP          address to listen on (default 127.0.0.1)\n"
           "  --protocol NAME       native, ddp, wled or e131 (default native)\n"
           "  --port N              UDP port (default: the protocol's, 10080, 4048, 21324 or\n"
           "                        5568; 0 = any free port)\n"
           "  --universe N          e131: first universe of the strip (default 1)\n"
           "  --http-port N         answer GET /json/info on this TCP port (0 = any free port)\n"
           "  --id TEXT             device ID (default HVSIM0001)\n"
           "  --device-type N       device type (default 1)\n"
           "  --firmware TEXT       firmware version (default 1.0.0)\n"
           "  --layout L,T,R,B|none LED counts per side (default 15,30,15,30); for wled and\n"
           "                        e131 also the strip length that ends a frame\n"
           "  --indicator absent|on:RRGGBB|off:RRGGBB   indicator light (default absent)\n"
           "  --off-sec N           auto-off delay in seconds, 65535 = never (default 60)\n"
           "  --preview             draw the strip in the terminal (24-bit colour)\n"
           "  --record FILE         write one JSON line per received frame\n"
           "  --duration S          end after S seconds (default: run until Ctrl-C)\n";
}
