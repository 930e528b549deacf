#include "ui/ToolkitMonitors.h"

#include <cmath>

#include <QGuiApplication>
#include <QScreen>

namespace {

// A length the toolkit divided by Ratio and rounded, back in device pixels. Rounded down:
// where the division was rounded up, the nearest value would reach one pixel past the
// screen and the grab of that rectangle would fail.
std::int32_t DevicePixels(int Length, qreal Ratio)
{
    return static_cast<std::int32_t>(std::floor(Length * Ratio + 1e-6));
}

} // namespace

std::vector<TMonitorRect> ToolkitMonitors()
{
    std::vector<TMonitorRect> Result;
    for (const QScreen* Screen : QGuiApplication::screens()) {
        // With scaling the toolkit keeps a screen's top-left corner in device pixels and
        // divides only its size by the ratio, so a scaled desktop's second monitor starts
        // where the device puts it, not at the ratio times that.
        const QRect G = Screen->geometry();
        const qreal Ratio = Screen->devicePixelRatio();
        Result.push_back(
            {G.x(), G.y(), DevicePixels(G.width(), Ratio), DevicePixels(G.height(), Ratio)});
    }
    return Result;
}
