#pragma once

#include <map>
#include <memory>
#include <string>

#include "platform/wayland/TestRig.h"

// A whole headless Wayland desktop for one test, every part private and stopped with the
// object: a session bus, PipeWire with WirePlumber, sway on the headless backend in software
// (as uid 1000 of a user namespace of its own, since it refuses root) showing Picture through
// swaybg, the wlroots screen-cast backend (no picker: it shares the headless output) with the
// rig's screencopy shim, the permission store and the desktop portal.
class TWaylandDesktop {
public:
    // Why this machine cannot run the desktop (a program or user namespaces missing); empty
    // when it can.
    static std::string Missing();

    // Starts everything on an output of Width x Height showing the picture file Picture, with
    // SwayLines added to the compositor's configuration. Throws std::runtime_error naming the
    // part that did not come up.
    TWaylandDesktop(const std::string& Folder, const std::string& Picture, int Width, int Height,
                    const std::string& SwayLines = {});
    ~TWaylandDesktop();
    TWaylandDesktop(const TWaylandDesktop&) = delete;
    TWaylandDesktop& operator=(const TWaylandDesktop&) = delete;

    const std::string& BusAddress() const { return FBus.Address(); }
    // The environment of a native Wayland client (Qt included) of this desktop.
    std::map<std::string, std::string> ClientEnv() const;
    // Makes the compositor paint the output again without changing it (a still headless output
    // sends a frame only when painted).
    void Repaint();
    // Stops the screen-cast backend (its streams end) and starts it again.
    void RestartBackend();
    // The process ids of the compositor, PipeWire's daemon and the two portal processes (for
    // measurements).
    std::map<std::string, pid_t> Pids() const;
    // The last lines of each part's log, for a failure message.
    std::string LogTails() const;

private:
    void StartBackend();

    std::string FFolder;
    TPrivateBus FBus;
    TPrivatePipeWire FPipeWire;
    std::map<std::string, std::string> FEnv;
    std::string FIpcSocket;
    TRigProcess FSway;
    TRigProcess FPermissionStore;
    TRigProcess FBackend;
    TRigProcess FPortal;
};
