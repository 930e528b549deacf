// halovane-demo: streams a moving rainbow to a controller on this machine (127.0.0.1 only).
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "base/StrictInteger.h"
#include "devicelink/CommUDP.h"
#include "devicelink/DeviceInfo.h"
#include "devicelink/Protocol.h"
#include "sim/SimOptions.h"

namespace {

// The flag is the type a signal handler may write; the send loop in main polls it.
volatile std::sig_atomic_t GStop = 0;

void OnSignal(int)
{
    GStop = 1;
}

// Fully saturated colour of hue H in [0, 1).
TColor Hue(double H)
{
    // Worked example: H = 0.25 gives x = 1.5, Sector 1 and f = 0.5, so Up = 128 and Down = 127,
    // which is RGB(127, 255, 0).
    const double x = H * 6.0;
    // The modulo keeps Sector within 0..5, even for an x of exactly 6.
    const int Sector = static_cast<int>(x) % 6;
    const double f = x - std::floor(x);
    const auto Up = static_cast<std::uint8_t>(std::lround(255.0 * f));
    const auto Down = static_cast<std::uint8_t>(255 - Up);
    switch (Sector) {
    case 0:
        return RGB(255, Up, 0);
    case 1:
        return RGB(Down, 255, 0);
    case 2:
        return RGB(0, 255, Up);
    case 3:
        return RGB(0, Down, 255);
    case 4:
        return RGB(Up, 0, 255);
    default:
        return RGB(255, 0, Down);
    }
}

struct TDemoOptions {
    std::uint16_t Port = ESP32_UDP_PORT;
    int Leds = 90;
    double Seconds = 60;
    int Fps = 20;
};

// Each option takes the next argument as its value, so a flag given last with no value throws
// before its name is checked.
TDemoOptions ParseDemoOptions(int argc, char** argv)
{
    TDemoOptions O;
    for (int i = 1; i < argc; ++i) {
        const std::string A = argv[i];
        if (i + 1 >= argc)
            throw std::invalid_argument(A + ": value missing");
        const std::string V = argv[++i];
        if (A == "--port") {
            // Out-of-range or non-numeric ports come back empty and are rejected here.
            const auto Port = ParseIntegerIn<int>(V, 1, 65535);
            if (!Port)
                throw std::invalid_argument("--port: 1..65535");
            O.Port = static_cast<std::uint16_t>(*Port);
        } else if (A == "--layout") {
            // Reuses the controller's own layout syntax.
            const auto L = ParseSimOptions({"--layout", V}).Device.Layout;
            // A layout that does not parse leaves the LED count at 90.
            O.Leds = L ? L->Total() : 90;
        } else if (A == "--seconds") {
            // stod throws on non-numeric input; main catches it and exits with the usage text.
            O.Seconds = std::stod(V);
        } else if (A == "--fps") {
            // Out of range or not a number: the check below reports it.
            O.Fps = ParseInteger<int>(V).value_or(0);
        } else {
            throw std::invalid_argument("unknown option \"" + A + "\"");
        }
    }
    // The checks run after the loop, so options may come in any order, and the defaults are
    // checked too.
    if (O.Leds < 1 || O.Fps < 1 || O.Fps > 100 || O.Seconds < 0)
        throw std::invalid_argument("--layout needs LEDs, --fps 1..100, --seconds >= 0");
    return O;
}

} // namespace

int main(int argc, char** argv)
{
    TDemoOptions O;
    try {
        O = ParseDemoOptions(argc, argv);
    } catch (const std::exception& E) {
        std::fprintf(stderr,
                     "halovane-demo: %s\nusage: halovane-demo [--port N] [--layout L,T,R,B] "
                     "[--seconds S] [--fps F]\n",
                     E.what());
        // Exit code 2 means bad arguments; 1 is kept for failures while running.
        return 2;
    }
    // Ctrl-C or a termination request only sets the flag, so the loop ends and the final frame is
    // still sent.
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    const std::string Dest = "127.0.0.1";
    try {
        TCommUDP Comm(0);
        std::mutex Lock;
        std::string Answer;
        // The lock around Answer is shared with main's read after the 200 ms wait, as the callback
        // may run on another thread.
        Comm.OnPacketReceived = [&](const TProtocolPacket& P, const std::string& From) {
            if (P.CmdID != CMD_DEVICE_INFO)
                return;
            const TDeviceInfo Info = ReadDeviceInfo(P.Payload);
            const std::lock_guard Guard(Lock);
            Answer = "controller " + Info.ID + " at " + From + ", firmware " + Info.Version;
            if (Info.LayoutAccepted)
                Answer += ", layout " + std::to_string(Info.LedLeft) + "/" +
                          std::to_string(Info.LedTop) + "/" + std::to_string(Info.LedRight) + "/" +
                          std::to_string(Info.LedBottom);
        };
        Comm.Start();
        Comm.SendBroadcastDiscoverWithIpAndID(Dest, O.Port, "");
        Comm.SendSetConfig(Dest, O.Port, 60);
        // The program waits this long for a device-info reply before reporting whether any came.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        {
            const std::lock_guard Guard(Lock);
            std::fprintf(stderr, "halovane-demo: %s\n",
                         Answer.empty() ? "no answer to discovery" : Answer.c_str());
        }
        std::vector<TColor> Colors(static_cast<std::size_t>(O.Leds));
        const auto Start = std::chrono::steady_clock::now();
        // Example: at 20 fps each step is 1000000 / 20 = 50000 µs.
        const auto Step = std::chrono::microseconds(1000000 / O.Fps);
        // Next moves by fixed steps from Start, so sleep_until keeps the schedule even when a send
        // runs late.
        auto Next = Start;
        while (!GStop) {
            // T is the scheduled time of this frame, not a clock reading, so the animation
            // advances evenly.
            const double T = std::chrono::duration<double>(Next - Start).count();
            if (T >= O.Seconds)
                break;
            for (std::size_t i = 0; i < Colors.size(); ++i) {
                // i / N spreads one full rainbow along the strip, and T * 0.25 shifts it one full
                // cycle every 4 s. For example, N = 90, i = 45 and T = 2 gives 1.0, which wraps to
                // hue 0 (red).
                const double H =
                    static_cast<double>(i) / static_cast<double>(Colors.size()) + T * 0.25;
                Colors[i] = Hue(H - std::floor(H));
            }
            Comm.SendColors(Dest, O.Port, Colors);
            Next += Step;
            std::this_thread::sleep_until(Next);
        }
        // After the loop, whether it ended by time or by signal, one last frame is sent with every
        // colour set to 0.
        std::fill(Colors.begin(), Colors.end(), 0);
        Comm.SendColors(Dest, O.Port, Colors);
        Comm.Stop();
    } catch (const std::exception& E) {
        std::fprintf(stderr, "halovane-demo: %s\n", E.what());
        return 1;
    }
    return 0;
}
