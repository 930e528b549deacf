/*
 * Receives screen frames from a PipeWire node on a loop that the caller drives, and reduces the
 * newest frame on request. Open initialises the library once per process, and Connect builds the
 * loop, context, core, registry and stream and offers the pixel formats that can be read. The
 * caller polls EventHandle and calls Dispatch, which runs the callbacks on the caller's thread.
 * Those callbacks keep the newest usable buffer dequeued in Held with a rising Serial, record the
 * negotiated size and byte order, and turn a failure, a disconnect or the node's removal into a
 * single end reason. ReduceLatest reads Held through ReduceFrame and caches the result by serial,
 * quality and bands.
 */
#include "platform/wayland/PipeWireStream.h"

#include <cerrno>
#include <cstring>
#include <mutex>
#include <utility>

#include <unistd.h>

#include <pipewire/pipewire.h>
#include <spa/param/video/format-utils.h>
#include <spa/pod/builder.h>
#include <spa/utils/result.h>

namespace {

void InitPipeWireOnce()
{
    // call_once runs pw_init a single time, even when streams are opened from several threads.
    static std::once_flag once;
    std::call_once(once, [] { pw_init(nullptr, nullptr); });
}

} // namespace

struct TPipeWireStream::TImpl {
    pw_loop* Loop = nullptr;
    pw_context* Context = nullptr;
    pw_core* Core = nullptr;
    pw_registry* Registry = nullptr;
    pw_stream* Stream = nullptr;
    spa_hook CoreListener{};
    spa_hook RegistryListener{};
    spa_hook StreamListener{};

    TPipeWireSource Source;
    bool HasEnded = false;
    std::string Reason;
    bool WasStreaming = false;

    // The negotiated format.
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    TPixelOrder Order = TPixelOrder::poBgrx;

    // The latest frame: a buffer kept dequeued until a newer one arrives.
    pw_buffer* Held = nullptr;
    std::int32_t HeldWidth = 0;
    std::int32_t HeldHeight = 0;
    TPixelOrder HeldOrder = TPixelOrder::poBgrx;
    // Serial counts the frames taken into Held and starts at 0. Because ReducedSerial 0 means
    // nothing is cached, the first frame gets serial 1 and can never match an empty cache.
    std::uint64_t Serial = 0;

    // The last reduction, reused while no newer frame came.
    std::uint64_t ReducedSerial = 0;
    TCaptureQuality ReducedQuality = TCaptureQuality::cqFast;
    TImageBands ReducedNeed;
    TReducedImage Reduced;

    // Teardown runs in the reverse order of Connect, inside the loop's enter/leave pair. Held goes
    // back to the stream before the stream is destroyed. The fd is closed here only when Connect
    // never handed it to the core, because Connect sets Source.Fd to -1 when it does.
    ~TImpl()
    {
        if (Loop != nullptr)
            pw_loop_enter(Loop);
        if (Stream != nullptr) {
            spa_hook_remove(&StreamListener);
            if (Held != nullptr)
                pw_stream_queue_buffer(Stream, Held);
            pw_stream_destroy(Stream);
        }
        if (Registry != nullptr) {
            spa_hook_remove(&RegistryListener);
            pw_proxy_destroy(reinterpret_cast<pw_proxy*>(Registry));
        }
        if (Core != nullptr) {
            spa_hook_remove(&CoreListener);
            pw_core_disconnect(Core);
        }
        if (Context != nullptr)
            pw_context_destroy(Context);
        if (Loop != nullptr) {
            pw_loop_leave(Loop);
            pw_loop_destroy(Loop);
        }
        if (Source.Fd >= 0)
            ::close(Source.Fd);
    }

    // Only the first cause is kept; later calls leave Reason unchanged.
    void End(std::string Why)
    {
        if (HasEnded)
            return;
        HasEnded = true;
        Reason = std::move(Why);
    }

