/*
 * Lists the machine's IPv4 addresses and turns dotted text into numbers and /24 broadcast
 * addresses for the UDP endpoint's discovery.
 */
#include "devicelink/LocalAddresses.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <memory>

std::vector<std::string> GetInterfaceIPv4Addresses()
{
    std::vector<std::string> Result;
    ifaddrs* Raw = nullptr;
    // A failing getifaddrs yields an empty list; otherwise the unique_ptr frees the list on every
    // path out.
    if (::getifaddrs(&Raw) != 0)
        return Result;
    const std::unique_ptr<ifaddrs, decltype(&::freeifaddrs)> List(Raw, &::freeifaddrs);
    for (const ifaddrs* It = Raw; It != nullptr; It = It->ifa_next) {
        // Some entries have no address, and an interface with several IPv4 addresses contributes
        // each of them.
        if (It->ifa_addr == nullptr || It->ifa_addr->sa_family != AF_INET)
            continue;
        if ((It->ifa_flags & IFF_UP) == 0 || (It->ifa_flags & IFF_LOOPBACK) != 0)
            continue;
        const auto* In = reinterpret_cast<const sockaddr_in*>(It->ifa_addr);
        char Text[INET_ADDRSTRLEN] = {};
        if (::inet_ntop(AF_INET, &In->sin_addr, Text, sizeof Text) != nullptr)
            Result.emplace_back(Text);
    }
    return Result;
}

bool ParseDottedIPv4(const std::string& Text, std::uint32_t& HostOrder)
{
    in_addr Addr{};
    // On failure HostOrder is left untouched.
    if (::inet_pton(AF_INET, Text.c_str(), &Addr) != 1)
        return false;
    HostOrder = ntohl(Addr.s_addr);
    return true;
}

std::string SubnetBroadcastOf(const std::string& Ip)
{
    std::uint32_t Host = 0;
    if (!ParseDottedIPv4(Ip, Host))
        return {};
    return std::to_string(Host >> 24) + "." + std::to_string((Host >> 16) & 0xFF) + "." +
           std::to_string((Host >> 8) & 0xFF) + ".255";
}
