#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <sys/types.h>

// A fresh folder under the temporary folder, removed with its content.
class TRigFolder {
public:
    TRigFolder();
    ~TRigFolder();
    TRigFolder(const TRigFolder&) = delete;
    TRigFolder& operator=(const TRigFolder&) = delete;
    const std::string& Path() const { return FPath; }
    std::string operator/(const std::string& Name) const { return FPath + "/" + Name; }

private:
    std::string FPath;
};

// Writes Text to Path, replacing the file; throws when it cannot.
void WriteFile(const std::string& Path, const std::string& Text);

// A server started by a test: its standard output and error go to LogPath; ended (SIGTERM, then
// SIGKILL after a grace time) and reaped when this object goes. Move-only.
class TRigProcess {
public:
    TRigProcess() = default;
    // Starts Args[0] (searched in PATH) with the environment of this process changed by Env
    // (an empty value removes the variable). Throws when it cannot be started.
    static TRigProcess Start(const std::vector<std::string>& Args,
                             const std::map<std::string, std::string>& Env,
                             const std::string& LogPath);
    TRigProcess(TRigProcess&& Other) noexcept;
    TRigProcess& operator=(TRigProcess&& Other) noexcept;
    TRigProcess(const TRigProcess&) = delete;
    TRigProcess& operator=(const TRigProcess&) = delete;
    ~TRigProcess();

    pid_t Pid() const { return FPid; }
    bool Running();
    // Ends the process and waits for it (at most GraceMs before SIGKILL).
    void Stop(int GraceMs = 2000) noexcept;

private:
    pid_t FPid = -1;
};

// Runs Args with Env changes and waits up to TimeoutMs; its exit code, -1 on time-out.
int RunProgram(const std::vector<std::string>& Args, const std::map<std::string, std::string>& Env,
               int TimeoutMs, std::string* Output = nullptr);

// Polls Ready (running the Qt events in between when a Qt application exists) until it holds
// or TimeoutMs passed; its last value.
bool WaitFor(const std::function<bool()>& Ready, int TimeoutMs);

// A private session bus: dbus-daemon on a socket in Folder, with no activatable services.
class TPrivateBus {
public:
    explicit TPrivateBus(const std::string& Folder);
    const std::string& Address() const { return FAddress; }

private:
    TRigProcess FDaemon;
    std::string FAddress;
};

// A private PipeWire: the daemon with a minimal configuration (dummy driver, no devices) and
// its socket in Folder, plus WirePlumber to link streams. PIPEWIRE_RUNTIME_DIR of this process
// points at Folder while the object lives, so clients made here connect to it.
class TPrivatePipeWire {
public:
    TPrivatePipeWire(const std::string& Folder, const std::string& BusAddress);
    ~TPrivatePipeWire();
    TPrivatePipeWire(const TPrivatePipeWire&) = delete;
    TPrivatePipeWire& operator=(const TPrivatePipeWire&) = delete;
    // The path of the daemon's socket.
    std::string SocketPath() const { return FFolder + "/pipewire-0"; }
    // The environment for programs that must use this PipeWire.
    std::map<std::string, std::string> Env() const;
    pid_t DaemonPid() const { return FDaemon.Pid(); }
    pid_t SessionManagerPid() const { return FSessionManager.Pid(); }

private:
    std::string FFolder;
    std::string FBus;
    std::string FOldRuntime;
    bool FHadRuntime = false;
    TRigProcess FDaemon;
    TRigProcess FSessionManager;
};

// Makes sure a Qt core application exists (the portal client needs its event loop).
void EnsureQtApplication();
