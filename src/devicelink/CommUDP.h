#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "devicelink/LocalAddresses.h"
#include "devicelink/ProtocolPacket.h"
#include "devicelink/RecvThread.h"
#include "devicelink/SocketHandle.h"
#include "settings/Color.h"

// The program's end of the device link: one IPv4 UDP socket bound to a local port on all
// interfaces with broadcast allowed, a receive thread, and one send per command.
// Owner thread: create, start, stop, send. The handler runs on the receive thread.
class TCommUDP {
public:
    // Opens and binds the socket (port 0 picks a free one); throws std::runtime_error with
    // "socket() failed", "setsockopt(SO_BROADCAST) failed" or "bind() failed".
    explicit TCommUDP(std::uint16_t Port, TBroadcastScope Scope = {});
    TCommUDP(const TCommUDP&) = delete;
    TCommUDP& operator=(const TCommUDP&) = delete;
    // Stops the receive thread and closes the socket.
    ~TCommUDP();

    // Starts the receive thread with a copy of OnPacketReceived; does nothing when running or
    // after Stop.
    void Start();
    // Ends the receive thread (waking a blocked receive) and closes the socket; a second call
    // does nothing. Never call it from the handler.
    void Stop();

    // The local port the socket is bound to.
    std::uint16_t Port() const noexcept { return FPort; }

    // Sends Data as one datagram; nothing for empty Data, an address that is not dotted IPv4,
    // or a stopped endpoint. Send errors are ignored.
    void SendRaw(std::span<const std::uint8_t> Data, const std::string& DestIP,
                 std::uint16_t DestPort);
    // One colour frame with every LED; nothing when Colors is empty.
    void SendColors(const std::string& DestIP, std::uint16_t DestPort,
                    std::span<const TColor> Colors);
    // A colour command with a caller-made payload, unchanged.
    void SendSetColor(const std::string& DestIP, std::uint16_t DestPort,
                      std::span<const std::uint8_t> Colors);
    // Short set-config: the auto-off delay only.
    void SendSetConfig(const std::string& DestIP, std::uint16_t DestPort, std::uint16_t OffSec);
    // Long set-config: the auto-off delay and the indicator light.
    void SendSetConfig(const std::string& DestIP, std::uint16_t DestPort, std::uint16_t OffSec,
                       bool IndicatorEnabled, std::uint8_t IndicatorR, std::uint8_t IndicatorG,
                       std::uint8_t IndicatorB);
    // A ping (empty payload).
    void SendPing(const std::string& DestIP, std::uint16_t DestPort);
    // Plain discovery to every broadcast destination.
    void SendBroadcastDiscover(std::uint16_t DestPort);
    // Discovery of one device ID to every broadcast destination.
    void SendBroadcastDiscoverWithID(std::uint16_t DestPort, const std::string& Sn);
    // Discovery of one device ID to one address only.
    void SendBroadcastDiscoverWithIpAndID(const std::string& DestIP, std::uint16_t DestPort,
                                          const std::string& Sn);
    // Any command with the given payload.
    void SendCmdRaw(const std::string& DestIP, std::uint16_t DestPort, std::uint8_t CmdID,
                    std::span<const std::uint8_t> Payload);

    // Adds each of the PC's a.b.c.255 subnet broadcast addresses to List unless present.
    void GetAllSubnetBroadcastIPs(std::vector<std::string>& List) const;
    // Adds each of the PC's own IPv4 addresses to List unless present.
    void GetLocalIPs(std::vector<std::string>& List) const;
    // Where broadcast discovery goes, in order: the limited broadcast, then every subnet.
    std::vector<std::string> BroadcastDestinations() const;

    // Handler for valid incoming frames; set it before Start.
    TOnPacketReceived OnPacketReceived;

private:
    void SendToAllBroadcasts(std::span<const std::uint8_t> Frame, std::uint16_t DestPort);

    TSocketHandle FSocket;
    std::uint16_t FPort = 0;
    std::unique_ptr<TRecvThread> FRecvThread;
    TBroadcastScope FScope;
};
