#include "app/AppServices.h"

#include <cstdio>
#include <functional>
#include <iostream>
#include <string>

#include <QDialog>
#include <QGuiApplication>

#include "app/AppDialogs.h"
#include "app/ApplicationTitle.h"
#include "output/LedOutputFactory.h"
#include "platform/linux/AutoRunManager.h"
#include "platform/linux/FirewallRepair.h"
#include "platform/linux/WledInfoHttp.h"
#include "platform/pulse/PulseAudioBackend.h"
#include "platform/wayland/PortalHotKey.h"
#include "platform/wayland/SessionScreenGrabber.h"
#include "platform/x11/DisplaySession.h"
#include "platform/x11/X11HotKey.h"
#include "ports/HotKey.h"
#include "settings/AmbientConfig.h"
#include "settings/AppConstants.h"
#include "ui/Notice.h"
#include "ui/QtPictureLoader.h"
#include "ui/WindowTexts.h"

namespace {

// The global hot key for Session: the desktop's GlobalShortcuts portal in a Wayland session
// (key grabs through XWayland would only see keys meant for X windows); in an X session the
// key grab on the X display that the toolkit uses; else none. Offered tells the settings dialog
// whether the desktop offers global shortcuts at all.
std::unique_ptr<IHotKeyBackend> MakeHotKey(TDisplaySession Session, std::function<bool()>& Offered)
{
    if (UsesPortalCapture(Session)) {
        TPortalHotKeyOptions Options;
        Options.BindResult = [](THotKeyResult Result) {
            if (Result == THotKeyResult::hkrRefused)
                ShowPlainNotice(TableText("Msg.WaylandShortcutRefused", "桌面未授予全局快捷键。"));
        };
        auto Portal = std::make_unique<TPortalHotKey>(std::move(Options));
        // The window's tray owns the hot key and goes before the settings dialog can be made.
        TPortalHotKey* Asked = Portal.get();
        Offered = [Asked] { return Asked->Probe(); };
        return Portal;
    }
    if (Session == TDisplaySession::dsnX11 &&
        QGuiApplication::platformName() == QStringLiteral("xcb"))
        if (auto X11 = TX11HotKey::Open()) {
            Offered = [] { return true; };
            return X11;
        }
    Offered = [] { return false; };
    return std::make_unique<TNullHotKey>();
}

TSetupServices MakeSetup(std::function<bool()> ShortcutsOffered)
{
    TSetupServices Setup;
    Setup.MakeBindDevice = MakeBindDeviceDialog;
    Setup.MakeConfig = [ShortcutsOffered = std::move(ShortcutsOffered)](
                           QWidget* Parent, TAmbientConfig& Config, IAutoStart& AutoRun) {
        return MakeConfigDialog(Parent, Config, AutoRun, ShortcutsOffered());
    };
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

TLightSessionPorts MakeSessionPorts(TAmbientConfig& Config, TDisplaySession Session)
{
    TLightSessionPorts Ports;
    // In a Wayland session the desktop's portal captures the screen, X display or not.
    if (!UsesPortalCapture(Session) && !ScreenCaptureAvailable(Session))
        std::fprintf(stderr, "halovane: %s\n", DescribeDisplaySession(Session));
    TPortalGrabberOptions Capture;
    Capture.RestoreToken = Config.ScreenCastToken;
    // The desktop's leave is kept across starts: asked once, then restored with the token.
    Capture.TokenChanged = [&Config](const std::string& Token) {
        Config.ScreenCastToken = Token;
        try {
            Config.Save();
        } catch (const std::exception& E) {
            std::fprintf(stderr, "halovane: %s\n", E.what());
        }
    };
    Capture.Quality = Config.CaptureQuality;
    // The fastest speed's tick: a faster speed chosen later still gets a new picture each tick.
    Capture.TickMs = static_cast<std::uint32_t>(arrSyncMode[1]);
    Ports.Grabber = CreateSessionScreenGrabber(Session, std::move(Capture));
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
    const TDisplaySession Session = DetectDisplaySession();
    TMainWindowServices Services(
        Config, std::make_unique<TLightSession>(Config, MakeSessionPorts(Config, Session)));
    std::function<bool()> ShortcutsOffered;
    Services.HotKey = MakeHotKey(Session, ShortcutsOffered);
    Services.ReportAudioFailure = ShowPlainNotice;
    Services.ShowNotice = ShowPlainNotice;
    Services.Setup = MakeSetup(std::move(ShortcutsOffered));
    return Services;
}
