#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <utility>

// Owning handles for what xcb hands out. Included by the X11 adapters' .cpp files only.

struct TXcbConnectionDeleter {
    void operator()(xcb_connection_t* c) const noexcept { xcb_disconnect(c); }
};
using TXcbConnection = std::unique_ptr<xcb_connection_t, TXcbConnectionDeleter>;

// xcb hands out replies and errors allocated with malloc.
struct TXcbFreeDeleter {
    void operator()(void* p) const noexcept { std::free(p); }
};
template <class T> using TReply = std::unique_ptr<T, TXcbFreeDeleter>;

// A server-side resource (pixmap, picture) that this client created, freed on the server when
// the handle goes: by Free on the connection it was made on, unless the connection has broken
// (then the server has freed it already). The connection must outlive the handle. Move-only.
template <xcb_void_cookie_t (*Free)(xcb_connection_t*, std::uint32_t)> class TXcbResource {
public:
    TXcbResource() noexcept = default;
    TXcbResource(xcb_connection_t* Conn, std::uint32_t Id) noexcept : FConn(Conn), FId(Id) {}
    TXcbResource(TXcbResource&& Other) noexcept
        : FConn(std::exchange(Other.FConn, nullptr)), FId(std::exchange(Other.FId, 0))
    {
    }
    TXcbResource& operator=(TXcbResource&& Other) noexcept
    {
        if (this != &Other) {
            Release();
            FConn = std::exchange(Other.FConn, nullptr);
            FId = std::exchange(Other.FId, 0);
        }
        return *this;
    }
    TXcbResource(const TXcbResource&) = delete;
    TXcbResource& operator=(const TXcbResource&) = delete;
    ~TXcbResource() { Release(); }

    std::uint32_t Id() const noexcept { return FId; }
    explicit operator bool() const noexcept { return FId != 0; }

private:
    void Release() noexcept
    {
        if (FConn != nullptr && FId != 0 && !xcb_connection_has_error(FConn)) {
            Free(FConn, FId);
            xcb_flush(FConn);
        }
        FConn = nullptr;
        FId = 0;
    }

    xcb_connection_t* FConn = nullptr;
    std::uint32_t FId = 0;
};

// Sends a checked request made by Make and waits for its outcome; true when the server took it.
template <class TMake> bool XcbRequestOk(xcb_connection_t* Conn, TMake Make)
{
    TReply<xcb_generic_error_t> err(xcb_request_check(Conn, Make()));
    return !err && !xcb_connection_has_error(Conn);
}
