// Screen capture cost and quality on private Xvfb servers, at 1920x1080 and 3840x2160.
//
// Cost: the bare MIT-SHM grab of a whole monitor against our whole pipeline (grab, reduction,
// black-bar detection, 110 edge LEDs) for each way of reducing: scaled on the server (fast,
// exact) and the CPU box after a whole grab. The four run in interleaved rounds (the order
// rotating) so that all see the same load of a shared machine; each call is measured in wall
// time and in CPU time of this program plus the X server. Printed: medians per call and the
// median of the per-round ratios to the raw grab.
// Quality: each way's reduced image against the exact 4x4 box computed here from the painted
// picture: mean and largest channel error, and the largest LED error over a 20/33/20/37 strip,
// on a photograph-like picture, on alternating 1-pixel columns and on 1-pixel lines every
// fourth column.
//
// Usage: bench_capture [--rounds=N] [--cost-only] [--quality-only] [--raw-cpu]
//        bench_capture --paint=DISPLAY --size=WxH [--film]
//   --raw-cpu prints only the CPU time of one raw grab per size, back to back and 150 ms apart
//   ("raw-cpu-ms WxH back-to-back paced"), for bench/capture-cpu.sh.
//   --paint puts the photograph-like picture (--film: between black bars of an eighth of the
//   height) on the root window of a running server and exits, for bench/capture-cpu.sh.

#include <sys/ipc.h>
#include <sys/shm.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <time.h>
#include <vector>

#include "engine/AmbientLight.h"
#include "engine/EdgeSampling.h"
#include "platform/x11/BoxReduction.h"
#include "platform/x11/TestPictures.h"
#include "platform/x11/X11Painter.h"
#include "platform/x11/X11ScreenGrabber.h"
#include "settings/AmbientConfig.h"
#include "support/XvfbServer.h"

namespace {

// A film: a photograph-like picture between black bars of an eighth of the height.
std::vector<std::uint8_t> FilmPicture(int Width, int Height)
{
    std::vector<std::uint8_t> picture = NaturalPicture(Width, Height, 11);
    const std::size_t bar = static_cast<std::size_t>(Height / 8) * Width * 4;
    std::fill_n(picture.begin(), bar, 0);
    std::fill_n(picture.end() - static_cast<std::ptrdiff_t>(bar), bar, 0);
    return picture;
}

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

struct TWay {
    const char* Name;
    TX11GrabberOptions Options;
    TX11CaptureWay Expected;
};
const std::array<TWay, 3> Ways{{
    {"fast", {TCaptureQuality::cqFast, false}, TX11CaptureWay::cwServerFast},
    {"exact", {TCaptureQuality::cqExact, false}, TX11CaptureWay::cwServerExact},
    {"cpu", {TCaptureQuality::cqFast, true}, TX11CaptureWay::cwCpuBox},
}};

// Nanoseconds of CPU: this process, and every thread of process Pid.
std::int64_t SelfCpuNs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}
std::int64_t ProcessCpuNs(pid_t Pid)
{
    std::int64_t sum = 0;
    const std::string dir = "/proc/" + std::to_string(Pid) + "/task";
    if (DIR* d = opendir(dir.c_str())) {
        while (const dirent* e = readdir(d)) {
            if (e->d_name[0] == '.')
                continue;
            std::ifstream in(dir + "/" + e->d_name + "/schedstat");
            std::int64_t ns = 0;
            if (in >> ns)
                sum += ns;
        }
        closedir(d);
    }
    return sum;
}

// One Xvfb screen with a picture on it, the raw grab and a grabber for each way.
struct TScreen {
    TScreen(int W, int H) : Xvfb(TXvfbServer::Start(W, H)), Width(W), Height(H)
    {
        Painter = std::make_unique<TX11Painter>(Xvfb.Display());
        for (const TWay& way : Ways) {
            auto grabber = TX11ScreenGrabber::Open(Xvfb.Display(), way.Options);
            if (!grabber || !grabber->UsesSharedMemory() || grabber->Way() != way.Expected)
                throw std::runtime_error(std::string("capture bench: no ") + way.Name +
                                         " grabber with MIT-SHM");
            Grabbers.push_back(std::move(grabber));
        }
        Raw = std::make_unique<TRawShmGrab>(Xvfb.Display(), W, H);
    }
    void PaintFilm() { Painter->Put(0, 0, Width, Height, FilmPicture(Width, Height)); }
    TXvfbServer Xvfb;
    int Width;
    int Height;
    std::unique_ptr<TX11Painter> Painter;
    std::vector<std::unique_ptr<TX11ScreenGrabber>> Grabbers;
    std::unique_ptr<TRawShmGrab> Raw;
};

