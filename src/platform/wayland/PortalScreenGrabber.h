#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ports/ScreenGrabber.h"
#include "settings/AmbientConfig.h"

// Choices made when the grabber is made.
struct TPortalGrabberOptions {
    std::string BusAddress;   // the portal's bus (empty: the session bus)
    std::string RestoreToken; // the token stored by an earlier run (empty: none)
    // Called with each new token to store, and with an empty one when the stored token must go.
    std::function<void(const std::string&)> TokenChanged;
    // Called whenever State() changes.
    std::function<void(TGrabState)> StateChanged;
    TCaptureQuality Quality = TCaptureQuality::cqFast;
    // The frame tick; the compositor is asked for at most one frame per tick. 0: no cap.
    std::uint32_t TickMs = 150;
    // How long after a stream broke it is reopened at the earliest.
    std::uint32_t ReopenDelayMs = 1000;
};

// Screen grab on Wayland: the desktop's ScreenCast portal shares one monitor (the user picks it
// the first time; later runs pass the stored restore token and are not asked) as a PipeWire
// stream. The first Grab asks; frames arrive when the screen changes and the latest is reduced
// when Grab is called. While nothing can be grabbed Grab returns false, so the strip keeps its
// last colours. A stream that breaks (suspend, output gone, compositor restart) is reopened at a
// later Grab with the token. Runs on the UI thread and needs its Qt event loop.
class TPortalScreenGrabber final : public IScreenGrabber {
public:
    // Asks nothing yet: the first Grab does.
    explicit TPortalScreenGrabber(TPortalGrabberOptions Options);
    TPortalScreenGrabber(const TPortalScreenGrabber&) = delete;
    TPortalScreenGrabber& operator=(const TPortalScreenGrabber&) = delete;
    // Closes the stream and the portal session.
    ~TPortalScreenGrabber() override;

    // Reduces the latest frame of the shared monitor into Image, whichever rectangle Monitor
    // names (the portal shares one), only the bands Need names. Asks the desktop on the first
    // call and reopens a broken stream; false while there is no frame.
    bool Grab(const TMonitorRect& Monitor, TReducedImage& Image, const TImageBands& Need) override;
    // False once the desktop turned out to have no screen-cast portal.
    bool Available() const override;
    // gsIdle until the first Grab, gsAsking while the picker is open, gsStarting until the first
    // picture and while a broken stream is reopened, then gsReady.
    TGrabState State() const override;
    // The shared monitor as the portal placed it (the frame's size when the portal gave none);
    // empty before the first grant.
    std::vector<TMonitorRect> Monitors() const override;
    // Asks again after a cancel or a refusal.
    void Retry() override;

    // The reason of the last failure or break, in English (empty when none).
    const std::string& LastError() const;
    // How often the stream was reopened after a break.
    int Reopens() const;

    struct TImpl;

private:
    std::unique_ptr<TImpl> FImpl;
};
