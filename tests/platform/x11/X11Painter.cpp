/*
 * Draws on an X display's root window through one XCB connection kept behind a pimpl. The
 * constructor connects, takes the first screen's root window and creates one graphics context that
 * both drawing calls reuse. Fill sets the context's foreground and fills a rectangle. Put sends a
 * picture in bands small enough for single requests. Both end with Sync, a round trip, so the
 * server has handled the drawing before they return and a later screen grab sees it.
 */
#include "platform/x11/X11Painter.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

// The deleter disconnects when the impl dies, also when the constructor throws after connecting.
struct TX11Painter::TImpl {
    struct TDisconnect {
        void operator()(xcb_connection_t* c) const noexcept { xcb_disconnect(c); }
    };
    std::unique_ptr<xcb_connection_t, TDisconnect> Conn;
    xcb_window_t Root = 0;
    xcb_gcontext_t Gc = 0;
};

TX11Painter::TX11Painter(const std::string& Display) : FImpl(std::make_unique<TImpl>())
{
    // Reset comes before the error check so a failed connection object is still disconnected.
    FImpl->Conn.reset(xcb_connect(Display.c_str(), nullptr));
    if (xcb_connection_has_error(FImpl->Conn.get()))
        throw std::runtime_error("painter: no X server on " + Display);
    xcb_connection_t* c = FImpl->Conn.get();
    // Only the first screen's root window is drawn on.
    FImpl->Root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    FImpl->Gc = xcb_generate_id(c);
    // The context starts with default values, and Fill replaces its foreground on each call.
    xcb_create_gc(c, FImpl->Gc, FImpl->Root, 0, nullptr);
}

// Defaulted here, where TImpl is complete, as std::unique_ptr of it requires.
TX11Painter::~TX11Painter() = default;
TX11Painter::TX11Painter(TX11Painter&&) noexcept = default;
TX11Painter& TX11Painter::operator=(TX11Painter&&) noexcept = default;

namespace {

void Sync(xcb_connection_t* c)
{
    // A round trip: everything before it has been drawn.
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    if (xcb_connection_has_error(c))
        throw std::runtime_error("painter: connection lost");
}

} // namespace

void TX11Painter::Fill(std::int32_t X, std::int32_t Y, std::int32_t W, std::int32_t H, TColor Color)
{
    xcb_connection_t* c = FImpl->Conn.get();
    // A 24-bit TrueColor pixel: red in bits 16-23, green 8-15, blue 0-7.
    const std::uint32_t pixel = (std::uint32_t{GetRValue(Color)} << 16) |
                                (std::uint32_t{GetGValue(Color)} << 8) | GetBValue(Color);
    xcb_change_gc(c, FImpl->Gc, XCB_GC_FOREGROUND, &pixel);
    // Protocol rectangles carry 16-bit coordinates and sizes.
    const xcb_rectangle_t r{static_cast<std::int16_t>(X), static_cast<std::int16_t>(Y),
                            static_cast<std::uint16_t>(W), static_cast<std::uint16_t>(H)};
    xcb_poly_fill_rectangle(c, FImpl->Root, FImpl->Gc, 1, &r);
    Sync(c);
}

void TX11Painter::Put(std::int32_t X, std::int32_t Y, std::int32_t W, std::int32_t H,
                      const std::vector<std::uint8_t>& Bgrx)
{
    const std::size_t rowBytes = static_cast<std::size_t>(W) * 4;
    // The check runs before any request, so a short buffer is never read past its end.
    if (W <= 0 || H <= 0 || Bgrx.size() != rowBytes * H)
        throw std::invalid_argument("painter: picture of the wrong size");
    xcb_connection_t* c = FImpl->Conn.get();
    // Bands that fit a request of the core protocol (at most 256 KiB).
    const std::int32_t band =
        std::max<std::int32_t>(1, static_cast<std::int32_t>(200000 / rowBytes));
    for (std::int32_t y = 0; y < H; y += band) {
        const std::int32_t rows = std::min(band, H - y);
        // Depth 24 in Z-pixmap format takes four bytes per pixel, matching the Bgrx layout; each
        // band starts rowBytes * y into the buffer.
        xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, FImpl->Root, FImpl->Gc,
                      static_cast<std::uint16_t>(W), static_cast<std::uint16_t>(rows),
                      static_cast<std::int16_t>(X), static_cast<std::int16_t>(Y + y), 0, 24,
                      static_cast<std::uint32_t>(rowBytes * rows), Bgrx.data() + rowBytes * y);
    }
    // One round trip after all bands waits for the whole picture.
    Sync(c);
}
