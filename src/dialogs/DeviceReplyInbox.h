#pragma once

#include <cstddef>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "dialogs/DeviceList.h"

// Hands controller answers from the wizard's receive thread to its UI thread, one hand-over
// at a time: answers of a controller already waiting replace the waiting one, and at most
// CAPACITY controllers wait. Push may be called from any thread, Take from the owner thread.
class TDeviceReplyInbox {
public:
    // Controllers waiting at most; answers of further ones are dropped until the next Take.
    static constexpr std::size_t CAPACITY = 64;

    // Queues an answer; true when the inbox was empty before, so the caller asks the UI
    // thread for one Take per batch. A dropped answer returns false.
    bool Push(TFoundDevice Device);
    // Removes and returns the waiting answers, in the order their controllers first waited.
    std::vector<TFoundDevice> Take();

private:
    std::mutex FLock;
    std::vector<TFoundDevice> FItems;
    std::unordered_map<std::string, std::size_t> FIndex; // ID -> position in FItems
};
