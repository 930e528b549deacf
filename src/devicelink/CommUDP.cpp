/*
 * Talks to devices over one UDP socket. The constructor opens and binds it, Start lends its
 * descriptor to a TRecvThread, and every Send method builds a frame with TProtocol::BuildPacket
 * and ends in SendRaw. Broadcast sends repeat one frame to the limited broadcast address, then to
 * the /24 broadcast of each local address FScope yields. Without a prior Start, Stop does nothing
 * and the socket stays open until FSocket is destroyed.
 */
#include "devicelink/CommUDP.h"

#include <algorithm>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <stdexcept>
#include <sys/socket.h>

#include "devicelink/CommandPayloads.h"
#include "devicelink/Protocol.h"

namespace {

// Skips empty items, which SubnetBroadcastOf returns for text that is not IPv4, and items already
// listed, so neither becomes a destination.
void AddUnique(std::vector<std::string>& List, const std::string& Item)
{
    if (!Item.empty() && std::find(List.begin(), List.end(), Item) == List.end())
        List.push_back(Item);
}

} // namespace

TCommUDP::TCommUDP(std::uint16_t Port, TBroadcastScope Scope)
    : FPort(Port), FScope(std::move(Scope))
{
    // Close-on-exec: a program started from here must not keep the port bound after us.
    FSocket = TSocketHandle(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP));
    if (!FSocket.Valid())
        throw std::runtime_error("socket() failed");
    const int On = 1;
    if (::setsockopt(FSocket.Get(), SOL_SOCKET, SO_BROADCAST, &On, sizeof On) != 0)
        throw std::runtime_error("setsockopt(SO_BROADCAST) failed");
    sockaddr_in Local{};
    Local.sin_family = AF_INET;
    Local.sin_addr.s_addr = htonl(INADDR_ANY);
    Local.sin_port = htons(Port);
    if (::bind(FSocket.Get(), reinterpret_cast<const sockaddr*>(&Local), sizeof Local) != 0)
        throw std::runtime_error("bind() failed");
    // With Port 0 the system picks the port during bind; reading it back makes Port() report the
    // real one, and if getsockname fails FPort keeps the requested value.
    socklen_t Len = sizeof Local;
    if (::getsockname(FSocket.Get(), reinterpret_cast<sockaddr*>(&Local), &Len) == 0)
        FPort = ntohs(Local.sin_port);
}

TCommUDP::~TCommUDP()
{
    Stop();
}

void TCommUDP::Start()
{
    if (FRecvThread || !FSocket.Valid())
        return;
    // The thread gets the raw descriptor, not ownership, so FSocket must stay open until the
    // thread is joined in Stop.
    FRecvThread = std::make_unique<TRecvThread>(FSocket.Get(), OnPacketReceived);
}

void TCommUDP::Stop()
{
    if (!FRecvThread)
        return;
    // Terminate shuts the socket down to wake a blocked recvfrom; joining before Close keeps the
    // thread from reading a closed or reused descriptor.
    FRecvThread->Terminate();
    FRecvThread->WaitFor();
    FRecvThread.reset();
    FSocket.Close();
}

void TCommUDP::SendRaw(std::span<const std::uint8_t> Data, const std::string& DestIP,
                       std::uint16_t DestPort)
{
    if (Data.empty() || !FSocket.Valid())
        return;
    std::uint32_t Host = 0;
    // Host names and malformed text are not resolved, so nothing is sent for them.
    if (!ParseDottedIPv4(DestIP, Host))
        return;
    sockaddr_in Dest{};
    Dest.sin_family = AF_INET;
    Dest.sin_port = htons(DestPort);
    Dest.sin_addr.s_addr = htonl(Host);
    (void)::sendto(FSocket.Get(), Data.data(), Data.size(), 0,
                   reinterpret_cast<const sockaddr*>(&Dest), sizeof Dest);
}

