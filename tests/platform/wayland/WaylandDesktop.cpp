/*
 * Brings up and tears down a private headless sway desktop with screen-cast portals for one test,
 * and checks beforehand whether the machine can run one. The constructor starts the parts in
 * dependency order: the bus and PipeWire through member initialisation, then sway, the permission
 * store, the wlroots backend and the portal. It waits for each part's socket or bus name before
 * going on, and builds FEnv, the environment handed to every later part and client. All logs go
 * into Folder, which is where LogTails reads them back.
 */
#include "platform/wayland/WaylandDesktop.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

#include <QDBusConnection>
#include <QDBusConnectionInterface>

namespace {

const char* const BACKEND = "/usr/libexec/xdg-desktop-portal-wlr";
const char* const PORTAL = "/usr/libexec/xdg-desktop-portal";
const char* const PERMISSION_STORE = "/usr/libexec/xdg-permission-store";

// A program counts as installed when the shell's command -v finds it, shown by exit code 0 within
// 5 s.
bool OnPath(const std::string& Program)
{
    return RunProgram({"sh", "-c", "command -v " + Program + " >/dev/null"}, {}, 5000) == 0;
}

bool NameOnBus(const std::string& Address, const QString& Name)
{
    // Each probe uses a fresh connection name (rig-probe-1, rig-probe-2, ...), since connectToBus
    // with a name already in use returns that existing connection. The inner block drops the
    // QDBusConnection object before disconnectFromBus. A failed connection or query gives false.
    static int counter = 0;
    const QString connection = QStringLiteral("rig-probe-%1").arg(++counter);
    bool found = false;
    {
        QDBusConnection bus =
            QDBusConnection::connectToBus(QString::fromStdString(Address), connection);
        found = bus.isConnected() && bus.interface()->isServiceRegistered(Name).value();
    }
    QDBusConnection::disconnectFromBus(connection);
    return found;
}

} // namespace

std::string TWaylandDesktop::Missing()
{
    // Reports only the first missing part, checking the programs on PATH before the fixed portal
    // paths.
    for (const char* program :
         {"sway", "swaybg", "swaymsg", "pipewire", "wireplumber", "dbus-daemon", "unshare"})
        if (!OnPath(program))
            return std::string(program) + " is not installed";
    for (const char* program : {BACKEND, PORTAL, PERMISSION_STORE})
        if (!std::filesystem::exists(program))
            return std::string(program) + " is not installed";
    // Runs true as uid and gid 1000 in a new user namespace, the same mapping sway is started with
    // below. Any nonzero result, including 127 when unshare cannot start, means user namespaces
    // are unavailable.
    if (RunProgram({"unshare", "--user", "--map-user=1000", "--map-group=1000", "true"}, {},
                   5000) != 0)
        return "user namespaces are not available";
    return {};
}

// FBus is declared before FPipeWire, so it is built first and its address is ready for PipeWire's
// children.
TWaylandDesktop::TWaylandDesktop(const std::string& Folder, const std::string& Picture, int Width,
                                 int Height, const std::string& SwayLines)
    : FFolder(Folder), FBus(Folder), FPipeWire(Folder, FBus.Address())
{
    FEnv = FPipeWire.Env();
    FEnv["XDG_DATA_HOME"] = Folder + "/home/data";
    FEnv["XDG_CURRENT_DESKTOP"] = "sway";

    // The lines of SwayLines come after the output line in the configuration.
    WriteFile(Folder + "/sway.conf", "xwayland disable\noutput HEADLESS-1 resolution " +
                                         std::to_string(Width) + "x" + std::to_string(Height) +
                                         " bg " + Picture + " fill\n" + SwayLines);
    auto swayEnv = FEnv;
    swayEnv["WLR_BACKENDS"] = "headless";
    swayEnv["WLR_RENDERER"] = "pixman";
    swayEnv["WLR_LIBINPUT_NO_DEVICES"] = "1";
    FSway = TRigProcess::Start({"unshare", "--user", "--map-user=1000", "--map-group=1000", "sway",
                                "-c", Folder + "/sway.conf"},
                               swayEnv, Folder + "/sway.log");
    // The compositor names its sockets itself; the folder is ours alone.
    std::string display;
    const bool up = WaitFor(
        [&] {
            // The scan keeps the wayland- socket (not its .lock file) and the sway-ipc. socket.
            // Both must exist within 10 s, because the compositor chooses these names itself.
            for (const auto& entry : std::filesystem::directory_iterator(Folder)) {
                const std::string name = entry.path().filename().string();
                if (name.rfind("wayland-", 0) == 0 && name.find(".lock") == std::string::npos)
                    display = name;
                if (name.rfind("sway-ipc.", 0) == 0)
                    FIpcSocket = entry.path().string();
            }
            return !display.empty() && !FIpcSocket.empty();
        },
        10000);
    if (!up)
        throw std::runtime_error("sway did not start (see " + Folder + "/sway.log)");
    // These replace the empty WAYLAND_DISPLAY that came from PipeWire's Env, so later parts and
    // clients reach this compositor.
    FEnv["WAYLAND_DISPLAY"] = display;
    FEnv["SWAYSOCK"] = FIpcSocket;

    WriteFile(Folder + "/xdpw.conf", "[screencast]\nchooser_type=none\noutput_name=HEADLESS-1\n");
    // The permission store and the backend are started before the portal, which must then own
    // org.freedesktop.portal.Desktop on the private bus within 10 s.
    FPermissionStore = TRigProcess::Start({PERMISSION_STORE}, FEnv, Folder + "/permissions.log");
    StartBackend();
    FPortal = TRigProcess::Start({PORTAL, "-v"}, FEnv, Folder + "/portal.log");
    if (!WaitFor([&] { return NameOnBus(FBus.Address(), "org.freedesktop.portal.Desktop"); },
                 10000))
        throw std::runtime_error("the desktop portal did not start (see " + Folder +
                                 "/portal.log)");
}

