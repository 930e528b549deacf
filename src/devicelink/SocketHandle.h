#pragma once

// Owns one OS socket descriptor and closes it exactly once; move-only.
class TSocketHandle {
public:
    TSocketHandle() noexcept = default;
    explicit TSocketHandle(int Fd) noexcept : FFd(Fd) {}
    TSocketHandle(TSocketHandle&& Other) noexcept : FFd(Other.Release()) {}
    TSocketHandle& operator=(TSocketHandle&& Other) noexcept;
    TSocketHandle(const TSocketHandle&) = delete;
    TSocketHandle& operator=(const TSocketHandle&) = delete;
    ~TSocketHandle() { Close(); }

    // The descriptor, or -1 when none is held.
    int Get() const noexcept { return FFd; }
    // True while a descriptor is held.
    bool Valid() const noexcept { return FFd >= 0; }
    // Gives up ownership without closing.
    int Release() noexcept;
    // Closes the descriptor now (if any); later calls do nothing.
    void Close() noexcept;

private:
    int FFd = -1;
};
