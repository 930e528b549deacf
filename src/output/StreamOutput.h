#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "devicelink/ProtocolPacket.h"
#include "output/UdpSender.h"
#include "ports/LedOutput.h"

// Turns one frame of colours into the datagrams of a streaming protocol.
using TFrameEncoder = std::function<std::vector<TBytes>(std::span<const std::uint32_t> Colors)>;
// Yields the controller's address at send time (it may change during a run).
using THostSource = std::function<std::string()>;

// A streaming protocol's output: every frame goes out as the encoder's datagrams; a frame
// that stands still is resent so the controller keeps it (these protocols time out); the
// switched-off light sends black once and then nothing until it is switched on again.
class TStreamOutput final : public ILedOutput {
public:
    // The longest pause between two sends of a lit frame, in milliseconds (the frame timer
    // runs at 400 ms at most, so a resend comes at least once a second).
    static constexpr std::uint32_t RESEND_MS = 500;

    // Throws std::runtime_error when no socket can be opened.
    TStreamOutput(TFrameEncoder Encoder, THostSource Host, std::uint16_t Port);

    void SendFrame(std::span<const std::uint32_t> Colors, bool LightOff,
                   std::uint32_t Now) override;
    void Refresh(std::uint32_t Now) override;
    bool IsNative() const override { return false; }

private:
    void Transmit(std::uint32_t Now);

    TFrameEncoder FEncoder;
    THostSource FHost;
    std::uint16_t FPort;
    TUdpSender FSender;
    std::vector<std::uint32_t> FLast;
    bool FOff = false;
    std::uint32_t FLastSend = 0;
};
