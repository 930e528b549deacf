/*
 * Collects answers under one mutex in a vector with an ID-to-position map, so a repeated
 * controller is overwritten in place and keeps its place. Take swaps the vector out and empties
 * the map, after which the next Push returns true again.
 */
#include "dialogs/DeviceReplyInbox.h"

#include <utility>

bool TDeviceReplyInbox::Push(TFoundDevice Device)
{
    const std::lock_guard Guard(FLock);
    if (const auto Found = FIndex.find(Device.DeviceID); Found != FIndex.end()) {
        FItems[Found->second] = std::move(Device); // the latest answer wins
        return false;
    }
    if (FItems.size() >= CAPACITY)
        return false;
    FIndex.emplace(Device.DeviceID, FItems.size());
    FItems.push_back(std::move(Device));
    return FItems.size() == 1;
}

std::vector<TFoundDevice> TDeviceReplyInbox::Take()
{
    std::vector<TFoundDevice> Items;
    const std::lock_guard Guard(FLock);
    Items.swap(FItems);
    FIndex.clear();
    return Items;
}
