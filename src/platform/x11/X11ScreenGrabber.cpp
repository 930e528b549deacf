#include "platform/x11/X11ScreenGrabber.h"

#include <sys/ipc.h>
#include <sys/shm.h>
#include <xcb/randr.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <span>
#include <utility>

#include "platform/x11/BoxReduction.h"
#include "platform/x11/RenderScaler.h"
#include "platform/x11/XcbHandles.h"

namespace {

// One System V shared-memory segment attached to the server and to us; move-only.
class TShmSegment {
public:
    TShmSegment() noexcept = default;
    TShmSegment(TShmSegment&& Other) noexcept { Swap(Other); }
    TShmSegment& operator=(TShmSegment&& Other) noexcept
    {
        TShmSegment tmp(std::move(Other));
        Swap(tmp);
        return *this;
    }
    TShmSegment(const TShmSegment&) = delete;
    TShmSegment& operator=(const TShmSegment&) = delete;
    ~TShmSegment() { Release(); }

    // Makes a segment of Size bytes and has the server attach it; empty on any failure.
    static TShmSegment Create(xcb_connection_t* Conn, std::size_t Size)
    {
        TShmSegment s;
        const int id = shmget(IPC_PRIVATE, Size, IPC_CREAT | 0600);
        if (id < 0)
            return s;
        void* addr = shmat(id, nullptr, 0);
        if (addr == reinterpret_cast<void*>(-1)) {
            shmctl(id, IPC_RMID, nullptr);
            return s;
        }
        s.FAddr = static_cast<std::uint8_t*>(addr);
        s.FConn = Conn;
        s.FSize = Size;
        const xcb_shm_seg_t seg = xcb_generate_id(Conn);
        TReply<xcb_generic_error_t> err(xcb_request_check(
            Conn, xcb_shm_attach_checked(Conn, seg, static_cast<std::uint32_t>(id), 0)));
        // Both sides are attached (or the server refused): the segment goes when both detach.
        shmctl(id, IPC_RMID, nullptr);
        if (!err && !xcb_connection_has_error(Conn)) {
            s.FSeg = seg;
            s.FAttached = true;
        } else {
            s.Release();
        }
        return s;
    }

    bool Valid() const noexcept { return FAttached; }
    std::size_t Size() const noexcept { return FSize; }
    xcb_shm_seg_t Seg() const noexcept { return FSeg; }
    const std::uint8_t* Data() const noexcept { return FAddr; }

private:
    void Swap(TShmSegment& Other) noexcept
    {
        std::swap(FConn, Other.FConn);
        std::swap(FSeg, Other.FSeg);
        std::swap(FAddr, Other.FAddr);
        std::swap(FSize, Other.FSize);
        std::swap(FAttached, Other.FAttached);
    }
    void Release() noexcept
    {
        if (FAttached && !xcb_connection_has_error(FConn)) {
            xcb_shm_detach(FConn, FSeg);
            xcb_flush(FConn);
        }
        if (FAddr != nullptr)
            shmdt(FAddr);
        FAttached = false;
        FAddr = nullptr;
        FSize = 0;
    }

    xcb_connection_t* FConn = nullptr;
    xcb_shm_seg_t FSeg = 0;
    std::uint8_t* FAddr = nullptr;
    std::size_t FSize = 0;
    bool FAttached = false;
};

// The root's pixels are readable by our reduction: 24-bit TrueColor in 32-bit little-endian
// pixels with red in bits 16-23, green 8-15, blue 0-7.
bool RootFormatSupported(const xcb_setup_t* Setup, const xcb_screen_t* Screen)
{
    if (Setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST || Screen->root_depth != 24)
        return false;
    bool bpp32 = false;
    for (auto f = xcb_setup_pixmap_formats_iterator(Setup); f.rem; xcb_format_next(&f))
        if (f.data->depth == Screen->root_depth)
            bpp32 = f.data->bits_per_pixel == 32 && f.data->scanline_pad == 32;
    if (!bpp32)
        return false;
    for (auto d = xcb_screen_allowed_depths_iterator(Screen); d.rem; xcb_depth_next(&d)) {
        for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v)) {
            if (v.data->visual_id == Screen->root_visual)
                return v.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR &&
                       v.data->red_mask == 0xFF0000u && v.data->green_mask == 0x00FF00u &&
                       v.data->blue_mask == 0x0000FFu;
        }
    }
    return false;
}

