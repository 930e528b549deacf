/*
 * Wraps RENDER requests that scale the screen down on the server. Create checks the extension and
 * its version, finds the picture format of the root's visual, and builds a bilinear picture on the
 * root that includes child windows. Queue sizes the targets, sets the root picture's transform and
 * sends one checked composite per part, or two per part in exact mode through a half-way image.
 * Succeeded later collects the error for every cookie. TImpl keeps the target pixmaps between
 * calls and rebuilds them only when the size changes.
 */
#include "platform/x11/RenderScaler.h"

#include <xcb/render.h>

#include <cstring>
#include <stdexcept>
#include <utility>

#include "platform/x11/XcbHandles.h"

namespace {

using TPixmap = TXcbResource<&xcb_free_pixmap>;
using TPicture = TXcbResource<&xcb_render_free_picture>;

constexpr char BILINEAR[] = "bilinear";

// Rounds a ratio to nearest in the 16.16 fixed point RENDER uses: 3/2 gives (3*65536 + 1) / 2 =
// 98304, which is 1.5.
xcb_render_fixed_t ToFixed(std::int64_t Numerator, std::int64_t Denominator)
{
    return static_cast<xcb_render_fixed_t>((Numerator * 65536 + Denominator / 2) / Denominator);
}

// The picture format the server uses for pixels of Visual; 0 when it lists none.
xcb_render_pictformat_t VisualFormat(const xcb_render_query_pict_formats_reply_t* Formats,
                                     xcb_visualid_t Visual)
{
    // Walks screens, then depths, then visuals in the order the server lists them, and returns the
    // first format found for Visual.
    for (auto s = xcb_render_query_pict_formats_screens_iterator(Formats); s.rem;
         xcb_render_pictscreen_next(&s))
        for (auto d = xcb_render_pictscreen_depths_iterator(s.data); d.rem;
             xcb_render_pictdepth_next(&d))
            for (auto v = xcb_render_pictdepth_visuals_iterator(d.data); v.rem;
                 xcb_render_pictvisual_next(&v))
                if (v.data->visual == Visual)
                    return v.data->format;
    return 0;
}

} // namespace

// Members are destroyed in reverse order of declaration, so each picture goes before the pixmap it
// was made on.
struct TRenderScaler::TImpl {
    xcb_connection_t* Conn = nullptr;
    xcb_window_t Root = 0;
    xcb_render_pictformat_t Format = 0;
    TPicture RootPicture;

    // Targets for the current size: the result, and the half-way image of the exact way.
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    TPixmap TargetPixmap;
    TPicture TargetPicture;
    TPixmap HalfPixmap;
    TPicture HalfPicture;

    // The transform last set on the root picture, so that an unchanged one is not sent again.
    xcb_render_transform_t RootTransform{};

    // A depth-24 pixmap of W x H with a picture on it; false when the server refused.
    bool MakeTarget(std::int32_t W, std::int32_t H, TPixmap& Pixmap, TPicture& Picture)
    {
        // The pixmap is handed to Pixmap before the picture is tried, so a failed picture request
        // still leaves the pixmap owned by the caller's handle.
        const xcb_pixmap_t pixmap = xcb_generate_id(Conn);
        if (!XcbRequestOk(Conn, [&] {
                return xcb_create_pixmap_checked(Conn, 24, pixmap, Root,
                                                 static_cast<std::uint16_t>(W),
                                                 static_cast<std::uint16_t>(H));
            }))
            return false;
        Pixmap = TPixmap(Conn, pixmap);
        const xcb_render_picture_t picture = xcb_generate_id(Conn);
        if (!XcbRequestOk(Conn, [&] {
                return xcb_render_create_picture_checked(Conn, picture, pixmap, Format, 0, nullptr);
            }))
            return false;
        Picture = TPicture(Conn, picture);
        return true;
    }

