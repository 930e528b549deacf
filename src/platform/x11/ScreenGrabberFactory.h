#pragma once

#include <memory>
#include <string>

#include "engine/ScreenGrabber.h"

// The X11 grabber when an X display on DisplayName (empty: $DISPLAY) answers and its pixel
// format is readable, else the do-nothing grabber (whose Available() is false).
std::unique_ptr<IScreenGrabber> CreateScreenGrabber(const std::string& DisplayName = {});
