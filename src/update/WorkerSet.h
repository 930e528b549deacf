#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <list>
#include <mutex>
#include <thread>

// Worker threads owned by one object: each runs a body that watches the set's stop flag, and
// none outlives the set. StopAndJoin (also run by the destructor) raises the flag and joins
// every worker; the bodies end quickly once it is raised (every transfer of the update client
// aborts on it), so the wait is short.
class TWorkerSet {
public:
    TWorkerSet() = default;
    TWorkerSet(const TWorkerSet&) = delete;
    TWorkerSet& operator=(const TWorkerSet&) = delete;
    ~TWorkerSet();

    // Runs Body(stop flag) on a new owned thread; false when no thread could be made or the
    // set is stopping. An exception leaving Body is written to standard error.
    bool Start(std::function<void(const std::atomic<bool>& Stop)> Body);
    // Raises the stop flag and joins every worker. True when all had ended within Timeout;
    // otherwise the late ones are still joined (never left running) and false is returned.
    bool StopAndJoin(std::chrono::milliseconds Timeout);
    // Workers whose body has not returned yet.
    int Running() const;
    // The flag raised by StopAndJoin.
    const std::atomic<bool>& StopFlag() const noexcept { return FStop; }

private:
    struct TWorker {
        std::thread Thread;
        bool Finished = false;
    };
    void JoinFinishedLocked(std::unique_lock<std::mutex>& Lock);

    mutable std::mutex FLock;
    std::condition_variable FChanged;
    std::list<TWorker> FWorkers;
    int FRunning = 0;
    std::atomic<bool> FStop{false};
};
