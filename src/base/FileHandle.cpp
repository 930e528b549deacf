/*
 * Owns one descriptor per TFileHandle, closing it on destruction, on move-assignment or on Close,
 * and writes whole buffers with WriteAllTo.
 */
#include "base/FileHandle.h"

#include <cerrno>
#include <utility>

#include <unistd.h>

TFileHandle::~TFileHandle()
{
    if (FFd >= 0) {
        ::close(FFd);
    }
}

TFileHandle::TFileHandle(TFileHandle&& Other) noexcept : FFd(std::exchange(Other.FFd, -1)) {}

TFileHandle& TFileHandle::operator=(TFileHandle&& Other) noexcept
{
    if (this != &Other) {
        if (FFd >= 0) {
            ::close(FFd);
        }
        FFd = std::exchange(Other.FFd, -1);
    }
    return *this;
}

int TFileHandle::Release() noexcept
{
    return std::exchange(FFd, -1);
}

bool TFileHandle::Close() noexcept
{
    // The handle is emptied before the close, so a failed close is never retried on a number that
    // may already be reused.
    const int fd = std::exchange(FFd, -1);
    return fd >= 0 && ::close(fd) == 0;
}

bool WriteAllTo(int Fd, std::string_view Bytes)
{
    while (!Bytes.empty()) {
        const ssize_t n = ::write(Fd, Bytes.data(), Bytes.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // A zero-byte write with data left counts as failure, so the loop cannot spin forever.
        if (n <= 0) {
            return false;
        }
        Bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}
