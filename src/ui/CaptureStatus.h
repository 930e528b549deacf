#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ports/ScreenGrabber.h"

// The screen section's line about the screen capture: the table key and the designed text
// (both empty when nothing is said: frames flow, or nothing has been asked yet).
struct TCaptureNotice {
    std::string Key;
    std::string Default;

    friend bool operator==(const TCaptureNotice&, const TCaptureNotice&) = default;
};

// The line for the grabber's State. Decided without the toolkit.
TCaptureNotice CaptureNotice(TGrabState State);

// The monitors the screen section lists: FromGrabber when the grabber names any (the portal's
// shared monitor), else the toolkit's list.
std::vector<TMonitorRect> ListedMonitors(std::vector<TMonitorRect> FromGrabber,
                                         const std::function<std::vector<TMonitorRect>()>& Toolkit);

// The selection the frame loop captures: Selected while it names one of Count monitors, else
// the first (a list built for other monitors, a stored choice out of range).
int ClampedMonitor(int Selected, std::size_t Count);

// Follows the grabber's state from tick to tick and says what the section must redo.
class TCaptureWatch {
public:
    struct TChange {
        bool Notice = false;   // the state changed: the line shows another text
        bool Monitors = false; // frames began to flow: the grabber's monitors are known now
    };
    // The state seen now; the first call always changes the line.
    TChange Follow(TGrabState State);

private:
    std::optional<TGrabState> FLast;
};
