/*
 * Plays a fake screen on PipeWire: a video source stream whose frames are painted from a
 * TTestPicture. The constructor builds a thread loop, connects, offers one raw format and starts a
 * 10 ms timer. OnParamChanged answers the chosen format with buffer sizes, and OnTimer triggers
 * OnProcess only while streaming with a frame pending. Show and Repaint set that flag under the
 * loop's lock, which guards all state the callbacks touch, and Stop tears down timer and stream
 * before the destructor ends the loop.
 */
#include "platform/wayland/TestProducer.h"

#include <chrono>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <thread>

#include <pipewire/pipewire.h>
#include <spa/param/video/format-utils.h>
#include <spa/pod/builder.h>

// Fills row by row; pixel (x, y) sits at y*W+x, the layout OnProcess and StripFor both read.
TTestPicture TTestPicture::Make(std::int32_t W, std::int32_t H,
                                const std::function<std::array<std::uint8_t, 3>(int, int)>& Paint)
{
    TTestPicture p;
    p.Width = W;
    p.Height = H;
    p.Rgb.resize(static_cast<std::size_t>(W) * H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            p.Rgb[static_cast<std::size_t>(y) * W + x] = Paint(x, y);
    return p;
}

struct TTestProducer::TImpl {
    std::int32_t Width;
    std::int32_t Height;
    std::uint32_t Format;
    std::uint32_t DataType;
    pw_thread_loop* Loop = nullptr;
    pw_context* Context = nullptr;
    pw_core* Core = nullptr;
    pw_stream* Stream = nullptr;
    spa_hook Listener{};
    spa_source* Timer = nullptr;
    // Guarded by the thread loop's lock.
    TTestPicture Picture;
    // True at first and set again on entering streaming, so a frame goes out without waiting for
    // Show.
    bool Pending = true;
    bool Streaming = false;
    int Sent = 0;
    spa_fraction MaxRate{0, 0};

    static void OnParamChanged(void* Data, std::uint32_t Id, const spa_pod* Param)
    {
        auto* self = static_cast<TImpl*>(Data);
        if (Id != SPA_PARAM_Format || Param == nullptr)
            return;
        spa_video_info_raw info{};
        if (spa_format_video_raw_parse(Param, &info) >= 0)
            self->MaxRate = info.max_framerate;
        std::uint8_t buffer[256];
        spa_pod_builder b = SPA_POD_BUILDER_INIT(buffer, sizeof(buffer));
        // Asks for 2 to 8 buffers, 4 preferred, of one block holding a tightly packed frame of
        // four bytes a pixel, e.g. 640x480 gives stride 2560 and size 1228800.
        const int stride = self->Width * 4;
        const spa_pod* params[1] = {static_cast<const spa_pod*>(spa_pod_builder_add_object(
            &b, SPA_TYPE_OBJECT_ParamBuffers, SPA_PARAM_Buffers, SPA_PARAM_BUFFERS_buffers,
            SPA_POD_CHOICE_RANGE_Int(4, 2, 8), SPA_PARAM_BUFFERS_blocks, SPA_POD_Int(1),
            SPA_PARAM_BUFFERS_size, SPA_POD_Int(stride * self->Height), SPA_PARAM_BUFFERS_stride,
            SPA_POD_Int(stride), SPA_PARAM_BUFFERS_dataType,
            SPA_POD_CHOICE_FLAGS_Int(1 << self->DataType)))};
        pw_stream_update_params(self->Stream, params, 1);
    }

    static void OnStateChanged(void* Data, pw_stream_state, pw_stream_state State, const char*)
    {
        auto* self = static_cast<TImpl*>(Data);
        // Each entry into streaming sets Pending, so the current picture goes out again whenever
        // streaming starts.
        self->Streaming = State == PW_STREAM_STATE_STREAMING;
        if (self->Streaming)
            self->Pending = true;
    }

    static void OnProcess(void* Data)
    {
        auto* self = static_cast<TImpl*>(Data);
        pw_buffer* b = pw_stream_dequeue_buffer(self->Stream);
        if (b == nullptr)
            return;
        spa_data& d = b->buffer->datas[0];
        const std::size_t stride = static_cast<std::size_t>(self->Width) * 4;
        // A frame is written only into a mapped buffer large enough for it while the picture has
        // the stream's width; otherwise an empty chunk is queued back.
        if (d.data != nullptr && d.maxsize >= stride * self->Height &&
            self->Picture.Width == self->Width) {
            const bool rgb =
                self->Format == SPA_VIDEO_FORMAT_RGBx || self->Format == SPA_VIDEO_FORMAT_RGBA;
            auto* out = static_cast<std::uint8_t*>(d.data);
            for (std::size_t i = 0; i < self->Picture.Rgb.size(); ++i) {
                const auto& px = self->Picture.Rgb[i];
                // RGB formats take the bytes as stored; any other format gets red and blue
                // swapped, so RED becomes 20, 20, 200, 255.
                out[i * 4 + 0] = rgb ? px[0] : px[2];
                out[i * 4 + 1] = px[1];
                out[i * 4 + 2] = rgb ? px[2] : px[0];
                out[i * 4 + 3] = 0xFF;
            }
            d.chunk->offset = 0;
            d.chunk->size = static_cast<std::uint32_t>(stride * self->Height);
            d.chunk->stride = static_cast<std::int32_t>(stride);
            ++self->Sent;
        } else {
            d.chunk->size = 0;
        }
        pw_stream_queue_buffer(self->Stream, b);
    }

    // The fake screen's refresh: a frame goes out only when the picture changed.
    static void OnTimer(void* Data, std::uint64_t)
    {
        auto* self = static_cast<TImpl*>(Data);
        // Clearing Pending before the trigger means a still picture is sent once, until Show or
        // Repaint asks again.
        if (self->Streaming && self->Pending) {
            self->Pending = false;
            pw_stream_trigger_process(self->Stream);
        }
    }
};

namespace {

const pw_stream_events PRODUCER_EVENTS = [] {
    pw_stream_events e{};
    e.version = PW_VERSION_STREAM_EVENTS;
    e.state_changed = TTestProducer::TImpl::OnStateChanged;
    e.param_changed = TTestProducer::TImpl::OnParamChanged;
    e.process = TTestProducer::TImpl::OnProcess;
    return e;
}();

} // namespace

TTestProducer::TTestProducer(std::int32_t Width, std::int32_t Height, std::uint32_t SpaFormat,
                             std::uint32_t DataType)
    : FImpl(std::make_unique<TImpl>())
{
    pw_init(nullptr, nullptr);
    TImpl& s = *FImpl;
    s.Width = Width;
    s.Height = Height;
    s.Format = SpaFormat;
    s.DataType = DataType;
    s.Loop = pw_thread_loop_new("fake-screen", nullptr);
    s.Context = pw_context_new(pw_thread_loop_get_loop(s.Loop), nullptr, 0);
    // Locking before the loop thread starts keeps every callback waiting until the setup below is
    // done.
    pw_thread_loop_lock(s.Loop);
    pw_thread_loop_start(s.Loop);
    s.Core = pw_context_connect(s.Context, nullptr, 0);
    // Unlocks before throwing so the loop's lock is not left held.
    if (s.Core == nullptr) {
        pw_thread_loop_unlock(s.Loop);
        throw std::runtime_error("the fake screen cannot reach PipeWire");
    }
    s.Stream =
        pw_stream_new(s.Core, "halovane-fake-screen",
                      pw_properties_new(PW_KEY_MEDIA_CLASS, "Video/Source", PW_KEY_MEDIA_TYPE,
                                        "Video", PW_KEY_MEDIA_ROLE, "Screen", nullptr));
    pw_stream_add_listener(s.Stream, &s.Listener, &PRODUCER_EVENTS, &s);
    std::uint8_t buffer[1024];
    spa_pod_builder b = SPA_POD_BUILDER_INIT(buffer, sizeof(buffer));
    spa_rectangle size{static_cast<std::uint32_t>(Width), static_cast<std::uint32_t>(Height)};
    // A 0/1 frame rate offers a variable rate; the maximum is a choice of 1 to 60, 30 by default,
    // whose pick OnParamChanged records.
    spa_fraction rate{0, 1};
    spa_fraction maxDefault{30, 1};
    spa_fraction maxMin{1, 1};
    spa_fraction maxMax{60, 1};
    const spa_pod* params[1] = {static_cast<const spa_pod*>(spa_pod_builder_add_object(
        &b, SPA_TYPE_OBJECT_Format, SPA_PARAM_EnumFormat, SPA_FORMAT_mediaType,
        SPA_POD_Id(SPA_MEDIA_TYPE_video), SPA_FORMAT_mediaSubtype,
        SPA_POD_Id(SPA_MEDIA_SUBTYPE_raw), SPA_FORMAT_VIDEO_format, SPA_POD_Id(SpaFormat),
        SPA_FORMAT_VIDEO_size, SPA_POD_Rectangle(&size), SPA_FORMAT_VIDEO_framerate,
        SPA_POD_Fraction(&rate), SPA_FORMAT_VIDEO_maxFramerate,
        SPA_POD_CHOICE_RANGE_Fraction(&maxDefault, &maxMin, &maxMax)))};
    // As driver the stream sets its own pace, given by OnTimer through pw_stream_trigger_process;
    // mapped buffers give OnProcess a writable d.data.
    pw_stream_connect(
        s.Stream, PW_DIRECTION_OUTPUT, PW_ID_ANY,
        static_cast<pw_stream_flags>(PW_STREAM_FLAG_DRIVER | PW_STREAM_FLAG_MAP_BUFFERS), params,
        1);
    s.Timer = pw_loop_add_timer(pw_thread_loop_get_loop(s.Loop), TImpl::OnTimer, &s);
    timespec value{0, 10'000'000};
    timespec interval{0, 10'000'000};
    pw_loop_update_timer(pw_thread_loop_get_loop(s.Loop), s.Timer, &value, &interval, false);
    pw_thread_loop_unlock(s.Loop);
}

TTestProducer::~TTestProducer()
{
    // Stop runs while the loop still turns, so timer and stream are destroyed under its lock
    // before the thread stops.
    Stop();
    TImpl& s = *FImpl;
    pw_thread_loop_stop(s.Loop);
    if (s.Core != nullptr)
        pw_core_disconnect(s.Core);
    pw_context_destroy(s.Context);
    pw_thread_loop_destroy(s.Loop);
}

std::uint32_t TTestProducer::NodeId()
{
    TImpl& s = *FImpl;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // The node id arrives asynchronously after connecting, so it is polled every 5 ms, unlocking
    // between tries; after 5 s, or once Stop has run, it gives 0.
    while (std::chrono::steady_clock::now() < deadline) {
        pw_thread_loop_lock(s.Loop);
        const std::uint32_t id =
            s.Stream != nullptr ? pw_stream_get_node_id(s.Stream) : SPA_ID_INVALID;
        pw_thread_loop_unlock(s.Loop);
        if (id != SPA_ID_INVALID)
            return id;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return 0;
}

void TTestProducer::Show(const TTestPicture& Picture)
{
    pw_thread_loop_lock(FImpl->Loop);
    // Picture and flag change together under the lock, so OnProcess never paints half a picture.
    FImpl->Picture = Picture;
    FImpl->Pending = true;
    pw_thread_loop_unlock(FImpl->Loop);
}

void TTestProducer::Repaint()
{
    pw_thread_loop_lock(FImpl->Loop);
    // Resends the same picture on the next tick, as a desktop repainting an unchanged screen
    // would.
    FImpl->Pending = true;
    pw_thread_loop_unlock(FImpl->Loop);
}

int TTestProducer::FramesSent() const
{
    pw_thread_loop_lock(FImpl->Loop);
    const int sent = FImpl->Sent;
    pw_thread_loop_unlock(FImpl->Loop);
    return sent;
}

std::pair<std::uint32_t, std::uint32_t> TTestProducer::MaxFramerate() const
{
    pw_thread_loop_lock(FImpl->Loop);
    const auto rate = FImpl->MaxRate;
    pw_thread_loop_unlock(FImpl->Loop);
    return {rate.num, rate.denom};
}

void TTestProducer::Stop()
{
    TImpl& s = *FImpl;
    pw_thread_loop_lock(s.Loop);
    // The timer goes first so it cannot trigger a stream being destroyed; both are nulled, so a
    // second Stop, as from the destructor, does nothing.
    if (s.Timer != nullptr) {
        pw_loop_destroy_source(pw_thread_loop_get_loop(s.Loop), s.Timer);
        s.Timer = nullptr;
    }
    if (s.Stream != nullptr) {
        // The hook is removed before the stream is freed so no event reaches it afterwards.
        spa_hook_remove(&s.Listener);
        pw_stream_destroy(s.Stream);
        s.Stream = nullptr;
        s.Streaming = false;
    }
    pw_thread_loop_unlock(s.Loop);
}