bool RandrMonitorsSupported(xcb_connection_t* Conn)
{
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(Conn, &xcb_randr_id);
    if (ext == nullptr || !ext->present)
        return false;
    TReply<xcb_randr_query_version_reply_t> v(
        xcb_randr_query_version_reply(Conn, xcb_randr_query_version(Conn, 1, 5), nullptr));
    return v && (v->major_version > 1 || (v->major_version == 1 && v->minor_version >= 5));
}

bool ShmExtensionPresent(xcb_connection_t* Conn)
{
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(Conn, &xcb_shm_id);
    return ext != nullptr && ext->present;
}

bool FitsRequest(const TMonitorRect& M)
{
    constexpr std::int32_t coordMin = std::numeric_limits<std::int16_t>::min();
    constexpr std::int32_t coordMax = std::numeric_limits<std::int16_t>::max();
    return M.Width > 0 && M.Height > 0 && M.Width <= 0xFFFF && M.Height <= 0xFFFF &&
           M.Left >= coordMin && M.Left <= coordMax && M.Top >= coordMin && M.Top <= coordMax;
}

} // namespace

// A quarter-size grab comes in stripes of about this many bytes, StripeSlots of them in
// flight: the server fills one while we reduce another that is still in the cache.
constexpr std::size_t StripeBytes = 2u << 20;
constexpr int StripeSlots = 3;

// Outcome of a grab scaled on the server.
enum class TScaledGrab : std::uint8_t {
    sgDone = 0,      // Image holds the new picture
    sgRefused = 1,   // the rectangle is off the screen, or the fetch failed; Image untouched
    sgNoScaling = 2, // the server refused the scaling itself: reduce on the CPU from now on
};

struct TX11ScreenGrabber::TImpl {
    TXcbConnection Conn; // declared first: the segment and the scaler's resources go through it
    TShmSegment Shm;
    std::unique_ptr<TRenderScaler> Scaler; // null: reduce on the CPU
    TCaptureQuality Quality = TCaptureQuality::cqFast;
    xcb_window_t Root = 0;
    bool FormatOk = false;
    bool UseShm = false;
    bool HasMonitors = false;

    // A stripe of the CPU way's quarter-size grab, in blocks of the image.
    struct TStripe {
        std::int32_t Left; // image coordinates of its first block
        std::int32_t Top;
        std::int32_t Blocks; // block columns
        std::int32_t BlockRows;
    };
    std::vector<TStripe> Stripes;

    bool Alive() const { return Conn && !xcb_connection_has_error(Conn.get()); }

    // Makes the segment at least Size bytes; false (and no more SHM) when that fails.
    bool EnsureShm(std::size_t Size)
    {
        if (Shm.Size() >= Size)
            return true;
        Shm = TShmSegment(); // detach the old one before making the bigger one
        Shm = TShmSegment::Create(Conn.get(), Size);
        if (!Shm.Valid())
            UseShm = false;
        return Shm.Valid();
    }

    xcb_shm_get_image_cookie_t RequestStripe(std::int16_t X, std::int16_t Y, std::uint16_t W,
                                             std::uint16_t H, std::size_t Offset,
                                             xcb_drawable_t From = 0)
    {
        return xcb_shm_get_image(Conn.get(), From != 0 ? From : Root, X, Y, W, H, ~0u,
                                 XCB_IMAGE_FORMAT_Z_PIXMAP, Shm.Seg(),
                                 static_cast<std::uint32_t>(Offset));
    }

    // Waits for a stripe; true when the server filled it.
    bool StripeArrived(xcb_shm_get_image_cookie_t Cookie, std::size_t Bytes)
    {
        xcb_generic_error_t* rawErr = nullptr;
        TReply<xcb_shm_get_image_reply_t> reply(
            xcb_shm_get_image_reply(Conn.get(), Cookie, &rawErr));
        TReply<xcb_generic_error_t> err(rawErr);
        return reply && !err && reply->size >= Bytes;
    }

    // Waits for a plain GetImage; its reply when it holds at least Bytes of pixels, else null.
    TReply<xcb_get_image_reply_t> ImageArrived(xcb_get_image_cookie_t Cookie, std::size_t Bytes)
    {
        xcb_generic_error_t* rawErr = nullptr;
        TReply<xcb_get_image_reply_t> reply(xcb_get_image_reply(Conn.get(), Cookie, &rawErr));
        TReply<xcb_generic_error_t> err(rawErr);
        const int length = reply && !err ? xcb_get_image_data_length(reply.get()) : -1;
        if (length < 0 || static_cast<std::size_t>(length) < Bytes)
            return {};
        return reply;
    }

