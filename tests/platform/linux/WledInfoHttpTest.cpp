// The WLED information page over HTTP: its reading, and requests to the virtual controller,
// to a server that never answers and to a closed port, all on 127.0.0.1.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <netinet/in.h>
#include <sys/socket.h>

#include "devicelink/SocketHandle.h"
#include "platform/linux/WledInfoHttp.h"
#include "support/SimProcess.h"

namespace {

using namespace std::chrono_literals;
using TSteady = std::chrono::steady_clock;

TEST(WledInfoHttp, ReadsNameVersionAndLedCountOnly)
{
    struct TCase {
        const char* Json;
        std::optional<TWledInfo> Want;
    };
    // A valid answer needs ver and name as strings and leds.count as a non-negative number; other
    // keys are ignored, and anything else, including non-objects and non-JSON, gives nothing.
    const TCase Cases[] = {
        {R"({"ver":"0.14.0","name":"Desk","leds":{"count":120,"rgbw":false},"x":[1]})",
         TWledInfo{"Desk", "0.14.0", 120}},
        {R"({"ver":"0.14.0","name":"Desk","leds":{}})", std::nullopt},
        {R"({"ver":"0.14.0","name":"Desk","leds":{"count":-1}})", std::nullopt},
        {R"({"ver":"0.14.0","name":"Desk","leds":{"count":"120"}})", std::nullopt},
        {R"({"ver":14,"name":"Desk","leds":{"count":1}})", std::nullopt},
        {R"([1,2])", std::nullopt},
        {"<html>", std::nullopt},
        {"", std::nullopt},
    };
    for (const TCase& C : Cases)
        EXPECT_EQ(ParseWledInfo(C.Json), C.Want) << C.Json;
}

// A TCP port on 127.0.0.1 that accepts connections (the kernel's backlog) but never answers.
struct TSilentServer {
    // Binding to port 0 lets the kernel choose a free port, which getsockname then reads back into
    // Port.
    TSilentServer() : Socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0))
    {
        sockaddr_in A{};
        A.sin_family = AF_INET;
        A.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(Socket.Get(), reinterpret_cast<sockaddr*>(&A), sizeof A);
        ::listen(Socket.Get(), 4);
        socklen_t Len = sizeof A;
        ::getsockname(Socket.Get(), reinterpret_cast<sockaddr*>(&A), &Len);
        Port = ntohs(A.sin_port);
    }
    TSocketHandle Socket;
    std::uint16_t Port = 0;
};

TEST(WledInfoHttp, AsksTheVirtualControllerAndGivesUpOnSilenceInTime)
{
    // The layout sums to 20 + 33 + 20 + 37 = 110, the LED count expected below; HTTP port 0 leaves
    // the port to the simulator, read back through HttpPort.
    TSimProcess Sim({"--protocol", "wled", "--http-port", "0", "--id", "Shelf", "--firmware",
                     "0.15.1", "--layout", "20,33,20,37"});
    ASSERT_NE(Sim.HttpPort(), 0);
    // Never set, so only the time limits can end these fetches.
    const std::atomic<bool> NoCancel{false};
    EXPECT_EQ(TWledInfoHttp(Sim.HttpPort()).Fetch("127.0.0.1", 2000, NoCancel),
              (TWledInfo{"Shelf", "0.15.1", 110}));
    EXPECT_FALSE(TWledInfoHttp(Sim.HttpPort()).Fetch("127.1", 2000, NoCancel)); // not dotted

    TSilentServer Silent;
    auto T0 = TSteady::now();
    // With a 300 ms limit against a silent server the fetch must give up well inside 1.5 s.
    EXPECT_FALSE(TWledInfoHttp(Silent.Port).Fetch("127.0.0.1", 300, NoCancel));
    EXPECT_LT(TSteady::now() - T0, 1500ms);

    TSilentServer Closed;
    const std::uint16_t ClosedPort = Closed.Port;
    // Closing the listener leaves a port where connections are refused.
    Closed.Socket.Close();
    EXPECT_FALSE(TWledInfoHttp(ClosedPort).Fetch("127.0.0.1", 300, NoCancel));

    const std::atomic<bool> Cancelled{true};
    T0 = TSteady::now();
    // A cancel flag that is already set must end the fetch long before its 5000 ms limit.
    EXPECT_FALSE(TWledInfoHttp(Silent.Port).Fetch("127.0.0.1", 5000, Cancelled));
    EXPECT_LT(TSteady::now() - T0, 1500ms);
}

} // namespace