    // The frame a buffer holds, or nothing when it is empty, marked corrupt or too short.
    bool Usable(const pw_buffer* B) const
    {
        const spa_buffer* buf = B->buffer;
        if (buf == nullptr || buf->n_datas < 1 || Width <= 0 || Height <= 0)
            return false;
        const spa_data& d = buf->datas[0];
        if (d.data == nullptr || d.chunk == nullptr || d.chunk->size == 0 ||
            (d.chunk->flags & SPA_CHUNK_FLAG_CORRUPTED) != 0)
            return false;
        if (const auto* h = static_cast<const spa_meta_header*>(
                spa_buffer_find_meta_data(buf, SPA_META_Header, sizeof(spa_meta_header)));
            h != nullptr && (h->flags & SPA_META_HEADER_FLAG_CORRUPTED) != 0)
            return false;
        const std::size_t stride = Stride(d);
        // The chunk offset is taken modulo maxsize, the same way ReduceLatest does, with a zero
        // maxsize read as 1. The last row needs only Width*4 bytes rather than a full stride:
        // 1920x1080 with stride 7680 needs 7680*1079+7680 = 8294400 bytes.
        const std::size_t offset = d.chunk->offset % (d.maxsize == 0 ? 1 : d.maxsize);
        const std::size_t need =
            stride * static_cast<std::size_t>(Height - 1) + static_cast<std::size_t>(Width) * 4;
        return stride >= static_cast<std::size_t>(Width) * 4 && offset + need <= d.maxsize;
    }

    std::size_t Stride(const spa_data& D) const
    {
        // A stride of zero is read as tightly packed rows.
        return D.chunk->stride > 0 ? static_cast<std::size_t>(D.chunk->stride)
                                   : static_cast<std::size_t>(Width) * 4;
    }

    void Process()
    {
        // Process drains every queued buffer and keeps only the last usable one, returning older
        // and unusable buffers to the producer at once. The previous Held buffer is returned only
        // when a newer usable one replaces it, so one frame stays readable between calls.
        pw_buffer* latest = nullptr;
        while (pw_buffer* b = pw_stream_dequeue_buffer(Stream)) {
            if (Usable(b)) {
                if (latest != nullptr)
                    pw_stream_queue_buffer(Stream, latest);
                latest = b;
            } else {
                pw_stream_queue_buffer(Stream, b);
            }
        }
        if (latest == nullptr)
            return;
        if (Held != nullptr)
            pw_stream_queue_buffer(Stream, Held);
        Held = latest;
        // Size and order are copied when the buffer is taken, so a later format change does not
        // reinterpret the held bytes.
        HeldWidth = Width;
        HeldHeight = Height;
        HeldOrder = Order;
        ++Serial;
    }

    void ParamChanged(std::uint32_t Id, const spa_pod* Param)
    {
        // Only format announcements matter; a null Param is ignored.
        if (Id != SPA_PARAM_Format || Param == nullptr)
            return;
        std::uint32_t mediaType = 0;
        std::uint32_t mediaSubtype = 0;
        spa_video_info_raw info{};
        if (spa_format_parse(Param, &mediaType, &mediaSubtype) < 0 ||
            mediaType != SPA_MEDIA_TYPE_video || mediaSubtype != SPA_MEDIA_SUBTYPE_raw ||
            spa_format_video_raw_parse(Param, &info) < 0) {
            End("the producer offered a format we cannot read");
            return;
        }
        Width = static_cast<std::int32_t>(info.size.width);
        Height = static_cast<std::int32_t>(info.size.height);
        // Every format other than RGBx and RGBA is read as blue-first; Connect offers only BGRx,
        // BGRA, RGBx and RGBA.
        Order = (info.format == SPA_VIDEO_FORMAT_RGBx || info.format == SPA_VIDEO_FORMAT_RGBA)
                    ? TPixelOrder::poRgbx
                    : TPixelOrder::poBgrx;

        // Asks for 4 buffers (2 to 16), each with one data block, in memfd or plain memory so
        // MAP_BUFFERS can map them. It also asks for a header meta so Usable can see the corrupted
        // flag.
        std::uint8_t buffer[512];
        spa_pod_builder b = SPA_POD_BUILDER_INIT(buffer, sizeof(buffer));
        const spa_pod* params[2];
        params[0] = static_cast<const spa_pod*>(spa_pod_builder_add_object(
            &b, SPA_TYPE_OBJECT_ParamBuffers, SPA_PARAM_Buffers, SPA_PARAM_BUFFERS_buffers,
            SPA_POD_CHOICE_RANGE_Int(4, 2, 16), SPA_PARAM_BUFFERS_blocks, SPA_POD_Int(1),
            SPA_PARAM_BUFFERS_dataType,
            SPA_POD_CHOICE_FLAGS_Int((1 << SPA_DATA_MemFd) | (1 << SPA_DATA_MemPtr))));
        params[1] = static_cast<const spa_pod*>(spa_pod_builder_add_object(
            &b, SPA_TYPE_OBJECT_ParamMeta, SPA_PARAM_Meta, SPA_PARAM_META_type,
            SPA_POD_Id(SPA_META_Header), SPA_PARAM_META_size,
            SPA_POD_Int(static_cast<int>(sizeof(spa_meta_header)))));
        pw_stream_update_params(Stream, params, 2);
    }

