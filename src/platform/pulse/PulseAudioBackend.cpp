#include "platform/pulse/PulseAudioBackend.h"

#include <pulse/context.h>
#include <pulse/introspect.h>
#include <pulse/rtclock.h>
#include <pulse/stream.h>
#include <pulse/thread-mainloop.h>
#include <pulse/timeval.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace {

// Longest wait for any answer of the server: connecting, listing, starting a stream.
constexpr pa_usec_t WAIT_BOUND_USEC = 200 * PA_USEC_PER_MSEC;
// After a server let a wait run out, no new connection is tried for this long, so that a hung
// server costs one bounded wait now and then instead of one on every tick.
constexpr auto RETRY_AFTER_TIMEOUT = std::chrono::seconds(2);
// Capture fragment: about 50 ms of audio per read.
constexpr pa_usec_t FRAGMENT_USEC = 50 * PA_USEC_PER_MSEC;

struct TMainloopDeleter {
    void operator()(pa_threaded_mainloop* Loop) const noexcept
    {
        pa_threaded_mainloop_stop(Loop);
        pa_threaded_mainloop_free(Loop);
    }
};
// Context and stream are released with the mainloop lock held (or its thread stopped).
struct TContextDeleter {
    void operator()(pa_context* Context) const noexcept
    {
        pa_context_set_state_callback(Context, nullptr, nullptr);
        pa_context_disconnect(Context);
        pa_context_unref(Context);
    }
};
struct TStreamDeleter {
    void operator()(pa_stream* Stream) const noexcept
    {
        pa_stream_set_state_callback(Stream, nullptr, nullptr);
        pa_stream_set_read_callback(Stream, nullptr, nullptr);
        pa_stream_disconnect(Stream);
        pa_stream_unref(Stream);
    }
};
struct TOperationDeleter {
    void operator()(pa_operation* Operation) const noexcept
    {
        if (pa_operation_get_state(Operation) == PA_OPERATION_RUNNING)
            pa_operation_cancel(Operation); // no callback after this
        pa_operation_unref(Operation);
    }
};
using TOperation = std::unique_ptr<pa_operation, TOperationDeleter>;

// Holds the mainloop lock for one scope.
class TLoopLock {
public:
    explicit TLoopLock(pa_threaded_mainloop* Loop) : FLoop(Loop)
    {
        pa_threaded_mainloop_lock(FLoop);
    }
    ~TLoopLock() { pa_threaded_mainloop_unlock(FLoop); }
    TLoopLock(const TLoopLock&) = delete;
    TLoopLock& operator=(const TLoopLock&) = delete;

private:
    pa_threaded_mainloop* FLoop;
};

struct TSinkEntry {
    std::uint32_t Index = PA_INVALID_INDEX;
    std::string Name;
    std::string Title;
};

struct TMonitorEntry {
    std::string Name;
    std::string Title;
    std::uint32_t MonitorOf = PA_INVALID_INDEX;
    pa_sample_spec Format{};
    pa_channel_map Map{};
};

std::string Text(const char* Value)
{
    return Value != nullptr ? std::string(Value) : std::string();
}

} // namespace

struct TPulseAudioBackend::TImpl {
    // Declared first so that it goes last: the handles below need its lock or its end.
    std::unique_ptr<pa_threaded_mainloop, TMainloopDeleter> Loop;
    std::unique_ptr<pa_context, TContextDeleter> Context;
    std::unique_ptr<pa_stream, TStreamDeleter> Stream;

    // Answers of one listing, written on the mainloop thread under its lock.
    std::string DefaultSink;
    std::vector<TSinkEntry> Sinks;
    std::vector<TMonitorEntry> Monitors;
    int Pending = 0;
    bool QueryFailed = false;

    // Monitor sources of the latest list, by device index (UI thread).
    std::vector<std::optional<TMonitorEntry>> Listed;
    std::chrono::steady_clock::time_point RetryAfter{};

    // Capture: Channels and Receiver are set before the stream connects and cleared only with the
    // lock held, so the read callback always sees the current ones; Lost is set on the
    // mainloop thread.
    std::uint32_t Channels = 0;
    IAudioSampleSink* Receiver = nullptr;
    std::atomic<bool> Lost{false};
    std::atomic<std::uint64_t> Frames{0};
    bool Paused = false; // UI thread

