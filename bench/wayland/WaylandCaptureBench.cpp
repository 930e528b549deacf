// What screen capture through the ScreenCast portal costs on a headless sway: CPU per frame tick
// of this program and of the compositor, PipeWire and the portal, at the fastest speed (150 ms),
// with the frame-rate cap and without, while a full-screen window changes its colour at 60 Hz
// (a film) or nothing changes; and the latency from a change of the picture to the frame that
// shows it. Every part of the desktop is private to this run.
//
// Usage: bench_wayland_capture [--seconds=20] [--width=1920] [--height=1080]
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include <QEventLoop>
#include <QTimer>

#include "engine/AmbientLight.h"
#include "platform/wayland/PortalScreenGrabber.h"
#include "platform/wayland/TestPictures.h"
#include "platform/wayland/TestRig.h"
#include "platform/wayland/WaylandDesktop.h"
#include "settings/AmbientConfig.h"

namespace {

using TClock = std::chrono::steady_clock;
// The tick of the screen section: Measure paces its loop by it, and Print turns percents of a core
// into milliseconds a tick with it (1% of a core is 1.5 ms a tick).
constexpr int TICK_MS = 150;

// Nanoseconds of CPU (user + system) of a process ("self" for this one), threads that ended
// included.
long long CpuNs(const std::string& Pid)
{
    std::ifstream in("/proc/" + Pid + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto close = text.rfind(')'); // the command name may hold spaces
    // A process whose stat file cannot be read leaves the text empty, so it counts as 0 ns.
    if (close == std::string::npos)
        return 0;
    // Skipping ") " leaves the stream at field 3, where the loop's count begins.
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    long long utime = 0;
    long long stime = 0;
    // Fields 3..13 come first; utime and stime are fields 14 and 15.
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14)
            utime = std::stoll(field);
        if (i == 15)
            stime = std::stoll(field);
    }
    // Clock ticks to nanoseconds: at 100 ticks a second each tick is 10,000,000 ns.
    return (utime + stime) * (1000000000LL / ::sysconf(_SC_CLK_TCK));
}

