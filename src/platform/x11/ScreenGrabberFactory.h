#pragma once

#include <memory>
#include <string>

#include "ports/ScreenGrabber.h"
#include "settings/AmbientConfig.h"

// The X11 grabber when an X display on DisplayName (empty: $DISPLAY) answers and its pixel
// format is readable (saying on standard error which way it reduces the screen), else the
// do-nothing grabber (whose Available() is false).
std::unique_ptr<IScreenGrabber>
CreateScreenGrabber(const std::string& DisplayName = {},
                    TCaptureQuality Quality = TCaptureQuality::cqFast);
