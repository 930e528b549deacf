#include "ui/ToolkitMonitors.h"

#include <cmath>
#include <memory>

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

// The list last built, and whether the toolkit has changed a screen since.
struct TMonitorCache {
    std::vector<TMonitorRect> Monitors;
    bool Stale = true;
};

void FollowScreen(QScreen* Screen, QObject* Context, const std::shared_ptr<TMonitorCache>& Cache)
{
    const auto MarkStale = [Cache] { Cache->Stale = true; };
    QObject::connect(Screen, &QScreen::geometryChanged, Context, MarkStale);
    QObject::connect(Screen, &QScreen::logicalDotsPerInchChanged, Context, MarkStale);
    QObject::connect(Screen, &QScreen::physicalDotsPerInchChanged, Context, MarkStale);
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

std::function<std::vector<TMonitorRect>()> CachedToolkitMonitors(QObject* Context)
{
    auto Cache = std::make_shared<TMonitorCache>();
    for (QScreen* Screen : QGuiApplication::screens())
        FollowScreen(Screen, Context, Cache);
    auto* App = qGuiApp;
    QObject::connect(App, &QGuiApplication::screenAdded, Context, [Cache, Context](QScreen* S) {
        Cache->Stale = true;
        FollowScreen(S, Context, Cache);
    });
    QObject::connect(App, &QGuiApplication::screenRemoved, Context,
                     [Cache] { Cache->Stale = true; });
    QObject::connect(App, &QGuiApplication::primaryScreenChanged, Context,
                     [Cache] { Cache->Stale = true; });
    return [Cache] {
        if (Cache->Stale) {
            Cache->Monitors = ToolkitMonitors();
            Cache->Stale = false;
        }
        return Cache->Monitors;
    };
}