void TCommUDP::SendColors(const std::string& DestIP, std::uint16_t DestPort,
                          std::span<const TColor> Colors)
{
    // MakeColorPayload would still build a zero-count frame, so the check is here; it throws
    // std::length_error above 21844 LEDs, (65535 - 2) / 3.
    if (Colors.empty())
        return;
    SendRaw(TProtocol::BuildPacket(CMD_SET_COLOR, MakeColorPayload(Colors)), DestIP, DestPort);
}

void TCommUDP::SendSetColor(const std::string& DestIP, std::uint16_t DestPort,
                            std::span<const std::uint8_t> Colors)
{
    SendCmdRaw(DestIP, DestPort, CMD_SET_COLOR, Colors);
}

void TCommUDP::SendSetConfig(const std::string& DestIP, std::uint16_t DestPort,
                             std::uint16_t OffSec)
{
    SendCmdRaw(DestIP, DestPort, CMD_SET_CONFIG, MakeSetConfigPayload(OffSec));
}

void TCommUDP::SendSetConfig(const std::string& DestIP, std::uint16_t DestPort,
                             std::uint16_t OffSec, bool IndicatorEnabled, std::uint8_t IndicatorR,
                             std::uint8_t IndicatorG, std::uint8_t IndicatorB)
{
    SendCmdRaw(DestIP, DestPort, CMD_SET_CONFIG,
               MakeSetConfigPayload(OffSec, IndicatorEnabled, IndicatorR, IndicatorG, IndicatorB));
}

void TCommUDP::SendPing(const std::string& DestIP, std::uint16_t DestPort)
{
    SendCmdRaw(DestIP, DestPort, CMD_PING, {});
}

void TCommUDP::SendBroadcastDiscover(std::uint16_t DestPort)
{
    SendToAllBroadcasts(TProtocol::BuildPacket(CMD_DISCOVER), DestPort);
}

void TCommUDP::SendBroadcastDiscoverWithID(std::uint16_t DestPort, const std::string& Sn)
{
    SendToAllBroadcasts(TProtocol::BuildPacket(CMD_DISCOVER, MakeDiscoverPayload(Sn)), DestPort);
}

void TCommUDP::SendBroadcastDiscoverWithIpAndID(const std::string& DestIP, std::uint16_t DestPort,
                                                const std::string& Sn)
{
    SendCmdRaw(DestIP, DestPort, CMD_DISCOVER, MakeDiscoverPayload(Sn));
}

void TCommUDP::SendCmdRaw(const std::string& DestIP, std::uint16_t DestPort, std::uint8_t CmdID,
                          std::span<const std::uint8_t> Payload)
{
    SendRaw(TProtocol::BuildPacket(CmdID, Payload), DestIP, DestPort);
}

void TCommUDP::GetAllSubnetBroadcastIPs(std::vector<std::string>& List) const
{
    // Calling an empty std::function throws std::bad_function_call, so a scope without LocalIPs
    // yields no subnets.
    if (!FScope.LocalIPs)
        return;
    for (const std::string& Ip : FScope.LocalIPs())
        AddUnique(List, SubnetBroadcastOf(Ip));
}

void TCommUDP::GetLocalIPs(std::vector<std::string>& List) const
{
    if (!FScope.LocalIPs)
        return;
    for (const std::string& Ip : FScope.LocalIPs())
        AddUnique(List, Ip);
}

std::vector<std::string> TCommUDP::BroadcastDestinations() const
{
    // The limited broadcast skips the empty and duplicate checks, so it is always the first entry;
    // SendRaw drops it if it is empty.
    std::vector<std::string> Dest{FScope.LimitedBroadcastIP};
    std::vector<std::string> Subnets;
    GetAllSubnetBroadcastIPs(Subnets);
    Dest.insert(Dest.end(), Subnets.begin(), Subnets.end());
    return Dest;
}

void TCommUDP::SendToAllBroadcasts(std::span<const std::uint8_t> Frame, std::uint16_t DestPort)
{
    for (const std::string& Ip : BroadcastDestinations())
        SendRaw(Frame, Ip, DestPort);
}
