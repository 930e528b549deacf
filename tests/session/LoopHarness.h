#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "devicelink/CommUDP.h"
#include "engine/AmbientLight.h"
#include "ports/ScreenGrabber.h"
#include "session/FrameLoop.h"
#include "settings/AmbientConfig.h"

// A frame loop with a settings object, a strip model, a test clock and a recorder of
// everything it reports; optionally with a real endpoint on 127.0.0.1 whose discovery
// "broadcast" goes to one loopback address only.
class TLoopHarness {
public:
    struct TSetup {
        std::function<void(TAmbientConfig&)> Config; // runs after the address is set to 127.0.0.1
        bool Endpoint = false;
        std::string BroadcastIP = "127.0.0.1";
        std::uint16_t DevicePort = ESP32_UDP_PORT;
        IScreenGrabber* Grabber = nullptr;
        TAudioAnalyzer* Analyzer = nullptr;
        std::uint32_t StartClock = 100000;
        // Frames go where the [Output] settings say (else: native through the endpoint).
        bool ConfiguredOutput = false;
    };

    // Throws std::logic_error when the setup points the loop outside 127.0.0.0/8.
    explicit TLoopHarness(TSetup Setup);
    ~TLoopHarness();
    TLoopHarness(const TLoopHarness&) = delete;
    TLoopHarness& operator=(const TLoopHarness&) = delete;

    // Sets the clock to Ms and runs one tick.
    void TickAt(std::uint32_t Ms);
    // Waits until Count more frames from controllers have been carried out (each wake is
    // answered with ProcessInbox, as the window's queued call does); false on time-out.
    bool AwaitPackets(int Count, std::chrono::milliseconds Limit = std::chrono::seconds(5));
    // Carries out whatever arrives during Span (for frames that must change nothing).
    void ProcessFor(std::chrono::milliseconds Span);

    TAmbientConfig Config;
    std::unique_ptr<TAmbientLight> Amb;
    std::unique_ptr<TCommUDP> Comm;
    std::unique_ptr<ILedOutput> Output;
    std::string OutputDiagnostics; // what making the output reported
    std::unique_ptr<TFrameLoop> Loop;
    std::uint32_t Clock = 0;

    // What the loop reported.
    std::vector<TDeviceStatusView> Views;
    int IndicatorFlashes = 0;
    std::vector<std::string> Addresses;
    std::vector<std::uint32_t> Intervals;
    int SpectrumUpdates = 0;
    TMonitorChoice Monitors;
    std::function<void()> OnStatus; // runs inside the status report, during the tick

private:
    TNullScreenGrabber FNoGrab;
    std::mutex FLock;
    std::condition_variable FWoken;
    int FWakes = 0;
};