    // True when the rectangle lies within the root window now.
    bool OnScreen(xcb_get_geometry_cookie_t Cookie, std::int32_t X, std::int32_t Y, std::int32_t W,
                  std::int32_t H)
    {
        TReply<xcb_get_geometry_reply_t> geo(xcb_get_geometry_reply(Conn.get(), Cookie, nullptr));
        return geo && X >= 0 && Y >= 0 && X + W <= geo->width && Y + H <= geo->height;
    }

    // The quarter-size grab of the W x H rectangle at (X, Y) (multiples of 4), only the blocks
    // of Parts (Image coordinates): each part in stripes reduced as they arrive, StripeSlots of
    // them in flight across the parts. Image is written only once the rectangle is known to be
    // on the screen.
    bool GrabQuarterShm(std::int16_t X, std::int16_t Y, std::uint16_t W, std::uint16_t H,
                        std::span<const TMonitorRect> Parts, TReducedImage& Image)
    {
        std::vector<TStripe>& stripes = Stripes; // kept from grab to grab: no allocation a frame
        stripes.clear();
        std::size_t slotBytes = 0;
        for (const TMonitorRect& p : Parts) {
            const std::size_t rowBytes = static_cast<std::size_t>(p.Width) * 16;
            const auto rows = static_cast<std::int32_t>(
                std::clamp<std::size_t>(StripeBytes / rowBytes / 4, 1, p.Height));
            slotBytes = std::max(slotBytes, rowBytes * 4 * rows);
            for (std::int32_t r = 0; r < p.Height; r += rows)
                stripes.push_back({p.Left, p.Top + r, p.Width, std::min(rows, p.Height - r)});
        }
        if (!EnsureShm(slotBytes * StripeSlots))
            return false;
        const int count = static_cast<int>(stripes.size());
        auto bytes = [&](const TStripe& s) {
            return static_cast<std::size_t>(s.Blocks) * 16 * 4 * s.BlockRows;
        };
        auto request = [&](int k) {
            const TStripe& s = stripes[static_cast<std::size_t>(k)];
            return RequestStripe(static_cast<std::int16_t>(X + s.Left * 4),
                                 static_cast<std::int16_t>(Y + s.Top * 4),
                                 static_cast<std::uint16_t>(s.Blocks * 4),
                                 static_cast<std::uint16_t>(s.BlockRows * 4),
                                 static_cast<std::size_t>(k % StripeSlots) * slotBytes);
        };

        const xcb_get_geometry_cookie_t geometry = xcb_get_geometry(Conn.get(), Root);
        xcb_shm_get_image_cookie_t inFlight[StripeSlots];
        const int first = std::min(count, StripeSlots);
        for (int k = 0; k < first; ++k)
            inFlight[k] = request(k);
        int next = first;
        int taken = 0; // stripes whose reply has been taken
        bool ok = OnScreen(geometry, X, Y, W, H);
        while (ok && taken < count) {
            const int k = taken++;
            const int slot = k % StripeSlots;
            const TStripe& s = stripes[static_cast<std::size_t>(k)];
            ok = StripeArrived(inFlight[slot], bytes(s));
            if (!ok)
                break;
            const TBgrxView band{Shm.Data() + static_cast<std::size_t>(slot) * slotBytes,
                                 s.Blocks * 4, s.BlockRows * 4,
                                 static_cast<std::size_t>(s.Blocks) * 16};
            ReduceBox4At(band, Image, s.Left, s.Top);
            if (next < count)
                inFlight[slot] = request(next++);
        }
        // Replies still owed when the grab stopped early.
        for (int k = taken; k < next; ++k)
            xcb_discard_reply(Conn.get(), inFlight[k % StripeSlots].sequence);
        return ok;
    }

