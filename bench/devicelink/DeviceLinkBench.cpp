// Framing and sending one colour frame for the largest layout (99 LEDs a side, 396 LEDs).
#include <benchmark/benchmark.h>

#include "common/LoopbackSink.h"

#include <vector>

#include "devicelink/CommUDP.h"
#include "devicelink/CommandPayloads.h"
#include "devicelink/Protocol.h"

namespace {

using benchsupport::LargestStrip;
using benchsupport::TSink;

// Measures framing alone: the colour payload and packet are rebuilt each iteration, with no socket
// involved.
void BM_FrameColors396(benchmark::State& State)
{
    const auto Colors = LargestStrip();
    for (auto _ : State) {
        TBytes Frame = TProtocol::BuildPacket(CMD_SET_COLOR, MakeColorPayload(Colors));
        benchmark::DoNotOptimize(Frame.data());
    }
    // One item per iteration is one frame, so the reported items per second read as frames per
    // second.
    State.SetItemsProcessed(State.iterations());
}
BENCHMARK(BM_FrameColors396);

void BM_SendColors396(benchmark::State& State)
{
    // The sink binds its loopback port and drains it on its own thread, so the sends below always
    // have a listening receiver.
    const TSink Sink;
    TCommUDP Comm(0, TBroadcastScope{{}, "127.0.0.1"});
    const auto Colors = LargestStrip();
    for (auto _ : State)
        Comm.SendColors("127.0.0.1", Sink.Port(), Colors);
    State.SetItemsProcessed(State.iterations());
}
BENCHMARK(BM_SendColors396);

} // namespace
