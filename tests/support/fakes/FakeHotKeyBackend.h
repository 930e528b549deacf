#pragma once

#include <cstdint>
#include <fcntl.h>
#include <memory>
#include <stdexcept>
#include <unistd.h>
#include <vector>

#include "ports/HotKey.h"

// What a fake hot-key backend was asked, kept beyond the life of the backend.
struct THotKeyLog {
    std::vector<std::uint16_t> Registered;
    int Unregistered = 0;
};

// A hot-key service with a chosen registration outcome whose presses are bytes written to a
// pipe (Press), so that a watcher of EventHandle sees them as it sees a real service's
// events; PendingPresses are handed out by the first DispatchEvents.
class TFakeHotKeyBackend final : public IHotKeyBackend {
public:
    explicit TFakeHotKeyBackend(std::shared_ptr<THotKeyLog> Log = std::make_shared<THotKeyLog>(),
                                THotKeyResult Result = THotKeyResult::hkrOk, int PendingPresses = 0)
        : FLog(std::move(Log)), FResult(Result), FPending(PendingPresses)
    {
        if (::pipe2(FPipe, O_NONBLOCK | O_CLOEXEC) != 0)
            throw std::runtime_error("pipe2 failed");
    }
    ~TFakeHotKeyBackend() override
    {
        ::close(FPipe[0]);
        ::close(FPipe[1]);
    }
    TFakeHotKeyBackend(const TFakeHotKeyBackend&) = delete;
    TFakeHotKeyBackend& operator=(const TFakeHotKeyBackend&) = delete;

    THotKeyResult Register(std::uint16_t Code) override
    {
        FLog->Registered.push_back(Code);
        return FResult;
    }
    void Unregister() override { ++FLog->Unregistered; }
    int EventHandle() const override { return FPipe[0]; }
    int DispatchEvents() override
    {
        int Presses = FPending;
        FPending = 0;
        char Buffer[64];
        for (ssize_t n; (n = ::read(FPipe[0], Buffer, sizeof Buffer)) > 0;)
            Presses += static_cast<int>(n);
        return Presses;
    }
    // A press of the shortcut arrives.
    void Press() { (void)!::write(FPipe[1], "k", 1); }

private:
    std::shared_ptr<THotKeyLog> FLog;
    THotKeyResult FResult;
    int FPending;
    int FPipe[2]{-1, -1};
};
