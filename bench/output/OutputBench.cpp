// Cost per frame of each LED output at the largest layout (99 LEDs a side, 396 LEDs):
// building the packets alone, and the whole send through the output to 127.0.0.1.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <atomic>
#include <netinet/in.h>
#include <poll.h>
#include <sstream>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "devicelink/CommUDP.h"
#include "output/LedOutputFactory.h"
#include "output/StreamPackets.h"
#include "settings/AmbientConfig.h"

namespace {

std::vector<TColor> LargestStrip()
{
    std::vector<TColor> Colors(396);
    for (std::size_t i = 0; i < Colors.size(); ++i)
        Colors[i] = RGB(static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i * 3),
                        static_cast<std::uint8_t>(i * 7));
    return Colors;
}

void BM_BuildDdp396(benchmark::State& State)
{
    const auto Colors = LargestStrip();
    std::uint8_t Seq = 0;
    for (auto _ : State)
        benchmark::DoNotOptimize(BuildDdpPackets(Colors, Seq));
}
BENCHMARK(BM_BuildDdp396);

void BM_BuildWled396(benchmark::State& State)
{
    const auto Colors = LargestStrip();
    for (auto _ : State)
        benchmark::DoNotOptimize(BuildWledPackets(Colors));
}
BENCHMARK(BM_BuildWled396);

void BM_BuildE131396(benchmark::State& State)
{
    const auto Colors = LargestStrip();
    const TE131Source Source;
    std::vector<std::uint8_t> Seqs;
    for (auto _ : State)
        benchmark::DoNotOptimize(BuildE131Packets(Colors, Source, 1, Seqs));
}
BENCHMARK(BM_BuildE131396);

// A receiver of our own on 127.0.0.1 that drains what the benchmark sends.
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

// One whole frame through the output the settings choose (State.range(0): the protocol).
void BM_SendFrame396(benchmark::State& State)
{
    const TSink Sink;
    TCommUDP Comm(0, TBroadcastScope{{}, "127.0.0.1"});
    TAmbientConfig Config;
    const auto Protocol = static_cast<TOutputProtocol>(State.range(0));
    Config.OutputProtocol = OutputProtocolName(Protocol);
    Config.ESP32IP = "127.0.0.1";
    Config.OutputPort = Sink.Port();
    EnsureOutputCid(Config);
    std::ostringstream Diag;
    const auto Output = MakeLedOutput(Config, &Comm, Sink.Port(), Diag);
    const auto Colors = LargestStrip();
    std::uint32_t Tick = 0;
    for (auto _ : State)
        Output->SendFrame(Colors, false, Tick += 50);
    State.SetLabel(OutputProtocolName(Protocol));
}
BENCHMARK(BM_SendFrame396)->DenseRange(0, 3);

} // namespace
