/*
 * Drives a real TCommUDP endpoint on loopback against simulator processes and a raw socket. Each
 * test builds the endpoint with LoopbackScope and installs a TInbox handler before Start. It then
 * sends commands and waits on the inbox for a given number of replies. A trailing discovery is
 * often sent last, and its reply is taken as the sign that earlier datagrams were handled.
 * Sim.Stop() returns the simulator's text output, which tests search for counters such as "ignored
 * 1". Further tests cover bind failure, close-on-exec, Stop on a blocked receive, bad input and
 * the list of broadcast destinations.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <condition_variable>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <netinet/in.h>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "devicelink/CommUDP.h"
#include "devicelink/CommandPayloads.h"
#include "devicelink/DeviceInfo.h"
#include "devicelink/Protocol.h"
#include "support/ChildProcess.h"
#include "support/SimProcess.h"

namespace {

using namespace std::chrono_literals;

const std::string Loopback = "127.0.0.1";

// Nothing a test does may broadcast onto the real network: every endpoint gets this scope.
TBroadcastScope LoopbackScope(std::vector<std::string> LocalIPs = {},
                              std::string Limited = "127.0.0.1")
{
    // LocalIPs is captured by value, so the scope owns its list. Limited is listed first among the
    // destinations and defaults to a loopback address.
    return {[LocalIPs] { return LocalIPs; }, std::move(Limited)};
}

struct TReceived {
    TProtocolPacket Packet;
    std::string FromIP;
};

// Collects what the receive thread hands over.
class TInbox {
public:
    TOnPacketReceived Handler()
    {
        // This runs on the endpoint's receive thread, so it appends under the lock and wakes
        // WaitFor. It captures this, which is why each test declares the inbox before the
        // endpoint.
        return [this](const TProtocolPacket& P, const std::string& From) {
            const std::lock_guard Guard(FLock);
            FItems.push_back({P, From});
            FChanged.notify_all();
        };
    }
    // Waits until at least Count items arrived (or 5 s passed) and returns them all.
    std::vector<TReceived> WaitFor(std::size_t Count)
    {
        std::unique_lock Guard(FLock);
        // The predicate guards against spurious wakeups. After 5 s the call returns whatever
        // arrived, so callers assert the size and a timeout shows up as a count mismatch.
        FChanged.wait_for(Guard, 5s, [&] { return FItems.size() >= Count; });
        // The vector is returned by value, so replies arriving later do not change the caller's
        // copy.
        return FItems;
    }

private:
    std::mutex FLock;
    std::condition_variable FChanged;
    std::vector<TReceived> FItems;
};

// A bare UDP socket on 127.0.0.1 for sending what the endpoint never would.
class TRawSender {
public:
    TRawSender() : FFd(::socket(AF_INET, SOCK_DGRAM, 0)) {}
    ~TRawSender() { ::close(FFd); }
    void Send(const TBytes& Data, std::uint16_t Port) const
    {
        sockaddr_in To{};
        To.sin_family = AF_INET;
        To.sin_port = htons(Port);
        // Always sends to 127.0.0.1. The sendto result is ignored, because tests judge only what
        // the endpoint receives.
        To.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::sendto(FFd, Data.data(), Data.size(), 0, reinterpret_cast<const sockaddr*>(&To),
                 sizeof To);
    }

private:
    int FFd;
};

TDeviceInfo InfoOf(const TReceived& R)
{
    return ReadDeviceInfo(R.Packet.Payload);
}

TEST(CommUDP, DiscoveryGetsDeviceInfoFromSender)
{
    // The fourth --layout number is the one checked as LedBottom below.
    TSimProcess Sim({"--id", "SIM42", "--indicator", "on:00FF00", "--layout", "20,33,20,0"});
    TInbox Inbox;
    TCommUDP Comm(0, LoopbackScope());
    Comm.OnPacketReceived = Inbox.Handler();
    Comm.Start();

    // The mismatched ID gets no reply; the simulator counts it as "ignored", which is checked at
    // the end.
    Comm.SendBroadcastDiscoverWithIpAndID(Loopback, Sim.Port(), "OTHER"); // not for this one
    Comm.SendBroadcastDiscoverWithIpAndID(Loopback, Sim.Port(), "SIM42");
    Comm.SendCmdRaw(Loopback, Sim.Port(), CMD_DISCOVER, {}); // plain discovery, unicast
    // Two replies are expected: one for the SIM42 discovery and one for the plain unicast
    // discovery.
    const auto Got = Inbox.WaitFor(2);
    ASSERT_EQ(Got.size(), 2u);
    for (const auto& R : Got) {
        EXPECT_EQ(R.Packet.CmdID, CMD_DEVICE_INFO);
        EXPECT_EQ(R.FromIP, Loopback);
        const TDeviceInfo Info = InfoOf(R);
        EXPECT_EQ(Info.ID, "SIM42");
        EXPECT_TRUE(Info.HasIndicator && Info.IndicatorOn);
        EXPECT_EQ(Info.IndicatorColor, RGB(0, 0xFF, 0));
        EXPECT_TRUE(Info.LayoutAccepted);
        EXPECT_EQ(Info.LedBottom, 0);
    }
    Comm.Stop();
    EXPECT_NE(Sim.Stop().find("ignored 1"), std::string::npos);
}

TEST(CommUDP, SetConfigGetsReplyAndSetsIndicator)
{
    TSimProcess Sim({"--indicator", "off:000000"});
    TInbox Inbox;
    TCommUDP Comm(0, LoopbackScope());
    Comm.OnPacketReceived = Inbox.Handler();
    Comm.Start();

    // The reply payload below, 0x00,0x3C, is this 60 sent high byte first.
    Comm.SendSetConfig(Loopback, Sim.Port(), 60);
    ASSERT_EQ(Inbox.WaitFor(1).size(), 1u);
    Comm.SendSetConfig(Loopback, Sim.Port(), 300, true, 0xFF, 0x80, 0x00);
    ASSERT_EQ(Inbox.WaitFor(2).size(), 2u);
    // A discovery after both configs reports the indicator state the second config set.
    Comm.SendBroadcastDiscoverWithIpAndID(Loopback, Sim.Port(), "");
    const auto Got = Inbox.WaitFor(3);
    ASSERT_EQ(Got.size(), 3u);

    // The first reply is compared whole, so any change to its header fields or payload fails.
    EXPECT_EQ(Got[0].Packet, (TProtocolPacket{1, CMD_SET_CONFIG, 2, 0x40, {0x00, 0x3C}}));
    // 300 is 0x012C, so the payload is 0x01 then 0x2C.
    EXPECT_EQ(Got[1].Packet.Payload, (TBytes{0x01, 0x2C}));
    const TDeviceInfo Info = InfoOf(Got[2]);
    EXPECT_TRUE(Info.IndicatorOn);
    EXPECT_EQ(Info.IndicatorColor, RGB(0xFF, 0x80, 0x00));
}

// The record line's colours, as written: ["#RRGGBB",...].
std::vector<std::string> RecordedColors(const std::string& Line)
{
    std::vector<std::string> Out;
    // The search starts at the colours array, so a '#' elsewhere on the line is not taken.
    const std::size_t Start = Line.find("\"colors\":[");
    if (Start == std::string::npos)
        return Out;
    // Each '#' before the first ']' after the array start begins one 7-character entry. For
    // example, ["#FF0000","#00FF80"] yields {"#FF0000","#00FF80"}.
    for (std::size_t p = Line.find('#', Start); p != std::string::npos && p < Line.find(']', Start);
         p = Line.find('#', p + 1))
        Out.push_back(Line.substr(p, 7));
    return Out;
}

TEST(CommUDP, ColourFramesArriveInOrderAsSent)
{
    // The process id in the name keeps concurrent test runs from sharing a record file.
    const std::string Record =
        ::testing::TempDir() + "halovane_colours_" + std::to_string(::getpid()) + ".jsonl";
    TSimProcess Sim({"--record", Record});
    TInbox Inbox;
    TCommUDP Comm(0, LoopbackScope());
    Comm.OnPacketReceived = Inbox.Handler();
    Comm.Start();

    std::vector<std::vector<std::string>> Expected;
    // Each of the 40 frames puts its number into a different channel of three colours, so a lost,
    // repeated or reordered frame changes the comparison.
    for (int f = 0; f < 40; ++f) {
        const auto k = static_cast<std::uint8_t>(f);
        const std::vector<TColor> Colors = {RGB(k, 0, 0), RGB(0, k, 0x80), RGB(0xFF, 0xFE, k)};
        Comm.SendColors(Loopback, Sim.Port(), Colors);
        char A[8], B[8], C[8];
        // Two uppercase hex digits, so frame 10 expects "#0A0000", "#000A80" and "#FFFE0A".
        std::snprintf(A, sizeof A, "#%02X0000", f);
        std::snprintf(B, sizeof B, "#00%02X80", f);
        std::snprintf(C, sizeof C, "#FFFE%02X", f);
        Expected.push_back({A, B, C});
    }
    Comm.SendColors(Loopback, Sim.Port(), std::vector<TColor>{});    // sends nothing
    Comm.SendBroadcastDiscoverWithIpAndID(Loopback, Sim.Port(), ""); // everything before is in
    ASSERT_EQ(Inbox.WaitFor(1).size(), 1u);
    // The record is read only after the simulator has ended.
    Sim.Stop();

    std::ifstream In(Record);
    std::vector<std::vector<std::string>> Seen;
    // Only SET_COLOR lines are compared; other recorded commands, such as the discovery, are
    // skipped.
    for (std::string Line; std::getline(In, Line);)
        if (Line.find("\"SET_COLOR\"") != std::string::npos)
            Seen.push_back(RecordedColors(Line));
    // The file is removed before the comparison, so a failure leaves no file behind.
    std::remove(Record.c_str());
    EXPECT_EQ(Seen, Expected);
}

TEST(CommUDP, SecondEndpointOnSamePortFailsToBind)
{
    // Port 0 lets the system choose a port; First.Port() reports the one it bound.
    TCommUDP First(0, LoopbackScope());
    try {
        TCommUDP Second(First.Port(), LoopbackScope());
        FAIL() << "bound twice";
    } catch (const std::runtime_error& E) {
        // A bind failure surfaces as std::runtime_error with exactly this text.
        EXPECT_STREQ(E.what(), "bind() failed");
    }
}

namespace {

// The descriptors of this process bound to local UDP port Port.
std::vector<int> SocketsOnPort(std::uint16_t Port)
{
    std::vector<int> Found;
    // Each entry name is a descriptor number. fstat keeps only sockets, and getsockname then keeps
    // IPv4 ones bound to Port.
    for (const auto& Entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        const int Fd = std::stoi(Entry.path().filename().string());
        struct stat Info {};
        sockaddr_in Local{};
        socklen_t Len = sizeof Local;
        if (::fstat(Fd, &Info) == 0 && S_ISSOCK(Info.st_mode) &&
            ::getsockname(Fd, reinterpret_cast<sockaddr*>(&Local), &Len) == 0 &&
            Local.sin_family == AF_INET && ntohs(Local.sin_port) == Port)
            Found.push_back(Fd);
    }
    return Found;
}

} // namespace

// A program started while the endpoint is open (here by a plain spawn that closes nothing, as
// a browser launcher may) must not keep its port bound once the endpoint is gone.
TEST(CommUDP, SocketIsClosedOnExecSoAChildKeepsNoPort)
{
    auto Endpoint = std::make_unique<TCommUDP>(0, LoopbackScope());
    const std::uint16_t Port = Endpoint->Port();
    const std::vector<int> Fds = SocketsOnPort(Port);
    // Exactly one match means the check below looks at the endpoint's own socket.
    ASSERT_EQ(Fds.size(), 1u);
    EXPECT_NE(::fcntl(Fds[0], F_GETFD) & FD_CLOEXEC, 0);

    TChildProcessOptions Careless;
    Careless.InheritDescriptors = true;
    // The child inherits every descriptor that lacks close-on-exec and keeps running for 5 s. If
    // the endpoint socket lacked the flag, the child would hold the port and the rebind below
    // would throw.
    TChildProcess Child({"sleep", "5"}, Careless);
    Endpoint.reset();
    EXPECT_NO_THROW(TCommUDP Again(Port, LoopbackScope()));
    // The child is ended with a one-second grace period.
    Child.Stop(1s);
}

TEST(CommUDP, StopWakesBlockedReceiveAndRepeatsHarmlessly)
{
    TInbox Inbox;
    TCommUDP Comm(0, LoopbackScope());
    Comm.OnPacketReceived = Inbox.Handler();
    Comm.Start();
    // Without this pause, Stop could run before the thread blocks, and the wake-up path would go
    // untested.
    std::this_thread::sleep_for(50ms); // the thread is now blocked in its receive

    // Stop runs on another thread so that waiting for it can be bounded and reported.
    auto Stopped = std::async(std::launch::async, [&] { Comm.Stop(); });
    ASSERT_EQ(Stopped.wait_for(5s), std::future_status::ready) << "Stop hangs";
    Stopped.get();
    // Calling Stop a second time on a stopped endpoint must be harmless.
    Comm.Stop();
    Comm.Start();               // no socket any more: stays stopped
    Comm.SendPing(Loopback, 9); // and sends nothing
    SUCCEED();
}

TEST(CommUDP, DroppedDatagramsDoNotEndReceiving)
{
    TSimProcess Sim;
    TInbox Inbox;
    TCommUDP Comm(0, LoopbackScope());
    Comm.OnPacketReceived = Inbox.Handler();
    Comm.Start();
    const TRawSender Raw;

    // The 1100-byte payload makes a well-formed packet larger than the receive buffer.
    TBytes Oversized = TProtocol::BuildPacket(CMD_PING, TBytes(1100, 0x5A)); // valid but > 1024
    TBytes BadChecksum = TProtocol::BuildPacket(CMD_SET_CONFIG, TBytes{0, 1});
    // Flipping one bit of byte 6 makes the content no longer match its checksum.
    BadChecksum[6] ^= 1;
    const std::vector<TBytes> Garbage = {
        {},                                   // empty datagram
        Oversized,                            // larger than the receive buffer
        {0x13, 0x37, 0x01, 0x04, 0x00, 0x00}, // wrong header, short
        BadChecksum,
        {0x55, 0xAA, 0x01, 0x01, 0x00, 0x09, 0x0A}, // declares more than it carries
    };
    // A port nobody listens on: the stack may answer with a port-unreachable report.
    std::uint16_t ClosedPort = 0;
    {
        const TCommUDP Probe(0, LoopbackScope());
        // Probe's socket is closed when the block ends, so nothing listens on ClosedPort any more.
        ClosedPort = Probe.Port();
    }
    // Each round sends one bad datagram, then a ping to the closed port, then a valid SET_CONFIG
    // tagged with i. Only the tagged packets and the final reply may reach the inbox.
    for (std::size_t i = 0; i < Garbage.size(); ++i) {
        Raw.Send(Garbage[i], Comm.Port());
        Comm.SendPing(Loopback, ClosedPort);
        Raw.Send(TProtocol::BuildPacket(CMD_SET_CONFIG, TBytes{0, static_cast<std::uint8_t>(i)}),
                 Comm.Port());
    }
    Comm.SendBroadcastDiscoverWithIpAndID(Loopback, Sim.Port(), "");
    const auto Got = Inbox.WaitFor(Garbage.size() + 1);
    ASSERT_EQ(Got.size(), Garbage.size() + 1);
    // Payload {0, i} arriving in order shows that receiving went on after each bad datagram.
    for (std::size_t i = 0; i < Garbage.size(); ++i)
        EXPECT_EQ(Got[i].Packet.Payload, (TBytes{0, static_cast<std::uint8_t>(i)})) << i;
    EXPECT_EQ(Got.back().Packet.CmdID, CMD_DEVICE_INFO);
}

TEST(CommUDP, ControllerSurvivesBadInput)
{
    TSimProcess Sim;
    TInbox Inbox;
    TCommUDP Comm(0, LoopbackScope());
    Comm.OnPacketReceived = Inbox.Handler();
    Comm.Start();

    Comm.SendRaw(TBytes{0x55, 0xAA, 0x01}, Loopback, Sim.Port());                         // short
    Comm.SendRaw(TBytes{0x55, 0xAA, 0x01, 0x04, 0x00, 0x00, 0x07}, Loopback, Sim.Port()); // sum
    Comm.SendSetColor(Loopback, Sim.Port(), TBytes{0x00, 0x02, 0xFF, 0x00, 0x00});        // count
    Comm.SendBroadcastDiscoverWithIpAndID(Loopback, Sim.Port(), "");
    ASSERT_EQ(Inbox.WaitFor(1).size(), 1u);
    // The three rejections are two malformed frames (the short one and the one with a bad sum) and
    // one payload that declares two colours but carries the bytes of one.
    EXPECT_NE(Sim.Stop().find("rejected 3 (bad frame 2, bad payload 1)"), std::string::npos);
}

TEST(CommUDP, BroadcastDestinationsAreLimitedThenEachSubnetOnce)
{
    const TCommUDP Comm(
        0, LoopbackScope({"192.168.1.23", "10.0.0.5", "192.168.1.40", "not an address"},
                         "255.255.255.255"));
    EXPECT_EQ(Comm.BroadcastDestinations(),
              (std::vector<std::string>{"255.255.255.255", "192.168.1.255", "10.0.0.255"}));

    std::vector<std::string> Subnets = {"10.0.0.255"};
    Comm.GetAllSubnetBroadcastIPs(Subnets);
    EXPECT_EQ(Subnets, (std::vector<std::string>{"10.0.0.255", "192.168.1.255"}));
    std::vector<std::string> Locals;
    Comm.GetLocalIPs(Locals);
    // GetLocalIPs returns the scope's list unfiltered, including the invalid entry.
    EXPECT_EQ(Locals.size(), 4u);
}

TEST(CommUDP, BroadcastDiscoveryReachesEveryDestination)
{
    // Stand-ins on loopback: 127.0.0.2 plays the limited broadcast address and 127.0.0.255 the
    // subnet broadcast worked out from the local address 127.0.0.9.
    TSimProcess Limited({"--address", "127.0.0.2", "--id", "A"});
    const std::uint16_t Port = Limited.Port();
    // Both simulators share one port on different addresses, so a single discovery port reaches
    // two distinct responders.
    TSimProcess Subnet({"--address", "127.0.0.255", "--port", std::to_string(Port), "--id", "B"});
    TInbox Inbox;
    TCommUDP Comm(0, LoopbackScope({"127.0.0.9"}, "127.0.0.2"));
    Comm.OnPacketReceived = Inbox.Handler();
    Comm.Start();

    Comm.SendBroadcastDiscover(Port);
    auto Got = Inbox.WaitFor(2);
    ASSERT_EQ(Got.size(), 2u);
    // A set makes the comparison independent of the order in which the replies arrive.
    std::set<std::pair<std::string, std::string>> Answers;
    for (const auto& R : Got)
        Answers.insert({R.FromIP, InfoOf(R).ID});
    EXPECT_EQ(Answers, (std::set<std::pair<std::string, std::string>>{{"127.0.0.2", "A"},
                                                                      {"127.0.0.255", "B"}}));

    // Only B answers; A's ignored request is the "ignored 1" checked at the end.
    Comm.SendBroadcastDiscoverWithID(Port, "B");
    Got = Inbox.WaitFor(3);
    ASSERT_EQ(Got.size(), 3u);
    EXPECT_EQ(Got[2].FromIP, "127.0.0.255");
    Comm.Stop();
    EXPECT_NE(Limited.Stop().find("ignored 1"), std::string::npos);
}

} // namespace
