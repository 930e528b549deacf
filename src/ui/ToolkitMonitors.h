#pragma once

#include <functional>
#include <vector>

#include "ports/ScreenGrabber.h"

// The toolkit's screens in the order of the monitor list (primary first), as rectangles in
// device pixels of the desktop, the coordinates a screen grab works in. Needs a
// QGuiApplication.
std::vector<TMonitorRect> ToolkitMonitors();

class QObject;

// ToolkitMonitors() kept between calls: the list is built again only after the toolkit reported
// a screen added or removed, a new primary screen or a screen's geometry or resolution changed.
// The toolkit's signals are followed while Context lives.
std::function<std::vector<TMonitorRect>()> CachedToolkitMonitors(QObject* Context);