void TWaylandDesktop::StartBackend()
{
    auto env = FEnv;
    // Only the backend gets the shim named by HALOVANE_SCREENCOPY_SHIM preloaded.
    env["LD_PRELOAD"] = HALOVANE_SCREENCOPY_SHIM;
    FBackend = TRigProcess::Start({BACKEND, "-c", FFolder + "/xdpw.conf", "-l", "INFO"}, env,
                                  FFolder + "/xdpw.log");
    if (!WaitFor(
            [&] { return NameOnBus(FBus.Address(), "org.freedesktop.impl.portal.desktop.wlr"); },
            10000))
        throw std::runtime_error("the screen-cast backend did not start (see " + FFolder +
                                 "/xdpw.log)");
}

void TWaylandDesktop::RestartBackend()
{
    FBackend.Stop();
    // Waiting up to 5 s for the old backend's name to leave the bus keeps StartBackend's name
    // check from passing on the stopped process; the result of this wait is ignored.
    WaitFor([&] { return !NameOnBus(FBus.Address(), "org.freedesktop.impl.portal.desktop.wlr"); },
            5000);
    StartBackend();
}

TWaylandDesktop::~TWaylandDesktop()
{
    // The portal stops first and the compositor last; the PipeWire and bus members are destroyed
    // after this body, in reverse order of declaration.
    FPortal.Stop();
    FBackend.Stop();
    FPermissionStore.Stop();
    FSway.Stop(); // swaybg ends with its compositor
}

void TWaylandDesktop::Repaint()
{
    // Turning the output's power on through sway's IPC socket makes it paint; the exit code is
    // ignored.
    RunProgram({"swaymsg", "-s", FIpcSocket, "output", "HEADLESS-1", "dpms", "on"}, FEnv, 5000);
}

std::map<std::string, pid_t> TWaylandDesktop::Pids() const
{
    // A process that was already stopped reports -1.
    return {{"sway", FSway.Pid()},
            {"pipewire", FPipeWire.DaemonPid()},
            {"wireplumber", FPipeWire.SessionManagerPid()},
            {"xdg-desktop-portal-wlr", FBackend.Pid()},
            {"xdg-desktop-portal", FPortal.Pid()}};
}

std::string TWaylandDesktop::LogTails() const
{
    std::string out;
    for (const char* name :
         {"sway.log", "xdpw.log", "portal.log", "pipewire.log", "wireplumber.log"}) {
        std::ifstream in(FFolder + "/" + name);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        out += std::string("--- ") + name + "\n";
        // Keeps at most the last 15 lines: for a 40-line log, output starts at index 25. A missing
        // log gives only its header line.
        for (std::size_t i = lines.size() > 15 ? lines.size() - 15 : 0; i < lines.size(); ++i)
            out += lines[i] + "\n";
    }
    return out;
}

std::map<std::string, std::string> TWaylandDesktop::ClientEnv() const
{
    auto env = FEnv;
    env["QT_QPA_PLATFORM"] = "wayland";
    return env;
}
