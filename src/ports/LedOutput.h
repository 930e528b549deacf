#pragma once

#include <cstdint>
#include <span>

// Where a frame of LED colours goes: the native controller protocol or one of the streaming
// protocols. Colours are 0x00BBGGRR values in wire order, as the strip model hands them out.
// Owner thread only.
class ILedOutput {
public:
    virtual ~ILedOutput() = default;

    // Sends one frame at tick Now (milliseconds). LightOff: the user switched the light off and
    // Colors is the black frame.
    virtual void SendFrame(std::span<const std::uint32_t> Colors, bool LightOff,
                           std::uint32_t Now) = 0;
    // Called on every tick: a streaming output resends its last frame when about a second has
    // passed without a send, so a static picture stays lit.
    virtual void Refresh(std::uint32_t Now) = 0;
    // True for the native protocol, which has a heartbeat, answers and an auto-off delay.
    virtual bool IsNative() const = 0;
};

// An output that sends nothing.
class TNullLedOutput final : public ILedOutput {
public:
    void SendFrame(std::span<const std::uint32_t>, bool, std::uint32_t) override {}
    void Refresh(std::uint32_t) override {}
    bool IsNative() const override { return false; }
};
