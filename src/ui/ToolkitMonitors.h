#pragma once

#include <vector>

#include "engine/ScreenGrabber.h"

// The toolkit's screens in the order of the monitor list (primary first), as rectangles in
// device pixels of the desktop, the coordinates a screen grab works in. Needs a
// QGuiApplication.
std::vector<TMonitorRect> ToolkitMonitors();
