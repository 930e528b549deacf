/*
 * Records, in call order, every SendFrame as a TFrame with its own copy of the colours, and every
 * Refresh time, for tests to inspect; Native sets what IsNative reports.
 */
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "ports/LedOutput.h"

// An LED output that keeps every frame and refresh it is handed.
class TFakeLedOutput final : public ILedOutput {
public:
    struct TFrame {
        std::vector<std::uint32_t> Colors;
        bool LightOff = false;
        std::uint32_t Now = 0;
    };

    void SendFrame(std::span<const std::uint32_t> Colors, bool LightOff, std::uint32_t Now) override
    {
        // The span does not own its data, so the colours are copied before the caller's buffer can
        // change.
        Frames.push_back({{Colors.begin(), Colors.end()}, LightOff, Now});
    }
    void Refresh(std::uint32_t Now) override { Refreshes.push_back(Now); }
    bool IsNative() const override { return Native; }

    std::vector<TFrame> Frames;
    std::vector<std::uint32_t> Refreshes;
    bool Native = false;
};
