// Screen capture cost on a private Xvfb: the bare MIT-SHM grab of a whole monitor against
// our whole pipeline (grab, 4x4 reduction, black-bar detection, 396 edge LEDs), with the
// ratio of their medians printed at the end.

#include <benchmark/benchmark.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/AmbientLight.h"
#include "platform/x11/X11Painter.h"
#include "platform/x11/X11ScreenGrabber.h"
#include "platform/x11/XvfbServer.h"
#include "settings/AmbientConfig.h"

namespace {

// The bare grab: one SHM segment, one ShmGetImage of the whole root per call, nothing else.
class TRawShmGrab {
public:
    TRawShmGrab(const std::string& Display, int Width, int Height)
        : FConn(xcb_connect(Display.c_str(), nullptr)), FWidth(Width), FHeight(Height)
    {
        if (xcb_connection_has_error(FConn.get()))
            throw std::runtime_error("raw grab: no X server");
        FRoot = xcb_setup_roots_iterator(xcb_get_setup(FConn.get())).data->root;
        const std::size_t size = static_cast<std::size_t>(Width) * Height * 4;
        FShmId = shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
        FAddr = shmat(FShmId, nullptr, 0);
        FSeg = xcb_generate_id(FConn.get());
        xcb_generic_error_t* err = xcb_request_check(
            FConn.get(),
            xcb_shm_attach_checked(FConn.get(), FSeg, static_cast<std::uint32_t>(FShmId), 0));
        shmctl(FShmId, IPC_RMID, nullptr);
        if (err != nullptr) {
            std::free(err);
            throw std::runtime_error("raw grab: MIT-SHM attach refused");
        }
    }
    ~TRawShmGrab()
    {
        xcb_shm_detach(FConn.get(), FSeg);
        xcb_flush(FConn.get());
        shmdt(FAddr);
    }
    TRawShmGrab(const TRawShmGrab&) = delete;
    TRawShmGrab& operator=(const TRawShmGrab&) = delete;