    ~TImpl()
    {
        if (!Loop)
            return;
        TLoopLock lock(Loop.get());
        Stream.reset();
        Context.reset();
    }

    void Signal() { pa_threaded_mainloop_signal(Loop.get(), 0); }

    // On the mainloop thread: one answer of a listing is complete (Failed: with an error).
    void FinishQuery(bool Failed)
    {
        if (Failed)
            QueryFailed = true;
        --Pending;
        Signal();
    }

    bool EnsureLoop()
    {
        if (Loop)
            return true;
        std::unique_ptr<pa_threaded_mainloop, TMainloopDeleter> loop(pa_threaded_mainloop_new());
        if (!loop)
            return false;
        pa_threaded_mainloop_set_name(loop.get(), "halovane-audio");
        if (pa_threaded_mainloop_start(loop.get()) < 0) {
            pa_threaded_mainloop_free(loop.release());
            return false;
        }
        Loop = std::move(loop);
        return true;
    }

    // With the lock held: waits until Done() holds or the bound passes; false on time-out.
    template <class TDone> bool WaitFor(TDone Done)
    {
        if (Done())
            return true;
        struct TTimer {
            pa_threaded_mainloop* Loop;
            bool Expired = false;
        } timer{Loop.get()};
        pa_time_event* event = pa_context_rttime_new(
            Context.get(), pa_rtclock_now() + WAIT_BOUND_USEC,
            [](pa_mainloop_api*, pa_time_event*, const struct timeval*, void* User) {
                auto* t = static_cast<TTimer*>(User);
                t->Expired = true;
                pa_threaded_mainloop_signal(t->Loop, 0);
            },
            &timer);
        if (event == nullptr)
            return Done();
        while (!Done() && !timer.Expired)
            pa_threaded_mainloop_wait(Loop.get());
        pa_threaded_mainloop_get_api(Loop.get())->time_free(event);
        return Done();
    }

    // With the lock held: ends the capture; its sink hears nothing more.
    void ReleaseStreamLocked()
    {
        Stream.reset();
        Receiver = nullptr;
    }

    // With the lock held: ends the capture and the connection.
    void DropLocked()
    {
        ReleaseStreamLocked();
        Context.reset();
    }

    void PauseAfterTimeout()
    {
        RetryAfter = std::chrono::steady_clock::now() + RETRY_AFTER_TIMEOUT;
    }

