/*
 * Starts openbox on an X display as a child whose home and XDG folders point into a throwaway
 * temporary folder, and treats it as ready once xprop finds _NET_SUPPORTING_WM_CHECK on the root
 * window. Start refuses when openbox is absent or another manager already holds the display. The
 * object owns both the folder and the child; Stop runs from the destructor and before a move
 * assignment, so the child ends before its folder is removed.
 */
#include "support/WindowManager.h"

#include <stdexcept>
#include <thread>
#include <utility>

#include "support/TempFolder.h"

namespace {

const char* const PROGRAM = "openbox";
// The configuration the package installs: its default theme draws a title bar and borders.
const char* const CONFIG = "/etc/xdg/openbox/rc.xml";

} // namespace

bool TWindowManager::Installed()
{
    // FindOnPath gives an empty string when the program is not found on PATH.
    return !FindOnPath(PROGRAM).empty();
}

TWindowManager TWindowManager::Start(const std::string& DisplayName,
                                     std::chrono::milliseconds Limit)
{
    if (!Installed())
        throw std::runtime_error(std::string(PROGRAM) +
                                 " is not installed (scripts/install-deps.sh installs it)");
    // The readiness loop below only asks whether some manager has announced itself, so an existing
    // manager would make it succeed at once.
    if (WindowManagerRunsOn(DisplayName))
        throw std::runtime_error("another window manager already runs on " + DisplayName);
    // Held through a pointer because TTempFolder cannot be copied or moved, while TWindowManager
    // must be movable.
    auto Home = std::make_unique<TTempFolder>();
    TChildProcessOptions Options;
    Options.Env["DISPLAY"] = DisplayName;
    // Nothing of the user's session: no own configuration, autostart or session manager.
    Options.Env["HOME"] = Home->Path().string();
    Options.Env["XDG_CONFIG_HOME"] = *Home / "config";
    Options.Env["XDG_CACHE_HOME"] = *Home / "cache";
    Options.Env["XDG_DATA_HOME"] = *Home / "data";
    // Its error output goes to wm.log in the temporary home and is quoted in the error if it ends
    // during start-up.
    Options.Stderr = TChildStream::csFile;
    Options.OutputPath = *Home / "wm.log";
    // The child gets SIGTERM if the test process dies.
    Options.DeathSignal = SIGTERM;
    TChildProcess Manager({PROGRAM, "--sm-disable", "--config-file", CONFIG}, Options);
    const auto End = std::chrono::steady_clock::now() + Limit;
    // Polls every 50 ms. The exit check comes before the deadline check, so a crash is reported
    // with its log rather than as a timeout.
    while (!WindowManagerRunsOn(DisplayName)) {
        if (!Manager.Running())
            throw std::runtime_error(std::string(PROGRAM) + " ended on " + DisplayName + ": " +
                                     ReadWhole(Options.OutputPath));
        if (std::chrono::steady_clock::now() > End)
            throw std::runtime_error(std::string(PROGRAM) + " did not take over " + DisplayName);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // Ownership of the folder and the child passes to the returned object.
    return TWindowManager(std::move(Home), std::move(Manager));
}

TWindowManager::TWindowManager(std::unique_ptr<TTempFolder> Home, TChildProcess Manager)
    : FHome(std::move(Home)), FManager(std::move(Manager))
{
}

TWindowManager::TWindowManager(TWindowManager&& Other) noexcept = default;
TWindowManager& TWindowManager::operator=(TWindowManager&& Other) noexcept
{
    if (this != &Other) {
        Stop(); // before its folders go
        FManager = std::move(Other.FManager);
        FHome = std::move(Other.FHome);
    }
    return *this;
}

TWindowManager::~TWindowManager()
{
    Stop(); // before its folders go
}

pid_t TWindowManager::Pid() const
{
    // -1 when no child is held.
    return FManager ? FManager->Pid() : -1;
}

void TWindowManager::Stop() noexcept
{
    if (FManager)
        FManager->Stop();
}

bool WindowManagerRunsOn(const std::string& DisplayName)
{
    TChildProcessOptions Options;
    Options.Env["DISPLAY"] = DisplayName;
    // xprop is given 5 s.
    const std::string Answer = TChildProcess::RunForOutput(
        {"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}, Options, std::chrono::seconds(5));
    // The text "window id #" shows up only when the property names a window.
    return Answer.find("window id #") != std::string::npos;
}
