#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "settings/Color.h"

// The streaming protocols the virtual controller can listen to besides its native one.
enum class TSimProtocol : std::uint8_t { spNative = 0, spDdp = 1, spWled = 2, spE131 = 3 };

// The protocol called Name ("native", "ddp", "wled", "e131"); nothing otherwise.
std::optional<TSimProtocol> SimProtocolByName(const std::string& Name);
// The UDP port a controller of that protocol listens on.
std::uint16_t SimProtocolPort(TSimProtocol Protocol);

// The WLED information page of a controller with this name, firmware and LED count.
std::string WledInfoJson(const std::string& Name, const std::string& Version, std::size_t Leds);

// Puts whole frames together from the datagrams of one streaming protocol, as a controller
// with StripLeds LEDs would: DDP frames end with the push flag; WLED frames are one DRGB
// packet, or DNRGB chunks up to the strip's end (or a short chunk); E1.31 frames are the
// universes from FirstUniverse on up to the strip's end (or a short universe).
class TStreamReceiver {
public:
    TStreamReceiver(TSimProtocol Protocol, std::size_t StripLeds, std::uint16_t FirstUniverse = 1);

    // Outcome of one datagram.
    struct TOutcome {
        bool Valid = false;                       // the datagram follows the protocol
        std::optional<std::vector<TColor>> Frame; // a frame completed with it
    };
    TOutcome Handle(std::span<const std::uint8_t> Datagram);

    // E1.31: the last sequence number seen per universe.
    const std::vector<int>& E131Sequences() const { return FSequences; }

private:
    TOutcome HandleDdp(std::span<const std::uint8_t> D);
    TOutcome HandleWled(std::span<const std::uint8_t> D);
    TOutcome HandleE131(std::span<const std::uint8_t> D);
    void Put(std::size_t FirstLed, std::span<const std::uint8_t> Rgb);
    std::vector<TColor> Take();

    TSimProtocol FProtocol;
    std::size_t FStripLeds;
    std::uint16_t FFirstUniverse;
    std::vector<TColor> FBuffer; // the frame being put together
    std::vector<int> FSequences;
};
