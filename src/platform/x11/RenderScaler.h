#pragma once

#include <xcb/xcb.h>

#include <array>
#include <cstdint>
#include <memory>
#include <span>

#include "ports/ScreenGrabber.h"

// Scales a rectangle of the root window (with every window on it) down on the X server with
// the RENDER extension, so that only the small result crosses to the client. Fast: one
// bilinear pass whose sample points fall midway between pixels (at a quarter: the mean of the
// middle 2x2 of each 4x4 block). Exact: two passes that halve each side, each sample point
// midway between four pixels, so each pass is an exact 2x2 box and both together the 4x4 box.
// Owns its pictures and pixmaps; the connection must outlive it. UI thread only.
class TRenderScaler {
public:
    // Where the result will be once the server has run the queued requests.
    struct TQueued {
        xcb_pixmap_t Target = 0; // the Width x Height pixmap to read
        std::array<xcb_void_cookie_t, 2 * MaxBandParts> Passes{}; // the checked composite requests
        std::size_t PassCount = 0;
    };

    // Null when the server lacks RENDER 0.6 (transforms and filters) or has no picture format
    // for the root's visual, or when the root picture cannot be made.
    static std::unique_ptr<TRenderScaler> Create(xcb_connection_t* Conn, xcb_window_t Root,
                                                 xcb_visualid_t RootVisual);
    ~TRenderScaler();
    TRenderScaler(const TRenderScaler&) = delete;
    TRenderScaler& operator=(const TRenderScaler&) = delete;

    // Queues the scaling of Source (root coordinates) onto Parts (at most MaxBandParts rectangles)
    // of a Width x Height target, exact or fast; the rest of the target keeps older pixels.
    // Exact needs Source to be exactly 4 Width x 4 Height. False when a target pixmap could
    // not be made (the scaler is then of no further use).
    bool Queue(const TMonitorRect& Source, std::int32_t Width, std::int32_t Height, bool Exact,
               std::span<const TMonitorRect> Parts, TQueued& Out);
    // After a reply to a later request has arrived: true when the server ran every pass.
    bool Succeeded(const TQueued& Queued);

private:
    struct TImpl;
    explicit TRenderScaler(std::unique_ptr<TImpl> Impl) noexcept;
    std::unique_ptr<TImpl> FImpl;
};
