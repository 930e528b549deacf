/*
 * A mutex-guarded vector queue: Push reports the empty-to-filled change, so one wake serves a
 * batch, and Take swaps out the whole vector.
 */
#include "session/PacketInbox.h"

#include <utility>

bool TPacketInbox::Push(TReceivedPacket Item)
{
    const std::lock_guard Guard(FLock);
    if (FItems.size() >= CAPACITY)
        return false;
    FItems.push_back(std::move(Item));
    return FItems.size() == 1;
}

std::vector<TReceivedPacket> TPacketInbox::Take()
{
    std::vector<TReceivedPacket> Items;
    const std::lock_guard Guard(FLock);
    Items.swap(FItems);
    return Items;
}