    // Makes the targets for W x H (and the half-way image when Exact needs it).
    bool EnsureTargets(std::int32_t W, std::int32_t H, bool Exact)
    {
        // Pictures are dropped before their pixmaps. Width and Height are zeroed first, so a
        // failed MakeTarget leaves no recorded size that would skip the rebuild on the next call.
        if (W != Width || H != Height) {
            TargetPicture = TPicture();
            TargetPixmap = TPixmap();
            HalfPicture = TPicture();
            HalfPixmap = TPixmap();
            Width = 0;
            Height = 0;
            if (!MakeTarget(W, H, TargetPixmap, TargetPicture))
                return false;
            Width = W;
            Height = H;
        }
        // The half-way image is made on the first exact call at a size and then kept; a size
        // change above clears it. With scale 2, target centre x + 1/2 reads the half-way image at
        // 2x + 1, midway between columns 2x and 2x + 1, so the bilinear sample is their exact 2x2
        // mean.
        if (Exact && !HalfPicture) {
            if (!MakeTarget(2 * W, 2 * H, HalfPixmap, HalfPicture))
                return false;
            // The second pass reads the half-way image at twice the target's size.
            xcb_render_set_picture_transform(Conn, HalfPicture.Id(), Scale(2, 1, 2, 1, 0, 0));
            xcb_render_set_picture_filter(Conn, HalfPicture.Id(), std::strlen(BILINEAR), BILINEAR,
                                          0, nullptr);
        }
        return true;
    }

    // Target pixel (x, y), centre (x + 1/2, y + 1/2), reads the source at
    // (X0 + (x + 1/2) * XNum / XDen, Y0 + (y + 1/2) * YNum / YDen).
    static xcb_render_transform_t Scale(std::int64_t XNum, std::int64_t XDen, std::int64_t YNum,
                                        std::int64_t YDen, std::int32_t X0, std::int32_t Y0)
    {
        // Only the diagonal and the translation are filled. For example, XNum 1920 over XDen 480
        // puts 4.0 in matrix11, so target centre 0.5 reads X0 + 2.0, midway between source columns
        // 1 and 2.
        xcb_render_transform_t t{};
        t.matrix11 = ToFixed(XNum, XDen);
        t.matrix13 = ToFixed(X0, 1);
        t.matrix22 = ToFixed(YNum, YDen);
        t.matrix23 = ToFixed(Y0, 1);
        t.matrix33 = ToFixed(1, 1);
        return t;
    }

    void SetRootTransform(const xcb_render_transform_t& T)
    {
        // Compared byte for byte. Every Scale result has a nonzero matrix33, so the zeroed
        // starting value never matches and the first call always sends.
        if (std::memcmp(&T, &RootTransform, sizeof T) == 0)
            return;
        RootTransform = T;
        xcb_render_set_picture_transform(Conn, RootPicture.Id(), T);
    }

    // Scales the part Part of Target from Source (the picture transforms say how).
    xcb_void_cookie_t Composite(xcb_render_picture_t Source, xcb_render_picture_t Target,
                                const TMonitorRect& Part, std::int32_t Factor = 1)
    {
        // Factor 2 addresses the half-way image: part (10, 5, 20, 8) becomes (20, 10, 40, 16).
        // Source and destination offsets are equal because the picture transforms already map
        // target coordinates to source coordinates.
        const auto x = static_cast<std::int16_t>(Part.Left * Factor);
        const auto y = static_cast<std::int16_t>(Part.Top * Factor);
        return xcb_render_composite_checked(Conn, XCB_RENDER_PICT_OP_SRC, Source,
                                            XCB_RENDER_PICTURE_NONE, Target, x, y, 0, 0, x, y,
                                            static_cast<std::uint16_t>(Part.Width * Factor),
                                            static_cast<std::uint16_t>(Part.Height * Factor));
    }
};

TRenderScaler::TRenderScaler(std::unique_ptr<TImpl> Impl) noexcept : FImpl(std::move(Impl)) {}

TRenderScaler::~TRenderScaler() = default;