    // The quarter-size grab without shared memory: each of Parts (Image coordinates) in one
    // GetImage, all requested before the first reply is read. Image is written only once every
    // part has arrived.
    bool GrabQuarterPlain(std::int16_t X, std::int16_t Y, std::span<const TMonitorRect> Parts,
                          TReducedImage& Image)
    {
        xcb_connection_t* c = Conn.get();
        std::array<xcb_get_image_cookie_t, MaxBandParts> cookies{};
        for (std::size_t i = 0; i < Parts.size(); ++i) {
            const TMonitorRect& p = Parts[i];
            cookies[i] = xcb_get_image(
                c, XCB_IMAGE_FORMAT_Z_PIXMAP, Root, static_cast<std::int16_t>(X + p.Left * 4),
                static_cast<std::int16_t>(Y + p.Top * 4), static_cast<std::uint16_t>(p.Width * 4),
                static_cast<std::uint16_t>(p.Height * 4), ~0u);
        }
        std::array<TReply<xcb_get_image_reply_t>, MaxBandParts> replies;
        bool ok = true;
        for (std::size_t i = 0; i < Parts.size(); ++i) {
            replies[i] = ImageArrived(cookies[i], static_cast<std::size_t>(Parts[i].Width) * 16 *
                                                      Parts[i].Height * 4);
            ok = ok && replies[i];
        }
        if (!ok)
            return false;
        for (std::size_t i = 0; i < Parts.size(); ++i) {
            const TMonitorRect& p = Parts[i];
            ReduceBox4At(TBgrxView{xcb_get_image_data(replies[i].get()), p.Width * 4, p.Height * 4,
                                   static_cast<std::size_t>(p.Width) * 16},
                         Image, p.Left, p.Top);
        }
        return true;
    }

    // Scales Monitor onto the parts of Image that Need names on the server (Exact: two box
    // passes, Monitor 4x the image) and fetches them. Image is written only once the rectangle
    // is known to be on the screen and the server has scaled and delivered every part.
    TScaledGrab GrabScaled(const TMonitorRect& Monitor, bool Exact, const TImageBands& Need,
                           TReducedImage& Image)
    {
        xcb_connection_t* c = Conn.get();
        const auto w = static_cast<std::uint16_t>(Image.Width);
        const auto h = static_cast<std::uint16_t>(Image.Height);
        std::array<TMonitorRect, MaxBandParts> parts;
        const std::size_t count = BandParts(Need, w, h, parts);
        const std::span<const TMonitorRect> wanted(parts.data(), count);
        const xcb_get_geometry_cookie_t geometry = xcb_get_geometry(c, Root);
        TRenderScaler::TQueued queued;
        if (!Scaler->Queue(Monitor, w, h, Exact, wanted, queued)) {
            xcb_discard_reply(c, geometry.sequence);
            return TScaledGrab::sgNoScaling;
        }
        // Every part's pixels, one after the other in the segment or in their own replies.
        const bool shm = UseShm && EnsureShm(static_cast<std::size_t>(w) * h * 4);
        std::array<xcb_shm_get_image_cookie_t, MaxBandParts> shmCookies{};
        std::array<xcb_get_image_cookie_t, MaxBandParts> plainCookies{};
        std::array<std::size_t, MaxBandParts> offsets{};
        std::size_t offset = 0;
        for (std::size_t i = 0; i < count; ++i) {
            const TMonitorRect& p = parts[i];
            const auto x = static_cast<std::int16_t>(p.Left);
            const auto y = static_cast<std::int16_t>(p.Top);
            const auto pw = static_cast<std::uint16_t>(p.Width);
            const auto ph = static_cast<std::uint16_t>(p.Height);
            offsets[i] = offset;
            offset += static_cast<std::size_t>(pw) * ph * 4;
            if (shm)
                shmCookies[i] = RequestStripe(x, y, pw, ph, offsets[i], queued.Target);
            else
                plainCookies[i] =
                    xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, queued.Target, x, y, pw, ph, ~0u);
        }

        const bool onScreen =
            OnScreen(geometry, Monitor.Left, Monitor.Top, Monitor.Width, Monitor.Height);
        std::array<const std::uint8_t*, MaxBandParts> data{};
        std::array<TReply<xcb_get_image_reply_t>, MaxBandParts> plain;
        bool delivered = true;
        for (std::size_t i = 0; i < count; ++i) {
            const std::size_t bytes =
                static_cast<std::size_t>(parts[i].Width) * parts[i].Height * 4;
            if (shm) {
                if (StripeArrived(shmCookies[i], bytes))
                    data[i] = Shm.Data() + offsets[i];
            } else if ((plain[i] = ImageArrived(plainCookies[i], bytes))) {
                data[i] = xcb_get_image_data(plain[i].get());
            }
            delivered = delivered && data[i] != nullptr;
        }
        if (!Scaler->Succeeded(queued))
            return onScreen ? TScaledGrab::sgNoScaling : TScaledGrab::sgRefused;
        if (!onScreen || !delivered)
            return TScaledGrab::sgRefused;
        for (std::size_t i = 0; i < count; ++i) {
            const TMonitorRect& p = parts[i];
            CopyBgrxAt(TBgrxView{data[i], p.Width, p.Height, static_cast<std::size_t>(p.Width) * 4},
                       Image, p.Left, p.Top);
        }
        return TScaledGrab::sgDone;
    }

    // The whole W x H rectangle into shared memory in one piece; nullptr on failure.
    const std::uint8_t* GrabWholeShm(std::int16_t X, std::int16_t Y, std::uint16_t W,
                                     std::uint16_t H)
    {
        const std::size_t need = static_cast<std::size_t>(W) * H * 4;
        if (!EnsureShm(need))
            return nullptr;
        return StripeArrived(RequestStripe(X, Y, W, H, 0), need) ? Shm.Data() : nullptr;
    }
};

