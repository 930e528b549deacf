#pragma once

#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

#include "devicelink/ProtocolPacket.h"

// One frame as it came off the receive thread, with its sender's dotted IPv4 address.
struct TReceivedPacket {
    TProtocolPacket Packet;
    std::string FromIP;
};

// Hands frames from the endpoint's receive thread to the UI thread. Push may be called from
// any thread, Take from the owner thread; both only hold the lock for a move.
class TPacketInbox {
public:
    // Frames kept at most; a flood beyond that is dropped until the UI thread catches up.
    static constexpr std::size_t CAPACITY = 64;

    // Queues one frame; true when the inbox was empty before, so the caller wakes the reader
    // once per batch. A full inbox drops the frame and returns false.
    bool Push(TReceivedPacket Item);
    // Removes and returns every queued frame, oldest first.
    std::vector<TReceivedPacket> Take();

private:
    std::mutex FLock;
    std::vector<TReceivedPacket> FItems;
};
