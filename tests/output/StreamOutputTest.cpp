// The outputs' sending rules and their choice from the settings, with a UDP socket on
// 127.0.0.1 standing in for the controller.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sstream>
#include <sys/socket.h>

#include "devicelink/SocketHandle.h"
#include "output/LedOutputFactory.h"
#include "output/StreamOutput.h"
#include "settings/AmbientConfig.h"

namespace {

// A UDP socket on 127.0.0.1 that counts what has arrived so far. Loopback delivery is done
// when sendto returns, so no waiting is needed.
class TLoopbackReceiver {
public:
    // Binds to port 0, which sin_port holds after the zeroing A{}, so the system picks a free
    // loopback port; getsockname then reads that port back into FPort for the outputs under test
    // to send to. A failed bind throws, so a receiver never exists without a port.
    TLoopbackReceiver() : FSocket(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0))
    {
        sockaddr_in A{};
        A.sin_family = AF_INET;
        A.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(FSocket.Get(), reinterpret_cast<sockaddr*>(&A), sizeof A) != 0)
            throw std::runtime_error("bind");
        socklen_t Len = sizeof A;
        ::getsockname(FSocket.Get(), reinterpret_cast<sockaddr*>(&A), &Len);
        FPort = ntohs(A.sin_port);
    }
    std::uint16_t Port() const { return FPort; }
    // The datagrams received since the last call.
    std::vector<TBytes> Take()
    {
        std::vector<TBytes> Out;
        std::uint8_t Buf[2048];
        for (;;) {
            // MSG_DONTWAIT makes recv fail at once with N < 0 when nothing is queued, which ends
            // the drain instead of blocking; a datagram longer than the 2048-byte buffer would
            // keep only its first 2048 bytes.
            const ssize_t N = ::recv(FSocket.Get(), Buf, sizeof Buf, MSG_DONTWAIT);
            if (N < 0)
                return Out;
            Out.emplace_back(Buf, Buf + N);
        }
    }

private:
    TSocketHandle FSocket;
    std::uint16_t FPort = 0;
};

// Each frame as one datagram: its first colour's low byte.
TFrameEncoder FirstByte()
{
    // An empty frame still yields one datagram holding 0. Lit (four 7s) arrives as {7} and Black
    // as {0}, which is all the steps need to tell the two apart.
    return [](std::span<const std::uint32_t> C) {
        return std::vector<TBytes>{TBytes{static_cast<std::uint8_t>(C.empty() ? 0 : C[0])}};
    };
}

TEST(StreamOutput, ResendsAStillFrameAndSendsBlackOnceWhenSwitchedOff)
{
    TLoopbackReceiver Rx;
    TStreamOutput Out(
        FirstByte(), [] { return std::string("127.0.0.1"); }, Rx.Port());
    const std::vector<std::uint32_t> Lit(4, 7), Black(4, 0);
    // Step: what happens at tick Now, and the datagrams that must arrive.
    struct TStep {
        const char* What;
        std::uint32_t Now;
        int Kind; // 0 refresh, 1 lit frame, 2 switched-off frame
        std::vector<TBytes> Expected;
    };
    // The steps fix a 500-tick resend period: a frame sent at 1000 is not repeated at 1499 but is
    // at 1500. A switched-off frame sends black once, and later off frames and refreshes send
    // nothing until a lit frame comes. The last two steps cross the 32-bit wrap: 0xFFFFFF00 + 600
    // wraps to 344, and 344 - 0xFFFFFF00 in unsigned arithmetic is still 600, so the resend is
    // due.
    const TStep Steps[] = {
        {"nothing sent yet: nothing to refresh", 0, 0, {}},
        {"a frame goes out", 1000, 1, {{7}}},
        {"too soon for a resend", 1499, 0, {}},
        {"the still frame again", 1500, 0, {{7}}},
        {"switched off: black", 1600, 2, {{0}}},
        {"black only once", 1700, 2, {}},
        {"no resend while off", 5000, 0, {}},
        {"switched on again", 5100, 1, {{7}}},
        {"tick count wraps", 0xFFFFFF00u, 0, {{7}}},
        {"and counts on", 0xFFFFFF00u + 600u, 0, {{7}}},
    };
    for (const TStep& S : Steps) {
        if (S.Kind == 0)
            Out.Refresh(S.Now);
        else
            Out.SendFrame(S.Kind == 1 ? Lit : Black, S.Kind == 2, S.Now);
        // Take drains the socket after every step, so each expectation covers only what that one
        // step sent.
        EXPECT_EQ(Rx.Take(), S.Expected) << S.What;
    }
    EXPECT_FALSE(Out.IsNative());
}