TX11ScreenGrabber::TX11ScreenGrabber(std::unique_ptr<TImpl> Impl) noexcept : FImpl(std::move(Impl))
{
}
TX11ScreenGrabber::TX11ScreenGrabber(TX11ScreenGrabber&&) noexcept = default;
TX11ScreenGrabber& TX11ScreenGrabber::operator=(TX11ScreenGrabber&&) noexcept = default;
TX11ScreenGrabber::~TX11ScreenGrabber() = default;

std::unique_ptr<TX11ScreenGrabber> TX11ScreenGrabber::Open(const std::string& DisplayName,
                                                           TX11GrabberOptions Options)
{
    int screenNum = 0;
    TXcbConnection conn(
        xcb_connect(DisplayName.empty() ? nullptr : DisplayName.c_str(), &screenNum));
    if (!conn || xcb_connection_has_error(conn.get()))
        return nullptr;
    const xcb_setup_t* setup = xcb_get_setup(conn.get());
    auto it = xcb_setup_roots_iterator(setup);
    for (int i = 0; i < screenNum && it.rem; ++i)
        xcb_screen_next(&it);
    if (!it.rem)
        return nullptr;

    auto impl = std::make_unique<TImpl>();
    impl->Root = it.data->root;
    impl->FormatOk = RootFormatSupported(setup, it.data);
    impl->HasMonitors = RandrMonitorsSupported(conn.get());
    if (ShmExtensionPresent(conn.get())) {
        // A trial attach: a remote server cannot attach our segment and refuses it.
        impl->Shm = TShmSegment::Create(conn.get(), 4096);
        impl->UseShm = impl->Shm.Valid();
    }
    impl->Quality = Options.Quality;
    if (impl->FormatOk && !Options.ForceCpu)
        impl->Scaler = TRenderScaler::Create(conn.get(), impl->Root, it.data->root_visual);
    impl->Conn = std::move(conn);
    return std::unique_ptr<TX11ScreenGrabber>(new TX11ScreenGrabber(std::move(impl)));
}

bool TX11ScreenGrabber::Available() const
{
    return FImpl && FImpl->FormatOk && FImpl->Alive();
}

bool TX11ScreenGrabber::UsesSharedMemory() const
{
    return FImpl && FImpl->UseShm;
}

TX11CaptureWay TX11ScreenGrabber::Way() const
{
    if (!FImpl || !FImpl->Scaler)
        return TX11CaptureWay::cwCpuBox;
    return FImpl->Quality == TCaptureQuality::cqExact ? TX11CaptureWay::cwServerExact
                                                      : TX11CaptureWay::cwServerFast;
}

const char* DescribeCaptureWay(TX11CaptureWay Way)
{
    switch (Way) {
    case TX11CaptureWay::cwServerFast:
        return "screen capture: scaled to a quarter on the X server (RENDER, fast)";
    case TX11CaptureWay::cwServerExact:
        return "screen capture: scaled to a quarter on the X server (RENDER, exact 4x4 box in "
               "two passes)";
    case TX11CaptureWay::cwCpuBox:
        return "screen capture: fetched unscaled, 4x4 box on the CPU (RENDER not used)";
    }
    return "screen capture: unknown way";
}