    void StateChanged(pw_stream_state State, const char* Error)
    {
        if (State == PW_STREAM_STATE_STREAMING)
            WasStreaming = true;
        // Both an error and the unconnected state end the stream; with DONT_RECONNECT set in
        // Connect, nothing retries afterwards.
        if (State == PW_STREAM_STATE_ERROR)
            End(std::string("the stream failed: ") + (Error != nullptr ? Error : "no reason"));
        else if (State == PW_STREAM_STATE_UNCONNECTED)
            End("the stream was disconnected");
    }

    static void OnCoreError(void* Data, std::uint32_t Id, int /*Seq*/, int Res, const char* Message)
    {
        auto* self = static_cast<TImpl*>(Data);
        // Errors on other proxies are ignored; only a core-level error ends the stream.
        if (Id == PW_ID_CORE)
            self->End(std::string("the PipeWire connection failed: ") +
                      (Message != nullptr ? Message : spa_strerror(Res)));
    }
    static void OnGlobalRemove(void* Data, std::uint32_t Id)
    {
        auto* self = static_cast<TImpl*>(Data);
        // The registry reports every global's removal, so the node going away ends the stream even
        // if the stream itself reports nothing.
        if (Id == self->Source.NodeId)
            self->End("the screen's node went away");
    }
    static void OnStateChanged(void* Data, pw_stream_state /*Old*/, pw_stream_state State,
                               const char* Error)
    {
        static_cast<TImpl*>(Data)->StateChanged(State, Error);
    }
    static void OnParamChanged(void* Data, std::uint32_t Id, const spa_pod* Param)
    {
        static_cast<TImpl*>(Data)->ParamChanged(Id, Param);
    }
    static void OnRemoveBuffer(void* Data, pw_buffer* Buffer)
    {
        auto* self = static_cast<TImpl*>(Data);
        // When the stream drops the buffer held here, Held is cleared so that neither Process nor
        // the destructor queues a stale pointer, and ReduceLatest then finds no frame.
        if (self->Held == Buffer)
            self->Held = nullptr;
    }
    static void OnProcess(void* Data) { static_cast<TImpl*>(Data)->Process(); }

    static const pw_core_events CoreEvents;
    static const pw_registry_events RegistryEvents;
    static const pw_stream_events StreamEvents;

    bool Connect(std::string& Error);
};

// Each event table sets only its version and the callbacks used here; the rest stay null.
const pw_core_events TPipeWireStream::TImpl::CoreEvents = [] {
    pw_core_events e{};
    e.version = PW_VERSION_CORE_EVENTS;
    e.error = OnCoreError;
    return e;
}();

const pw_registry_events TPipeWireStream::TImpl::RegistryEvents = [] {
    pw_registry_events e{};
    e.version = PW_VERSION_REGISTRY_EVENTS;
    e.global_remove = OnGlobalRemove;
    return e;
}();

const pw_stream_events TPipeWireStream::TImpl::StreamEvents = [] {
    pw_stream_events e{};
    e.version = PW_VERSION_STREAM_EVENTS;
    e.state_changed = OnStateChanged;
    e.param_changed = OnParamChanged;
    e.remove_buffer = OnRemoveBuffer;
    e.process = OnProcess;
    return e;
}();