double Median(std::vector<double> V)
{
    std::sort(V.begin(), V.end());
    return V.empty() ? 0.0 : V[V.size() / 2];
}

struct TCost {
    double WallMs = 0;
    double CpuMs = 0; // this program + the X server
    double WallRatio = 0;
    double CpuRatio = 0;
};

// Rounds of raw grab and the three pipelines, each round in a rotated order. Entry 0 is the
// raw grab, entries 1..3 the ways.
std::array<TCost, 4> MeasureCost(TScreen& Screen, int Rounds)
{
    TAmbientConfig config;
    std::vector<std::unique_ptr<TAmbientLight>> ambs;
    for (std::size_t i = 0; i < Ways.size(); ++i)
        ambs.push_back(std::make_unique<TAmbientLight>(20, 33, 20, 37, config));
    const std::vector<TMonitorRect> monitors{{0, 0, Screen.Width, Screen.Height}};
    std::array<std::function<bool()>, 4> calls{
        [&] { return Screen.Raw->Grab(); },
    };
    for (std::size_t i = 0; i < Ways.size(); ++i)
        calls[i + 1] = [&, i] {
            ambs[i]->CaptureScreenColors(0, monitors, *Screen.Grabbers[i]);
            return ambs[i]->Colors()[0] != 0;
        };
    const pid_t server = Screen.Xvfb.Pid();
    std::array<std::vector<double>, 4> wall;
    std::array<std::vector<double>, 4> cpu;
    std::array<std::vector<double>, 4> wallRatio;
    std::array<std::vector<double>, 4> cpuRatio;
    for (auto& call : calls)
        call(); // warm up: segments, pixmaps, caches
    for (int r = 0; r < Rounds; ++r) {
        std::array<double, 4> w{};
        std::array<double, 4> c{};
        for (std::size_t k = 0; k < calls.size(); ++k) {
            const std::size_t i = (k + static_cast<std::size_t>(r)) % calls.size();
            const std::int64_t c0 = SelfCpuNs() + ProcessCpuNs(server);
            const auto t0 = std::chrono::steady_clock::now();
            if (!calls[i]())
                throw std::runtime_error("capture bench: a grab failed");
            const auto t1 = std::chrono::steady_clock::now();
            const std::int64_t c1 = SelfCpuNs() + ProcessCpuNs(server);
            w[i] = std::chrono::duration<double, std::milli>(t1 - t0).count();
            c[i] = static_cast<double>(c1 - c0) / 1e6;
        }
        for (std::size_t i = 0; i < calls.size(); ++i) {
            wall[i].push_back(w[i]);
            cpu[i].push_back(c[i]);
            wallRatio[i].push_back(w[i] / w[0]);
            cpuRatio[i].push_back(c[i] / c[0]);
        }
    }
    std::array<TCost, 4> out{};
    for (std::size_t i = 0; i < calls.size(); ++i)
        out[i] = TCost{Median(wall[i]), Median(cpu[i]), Median(wallRatio[i]), Median(cpuRatio[i])};
    return out;
}

// LED colours of a 20/33/20/37 strip sampled from Image (bars detected as the program does).
std::vector<TColor> LedsOf(const TReducedImage& Image)
{
    TVideoRect area = DetectActiveVideoArea(Image);
    if (Image.Height / 3 > area.Bottom - area.Top)
        area = TVideoRect{0, 0, Image.Width, Image.Height};
    std::vector<TColor> leds(110);
    SampleScreenEdges(Image, area, 20, 33, 20, 37, leds);
    return leds;
}

int LedError(const std::vector<TColor>& A, const std::vector<TColor>& B)
{
    int worst = 0;
    for (std::size_t i = 0; i < A.size(); ++i)
        for (int shift : {0, 8, 16})
            worst = std::max(worst, std::abs(static_cast<int>((A[i] >> shift) & 0xFF) -
                                             static_cast<int>((B[i] >> shift) & 0xFF)));
    return worst;
}

void ReportQuality(TScreen& Screen)
{
    const int W = Screen.Width;
    const int H = Screen.Height;
    const struct {
        const char* Name;
        std::vector<std::uint8_t> Picture;
    } pictures[] = {
        {"natural picture", NaturalPicture(W, H, 5)},
        {"1-px stripes (every 2nd column)", LinePicture(W, H, 2, 0)},
        {"1-px lines (every 4th column)", LinePicture(W, H, 4, 0)},
    };
    for (const auto& p : pictures) {
        Screen.Painter->Put(0, 0, W, H, p.Picture);
        TReducedImage box;
        box.Width = W / 4;
        box.Height = H / 4;
        box.Pixels.assign(static_cast<std::size_t>(box.Width) * box.Height * 3, 0);
        ReduceBox4(TBgrxView{p.Picture.data(), W, H, static_cast<std::size_t>(W) * 4}, box);
        const std::vector<TColor> boxLeds = LedsOf(box);
        for (std::size_t i = 0; i < Ways.size(); ++i) {
            TReducedImage image = box;
            if (!Screen.Grabbers[i]->Grab(TMonitorRect{0, 0, W, H}, image, TImageBands{}))
                throw std::runtime_error("capture bench: a grab failed");
            const TImageDifference d = CompareImages(image, box);
            std::printf("%dx%d  %-34s %-6s mean error %6.2f  max %3d  LED max %3d\n", W, H, p.Name,
                        Ways[i].Name, d.Mean, d.Max, LedError(LedsOf(image), boxLeds));
        }
    }
}

