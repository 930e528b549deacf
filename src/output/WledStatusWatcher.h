#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "ports/WledInfo.h"

// Asks a WLED controller for its information page on an owned worker thread, once per
// period, and keeps the latest answer for the UI thread. A controller that does not answer
// never holds up the caller: every call here returns at once.
class TWledStatusWatcher {
public:
    // Starts the worker; it asks nothing until a host is set.
    TWledStatusWatcher(std::unique_ptr<IWledInfoSource> Source,
                       std::chrono::milliseconds Period = std::chrono::seconds(2),
                       std::uint32_t TimeoutMs = 1500);
    // Cancels a running request and joins the worker.
    ~TWledStatusWatcher();
    TWledStatusWatcher(const TWledStatusWatcher&) = delete;
    TWledStatusWatcher& operator=(const TWledStatusWatcher&) = delete;

    // The controller to ask from now on (a change asks at once and forgets the old answer).
    void SetHost(const std::string& Host);
    // The answer of the last request, or nothing while the controller does not answer.
    std::optional<TWledInfo> Latest() const;

private:
    void Run();

    std::unique_ptr<IWledInfoSource> FSource;
    std::chrono::milliseconds FPeriod;
    std::uint32_t FTimeoutMs;

    mutable std::mutex FLock;
    std::condition_variable FWake;
    std::string FHost;
    std::uint64_t FHostGeneration = 0;
    std::optional<TWledInfo> FLatest;
    bool FStopping = false;
    std::atomic<bool> FCancel{false};
    std::thread FWorker; // last: starts after every other member is ready
};