    bool Grab()
    {
        auto* reply = xcb_shm_get_image_reply(
            FConn.get(),
            xcb_shm_get_image(FConn.get(), FRoot, 0, 0, static_cast<std::uint16_t>(FWidth),
                              static_cast<std::uint16_t>(FHeight), ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP,
                              FSeg, 0),
            nullptr);
        const bool ok = reply != nullptr;
        std::free(reply);
        return ok;
    }

private:
    struct TDisconnect {
        void operator()(xcb_connection_t* c) const noexcept { xcb_disconnect(c); }
    };
    std::unique_ptr<xcb_connection_t, TDisconnect> FConn;
    int FWidth;
    int FHeight;
    xcb_window_t FRoot = 0;
    int FShmId = -1;
    void* FAddr = nullptr;
    xcb_shm_seg_t FSeg = 0;
};

// One Xvfb screen with a film picture (black bars, coloured blocks) painted on it.
struct TScreen {
    TScreen(int W, int H) : Xvfb(TXvfbServer::Start(W, H)), Width(W), Height(H)
    {
        TX11Painter p(Xvfb.Display());
        const int bar = H / 8;
        p.Fill(0, 0, W, H, RGB(0, 0, 0));
        for (int i = 0; i < 8; ++i)
            p.Fill(i * W / 8, bar, W / 8, H - 2 * bar, RGB(30 * i, 255 - 30 * i, 90 + 20 * i));
        Grabber = TX11ScreenGrabber::Open(Xvfb.Display());
        if (!Grabber || !Grabber->UsesSharedMemory())
            throw std::runtime_error("capture bench: no MIT-SHM grabber");
        Raw = std::make_unique<TRawShmGrab>(Xvfb.Display(), W, H);
    }
    TXvfbServer Xvfb;
    int Width;
    int Height;
    std::unique_ptr<TX11ScreenGrabber> Grabber;
    std::unique_ptr<TRawShmGrab> Raw;
};

void RawShmGrab(benchmark::State& State, TScreen* Screen)
{
    for (auto _ : State)
        if (!Screen->Raw->Grab())
            State.SkipWithError("grab failed");
}

void Pipeline(benchmark::State& State, TScreen* Screen)
{
    TAmbientConfig config;
    TAmbientLight amb(99, 99, 99, 99, config);
    const std::vector<TMonitorRect> monitors{{0, 0, Screen->Width, Screen->Height}};
    for (auto _ : State) {
        amb.CaptureScreenColors(0, monitors, *Screen->Grabber);
        benchmark::DoNotOptimize(amb.Colors().data());
    }
    if (amb.Colors()[0] == 0)
        State.SkipWithError("nothing was captured");
}

double Median(std::vector<double> V)
{
    std::sort(V.begin(), V.end());
    return V.empty() ? 0.0 : V[V.size() / 2];
}

struct TPaired {
    double RawMs;
    double PipelineMs;
    double Ratio;
};

// Raw grab and pipeline back to back, Pairs times (the order alternating), so both see the
// same load of a shared machine: medians of each and the median of the per-pair ratios.
TPaired MeasurePaired(TScreen& Screen, int Pairs)
{
    TAmbientConfig config;
    TAmbientLight amb(99, 99, 99, 99, config);
    const std::vector<TMonitorRect> monitors{{0, 0, Screen.Width, Screen.Height}};
    std::vector<double> raw;
    std::vector<double> pipeline;
    std::vector<double> ratio;
    using TClock = std::chrono::steady_clock;
    auto ms = [](TClock::duration d) {
        return std::chrono::duration<double, std::milli>(d).count();
    };
    auto timeRaw = [&] {
        const auto t0 = TClock::now();
        Screen.Raw->Grab();
        return TClock::now() - t0;
    };
    auto timePipeline = [&] {
        const auto t0 = TClock::now();
        amb.CaptureScreenColors(0, monitors, *Screen.Grabber);
        return TClock::now() - t0;
    };
    for (int i = 0; i < Pairs; ++i) {
        TClock::duration r{};
        TClock::duration p{};
        if (i % 2 == 0) {
            r = timeRaw();
            p = timePipeline();
        } else {
            p = timePipeline();
            r = timeRaw();
        }
        raw.push_back(ms(r));
        pipeline.push_back(ms(p));
        ratio.push_back(ms(p) / ms(r));
    }
    return TPaired{Median(raw), Median(pipeline), Median(ratio)};
}

// Prints as usual and keeps the median real time of every benchmark.
class TMedianReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& Reports) override
    {
        for (const auto& r : Reports)
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median")
                Medians[r.run_name.function_name] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(Reports);
    }
    std::map<std::string, double> Medians;
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;

    const std::vector<std::pair<int, int>> sizes{{1920, 1080}, {3840, 2160}};
    std::vector<std::unique_ptr<TScreen>> screens;
    for (const auto& [w, h] : sizes) {
        try {
            screens.push_back(std::make_unique<TScreen>(w, h));
        } catch (const std::exception& e) {
            std::fprintf(stderr, "bench_capture: %s\n", e.what());
            return 1;
        }
        const std::string size = std::to_string(w) + "x" + std::to_string(h);
        for (const auto& [name, fn] :
             {std::pair{"RawShmGrab/", &RawShmGrab}, std::pair{"Pipeline/", &Pipeline}})
            benchmark::RegisterBenchmark((name + size).c_str(), fn, screens.back().get())
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime() // the server's copy runs in another process
                ->Repetitions(9)
                ->DisplayAggregatesOnly(true);
    }

    TMedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    std::printf("\nmedians (ms)            raw SHM grab   pipeline   ratio (target <= 2.0)\n");
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        const auto [w, h] = sizes[i];
        const std::string size = std::to_string(w) + "x" + std::to_string(h);
        const auto raw = reporter.Medians.find("RawShmGrab/" + size);
        const auto all = reporter.Medians.find("Pipeline/" + size);
        if (raw != reporter.Medians.end() && all != reporter.Medians.end())
            std::printf("%-10s runs     %12.3f %10.3f %7.2f\n", size.c_str(), raw->second,
                        all->second, all->second / raw->second);
        const TPaired paired = MeasurePaired(*screens[i], 301);
        std::printf("%-10s paired   %12.3f %10.3f %7.2f\n", size.c_str(), paired.RawMs,
                    paired.PipelineMs, paired.Ratio);
    }
    return 0;
}
