/*
 * Owns one UDP socket and sends single datagrams to dotted IPv4 addresses without waiting.
 */
#include "output/UdpSender.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <stdexcept>
#include <sys/socket.h>

#include "devicelink/LocalAddresses.h"

TUdpSender::TUdpSender() : FSocket(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP))
{
    if (!FSocket.Valid())
        throw std::runtime_error("socket() failed");
}

void TUdpSender::Send(std::span<const std::uint8_t> Data, const std::string& Host,
                      std::uint16_t Port) const
{
    std::uint32_t Address = 0;
    // Host names are not looked up; only a parsed dotted address is sent to.
    if (Data.empty() || !ParseDottedIPv4(Host, Address))
        return;
    sockaddr_in Dest{};
    Dest.sin_family = AF_INET;
    Dest.sin_port = htons(Port);
    // MSG_DONTWAIT makes a full socket buffer drop the datagram rather than make the sender wait,
    // and the result of sendto is discarded.
    Dest.sin_addr.s_addr = htonl(Address);
    (void)::sendto(FSocket.Get(), Data.data(), Data.size(), MSG_DONTWAIT,
                   reinterpret_cast<const sockaddr*>(&Dest), sizeof Dest);
}