// Runs the Qt event loop (the program's own) until Until.
void RunEventsUntil(TClock::time_point Until)
{
    // Whole milliseconds left. A deadline already passed, after a slow tick, returns at once
    // without running events.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(Until - TClock::now());
    if (left.count() <= 0)
        return;
    QEventLoop loop;
    // A precise timer keeps the pacing close to the deadline; with the loop as its context the
    // timer goes away with the loop.
    QTimer::singleShot(static_cast<int>(left.count()), Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

// The children of Pid (swaybg under sway).
std::vector<std::string> Children(pid_t Pid)
{
    std::vector<std::string> out;
    // This file lists the child pids of the main thread, separated by spaces; if it cannot be read
    // the list is empty.
    std::ifstream in("/proc/" + std::to_string(Pid) + "/task/" + std::to_string(Pid) + "/children");
    for (std::string child; in >> child;)
        out.push_back(child);
    return out;
}

struct TParts {
    // Part names map to pid strings; Sample sums CpuNs over each list, and "self" makes CpuNs read
    // this process.
    std::map<std::string, std::vector<std::string>> Pids; // part -> processes
};

// The children of sway are read once here, so a child started later is not counted in the
// compositor's part.
TParts PartsOf(const TWaylandDesktop& Desktop)
{
    TParts parts;
    const auto pids = Desktop.Pids();
    parts.Pids["program"] = {"self"};
    auto sway = std::vector<std::string>{std::to_string(pids.at("sway"))};
    for (const auto& c : Children(pids.at("sway")))
        sway.push_back(c); // swaybg
    parts.Pids["compositor"] = sway;
    parts.Pids["pipewire+wireplumber"] = {std::to_string(pids.at("pipewire")),
                                          std::to_string(pids.at("wireplumber"))};
    parts.Pids["portal"] = {std::to_string(pids.at("xdg-desktop-portal-wlr")),
                            std::to_string(pids.at("xdg-desktop-portal"))};
    return parts;
}

// The keys are exactly the parts of Parts, so Measure's before.at(part) finds every key of a later
// sample.
std::map<std::string, long long> Sample(const TParts& Parts)
{
    std::map<std::string, long long> out;
    for (const auto& [part, pids] : Parts.Pids)
        for (const auto& pid : pids)
            out[part] += CpuNs(pid);
    return out;
}

struct TResult {
    // CPU time divided by wall time for each part; 100 means one core busy for the whole run.
    std::map<std::string, double> PercentOfCore;
    int Ticks = 0;
    int Frames = 0; // ticks whose grab succeeded
};

// Ticks the screen section (grab, black bars, 110 LEDs) every 150 ms for Seconds.
TResult Measure(const TParts& Parts, TPortalScreenGrabber* Grabber, int Seconds, int W, int H)
{
    const TAmbientConfig config;
    TAmbientLight amb(20, 33, 20, 37, config);
    // One monitor covering the whole desktop.
    const std::vector<TMonitorRect> monitors = {{0, 0, W, H}};
    TResult r;
    const auto before = Sample(Parts);
    const auto start = TClock::now();
    // Deadlines step by TICK_MS from the start, not from when a tick ended, so after a slow tick
    // the next one starts at once and the average stays one tick per 150 ms.
    auto next = start;
    while (TClock::now() - start < std::chrono::seconds(Seconds)) {
        next += std::chrono::milliseconds(TICK_MS);
        // A null grabber measures the same loop without capture: the baseline the capture cases
        // are compared with.
        if (Grabber != nullptr) {
            amb.CaptureScreenColors(0, monitors, *Grabber);
            // A tick counts as a frame only when the grabber reports ready after the capture.
            r.Frames += Grabber->State() == TGrabState::gsReady ? 1 : 0;
        }
        ++r.Ticks;
        RunEventsUntil(next);
    }
    // The loop can overshoot Seconds by up to a tick, so the measured wall time is used rather
    // than Seconds.
    const double wall = std::chrono::duration<double>(TClock::now() - start).count();
    const auto after = Sample(Parts);
    for (const auto& [part, ns] : after)
        r.PercentOfCore[part] = 100.0 * (ns - before.at(part)) / 1e9 / wall;
    return r;
}

// Makes a grabber on the desktop's bus with the latest restore token and grabs into a 4x4 picture
// until it reports ready. While it is not ready the desktop is repainted, so the stream has a
// change to deliver. The grabber is returned even if the wait runs out, and a grabber that never
// became ready shows as few ticks with a picture.
std::unique_ptr<TPortalScreenGrabber> ReadyGrabber(TWaylandDesktop& Desktop, std::uint32_t TickMs,
                                                   std::string& Token)
{
    TPortalGrabberOptions options;
    options.BusAddress = Desktop.BusAddress();
    options.RestoreToken = Token;
    options.TickMs = TickMs;
    // Token is held by reference and updated in place, so each later grabber of this run starts
    // with the token the last one received; the caller's string must outlive the grabber.
    options.TokenChanged = [&Token](const std::string& T) { Token = T; };
    auto grabber = std::make_unique<TPortalScreenGrabber>(options);
    TReducedImage image;
    image.Width = 4;
    image.Height = 4;
    // 48 bytes are 4 x 4 pixels at three bytes each.
    image.Pixels.assign(48, 0);
    WaitFor(
        [&] {
            grabber->Grab({}, image, TImageBands{});
            if (grabber->State() != TGrabState::gsReady)
                Desktop.Repaint();
            return grabber->State() == TGrabState::gsReady;
        },
        15000);
    return grabber;
}

void Print(const char* Case, const TResult& R, const TResult* Idle)
{
    // All parts are summed. With a baseline, the extra is converted to milliseconds per tick: 2%
    // extra is 2 / 100 * 150 = 3 ms.
    double total = 0;
    std::printf("%-34s", Case);
    for (const auto& [part, pct] : R.PercentOfCore) {
        std::printf(" %s %.2f%%", part.c_str(), pct);
        total += pct;
    }
    std::printf(" | all %.2f%%", total);
    if (Idle != nullptr) {
        double idle = 0;
        for (const auto& [part, pct] : Idle->PercentOfCore)
            idle += pct;
        std::printf(" | capture's extra %.2f%% (%.2f ms a tick)", total - idle,
                    (total - idle) / 100.0 * TICK_MS);
    }
    // The program's own share, in milliseconds of CPU per tick.
    std::printf(" | program %.3f ms a tick | %d/%d ticks with a picture\n",
                R.PercentOfCore.at("program") / 100.0 * TICK_MS, R.Frames, R.Ticks);
    std::fflush(stdout);
}

// The latency from a painted change (the window logs when it painted it) to the first grab that
// shows it, grabbing every millisecond; over Changes changes.
void MeasureLatency(TWaylandDesktop& Desktop, const std::string& Log, std::uint32_t TickMs,
                    std::string& Token, int Changes, int W, int H)
{
    auto grabber = ReadyGrabber(Desktop, TickMs, Token);
    TReducedImage image;
    // A quarter-size picture at three bytes a pixel: 1920x1080 gives 480x270, or 388,800 bytes.
    image.Width = W / 4;
    image.Height = H / 4;
    image.Pixels.assign(static_cast<std::size_t>(image.Width) * image.Height * 3, 0);
    std::vector<double> ms;
    std::array<std::uint8_t, 3> shown{};
    // The limit allows one second per change plus 20 s, so changes that are never seen cannot hang
    // the run.
    const auto deadline = TClock::now() + std::chrono::seconds(Changes + 20);
    while (static_cast<int>(ms.size()) < Changes && TClock::now() < deadline) {
        if (grabber->Grab({}, image, TImageBands{})) {
            // The middle pixel. Its bytes are read in reverse, giving red, green and blue in the
            // order the log's three numbers are compared.
            const std::uint8_t* p = image.Row(image.Height / 2) + image.Width / 2 * 3;
            const std::array<std::uint8_t, 3> rgb{p[2], p[1], p[0]};
            // Only a change of the middle pixel is timed, so repeated grabs of the same frame are
            // ignored.
            if (rgb != shown) {
                // Nanoseconds on the steady clock; the log's timestamps are compared with and
                // subtracted from this value, so they must be on the same clock.
                const auto now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                     TClock::now().time_since_epoch())
                                     .count();
                // The latest painted change of this colour.
                std::ifstream in(Log);
                long long painted = 0;
                // The last matching line wins: the latest paint of this colour that is not after
                // now. A tolerance of 2 per channel lets small colour shifts from capture still
                // match.
                for (std::string line; std::getline(in, line);) {
                    long long ts = 0;
                    int r = 0, g = 0, b = 0;
                    if (std::sscanf(line.c_str(), "%lld %d %d %d", &ts, &r, &g, &b) == 4 &&
                        std::abs(r - rgb[0]) <= 2 && std::abs(g - rgb[1]) <= 2 &&
                        std::abs(b - rgb[2]) <= 2 && ts <= now)
                        painted = ts;
                }
                // The first colour seen is not timed, because shown still holds its starting
                // value; a colour with no logged paint is skipped too. Example: now 5,012,000,000
                // and painted 5,000,000,000 give 12.0 ms.
                if (shown != std::array<std::uint8_t, 3>{} && painted > 0)
                    ms.push_back((now - painted) / 1e6);
                shown = rgb;
            }
        }
        // A predicate that never holds makes WaitFor just wait out its limit.
        WaitFor([] { return false; }, 1);
    }
    // Sorting makes ms[size / 2] the median (the upper one for an even count; with 20 values the
    // 11th) and back() the maximum.
    std::sort(ms.begin(), ms.end());
    if (ms.empty()) {
        std::printf("latency (cap %s): no change seen\n", TickMs > 0 ? "on" : "off");
        return;
    }
    std::printf("latency, picture painted -> frame grabbed (cap %s, %zu changes): median %.1f ms, "
                "max %.1f ms; the strip sees it at the next tick, on average %d ms later\n",
                TickMs > 0 ? "on" : "off", ms.size(), ms[ms.size() / 2], ms.back(), TICK_MS / 2);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    int seconds = 20;
    int width = 1920;
    int height = 1080;
    for (int i = 1; i < argc; ++i) {
        // Arguments are matched by prefix; an unknown argument is ignored, and a value that is not
        // a number makes stoi throw.
        if (std::strncmp(argv[i], "--seconds=", 10) == 0)
            seconds = std::stoi(argv[i] + 10);
        else if (std::strncmp(argv[i], "--width=", 8) == 0)
            width = std::stoi(argv[i] + 8);
        else if (std::strncmp(argv[i], "--height=", 9) == 0)
            height = std::stoi(argv[i] + 9);
    }
    // A non-empty reason means the private desktop cannot run here; the case is reported as
    // skipped and the exit code is 0.
    if (const std::string missing = TWaylandDesktop::Missing(); !missing.empty()) {
        std::printf("wayland-capture: skipped (%s)\n", missing.c_str());
        return 0;
    }
    EnsureQtApplication();
    TRigFolder folder;
    // The wallpaper must be written first, because the desktop is started with its path; if it
    // cannot be saved the program ends with 1.
    if (!SavePng(SidesPicture(width, height, 0, height), folder / "wallpaper.png"))
        return 1;
    TWaylandDesktop desktop(folder.Path(), folder / "wallpaper.png", width, height);
    // The pids are taken once the desktop is up and are reused by every case.
    const TParts parts = PartsOf(desktop);
    std::printf(
        "wayland-capture: %dx%d, a tick every %d ms, %d s per case; CPU in %% of one core\n", width,
        height, TICK_MS, seconds);
    // One token is shared by every grabber of the run.
    std::string token;

    {
        TRigProcess window = TRigProcess::Start({CHANGING_WINDOW, "--period-ms=16"},
                                                desktop.ClientEnv(), folder / "window.log");
        // Gives the window time to appear before the baseline is measured.
        WaitFor([] { return false; }, 1500);
        // The baseline runs with the same film window, so the capture cases differ from it only by
        // the capture.
        const TResult idle = Measure(parts, nullptr, seconds, width, height);
        Print("film at 60 Hz, no capture", idle, nullptr);
        // 150 runs with the frame-rate cap and 0 without it, as the printed labels say; each
        // grabber is destroyed at the end of its iteration.
        for (const std::uint32_t tick : {static_cast<std::uint32_t>(TICK_MS), 0u}) {
            auto grabber = ReadyGrabber(desktop, tick, token);
            const TResult r = Measure(parts, grabber.get(), seconds, width, height);
            Print(tick > 0 ? "film at 60 Hz, capture, cap 1/tick"
                           : "film at 60 Hz, capture, no cap",
                  r, &idle);
        }
    }
    {
        const TResult idle = Measure(parts, nullptr, seconds, width, height);
        Print("still screen, no capture", idle, nullptr);
        auto grabber = ReadyGrabber(desktop, TICK_MS, token);
        const TResult r = Measure(parts, grabber.get(), seconds, width, height);
        Print("still screen, capture, cap 1/tick", r, &idle);
    }
    {
        // This window logs each paint to changes.log, which MeasureLatency reads back.
        TRigProcess window = TRigProcess::Start({CHANGING_WINDOW, "--period-ms=500", "--log"},
                                                desktop.ClientEnv(), folder / "changes.log");
        WaitFor([] { return false; }, 1500);
        // 20 timed changes with the cap, then 20 without it.
        for (const std::uint32_t tick : {static_cast<std::uint32_t>(TICK_MS), 0u})
            MeasureLatency(desktop, folder / "changes.log", tick, token, 20, width, height);
    }
    return 0;
}
