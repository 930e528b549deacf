#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "devicelink/ProtocolPacket.h"
#include "settings/Color.h"

// LED counts of the four sides of the simulated strip.
struct TSimLayout {
    int Left = 15;
    int Top = 30;
    int Right = 15;
    int Bottom = 30;
    int Total() const { return Left + Top + Right + Bottom; }
};

// The simulated indicator light.
struct TSimIndicator {
    bool On = false;
    TColor Color = 0;
};

// Who the virtual controller says it is.
struct TSimDevice {
    std::string ID = "HVSIM0001";
    int DeviceType = 1;
    std::string Firmware = "1.0.0";
    std::optional<TSimLayout> Layout = TSimLayout{};
    std::optional<TSimIndicator> Indicator;
    std::uint16_t OffSec = 60;
};

// What the controller has seen, by kind.
struct TSimCounters {
    std::uint64_t Frames = 0;      // valid frames of any command
    std::uint64_t ColorFrames = 0; // colour frames applied to the strip
    std::uint64_t BadFrames = 0;   // datagrams that are no valid frame (header, length, checksum)
    std::uint64_t BadPayloads = 0; // valid frames whose payload does not fit the command
    std::uint64_t Ignored = 0;     // valid frames not meant for us or of no known command
    std::uint64_t Rejected() const { return BadFrames + BadPayloads; }
};

// The controller's behaviour without any socket: one datagram in, at most one reply out.
class TVirtualController {
public:
    using TClock = std::chrono::steady_clock;

    // Outcome of one datagram.
    struct TOutcome {
        std::optional<TProtocolPacket> Frame; // the decoded frame, when valid
        bool Accepted = false;                // the frame was understood and applied
        std::optional<TBytes> Reply;          // frame to send back to the sender
    };

    explicit TVirtualController(TSimDevice Device);

    // Handles one received datagram at time Now.
    TOutcome Handle(std::span<const std::uint8_t> Datagram, TClock::time_point Now);
    // A whole frame put together from a streaming protocol: shown like a colour frame.
    void ShowStreamFrame(std::vector<TColor> Colors, TClock::time_point Now);
    // A datagram that does not follow the streaming protocol listened to.
    void CountBadDatagram() { ++FCounters.BadFrames; }
    // What the strip shows at Now: the last colour frame, or black once the auto-off delay has
    // run out (and before any frame).
    std::vector<TColor> StripColors(TClock::time_point Now) const;
    // True while the last colour frame is still shown.
    bool IsLit(TClock::time_point Now) const;
    // The device-information text this controller answers discovery with.
    std::string DeviceInfoText() const;

    const TSimDevice& Device() const { return FDevice; }
    const TSimCounters& Counters() const { return FCounters; }

private:
    TSimDevice FDevice;
    TSimCounters FCounters;
    std::vector<TColor> FLastColors;
    std::optional<TClock::time_point> FLastColorTime;
};
