#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "ports/ScreenGrabber.h"
#include "settings/Color.h"

// A screen grab that paints Pixel(x, y) into the parts of the image it was asked for, at the
// size it was asked for (or leaves the image as it is without Pixel), fails while Succeed is
// false, and remembers the monitors and bands it was asked for. Its state and monitor list are
// what the test sets.
class TFakeScreenGrabber final : public IScreenGrabber {
public:
    bool Grab(const TMonitorRect& Monitor, TReducedImage& Image, const TImageBands& Need) override
    {
        ++Calls;
        Asked.push_back(Monitor);
        Needs.push_back(Need);
        if (!Succeed)
            return false;
        if (!Pixel)
            return true;
        std::array<TMonitorRect, MaxBandParts> parts;
        const std::size_t count = BandParts(Need, Image.Width, Image.Height, parts);
        for (std::size_t i = 0; i < count; ++i)
            for (std::int32_t y = parts[i].Top; y < parts[i].Top + parts[i].Height; ++y)
                for (std::int32_t x = parts[i].Left; x < parts[i].Left + parts[i].Width; ++x) {
                    const TColor c = Pixel(x, y);
                    std::uint8_t* p = Image.Row(y) + static_cast<std::size_t>(x) * 3;
                    p[0] = GetBValue(c);
                    p[1] = GetGValue(c);
                    p[2] = GetRValue(c);
                }
        return true;
    }
    bool Available() const override { return IsAvailable; }
    TGrabState State() const override { return Now; }
    std::vector<TMonitorRect> Monitors() const override { return Listed; }
    void Retry() override { ++Retries; }

    std::function<TColor(std::int32_t, std::int32_t)> Pixel;
    bool Succeed = true;
    bool IsAvailable = true;
    TGrabState Now = TGrabState::gsReady;
    std::vector<TMonitorRect> Listed; // what Monitors() answers
    int Calls = 0;
    int Retries = 0;
    std::vector<TMonitorRect> Asked; // the monitors Grab was called with
    std::vector<TImageBands> Needs;  // the bands Grab was asked to fill
};
