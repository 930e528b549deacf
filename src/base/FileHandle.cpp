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

TFileHandle::TFileHandle(TFileHandle&& AOther) noexcept : FFd(std::exchange(AOther.FFd, -1)) {}

TFileHandle& TFileHandle::operator=(TFileHandle&& AOther) noexcept
{
    if (this != &AOther) {
        if (FFd >= 0) {
            ::close(FFd);
        }
        FFd = std::exchange(AOther.FFd, -1);
    }
    return *this;
}

int TFileHandle::Release() noexcept
{
    return std::exchange(FFd, -1);
}

bool TFileHandle::Close() noexcept
{
    const int fd = std::exchange(FFd, -1);
    return fd >= 0 && ::close(fd) == 0;
}

bool WriteAllTo(int AFd, std::string_view ABytes)
{
    while (!ABytes.empty()) {
        const ssize_t n = ::write(AFd, ABytes.data(), ABytes.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        ABytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}
