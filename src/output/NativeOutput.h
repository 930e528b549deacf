#pragma once

#include <cstdint>
#include <span>

#include "output/StreamOutput.h"
#include "ports/LedOutput.h"

class TCommUDP;

// The native protocol: each frame as one colour command through the main endpoint, every
// tick, black frames included.
class TNativeOutput final : public ILedOutput {
public:
    // Comm may be null (no endpoint: nothing is sent).
    TNativeOutput(TCommUDP* Comm, THostSource Host, std::uint16_t Port);

    void SendFrame(std::span<const std::uint32_t> Colors, bool LightOff,
                   std::uint32_t Now) override;
    void Refresh(std::uint32_t) override {}
    bool IsNative() const override { return true; }

private:
    TCommUDP* FComm;
    THostSource FHost;
    std::uint16_t FPort;
};
