#pragma once

#include <cstddef>
#include <string_view>

// Owns one file descriptor and closes it when it goes; movable, not copyable.
class TFileHandle {
public:
    // Holds nothing.
    TFileHandle() noexcept = default;
    // Takes AFd over (a negative value holds nothing).
    explicit TFileHandle(int AFd) noexcept : FFd(AFd) {}
    // Closes the descriptor it holds.
    ~TFileHandle();
    TFileHandle(const TFileHandle&) = delete;
    TFileHandle& operator=(const TFileHandle&) = delete;
    // Takes the descriptor of AOther, which then holds none.
    TFileHandle(TFileHandle&& AOther) noexcept;
    // Closes the descriptor held and takes the one of AOther.
    TFileHandle& operator=(TFileHandle&& AOther) noexcept;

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

// Writes all of ABytes to AFd, going on after interrupted and partial writes; false on error.
bool WriteAllTo(int AFd, std::string_view ABytes);
