#pragma once

#include "engine/ScreenGrabber.h"

// Screen grab for sessions without a reachable X display: never grabs anything.
class TNullScreenGrabber final : public IScreenGrabber {
public:
    // Leaves Image as it is and reports that nothing was grabbed.
    bool Grab(const TMonitorRect& Monitor, TReducedImage& Image) override;
    // Always false: the program tells the user that screen capture is unavailable.
    bool Available() const override;
};