bool TPipeWireStream::TImpl::Connect(std::string& Error)
{
    // On failure the objects built so far stay in TImpl, and its destructor frees them when Open
    // drops impl.
    Loop = pw_loop_new(nullptr);
    if (Loop == nullptr) {
        Error = "no PipeWire loop";
        return false;
    }
    Context = pw_context_new(Loop, nullptr, 0);
    if (Context == nullptr) {
        Error = "no PipeWire context";
        return false;
    }
    // The loop is entered around object creation and left on every exit path after this point.
    pw_loop_enter(Loop);
    if (Source.Fd >= 0) {
        const int fd = std::exchange(Source.Fd, -1); // the core owns it from here on
        Core = pw_context_connect_fd(Context, fd, nullptr, 0);
    } else {
        pw_properties* props = nullptr;
        // With no socket name props stays null, so the library's default remote is used.
        if (!Source.Socket.empty())
            props = pw_properties_new(PW_KEY_REMOTE_NAME, Source.Socket.c_str(), nullptr);
        Core = pw_context_connect(Context, props, 0);
    }
    if (Core == nullptr) {
        Error = std::string("cannot connect to PipeWire: ") + std::strerror(errno);
        pw_loop_leave(Loop);
        return false;
    }
    pw_core_add_listener(Core, &CoreListener, &CoreEvents, this);
    Registry = pw_core_get_registry(Core, PW_VERSION_REGISTRY, 0);
    pw_registry_add_listener(Registry, &RegistryListener, &RegistryEvents, this);

    Stream = pw_stream_new(Core, "halovane-screen",
                           pw_properties_new(PW_KEY_MEDIA_TYPE, "Video", PW_KEY_MEDIA_CATEGORY,
                                             "Capture", PW_KEY_MEDIA_ROLE, "Screen", nullptr));
    if (Stream == nullptr) {
        Error = "cannot make a PipeWire stream";
        pw_loop_leave(Loop);
        return false;
    }
    pw_stream_add_listener(Stream, &StreamListener, &StreamEvents, this);

    std::uint8_t buffer[1024];
    spa_pod_builder b = SPA_POD_BUILDER_INIT(buffer, sizeof(buffer));
    spa_pod_frame frame{};
    spa_pod_builder_push_object(&b, &frame, SPA_TYPE_OBJECT_Format, SPA_PARAM_EnumFormat);
    // Offers any size from 1x1 to 16384x16384 with 1920x1080 preferred, and any frame rate. The
    // format choice holds BGRx as its default followed by the four accepted orders, hence the
    // count of 5.
    spa_rectangle sizeDefault{1920, 1080};
    spa_rectangle sizeMin{1, 1};
    spa_rectangle sizeMax{16384, 16384};
    spa_fraction rateAny{0, 1};
    spa_pod_builder_add(
        &b, SPA_FORMAT_mediaType, SPA_POD_Id(SPA_MEDIA_TYPE_video), SPA_FORMAT_mediaSubtype,
        SPA_POD_Id(SPA_MEDIA_SUBTYPE_raw), SPA_FORMAT_VIDEO_format,
        SPA_POD_CHOICE_ENUM_Id(5, SPA_VIDEO_FORMAT_BGRx, SPA_VIDEO_FORMAT_BGRx,
                               SPA_VIDEO_FORMAT_BGRA, SPA_VIDEO_FORMAT_RGBx, SPA_VIDEO_FORMAT_RGBA),
        SPA_FORMAT_VIDEO_size, SPA_POD_CHOICE_RANGE_Rectangle(&sizeDefault, &sizeMin, &sizeMax),
        SPA_FORMAT_VIDEO_framerate, SPA_POD_Fraction(&rateAny), 0);
    // A maximum rate is added only when MaxRateNum is positive, ranging from 0/1 up to the cap. A
    // zero denominator is read as 1, so 30/0 becomes 30/1.
    if (Source.MaxRateNum > 0) {
        spa_fraction cap{Source.MaxRateNum, Source.MaxRateDen == 0 ? 1 : Source.MaxRateDen};
        spa_pod_builder_add(&b, SPA_FORMAT_VIDEO_maxFramerate,
                            SPA_POD_CHOICE_RANGE_Fraction(&cap, &rateAny, &cap), 0);
    }
    const spa_pod* params[1] = {static_cast<const spa_pod*>(spa_pod_builder_pop(&b, &frame))};

    // AUTOCONNECT links the stream to NodeId. MAP_BUFFERS makes d.data point at mapped memory,
    // which Usable and ReduceLatest read directly.
    const int res = pw_stream_connect(Stream, PW_DIRECTION_INPUT, Source.NodeId,
                                      static_cast<pw_stream_flags>(PW_STREAM_FLAG_AUTOCONNECT |
                                                                   PW_STREAM_FLAG_MAP_BUFFERS |
                                                                   PW_STREAM_FLAG_DONT_RECONNECT),
                                      params, 1);
    pw_loop_leave(Loop);
    if (res < 0) {
        Error = std::string("cannot connect the PipeWire stream: ") + spa_strerror(res);
        return false;
    }
    return true;
}