// CPU of one raw grab (this program + server), median of Rounds; back to back, or PauseMs
// apart as the program grabs (its caches then cold as the program's are).
double RawCpuMs(TScreen& Screen, int Rounds, int PauseMs = 0)
{
    std::vector<double> cpu;
    Screen.Raw->Grab();
    for (int r = 0; r < Rounds; ++r) {
        if (PauseMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(PauseMs));
        const std::int64_t c0 = SelfCpuNs() + ProcessCpuNs(Screen.Xvfb.Pid());
        Screen.Raw->Grab();
        cpu.push_back(static_cast<double>(SelfCpuNs() + ProcessCpuNs(Screen.Xvfb.Pid()) - c0) /
                      1e6);
    }
    return Median(cpu);
}

} // namespace

int main(int argc, char** argv)
{
    int rounds = 201;
    bool cost = true;
    bool quality = true;
    bool rawOnly = false;
    std::string paintOn;
    int paintW = 0;
    int paintH = 0;
    bool film = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a.rfind("--paint=", 0) == 0)
            paintOn = a.substr(8);
        else if (a.rfind("--size=", 0) == 0)
            std::sscanf(a.c_str() + 7, "%dx%d", &paintW, &paintH);
        else if (a == "--film")
            film = true;
        else if (a.rfind("--rounds=", 0) == 0)
            rounds = std::max(1, std::atoi(a.c_str() + 9));
        else if (a == "--cost-only")
            quality = false;
        else if (a == "--quality-only")
            cost = false;
        else if (a.rfind("--benchmark_", 0) == 0)
            continue; // the flags every bench program is given; no Google Benchmark runs here
        else if (a == "--raw-cpu")
            rawOnly = true;
        else {
            std::fprintf(stderr, "bench_capture: unknown option %s\n", a.c_str());
            return 2;
        }
    }
    if (!paintOn.empty()) {
        if (paintW <= 0 || paintH <= 0) {
            std::fprintf(stderr, "bench_capture: --paint needs --size=WxH\n");
            return 2;
        }
        try {
            TX11Painter(paintOn).Put(0, 0, paintW, paintH,
                                     film ? FilmPicture(paintW, paintH)
                                          : NaturalPicture(paintW, paintH, 11));
        } catch (const std::exception& e) {
            std::fprintf(stderr, "bench_capture: %s\n", e.what());
            return 1;
        }
        return 0;
    }
    const std::vector<std::pair<int, int>> sizes{{1920, 1080}, {3840, 2160}};
    try {
        for (const auto& [w, h] : sizes) {
            TScreen screen(w, h);
            screen.PaintFilm();
            if (rawOnly) {
                std::printf("raw-cpu-ms %dx%d %.4f %.4f\n", w, h, RawCpuMs(screen, rounds),
                            RawCpuMs(screen, 40, 150));
                continue;
            }
            if (cost) {
                const auto c = MeasureCost(screen, rounds);
                std::printf("\n%dx%d, %d interleaved rounds (medians; ratios are medians of the "
                            "per-round ratios to the raw grab)\n",
                            w, h, rounds);
                std::printf("  %-26s %9s %9s %10s %10s\n", "", "wall ms", "CPU ms", "wall/raw",
                            "CPU/raw");
                std::printf("  %-26s %9.3f %9.3f %10.2f %10.2f\n", "raw SHM grab of the screen",
                            c[0].WallMs, c[0].CpuMs, 1.0, 1.0);
                for (std::size_t i = 0; i < Ways.size(); ++i)
                    std::printf("  pipeline, %-16s %9.3f %9.3f %10.2f %10.2f\n", Ways[i].Name,
                                c[i + 1].WallMs, c[i + 1].CpuMs, c[i + 1].WallRatio,
                                c[i + 1].CpuRatio);
            }
            if (quality) {
                std::printf("\n%dx%d quality against the exact 4x4 box (levels of 255)\n", w, h);
                ReportQuality(screen);
            }
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_capture: %s\n", e.what());
        return 1;
    }
    return 0;
}
