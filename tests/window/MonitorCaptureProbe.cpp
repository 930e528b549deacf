// Run by MonitorCaptureTest on a private X display: lists the window's monitors through the
// toolkit (with whatever scaling the environment asks for) and captures each of them into a
// strip of 2/2/2/2 LEDs with the X11 grab. Writes one line per monitor to the file named by
// its argument: "Left Top Width Height" and the eight LED colours in hexadecimal.
#include <cstdio>
#include <fstream>

#include <QGuiApplication>

#include "engine/AmbientLight.h"
#include "platform/x11/X11ScreenGrabber.h"
#include "settings/AmbientConfig.h"
#include "ui/ToolkitMonitors.h"

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication App(argc, argv);
    const std::vector<TMonitorRect> Monitors = ToolkitMonitors();
    auto Grabber = TX11ScreenGrabber::Open();
    if (!Grabber)
        return 3;
    std::ofstream Out(argv[1]);
    TAmbientConfig Config;
    for (std::size_t i = 0; i < Monitors.size(); ++i) {
        const TMonitorRect& M = Monitors[i];
        Out << M.Left << ' ' << M.Top << ' ' << M.Width << ' ' << M.Height;
        TAmbientLight Amb(2, 2, 2, 2, Config);
        Amb.CaptureScreenColors(static_cast<std::int32_t>(i), Monitors, *Grabber);
        for (const TColor C : Amb.Colors()) {
            char Hex[8];
            std::snprintf(Hex, sizeof Hex, "%06X", static_cast<unsigned>(C));
            Out << ' ' << Hex;
        }
        Out << '\n';
    }
    return Out ? 0 : 4;
}
