#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ports/ScreenGrabber.h"
#include "settings/AmbientConfig.h"

// How the grabber reduces the screen.
enum class TX11CaptureWay : std::uint8_t {
    cwServerFast = 0,  // scaled on the X server, one bilinear pass; only the small image moves
    cwServerExact = 1, // scaled on the X server, two exact 2x2 box passes
    cwCpuBox = 2,      // the rectangle (or its bands) fetched, then the exact 4x4 box on the CPU
};

// Choices made when the grabber opens.
struct TX11GrabberOptions {
    TCaptureQuality Quality = TCaptureQuality::cqFast;
    bool ForceCpu = false; // reduce on the CPU even when the server could scale
};

// Screen grab from an X server over one xcb connection kept open for the grabber's life.
// When the server has RENDER, the monitor is scaled down on the server and only the small
// image is fetched; otherwise (or when forced) the monitor is fetched and reduced on the CPU.
// Fetches go through MIT-SHM when the server offers it (a local server), else through a plain
// GetImage. Needs a TrueColor root of 24 bits in 32-bit pixels. Move-only; UI thread only.
class TX11ScreenGrabber final : public IScreenGrabber {
public:
    // Connects to DisplayName (empty: $DISPLAY); nullptr when no X display is reachable there.
    static std::unique_ptr<TX11ScreenGrabber> Open(const std::string& DisplayName = {},
                                                   TX11GrabberOptions Options = {});

    TX11ScreenGrabber(TX11ScreenGrabber&&) noexcept;
    TX11ScreenGrabber& operator=(TX11ScreenGrabber&&) noexcept;
    TX11ScreenGrabber(const TX11ScreenGrabber&) = delete;
    TX11ScreenGrabber& operator=(const TX11ScreenGrabber&) = delete;
    ~TX11ScreenGrabber() override;

    // Grabs the Monitor rectangle of the root window and reduces it into Image (a quarter of
    // the monitor, or stretched when Image has another size; the exact way stretches those on
    // the CPU). Only the parts Need names are scaled and fetched, or fetched and reduced on the
    // CPU for a quarter-size image; a stretched image is filled whole. False, Image untouched, when
    // the rectangle lies outside the screen, Image is empty or not sized to its Width and
    // Height, or the connection is gone (only a screen resized during the grab can leave
    // Image half written).
    bool Grab(const TMonitorRect& Monitor, TReducedImage& Image, const TImageBands& Need) override;
    // True while the connection is up and the root's pixel format is one we can read.
    bool Available() const override;
    // gsReady while Available, else gsUnavailable: the X server is never asked for leave.
    TGrabState State() const override;
    // Empty: the toolkit's monitor list applies (it follows the toolkit's scaling).
    std::vector<TMonitorRect> Monitors() const override;
    // Nothing: grabs need no one's leave.
    void Retry() override;

    // The server's monitors (RandR), primary first and then in the server's order, the order
    // of the program's monitor list; the whole root as one monitor without RandR 1.5.
    std::vector<TMonitorRect> ServerMonitors() const;
    // True when grabs go through shared memory, false when they fall back to GetImage.
    bool UsesSharedMemory() const;
    // The way grabs of a quarter-size image take now (it turns to cwCpuBox for good when the
    // server refuses a scaling).
    TX11CaptureWay Way() const;

private:
    struct TImpl;
    explicit TX11ScreenGrabber(std::unique_ptr<TImpl> Impl) noexcept;
    std::unique_ptr<TImpl> FImpl;
};

// One line for the diagnostic output saying which way the grabber takes.
const char* DescribeCaptureWay(TX11CaptureWay Way);
