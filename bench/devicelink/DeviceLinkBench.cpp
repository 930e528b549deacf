// Framing and sending one colour frame for the largest layout (99 LEDs a side, 396 LEDs).
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <atomic>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "devicelink/CommUDP.h"
#include "devicelink/CommandPayloads.h"
#include "devicelink/Protocol.h"

namespace {

std::vector<TColor> LargestStrip()
{
    std::vector<TColor> Colors(396);
    for (std::size_t i = 0; i < Colors.size(); ++i)
        Colors[i] = RGB(static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i * 3),
                        static_cast<std::uint8_t>(i * 7));
    return Colors;
}

void BM_FrameColors396(benchmark::State& State)
{
    const auto Colors = LargestStrip();
    for (auto _ : State) {
        TBytes Frame = TProtocol::BuildPacket(CMD_SET_COLOR, MakeColorPayload(Colors));
        benchmark::DoNotOptimize(Frame.data());
    }
    State.SetItemsProcessed(State.iterations());
}
BENCHMARK(BM_FrameColors396);

// A receiver of our own on 127.0.0.1 that drains what the benchmark sends.
class TSink {
public:
    TSink() : FFd(::socket(AF_INET, SOCK_DGRAM, 0))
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

void BM_SendColors396(benchmark::State& State)
{
    const TSink Sink;
    TCommUDP Comm(0, TBroadcastScope{{}, "127.0.0.1"});
    const auto Colors = LargestStrip();
    for (auto _ : State)
        Comm.SendColors("127.0.0.1", Sink.Port(), Colors);
    State.SetItemsProcessed(State.iterations());
}
BENCHMARK(BM_SendColors396);

} // namespace