bool TX11ScreenGrabber::Grab(const TMonitorRect& Monitor, TReducedImage& Image,
                             const TImageBands& Need)
{
    if (!Available() || !FitsRequest(Monitor) || Image.Width <= 0 || Image.Height <= 0 ||
        Image.Width > 0xFFFF || Image.Height > 0xFFFF ||
        Image.Pixels.size() != static_cast<std::size_t>(Image.Width) * Image.Height * 3)
        return false;
    // A quarter-size image needs only the whole 4x4 blocks of the monitor.
    const bool quarter = Image.Width == Monitor.Width / 4 && Image.Height == Monitor.Height / 4;
    const bool exact = FImpl->Quality == TCaptureQuality::cqExact;
    // The exact way scales on the server only by a quarter; other sizes are stretched on the
    // CPU. Scale factors must fit the server's 16.16 fixed-point transform.
    if (FImpl->Scaler && (quarter || !exact) && Monitor.Width / Image.Width < 0x7FFF &&
        Monitor.Height / Image.Height < 0x7FFF) {
        const TMonitorRect source =
            quarter ? TMonitorRect{Monitor.Left, Monitor.Top, Image.Width * 4, Image.Height * 4}
                    : Monitor;
        switch (FImpl->GrabScaled(source, exact, Need, Image)) {
        case TScaledGrab::sgDone:
            return true;
        case TScaledGrab::sgRefused:
            return false;
        case TScaledGrab::sgNoScaling:
            if (!FImpl->Alive())
                return false;
            FImpl->Scaler.reset();
            std::fprintf(stderr, "halovane: the X server refused to scale; %s\n",
                         DescribeCaptureWay(TX11CaptureWay::cwCpuBox));
            break; // this grab and the later ones on the CPU
        }
    }
    const auto w = static_cast<std::uint16_t>(quarter ? Image.Width * 4 : Monitor.Width);
    const auto h = static_cast<std::uint16_t>(quarter ? Image.Height * 4 : Monitor.Height);
    const auto x = static_cast<std::int16_t>(Monitor.Left);
    const auto y = static_cast<std::int16_t>(Monitor.Top);

    // A quarter-size image takes only the blocks of the bands.
    std::array<TMonitorRect, MaxBandParts> parts;
    const std::span<const TMonitorRect> wanted(
        parts.data(), quarter ? BandParts(Need, Image.Width, Image.Height, parts) : 0);

    if (FImpl->UseShm) {
        if (quarter && FImpl->GrabQuarterShm(x, y, w, h, wanted, Image))
            return true;
        if (!quarter) {
            if (const std::uint8_t* data = FImpl->GrabWholeShm(x, y, w, h)) {
                StretchBox(TBgrxView{data, w, h, static_cast<std::size_t>(w) * 4}, Image);
                return true;
            }
        }
        if (FImpl->UseShm || !FImpl->Alive())
            return false; // the server refused the rectangle, or the connection is gone
    }

    if (quarter)
        return FImpl->GrabQuarterPlain(x, y, wanted, Image);
    xcb_connection_t* c = FImpl->Conn.get();
    const std::size_t stride = static_cast<std::size_t>(w) * 4;
    const TReply<xcb_get_image_reply_t> reply = FImpl->ImageArrived(
        xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, FImpl->Root, x, y, w, h, ~0u), stride * h);
    if (!reply)
        return false;
    ReduceToImage(TBgrxView{xcb_get_image_data(reply.get()), w, h, stride}, Image);
    return true;
}

TGrabState TX11ScreenGrabber::State() const
{
    return Available() ? TGrabState::gsReady : TGrabState::gsUnavailable;
}

std::vector<TMonitorRect> TX11ScreenGrabber::Monitors() const
{
    return {};
}

void TX11ScreenGrabber::Retry() {}

std::vector<TMonitorRect> TX11ScreenGrabber::ServerMonitors() const
{
    std::vector<TMonitorRect> out;
    if (!FImpl || !FImpl->Alive())
        return out;
    xcb_connection_t* c = FImpl->Conn.get();
    if (FImpl->HasMonitors) {
        TReply<xcb_randr_get_monitors_reply_t> reply(
            xcb_randr_get_monitors_reply(c, xcb_randr_get_monitors(c, FImpl->Root, 1), nullptr));
        if (reply) {
            std::size_t primaries = 0;
            for (auto m = xcb_randr_get_monitors_monitors_iterator(reply.get()); m.rem;
                 xcb_randr_monitor_info_next(&m)) {
                const TMonitorRect r{m.data->x, m.data->y, m.data->width, m.data->height};
                if (m.data->primary)
                    out.insert(out.begin() + static_cast<std::ptrdiff_t>(primaries++), r);
                else
                    out.push_back(r);
            }
            if (!out.empty())
                return out;
        }
    }
    TReply<xcb_get_geometry_reply_t> geo(
        xcb_get_geometry_reply(c, xcb_get_geometry(c, FImpl->Root), nullptr));
    if (geo)
        out.push_back(TMonitorRect{0, 0, geo->width, geo->height});
    return out;
}