TEST(LedOutputChoice, ReadsProtocolPortAndUniverseWithOneLinePerBadValue)
{
    struct TCase {
        const char* Protocol;
        std::int32_t Port;
        std::int32_t Universe;
        TOutputProtocol Want;
        std::uint16_t WantPort;
        std::uint16_t WantUniverse;
        int DiagLines;
    };
    // Port 0 picks the protocol's own default (4048 for ddp, 21324 for wled, 5568 for e131), while
    // native keeps the port handed to ReadOutputChoice even when another is set. "DDP" in capitals
    // is read like "ddp". A port above 65535 or the universe 64000 falls back to the default with
    // one diagnostic line, and an unknown or empty protocol falls back to native with one line.
    const TCase Cases[] = {
        {"native", 0, 1, TOutputProtocol::opNative, 10080, 1, 0},
        {"native", 5000, 1, TOutputProtocol::opNative, 10080, 1, 0}, // heartbeat port too
        {"DDP", 0, 1, TOutputProtocol::opDdp, 4048, 1, 0},
        {"wled", 0, 1, TOutputProtocol::opWled, 21324, 1, 0},
        {"e131", 0, 9, TOutputProtocol::opE131, 5568, 9, 0},
        {"e131", 7000, 64000, TOutputProtocol::opE131, 7000, 1, 1},
        {"ddp", 70000, 1, TOutputProtocol::opDdp, 4048, 1, 1},
        {"artnet", 0, 1, TOutputProtocol::opNative, 10080, 1, 1},
        {"", 0, 1, TOutputProtocol::opNative, 10080, 1, 1},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(std::string(C.Protocol) + " " + std::to_string(C.Port));
        TAmbientConfig Config;
        Config.OutputProtocol = C.Protocol;
        Config.OutputPort = C.Port;
        Config.OutputUniverse = C.Universe;
        std::ostringstream Diag;
        const TOutputChoice Got = ReadOutputChoice(Config, 10080, Diag);
        EXPECT_EQ(Got.Protocol, C.Want);
        EXPECT_EQ(Got.Port, C.WantPort);
        EXPECT_EQ(Got.Universe, C.WantUniverse);
        const std::string Text = Diag.str();
        // Counting newlines means each complaint must end in exactly one line break and a valid
        // setting must write nothing at all.
        EXPECT_EQ(std::count(Text.begin(), Text.end(), '\n'), C.DiagLines) << Text;
    }
}

TEST(LedOutputChoice, UnknownProtocolMakesTheNativeOutput)
{
    TAmbientConfig Config;
    Config.OutputProtocol = "artnet";
    std::ostringstream Diag;
    const auto Out = MakeLedOutput(Config, nullptr, 10080, Diag);
    EXPECT_TRUE(Out->IsNative());
    // The diagnostic has to name the rejected protocol text.
    EXPECT_NE(Diag.str().find("artnet"), std::string::npos);
}

TEST(LedOutputChoice, OnlyStrictDottedAddressesAreSentTo)
{
    TLoopbackReceiver Rx;
    struct TCase {
        const char* Host;
        const char* NetworkIP;
        bool Arrives;
    };
    // An empty host falls back to the controller address in ESP32IP. Only a full four-part dotted
    // address is sent to: the short form 127.1, a trailing space or a name such as localhost leads
    // to no datagram, as does having neither address.
    const TCase Cases[] = {
        {"127.0.0.1", "", true},
        {"", "127.0.0.1", true}, // empty host: the bound controller's address
        {"127.1", "127.0.0.1", false},
        {"127.0.0.1 ", "127.0.0.1", false},
        {"localhost", "127.0.0.1", false},
        {"", "", false},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(std::string("[") + C.Host + "] [" + C.NetworkIP + "]");
        TAmbientConfig Config;
        Config.OutputProtocol = "wled";
        Config.OutputHost = C.Host;
        Config.ESP32IP = C.NetworkIP;
        // The wled output is aimed at the receiver's port, so an accepted address yields exactly
        // one datagram for this one-LED frame; the one receiver serves every case because Take
        // empties it each time.
        Config.OutputPort = Rx.Port();
        std::ostringstream Diag;
        const auto Out = MakeLedOutput(Config, nullptr, 10080, Diag);
        Out->SendFrame(std::vector<std::uint32_t>{0x0000FF}, false, 0);
        EXPECT_EQ(Rx.Take().size(), C.Arrives ? 1u : 0u);
    }
}

TEST(LedOutputChoice, SourceIdIsMadeOnceAndKept)
{
    TAmbientConfig Config;
    // EnsureOutputCid returns true only when it wrote a new id: a fresh config gets a 32-character
    // id, a second call keeps it and returns false, and text that does not parse is replaced by a
    // different id.
    ASSERT_TRUE(EnsureOutputCid(Config));
    const std::string First = Config.OutputCid;
    EXPECT_EQ(First.size(), 32u);
    EXPECT_FALSE(EnsureOutputCid(Config));
    EXPECT_EQ(Config.OutputCid, First);
    Config.OutputCid = "not hex";
    EXPECT_TRUE(EnsureOutputCid(Config));
    EXPECT_NE(Config.OutputCid, First);
}

} // namespace
