#pragma once

#include <cstddef>
#include <string_view>

// Owns one file descriptor and closes it when it goes; movable, not copyable.
class TFileHandle {
public:
    // Holds nothing.
    TFileHandle() noexcept = default;
    // Takes Fd over (a negative value holds nothing).
    explicit TFileHandle(int Fd) noexcept : FFd(Fd) {}
    // Closes the descriptor it holds.
    ~TFileHandle();
    TFileHandle(const TFileHandle&) = delete;
    TFileHandle& operator=(const TFileHandle&) = delete;
    // Takes the descriptor of Other, which then holds none.
    TFileHandle(TFileHandle&& Other) noexcept;
    // Closes the descriptor held and takes the one of Other.
    TFileHandle& operator=(TFileHandle&& Other) noexcept;

    // The descriptor, or -1.
    int Get() const noexcept { return FFd; }
    // True when a descriptor is held.
    bool IsOpen() const noexcept { return FFd >= 0; }
    // Gives the descriptor up without closing it.
    int Release() noexcept;
    // Closes now; false when the close reported an error (a write that did not land) or
    // nothing was open.
    bool Close() noexcept;

private:
    int FFd = -1;
};

// Writes all of Bytes to Fd, going on after interrupted and partial writes; false on error.
bool WriteAllTo(int Fd, std::string_view Bytes);
