#include "app/AppServices.h"

#include <cstdio>
#include <iostream>

#include <QDialog>
#include <QGuiApplication>

#include "app/AppDialogs.h"
#include "app/ApplicationTitle.h"
#include "output/LedOutputFactory.h"
#include "platform/linux/AutoRunManager.h"
#include "platform/linux/FirewallRepair.h"
#include "platform/linux/WledInfoHttp.h"
#include "platform/pulse/PulseAudioBackend.h"
#include "platform/x11/DisplaySession.h"
#include "platform/x11/ScreenGrabberFactory.h"
#include "platform/x11/X11HotKey.h"
#include "ports/HotKey.h"
#include "settings/AmbientConfig.h"
#include "ui/Notice.h"
#include "ui/QtPictureLoader.h"

namespace {

// Key grabs need an X display that the toolkit itself uses; elsewhere no key is grabbed.
std::unique_ptr<IHotKeyBackend> MakeHotKey()
{
    if (QGuiApplication::platformName() == QStringLiteral("xcb"))
        if (auto X11 = TX11HotKey::Open())
            return X11;
    return std::make_unique<TNullHotKey>();
}

TSetupServices MakeSetup()
{
    TSetupServices Setup;
    Setup.MakeBindDevice = MakeBindDeviceDialog;
    Setup.MakeConfig = MakeConfigDialog;
    // The session's autostart entry carries the desktop id and icon of the menu entry; the
    // name the window asks for is the one earlier versions gave the file.
    Setup.AutoRun = [](const std::string& Name) -> std::unique_ptr<IAutoStart> {
        return std::make_unique<TAutoRunManager>(
            TAutostartIdentity{HALOVANE_APP_ID, "Halovane", HALOVANE_APP_ID, Name});
    };
    Setup.Firewall = std::make_unique<TFirewallRepair>();
    Setup.CreateUpdateProgressView = MakeUpdateProgressViews();
    return Setup;
}

} // namespace

void ShowPlainNotice(const QString& Text)
{
    ShowNonModalNotice(ApplicationTitle(), Text);
}

TLightSessionPorts MakeSessionPorts(TAmbientConfig& Config)
{
    TLightSessionPorts Ports;
    const TDisplaySession Session = DetectDisplaySession();
    if (!ScreenCaptureAvailable(Session))
        std::fprintf(stderr, "halovane: %s\n", DescribeDisplaySession(Session));
    Ports.Grabber = CreateScreenGrabber({}, Config.CaptureQuality);
    Ports.AudioBackend = std::make_unique<TPulseAudioBackend>();
    Ports.PictureLoader = std::make_unique<TQtPictureLoader>();
    Ports.MakeWledInfo = [] { return std::make_unique<TWledInfoHttp>(); };
    Ports.MakeOutput = [&Config](TCommUDP* Comm, std::uint16_t DevicePort) {
        // The E1.31 source id is made once and kept in config.ini.
        if (OutputProtocolByName(Config.OutputProtocol) == TOutputProtocol::opE131 &&
            EnsureOutputCid(Config)) {
            try {
                Config.Save();
            } catch (const std::exception& E) {
                std::fprintf(stderr, "halovane: %s\n", E.what());
            }
        }
        return MakeLedOutput(Config, Comm, DevicePort, std::cerr);
    };
    return Ports;
}

TMainWindowServices MakeServices(TAmbientConfig& Config)
{
    TMainWindowServices Services(Config,
                                 std::make_unique<TLightSession>(Config, MakeSessionPorts(Config)));
    Services.HotKey = MakeHotKey();
    Services.ReportAudioFailure = ShowPlainNotice;
    Services.ShowNotice = ShowPlainNotice;
    Services.Setup = MakeSetup();
    return Services;
}