    // With the lock held: true when a connection is ready, connecting first when needed.
    bool ConnectLocked()
    {
        if (Context) {
            if (pa_context_get_state(Context.get()) == PA_CONTEXT_READY)
                return true;
            DropLocked();
        }
        if (std::chrono::steady_clock::now() < RetryAfter)
            return false;
        Context.reset(pa_context_new(pa_threaded_mainloop_get_api(Loop.get()), "Halovane"));
        if (!Context)
            return false;
        pa_context_set_state_callback(
            Context.get(),
            [](pa_context* C, void* User) {
                auto* self = static_cast<TImpl*>(User);
                if (!PA_CONTEXT_IS_GOOD(pa_context_get_state(C)))
                    self->Lost = true;
                self->Signal();
            },
            this);
        if (pa_context_connect(Context.get(), nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
            Context.reset();
            return false;
        }
        const bool settled = WaitFor([this] {
            const pa_context_state_t state = pa_context_get_state(Context.get());
            return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
        });
        if (pa_context_get_state(Context.get()) == PA_CONTEXT_READY)
            return true;
        if (!settled)
            PauseAfterTimeout();
        Context.reset();
        return false;
    }

    // With the lock held: fetches server, sink and source information into the fields above.
    bool QueryLocked()
    {
        DefaultSink.clear();
        Sinks.clear();
        Monitors.clear();
        QueryFailed = false;
        Pending = 3;
        pa_context* c = Context.get();
        const TOperation operations[] = {
            TOperation(pa_context_get_server_info(
                c,
                [](pa_context*, const pa_server_info* Info, void* User) {
                    auto* self = static_cast<TImpl*>(User);
                    if (Info != nullptr)
                        self->DefaultSink = Text(Info->default_sink_name);
                    self->FinishQuery(Info == nullptr);
                },
                this)),
            TOperation(pa_context_get_sink_info_list(
                c,
                [](pa_context*, const pa_sink_info* Info, int Eol, void* User) {
                    auto* self = static_cast<TImpl*>(User);
                    if (Eol == 0 && Info != nullptr) {
                        self->Sinks.push_back(
                            {Info->index, Text(Info->name), Text(Info->description)});
                        return;
                    }
                    self->FinishQuery(Eol < 0);
                },
                this)),
            TOperation(pa_context_get_source_info_list(
                c,
                [](pa_context*, const pa_source_info* Info, int Eol, void* User) {
                    auto* self = static_cast<TImpl*>(User);
                    if (Eol == 0 && Info != nullptr) {
                        if (Info->monitor_of_sink != PA_INVALID_INDEX)
                            self->Monitors.push_back({Text(Info->name), Text(Info->description),
                                                      Info->monitor_of_sink, Info->sample_spec,
                                                      Info->channel_map});
                        return;
                    }
                    self->FinishQuery(Eol < 0);
                },
                this)),
        };
        for (const TOperation& operation : operations)
            if (!operation)
                return false; // the others are cancelled with their handles
        const bool answered = WaitFor(
            [this, c] { return Pending == 0 || pa_context_get_state(c) != PA_CONTEXT_READY; });
        if (!answered)
            PauseAfterTimeout();
        return answered && Pending == 0 && !QueryFailed;
    }

    std::vector<TAudioDeviceInfo> ListDevices()
    {
        Listed.clear();
        if (!EnsureLoop())
            return {};
        TLoopLock lock(Loop.get());
        if (!ConnectLocked())
            return {};
        if (!QueryLocked()) {
            DropLocked(); // a server that cannot answer a listing cannot feed a capture either
            return {};
        }
        std::vector<TAudioDeviceInfo> devices;
        for (const TSinkEntry& sink : Sinks) {
            const std::string shown = sink.Title.empty() ? sink.Name : sink.Title;
            devices.push_back({static_cast<std::int32_t>(devices.size()),
                               shown + " (" + sink.Name + ")", sink.Name == DefaultSink, false});
        }
        Listed.resize(devices.size());
        for (const TMonitorEntry& monitor : Monitors) {
            std::string sinkName = monitor.Name;
            for (const TSinkEntry& sink : Sinks)
                if (sink.Index == monitor.MonitorOf)
                    sinkName = sink.Name;
            const std::string shown = monitor.Title.empty() ? monitor.Name : monitor.Title;
            devices.push_back({static_cast<std::int32_t>(devices.size()),
                               shown + " (" + sinkName + ")", false, true});
            Listed.push_back(monitor);
        }
        return devices;
    }

    bool Start(std::int32_t Index, IAudioSampleSink& Target)
    {
        Stop();
        if (Index < 0 || static_cast<std::size_t>(Index) >= Listed.size() || !Listed[Index] ||
            !Loop)
            return false;
        const TMonitorEntry& monitor = *Listed[Index];
        TLoopLock lock(Loop.get());
        if (!Context || pa_context_get_state(Context.get()) != PA_CONTEXT_READY)
            return false;

        const pa_sample_spec format{PA_SAMPLE_FLOAT32NE, monitor.Format.rate,
                                    monitor.Format.channels};
        if (!pa_sample_spec_valid(&format))
            return false;
        pa_channel_map map = monitor.Map;
        if (!pa_channel_map_compatible(&map, &format))
            pa_channel_map_init_extend(&map, format.channels, PA_CHANNEL_MAP_DEFAULT);
        Stream.reset(pa_stream_new(Context.get(), "Halovane loopback", &format, &map));
        if (!Stream)
            return false;
        Channels = format.channels;
        Receiver = &Target;
        Lost = false;
        pa_stream_set_state_callback(
            Stream.get(),
            [](pa_stream* S, void* User) {
                auto* self = static_cast<TImpl*>(User);
                if (!PA_STREAM_IS_GOOD(pa_stream_get_state(S)))
                    self->Lost = true;
                self->Signal();
            },
            this);
        pa_stream_set_read_callback(
            Stream.get(),
            [](pa_stream* S, std::size_t, void* User) {
                auto* self = static_cast<TImpl*>(User);
                const std::size_t frameBytes = sizeof(float) * self->Channels;
                while (pa_stream_readable_size(S) > 0) {
                    const void* data = nullptr;
                    std::size_t bytes = 0;
                    if (pa_stream_peek(S, &data, &bytes) < 0 || bytes == 0)
                        break;
                    if (data != nullptr) { // null: a hole in the stream, nothing to read
                        self->Receiver->Push(static_cast<const float*>(data), bytes / frameBytes,
                                             self->Channels);
                        self->Frames += bytes / frameBytes;
                    }
                    pa_stream_drop(S);
                }
            },
            this);

        pa_buffer_attr attr{};
        attr.maxlength = static_cast<std::uint32_t>(-1);
        attr.tlength = static_cast<std::uint32_t>(-1);
        attr.prebuf = static_cast<std::uint32_t>(-1);
        attr.minreq = static_cast<std::uint32_t>(-1);
        attr.fragsize = static_cast<std::uint32_t>(pa_usec_to_bytes(FRAGMENT_USEC, &format));
        // Latency adjustment makes the server deliver each fragment as it fills instead of in
        // late bursts; not moving keeps a capture from drifting to some other source (such as a
        // microphone) when its sink goes away: the stream ends instead.
        const auto flags = static_cast<pa_stream_flags_t>(
            PA_STREAM_ADJUST_LATENCY | PA_STREAM_DONT_MOVE | (Paused ? PA_STREAM_START_CORKED : 0));
        if (pa_stream_connect_record(Stream.get(), monitor.Name.c_str(), &attr, flags) < 0) {
            ReleaseStreamLocked();
            return false;
        }
        const bool settled = WaitFor([this] {
            const pa_stream_state_t state = pa_stream_get_state(Stream.get());
            return state == PA_STREAM_READY || !PA_STREAM_IS_GOOD(state);
        });
        if (pa_stream_get_state(Stream.get()) == PA_STREAM_READY)
            return true;
        ReleaseStreamLocked();
        if (!settled) {
            PauseAfterTimeout();
            DropLocked();
        }
        return false;
    }

    void Stop()
    {
        if (!Stream)
            return;
        TLoopLock lock(Loop.get());
        ReleaseStreamLocked();
    }

    void SetPaused(bool P)
    {
        Paused = P;
        if (Stream) {
            TLoopLock lock(Loop.get());
            if (pa_stream_get_state(Stream.get()) == PA_STREAM_READY) {
                const TOperation cork(pa_stream_cork(
                    Stream.get(), P ? 1 : 0,
                    [](pa_stream*, int, void* User) { static_cast<TImpl*>(User)->Signal(); },
                    this));
                // Once acknowledged, nothing sent before the cork is still on its way.
                if (cork)
                    WaitFor(
                        [&] { return pa_operation_get_state(cork.get()) != PA_OPERATION_RUNNING; });
            }
        }
    }

    TAudioFetch Poll() const { return !Stream || Lost ? TAudioFetch::afLost : TAudioFetch::afOk; }
};

TPulseAudioBackend::TPulseAudioBackend() : FImpl(std::make_unique<TImpl>()) {}

TPulseAudioBackend::~TPulseAudioBackend() = default;

std::vector<TAudioDeviceInfo> TPulseAudioBackend::ListDevices()
{
    return FImpl->ListDevices();
}

bool TPulseAudioBackend::Start(std::int32_t Index, IAudioSampleSink& Sink)
{
    return FImpl->Start(Index, Sink);
}

void TPulseAudioBackend::Stop()
{
    FImpl->Stop();
}

void TPulseAudioBackend::SetPaused(bool Paused)
{
    FImpl->SetPaused(Paused);
}

std::uint64_t TPulseAudioBackend::FramesReceived() const
{
    return FImpl->Frames;
}

TAudioFetch TPulseAudioBackend::Poll()
{
    return FImpl->Poll();
}
