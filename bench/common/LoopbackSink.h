#pragma once
// What the send benchmarks share: the largest strip (99 LEDs a side) with varied colours, and a
// receiver of our own on 127.0.0.1 that drains what they send.
#include <arpa/inet.h>
#include <atomic>
#include <cstdint>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "settings/Color.h"

namespace benchsupport {

inline std::vector<TColor> LargestStrip()
{
    std::vector<TColor> Colors(396);
    for (std::size_t i = 0; i < Colors.size(); ++i)
        Colors[i] = RGB(static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i * 3),
                        static_cast<std::uint8_t>(i * 7));
    return Colors;
}

// Drains every datagram sent to its loopback port until it is destroyed.
class TSink {
public:
    TSink() : FFd(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0))
    {
        sockaddr_in A{};
        A.sin_family = AF_INET;
        A.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(FFd, reinterpret_cast<sockaddr*>(&A), sizeof A);
        socklen_t Len = sizeof A;
        ::getsockname(FFd, reinterpret_cast<sockaddr*>(&A), &Len);
        FPort = ntohs(A.sin_port);
        FThread = std::thread([this] {
            char Buf[2048];
            while (!FDone) {
                pollfd P{FFd, POLLIN, 0};
                if (::poll(&P, 1, 20) > 0)
                    (void)::recv(FFd, Buf, sizeof Buf, 0);
            }
        });
    }
    ~TSink()
    {
        FDone = true;
        FThread.join();
        ::close(FFd);
    }
    std::uint16_t Port() const { return FPort; }

private:
    int FFd;
    std::uint16_t FPort = 0;
    std::atomic<bool> FDone{false};
    std::thread FThread;
};

} // namespace benchsupport