std::unique_ptr<TPipeWireStream> TPipeWireStream::Open(TPipeWireSource Source, std::string& Error)
{
    InitPipeWireOnce();
    auto impl = std::make_unique<TImpl>();
    impl->Source = std::move(Source);
    if (!impl->Connect(Error))
        return nullptr;
    return std::unique_ptr<TPipeWireStream>(new TPipeWireStream(std::move(impl)));
}

TPipeWireStream::TPipeWireStream(std::unique_ptr<TImpl> Impl) noexcept : FImpl(std::move(Impl)) {}

TPipeWireStream::~TPipeWireStream() = default;

int TPipeWireStream::EventHandle() const
{
    // Callers poll this fd and call Dispatch when it becomes readable.
    return pw_loop_get_fd(FImpl->Loop);
}

void TPipeWireStream::Dispatch()
{
    pw_loop_enter(FImpl->Loop);
    // Each pass handles what was ready when it began; a few passes drain what those produced.
    for (int i = 0; i < 8 && pw_loop_iterate(FImpl->Loop, 0) > 0; ++i) {
    }
    pw_loop_leave(FImpl->Loop);
}

bool TPipeWireStream::Ended() const
{
    return FImpl->HasEnded;
}

const std::string& TPipeWireStream::EndReason() const
{
    return FImpl->Reason;
}

std::uint64_t TPipeWireStream::FrameSerial() const
{
    return FImpl->Serial;
}

std::int32_t TPipeWireStream::FrameWidth() const
{
    return FImpl->Held != nullptr ? FImpl->HeldWidth : 0;
}

std::int32_t TPipeWireStream::FrameHeight() const
{
    return FImpl->Held != nullptr ? FImpl->HeldHeight : 0;
}

bool TPipeWireStream::ReduceLatest(TReducedImage& Image, TCaptureQuality Quality,
                                   const TImageBands& Need)
{
    TImpl& s = *FImpl;
    // The cache covers the request when the last reduction covered the whole image, or when each
    // of Top, Bottom and Sides is at least what Need asks.
    const TImageBands& had = s.ReducedNeed;
    const bool covered =
        had.CoverAll(Image.Width, Image.Height) ||
        (had.Top >= Need.Top && had.Bottom >= Need.Bottom && had.Sides >= Need.Sides);
    // A hit replaces Image.Pixels with the cached pixels, so cached pixels outside Need are copied
    // over too.
    if (s.ReducedSerial != 0 && s.ReducedSerial == s.Serial && s.ReducedQuality == Quality &&
        s.Reduced.Width == Image.Width && s.Reduced.Height == Image.Height &&
        s.Reduced.Pixels.size() == Image.Pixels.size() && covered) {
        Image.Pixels = s.Reduced.Pixels;
        return true;
    }
    if (s.Held == nullptr)
        return false;
    // Held passed Usable when it was taken, so datas[0] and its chunk exist; the frame is located
    // with the same offset rule Usable checked.
    const spa_data& d = s.Held->buffer->datas[0];
    const std::size_t offset = d.chunk->offset % (d.maxsize == 0 ? 1 : d.maxsize);
    const TFrameView view{static_cast<const std::uint8_t*>(d.data) + offset, s.HeldWidth,
                          s.HeldHeight, s.Stride(d), s.HeldOrder};
    if (!ReduceFrame(view, Image, Quality, Need))
        return false;
    // The cache keeps a full copy of Image, including pixels outside Need that ReduceFrame left as
    // the caller passed them.
    s.Reduced = Image;
    s.ReducedSerial = s.Serial;
    s.ReducedQuality = Quality;
    s.ReducedNeed = Need;
    return true;
}
