/*
 * Polls one WLED host from a worker thread. The owner sets the host and reads the latest answer
 * under one mutex. The worker fetches without holding the lock and keeps an answer only if the
 * host generation is unchanged.
 */
#include "output/WledStatusWatcher.h"

#include <utility>

// A null Source is replaced by a TNullWledInfoSource, so Run can always call Fetch.
TWledStatusWatcher::TWledStatusWatcher(std::unique_ptr<IWledInfoSource> Source,
                                       std::chrono::milliseconds Period, std::uint32_t TimeoutMs)
    : FSource(Source ? std::move(Source) : std::make_unique<TNullWledInfoSource>()),
      FPeriod(Period), FTimeoutMs(TimeoutMs), FWorker([this] { Run(); })
{
}

TWledStatusWatcher::~TWledStatusWatcher()
{
    {
        const std::lock_guard Guard(FLock);
        // FStopping is set under the lock so that a worker about to wait cannot miss it. FCancel
        // is atomic because the fetch runs without the lock.
        FStopping = true;
    }
    FCancel = true;
    FWake.notify_all();
    FWorker.join();
}

void TWledStatusWatcher::SetHost(const std::string& Host)
{
    {
        const std::lock_guard Guard(FLock);
        if (Host == FHost)
            return;
        FHost = Host;
        // The generation, not the host text, tells the worker a change happened.
        ++FHostGeneration;
        FLatest.reset();
    }
    FWake.notify_all();
}

std::optional<TWledInfo> TWledStatusWatcher::Latest() const
{
    const std::lock_guard Guard(FLock);
    return FLatest;
}

void TWledStatusWatcher::Run()
{
    std::unique_lock Guard(FLock);
    std::uint64_t Asked = 0;
    while (!FStopping) {
        if (FHost.empty()) {
            FWake.wait(Guard, [&] { return FStopping || !FHost.empty(); });
            continue;
        }
        const std::string Host = FHost;
        const std::uint64_t Generation = FHostGeneration;
        Guard.unlock();
        std::optional<TWledInfo> Info = FSource->Fetch(Host, FTimeoutMs, FCancel);
        Guard.lock();
        if (Generation == FHostGeneration)
            FLatest = std::move(Info); // an answer for a host given up is dropped
        Asked = Generation;
        // Wakes early only on stop or a new host. A host set during the fetch makes Asked stale at
        // once, so the new host is asked immediately.
        FWake.wait_for(Guard, FPeriod, [&] { return FStopping || FHostGeneration != Asked; });
    }
}
