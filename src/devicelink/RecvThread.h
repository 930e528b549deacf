#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include "devicelink/ProtocolPacket.h"

// Called on the receive thread with every valid frame and the sender's dotted IPv4 address.
using TOnPacketReceived =
    std::function<void(const TProtocolPacket& Packet, const std::string& FromIP)>;

// Receives datagrams on a socket it does not own, decodes them and hands valid frames on.
class TRecvThread {
public:
    // Receive buffer size; larger datagrams are dropped whole.
    static constexpr std::size_t BUFFER_SIZE = 1024;

    // Starts receiving at once on Socket, calling a copy of OnPacket for each valid frame.
    TRecvThread(int Socket, TOnPacketReceived OnPacket);
    TRecvThread(const TRecvThread&) = delete;
    TRecvThread& operator=(const TRecvThread&) = delete;
    // Terminates and waits; the owner must keep the socket open until then.
    ~TRecvThread();

    // Asks the loop to end and wakes a blocked receive (shuts the socket down).
    void Terminate() noexcept;
    // Waits until the loop has ended.
    void WaitFor();

private:
    void Execute();

    int FSocket;
    TOnPacketReceived FOnPacket;
    std::atomic<bool> FTerminated{false};
    std::thread FThread;
};
