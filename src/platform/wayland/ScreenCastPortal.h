#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ports/ScreenGrabber.h"

// How a request to the desktop's portal ended.
enum class TPortalOutcome : std::uint8_t {
    poGranted = 0,     // the session runs
    poCancelled = 1,   // the user closed the desktop's dialog
    poFailed = 2,      // the portal refused or an answer made no sense
    poUnavailable = 3, // no such portal on this bus (or it cannot share monitors)
};

// One stream of a screen-cast session: a PipeWire node and, when the portal says, where it is.
struct TScreenCastStream {
    std::uint32_t NodeId = 0;
    TMonitorRect Rect;        // position and size in the desktop's coordinates
    bool HasPosition = false; // Rect.Left/Top came from the portal
    bool HasSize = false;     // Rect.Width/Height came from the portal
};

// The answer to TScreenCastPortal::Start.
struct TScreenCastGrant {
    TPortalOutcome Outcome = TPortalOutcome::poFailed;
    std::string Message;                    // English, for diagnostics
    int PipeWireFd = -1;                    // owned by the receiver when >= 0
    std::vector<TScreenCastStream> Streams; // at least one when granted
    std::string RestoreToken;               // new token to store; empty: none was given
    bool TokenSent = false;                 // a restore token went with this request
};

// Client of the desktop's ScreenCast portal over D-Bus: one monitor, no cursor, kept across
// runs through a restore token. Start runs CreateSession, SelectSources, Start and
// OpenPipeWireRemote; each request's answer arrives as a Response signal on a path made from
// our token, which is subscribed before the call. Answers come through the Qt event loop of the
// calling thread (the UI thread).
class TScreenCastPortal {
public:
    // Talks to the portal on the bus at BusAddress (empty: the session bus).
    explicit TScreenCastPortal(const std::string& BusAddress = {});
    TScreenCastPortal(const TScreenCastPortal&) = delete;
    TScreenCastPortal& operator=(const TScreenCastPortal&) = delete;
    // Closes the session; a pending Done is never called.
    ~TScreenCastPortal();

    // Asks for a session showing one monitor, passing RestoreToken when not empty. Done is
    // called once with the result. False (Done not called) while an earlier Start runs.
    bool Start(const std::string& RestoreToken, std::function<void(TScreenCastGrant)> Done);
    // Ends the session (or the requests under way) on the portal's side.
    void Close();
    // Called when the desktop closes a granted session (output gone, compositor stopping).
    void SetOnClosed(std::function<void()> OnClosed);
    // The portal's interface version read by the last Start (0 before).
    std::uint32_t Version() const;

    struct TImpl;

private:
    std::unique_ptr<TImpl> FImpl;
};
