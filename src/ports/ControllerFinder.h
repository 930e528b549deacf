#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A controller announced on the local network.
struct TFoundController {
    std::string Name;    // the announced instance name ("Desk strip")
    std::string Address; // dotted IPv4
    std::uint16_t Port = 0;

    friend bool operator==(const TFoundController&, const TFoundController&) = default;
};

// Looks for WLED controllers (mDNS `_wled._tcp`) in the background from construction on and
// stops, joining its worker, on destruction. Every call returns at once; any thread.
class IControllerFinder {
public:
    virtual ~IControllerFinder() = default;

    // The controllers announced right now (a controller that leaves the network drops out);
    // one entry per network interface it was seen on.
    virtual std::vector<TFoundController> Found() const = 0;
    // False once looking has become impossible (no mDNS daemon, or it went away).
    virtual bool Searching() const = 0;
};

// A finder that finds nothing.
class TNullControllerFinder final : public IControllerFinder {
public:
    std::vector<TFoundController> Found() const override { return {}; }
    bool Searching() const override { return false; }
};
