/*
 * Move assignment closes any held descriptor before taking Other's; a self-move is skipped so the
 * handle never closes its own descriptor.
 */
#include "devicelink/SocketHandle.h"

#include <unistd.h>

TSocketHandle& TSocketHandle::operator=(TSocketHandle&& Other) noexcept
{
    if (this != &Other) {
        Close();
        FFd = Other.Release();
    }
    return *this;
}

int TSocketHandle::Release() noexcept
{
    const int Fd = FFd;
    FFd = -1;
    return Fd;
}

void TSocketHandle::Close() noexcept
{
    if (FFd >= 0)
        ::close(FFd);
    FFd = -1;
}
