#pragma once

#include <memory>
#include <span>
#include <utility>

#include "ports/LedOutput.h"

// An output whose target can be replaced while the frame loop keeps sending through it (the
// binding wizard may pick a controller of another protocol). Without a target it sends
// nothing. Owner thread only.
class TSwitchableOutput final : public ILedOutput {
public:
    explicit TSwitchableOutput(std::unique_ptr<ILedOutput> Target = nullptr)
        : FTarget(std::move(Target))
    {
    }

    // Sends through Target from now on; the old target goes.
    void Set(std::unique_ptr<ILedOutput> Target) { FTarget = std::move(Target); }

    void SendFrame(std::span<const std::uint32_t> Colors, bool LightOff, std::uint32_t Now) override
    {
        if (FTarget)
            FTarget->SendFrame(Colors, LightOff, Now);
    }
    void Refresh(std::uint32_t Now) override
    {
        if (FTarget)
            FTarget->Refresh(Now);
    }
    bool IsNative() const override { return FTarget && FTarget->IsNative(); }

private:
    std::unique_ptr<ILedOutput> FTarget;
};
