/*
 * Starts worker threads and guarantees their join. Start appends a TWorker to a std::list and runs
 * Body with FStop on a new thread. When Body returns, the thread marks its entry Finished, lowers
 * FRunning and notifies, all under FLock. Finished entries are joined at the next Start, and
 * StopAndJoin joins all of them. A list is used because the thread keeps a pointer to its own
 * element, and list nodes keep their address while others are added, spliced or removed. Once
 * stopped, the set refuses new work.
 */
#include "update/WorkerSet.h"

#include <cstdio>
#include <exception>
#include <system_error>
#include <utility>

namespace {

// The wait of the destructor when StopAndJoin was not called before.
constexpr std::chrono::milliseconds DEFAULT_STOP_WAIT{5000};

} // namespace

TWorkerSet::~TWorkerSet()
{
    // After an earlier StopAndJoin, this finds FRunning at 0 and an empty list, and returns at
    // once.
    StopAndJoin(DEFAULT_STOP_WAIT);
}

void TWorkerSet::JoinFinishedLocked(std::unique_lock<std::mutex>& Lock)
{
    std::list<TWorker> finished;
    for (auto it = FWorkers.begin(); it != FWorkers.end();) {
        auto next = std::next(it);
        if (it->Finished) {
            // splice moves the node without copying, so the element a finishing thread may still
            // point to keeps its address.
            finished.splice(finished.end(), FWorkers, it);
        }
        it = next;
    }
    // Joins run unlocked, because a worker may still be waiting on FLock in its final block.
    Lock.unlock();
    for (TWorker& worker : finished) {
        worker.Thread.join(); // its body has returned: only the thread's end is left
    }
    // The lock is taken again because the caller continues to use it as held.
    Lock.lock();
}

bool TWorkerSet::Start(std::function<void(const std::atomic<bool>& Stop)> Body)
{
    std::unique_lock<std::mutex> lock(FLock);
    if (FStop.load()) {
        return false;
    }
    // Reaping finished workers here keeps the list from growing with every completed body.
    JoinFinishedLocked(lock);
    FWorkers.emplace_back();
    TWorker* worker = &FWorkers.back();
    // The count is raised before the thread exists, so a StopAndJoin arriving now waits for it.
    // FLock is held throughout, so the body's closing block cannot run before Start returns.
    ++FRunning;
    try {
        worker->Thread = std::thread([this, worker, Body = std::move(Body)] {
            try {
                Body(FStop);
            } catch (const std::exception& e) {
                std::fprintf(stderr, "update worker: %s\n", e.what());
            } catch (...) {
                std::fprintf(stderr, "update worker: unknown error\n");
            }
            const std::lock_guard<std::mutex> guard(FLock);
            worker->Finished = true;
            --FRunning;
            FChanged.notify_all();
        });
    } catch (const std::system_error& e) {
        FWorkers.pop_back();
        --FRunning;
        std::fprintf(stderr, "update worker not started: %s\n", e.what());
        return false;
    }
    return true;
}

bool TWorkerSet::StopAndJoin(std::chrono::milliseconds Timeout)
{
    std::unique_lock<std::mutex> lock(FLock);
    FStop.store(true);
    // The predicate guards against spurious and missed wakeups. Workers change FRunning under the
    // same mutex before notifying.
    const bool inTime = FChanged.wait_for(lock, Timeout, [this] { return FRunning == 0; });
    if (!inTime) {
        std::fprintf(stderr, "update workers still running after %lld ms; waiting for them\n",
                     static_cast<long long>(Timeout.count()));
    }
    // The list is taken out so joining can happen without the lock, which late workers still need
    // in order to finish.
    std::list<TWorker> all = std::move(FWorkers);
    // A moved-from list is only valid but unspecified, so it is cleared to leave it empty.
    FWorkers.clear();
    lock.unlock();
    for (TWorker& worker : all) {
        if (worker.Thread.joinable()) {
            worker.Thread.join();
        }
    }
    return inTime;
}

int TWorkerSet::Running() const
{
    const std::lock_guard<std::mutex> guard(FLock);
    // This counts bodies still running. A thread whose body has returned is no longer counted,
    // even before it is joined.
    return FRunning;
}