std::unique_ptr<TRenderScaler> TRenderScaler::Create(xcb_connection_t* Conn, xcb_window_t Root,
                                                     xcb_visualid_t RootVisual)
{
    // No extension data, or an absent extension, means RENDER cannot be used at all.
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(Conn, &xcb_render_id);
    if (ext == nullptr || !ext->present)
        return nullptr;
    TReply<xcb_render_query_version_reply_t> version(
        xcb_render_query_version_reply(Conn, xcb_render_query_version(Conn, 0, 11), nullptr));
    // Asks for 0.11 and accepts any server from 0.6 up; a major version above 0 passes whatever
    // its minor is.
    if (!version || (version->major_version == 0 && version->minor_version < 6))
        return nullptr;
    TReply<xcb_render_query_pict_formats_reply_t> formats(
        xcb_render_query_pict_formats_reply(Conn, xcb_render_query_pict_formats(Conn), nullptr));
    if (!formats)
        return nullptr;

    auto impl = std::make_unique<TImpl>();
    impl->Conn = Conn;
    impl->Root = Root;
    impl->Format = VisualFormat(formats.get(), RootVisual);
    if (impl->Format == 0)
        return nullptr;
    // The root with every window on it, as the screen shows it.
    const xcb_render_picture_t picture = xcb_generate_id(Conn);
    // Include-inferiors makes the root picture show what child windows draw, rather than only the
    // root's own contents.
    const std::uint32_t values[] = {XCB_SUBWINDOW_MODE_INCLUDE_INFERIORS};
    if (!XcbRequestOk(Conn, [&] {
            return xcb_render_create_picture_checked(Conn, picture, Root, impl->Format,
                                                     XCB_RENDER_CP_SUBWINDOW_MODE, values);
        }))
        return nullptr;
    impl->RootPicture = TPicture(Conn, picture);
    // The filter is set once here; later calls change only the transform.
    xcb_render_set_picture_filter(Conn, picture, std::strlen(BILINEAR), BILINEAR, 0, nullptr);
    return std::unique_ptr<TRenderScaler>(new TRenderScaler(std::move(impl)));
}

bool TRenderScaler::Queue(const TMonitorRect& Source, std::int32_t Width, std::int32_t Height,
                          bool Exact, std::span<const TMonitorRect> Parts, TQueued& Out)
{
    // Passes holds two cookies per part, the count exact mode uses, so more parts would not fit.
    if (Parts.size() > MaxBandParts)
        throw std::invalid_argument("render scaler: too many parts");
    TImpl& s = *FImpl;
    if (!s.EnsureTargets(Width, Height, Exact))
        return false;
    // Resetting Out starts PassCount at zero.
    Out = TQueued{};
    Out.Target = s.TargetPixmap.Id();
    if (Exact) {
        // The half-way image needs only the parts under the target's.
        s.SetRootTransform(TImpl::Scale(2, 1, 2, 1, Source.Left, Source.Top));
        for (const TMonitorRect& part : Parts)
            Out.Passes[Out.PassCount++] =
                s.Composite(s.RootPicture.Id(), s.HalfPicture.Id(), part, 2);
        for (const TMonitorRect& part : Parts)
            Out.Passes[Out.PassCount++] =
                s.Composite(s.HalfPicture.Id(), s.TargetPicture.Id(), part);
    } else {
        // Fast mode uses the ratio directly. For example, 1920 wide onto 480 steps 4 source
        // columns per target pixel, with one bilinear sample each.
        s.SetRootTransform(
            TImpl::Scale(Source.Width, Width, Source.Height, Height, Source.Left, Source.Top));
        for (const TMonitorRect& part : Parts)
            Out.Passes[Out.PassCount++] =
                s.Composite(s.RootPicture.Id(), s.TargetPicture.Id(), part);
    }
    return true;
}

bool TRenderScaler::Succeeded(const TQueued& Queued)
{
    bool ok = true;
    for (std::size_t i = 0; i < Queued.PassCount; ++i) {
        // Every cookie is checked even after a failure, so no error for a checked request is left
        // waiting in xcb.
        TReply<xcb_generic_error_t> err(xcb_request_check(FImpl->Conn, Queued.Passes[i]));
        ok = ok && !err;
    }
    // A broken connection is tested on its own, since requests on it can fail without an error
    // reply.
    return ok && !xcb_connection_has_error(FImpl->Conn);
}
