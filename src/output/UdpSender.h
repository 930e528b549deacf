#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "devicelink/SocketHandle.h"

// One unbound IPv4 UDP socket (close-on-exec) that sends datagrams to a dotted address.
class TUdpSender {
public:
    // Opens the socket; throws std::runtime_error("socket() failed").
    TUdpSender();

    // Sends Data as one datagram; nothing for empty Data or a Host that is not dotted IPv4.
    // Send errors are ignored.
    void Send(std::span<const std::uint8_t> Data, const std::string& Host,
              std::uint16_t Port) const;

private:
    TSocketHandle FSocket;
};
