#pragma once

#include <memory>
#include <string>

#include "ports/ControllerFinder.h"

// Finds controllers through the system's mDNS daemon (Avahi's client library over D-Bus).
// Qt 6 as Debian ships it has no mDNS module, and a second responder beside a running daemon
// would fight it for port 5353, so the daemon is asked. Connecting, browsing and resolving
// (IPv4 only) run on an owned worker thread; without a daemon nothing is found and one line
// says so on standard error.
class TAvahiControllerFinder final : public IControllerFinder {
public:
    // Starts looking for ServiceType (WLED: "_wled._tcp") in the default domain.
    explicit TAvahiControllerFinder(std::string ServiceType = "_wled._tcp");
    // Stops the worker and joins it; the daemon drops the browser with the connection.
    ~TAvahiControllerFinder() override;
    TAvahiControllerFinder(const TAvahiControllerFinder&) = delete;
    TAvahiControllerFinder& operator=(const TAvahiControllerFinder&) = delete;

    std::vector<TFoundController> Found() const override;
    bool Searching() const override;

    struct TState;

private:
    std::unique_ptr<TState> FState;
};
