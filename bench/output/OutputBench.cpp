// Cost per frame of each LED output at the largest layout (99 LEDs a side, 396 LEDs):
// building the packets alone, and the whole send through the output to 127.0.0.1.
#include <benchmark/benchmark.h>

#include "common/LoopbackSink.h"

#include <sstream>
#include <vector>

#include "devicelink/CommUDP.h"
#include "output/LedOutputFactory.h"
#include "output/StreamPackets.h"
#include "settings/AmbientConfig.h"

namespace {

using benchsupport::LargestStrip;
using benchsupport::TSink;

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
