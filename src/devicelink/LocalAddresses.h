#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Yields the PC's own IPv4 addresses in dotted decimal, in interface order.
using TLocalAddressSource = std::function<std::vector<std::string>()>;

// The IPv4 addresses of every interface that is up, loopback excluded.
std::vector<std::string> GetInterfaceIPv4Addresses();

// Reads strict dotted-decimal IPv4 text ("192.168.1.20") into a host-order number; false for
// anything else, so malformed text can never turn into a broadcast address.
bool ParseDottedIPv4(const std::string& Text, std::uint32_t& HostOrder);

// The /24 broadcast address a.b.c.255 of a dotted IPv4 address; empty when Ip is not one.
std::string SubnetBroadcastOf(const std::string& Ip);

// Where broadcast discovery goes. Tests replace both members so nothing leaves the machine.
struct TBroadcastScope {
    TLocalAddressSource LocalIPs = GetInterfaceIPv4Addresses;
    std::string LimitedBroadcastIP = "255.255.255.255";
};
