#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>

#include "support/ChildProcess.h"

class TTempFolder;

// A light window manager (openbox) on a private X display, so that windows get frames and
// are placed as on a desktop. It runs with its own empty home and configuration folders and
// is stopped, by its process id, when this object goes. Move-only.
class TWindowManager {
public:
    // Starts it on DisplayName and waits up to Limit until it manages windows (it has announced
    // itself on the root window). Throws std::runtime_error when it is missing, ends, or does
    // not come up in time.
    static TWindowManager Start(const std::string& DisplayName,
                                std::chrono::milliseconds Limit = std::chrono::seconds(10));
    // Whether the window manager's program is installed.
    static bool Installed();

    TWindowManager(TWindowManager&& Other) noexcept;
    TWindowManager& operator=(TWindowManager&& Other) noexcept;
    ~TWindowManager();

    // The window manager's process id; -1 once stopped.
    pid_t Pid() const;
    // Ends it and waits for it; later calls do nothing.
    void Stop() noexcept;

private:
    TWindowManager(std::unique_ptr<TTempFolder> Home, TChildProcess Manager);
    std::unique_ptr<TTempFolder> FHome;
    std::optional<TChildProcess> FManager;
};

// Whether a window manager has announced itself on DisplayName's root window
// (_NET_SUPPORTING_WM_CHECK names a window).
bool WindowManagerRunsOn(const std::string& DisplayName);
